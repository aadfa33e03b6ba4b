#pragma once
// The event log window (Tq7Form5) and the signal strength window (TQ7Form6)
// without their Qt faces, and the "Event DELETE" command. The windows paint
// the rows and points these hold and report their buttons; the command-line
// tool drives the same objects.
//
// Both are made once per run on the configurator session and keep their
// rows and points between openings.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/configurator_session.h"
#include "app/log_table.h"
#include "foundation/signal.h"
#include "foundation/view.h"

namespace morvane {

class LogWindowCore {
public:
    static constexpr const char* kClassName = "Tq7Form5";
    static constexpr const char* kMenuCaption = "Naplo kiolvasása";
    static constexpr const char* kCsvFilter = "Excel|*.csv";
    static constexpr const char* kCsvExtension = "csv";
    static constexpr std::array<int, 6> kColumnWidths = {64, 126, 138, 67, 90, 376};
    static constexpr int kNoteColumn = 5;
    static constexpr int kGpsType = 'L';

    explicit LogWindowCore(ConfiguratorSession& session);
    LogWindowCore(const LogWindowCore&) = delete;
    LogWindowCore& operator=(const LogWindowCore&) = delete;

    // The heading: the menu item's caption as the configurator shows it.
    std::string Title() const;
    // The catalogue texts of the configurator's language.
    const LogTexts& Texts() const;

    // "Olvasás": a new read fills the grid from row 1 (the rows of an earlier
    // read or import go first); the progress bar at 0.
    void Read();
    // "Olvasás megállítása", and closing the window: the progress bar hidden
    // and at 0, a running read stopped.
    void Stop();
    bool Reading() const;

    // "Export CSV" / "Open CSV" after their dialogs; opening a file stops a
    // running read first.
    FileResult ExportCsv(const std::string& path) const;
    LogTable::ImportResult OpenCsv(const std::string& path);

    const LogTable& Table() const { return table_; }
    bool ProgressVisible() const { return progressVisible_; }
    int Progress() const { return progress_; }

    // The GPS view belongs to type 'L' devices; the grid fills the window of
    // the others.
    bool GpsShown() const;
    // A selected cell (row from 1): for the note column of a type 'L'
    // device, the fix its note holds.
    std::optional<GpsFix> SelectCell(int row, int column) const;

    // Rows from `first` on changed (the row count may have changed too).
    Signal<int>& RowsChanged() { return rowsChanged_; }
    // Every row was replaced (a new read, an import).
    Signal<>& RowsReset() { return rowsReset_; }
    Signal<>& ProgressChanged() { return progressChanged_; }

private:
    void Record(const LogRecord& record);
    void Ended();
    void SetProgress(bool visible, int position);

    ConfiguratorSession& session_;
    LogTable table_;
    bool progressVisible_ = false;
    int progress_ = 0;
    std::vector<Connection> connections_;
    Signal<int> rowsChanged_;
    Signal<> rowsReset_;
    Signal<> progressChanged_;
};

class SignalWindowCore {
public:
    static constexpr const char* kClassName = "TQ7Form6";
    static constexpr const char* kMenuCaption = "Térerő";
    static constexpr const char* kCsvFilter = "Excel|*.csv";
    static constexpr const char* kCsvExtension = "csv";

    explicit SignalWindowCore(ConfiguratorSession& session);
    SignalWindowCore(const SignalWindowCore&) = delete;
    SignalWindowCore& operator=(const SignalWindowCore&) = delete;

    // The heading: the menu caption without its accelerator mark ("&").
    std::string Title() const;

    // "Olvasás": the whole history from its start (the chart emptied first).
    void Read();
    // The newest values first, walking the device's ring backwards.
    void ReadRecent();
    // Closing the window: a running read stops.
    void Close();
    bool Reading() const;

    const std::vector<SignalPoint>& Points() const { return points_; }
    // The values, one per line.
    FileResult ExportCsv(const std::string& path) const;

    // Points from index `first` on were added.
    Signal<int>& PointsAdded() { return pointsAdded_; }
    Signal<>& Cleared() { return cleared_; }
    Signal<>& Ended() { return ended_; }

private:
    void Clear();

    ConfiguratorSession& session_;
    std::vector<SignalPoint> points_;
    std::vector<Connection> connections_;
    Signal<int> pointsAdded_;
    Signal<> cleared_;
    Signal<> ended_;
};

// "Event DELETE" asks first: the erase cannot be undone.
inline constexpr const char* kEraseQuestion =
    "Erase the event log and the signal strength history of the device? This cannot be undone.";
inline constexpr const char* kEraseMenuCaption = "Event DELETE";
// The question in the user's language (kEraseQuestion in English).
std::string EraseQuestionText();
// The question, then the erase (its first page at once). False when the
// user declined.
bool EraseEventLog(DeviceLink& link, View& view);

}  // namespace morvane
