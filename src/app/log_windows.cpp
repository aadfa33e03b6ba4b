/*
 * Connects the device link's event-log reads to the state of the log and signal-strength windows,
 * and to the erase command. LogWindowCore subscribes to each record and to the end of a read,
 * stores the rows through LogTable, and reports them with its row and progress signals.
 * SignalWindowCore collects history points the same way. Both reach the link through the session
 * they are built on and keep their connections for their own lifetime. Erasing asks the view first
 * and only then tells the log to erase.
 */
#include "app/log_windows.h"

#include "foundation/language.h"

namespace morvane {

namespace {

// The configurator's text of a menu item (the language may have changed it),
// or its design caption.
std::string MenuText(const Configurator& form, const char* caption) {
    // Controls are looked up under "menu:" plus the design caption; a missing control or an empty
    // text gives that caption.
    const ControlState* s = form.Controls().Find(std::string("menu:") + caption);
    return s && !s->text.empty() ? s->text : std::string(caption);
}

}  // namespace

// ---------------------------------------------------------------- log window

LogWindowCore::LogWindowCore(ConfiguratorSession& session) : session_(session) {
    EventLog& log = session_.Link().Log();
    // The handlers capture this, and their connections are held in connections_ next to the state
    // they change.
    connections_.push_back(log.RecordRead().Connect([this](const LogRecord& r) { Record(r); }));
    connections_.push_back(log.ReadEnded().Connect([this](bool) { Ended(); }));
}

std::string LogWindowCore::Title() const { return MenuText(session_.Form(), kMenuCaption); }

const LogTexts& LogWindowCore::Texts() const { return LogTextsFor(CurrentLanguage()); }

void LogWindowCore::Read() {
    // The table is cleared and listeners are told before the read starts, so rows of an earlier
    // read or import never mix with new records.
    table_.Clear();
    rowsReset_();
    SetProgress(true, 0);
    session_.Link().Log().StartRead();
}

void LogWindowCore::Stop() {
    session_.Link().Log().StopRead();
    SetProgress(false, 0);
}

bool LogWindowCore::Reading() const { return session_.Link().Log().Reading(); }

void LogWindowCore::Record(const LogRecord& r) {
    const int before = table_.RowCount();
    table_.SetRow(r.row, FormatLogRecord(r, Texts()));
    // Listeners hear from the lower of the first new row and the row just written, so skipped
    // empty rows are repainted too. Example: with 3 rows, a record for row 6 reports rows from 4
    // on.
    rowsChanged_(std::min(before + 1, r.row));
    SetProgress(true, session_.Link().Log().Progress());
}

// The bar is hidden but keeps its last position.
void LogWindowCore::Ended() { SetProgress(false, progress_); }

void LogWindowCore::SetProgress(bool visible, int position) {
    // An unchanged state sends no signal, so records that leave the progress the same cause no
    // repaint.
    if (visible == progressVisible_ && position == progress_) return;
    progressVisible_ = visible;
    progress_ = position;
    progressChanged_();
}

FileResult LogWindowCore::ExportCsv(const std::string& path) const { return table_.Export(path, Texts()); }

LogTable::ImportResult LogWindowCore::OpenCsv(const std::string& path) {
    // A file's rows would be overwritten by the records still arriving.
    if (Reading()) Stop();
    LogTable::ImportResult r = table_.Import(path);
    // The rows were replaced only when the file was read, so only then are listeners told to
    // repaint everything.
    if (r.file.ok) rowsReset_();
    return r;
}

bool LogWindowCore::GpsShown() const { return session_.Form().DeviceType == kGpsType; }

std::optional<GpsFix> LogWindowCore::SelectCell(int row, int column) const {
    // The guards keep Row inside the table: row must be 1..RowCount().
    if (!GpsShown() || column != kNoteColumn || row < 1 || row > table_.RowCount()) return std::nullopt;
    return ParseGpsNote(table_.Row(row)[size_t(kNoteColumn)]);
}

// ---------------------------------------------------------------- signal strength window

SignalWindowCore::SignalWindowCore(ConfiguratorSession& session) : session_(session) {
    EventLog& log = session_.Link().Log();
    connections_.push_back(log.Point().Connect([this](const SignalPoint& p) {
        points_.push_back(p);
        // Reports the new point's index, so listeners draw from there.
        pointsAdded_(int(points_.size()) - 1);
    }));
    connections_.push_back(log.HistoryEnded().Connect([this] { ended_(); }));
}

std::string SignalWindowCore::Title() const {
    const std::string caption = MenuText(session_.Form(), kMenuCaption);
    // The caption's first character is its accelerator mark; a caption
    // without one is shown whole rather than losing a letter.
    return caption.starts_with('&') ? caption.substr(1) : caption;
}

void SignalWindowCore::Clear() {
    points_.clear();
    cleared_();
}

void SignalWindowCore::Read() {
    // Clearing first sends cleared_ before any new point arrives.
    Clear();
    session_.Link().Log().StartHistory();
}

void SignalWindowCore::ReadRecent() {
    Clear();
    session_.Link().Log().StartRecentHistory();
}

void SignalWindowCore::Close() { session_.Link().Log().StopHistory(); }

bool SignalWindowCore::Reading() const { return session_.Link().Log().HistoryRunning(); }

FileResult SignalWindowCore::ExportCsv(const std::string& path) const { return ExportSignalHistory(path, points_); }

// ---------------------------------------------------------------- erase

std::string EraseQuestionText() { return Tr("LogTexts|EraseQuestion", kEraseQuestion); }

bool EraseEventLog(DeviceLink& link, View& view) {
    // Nothing is sent to the device when the user declines.
    if (!view.Confirm(EraseQuestionText())) return false;
    link.Log().Erase();
    return true;
}

}  // namespace morvane
