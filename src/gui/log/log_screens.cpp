/*
 * Renders screen images of the log and signal strength windows from made-up records, with no
 * device attached. A ConfiguratorSession in demo mode, whose settings go into a scratch folder,
 * supplies the event log, and the window cores are built on it. Records are fed straight into the
 * log's read callbacks, the window is refreshed at once, and ShootWindow writes each image. The
 * first error stops the run and is returned; on success the result is empty and files holds the
 * three paths.
 */
#include "gui/log/log_screens.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLayout>
#include <QTableView>
#include <QTemporaryDir>

#include <filesystem>

#include "app/configurator_session.h"
#include "app/log_windows.h"
#include "gui/log/log_window.h"
#include "gui/log/signal_window.h"
#include "gui/host/screen_shot.h"

namespace morvane {

namespace {

struct Sample {
    int code;
    const char* date;  // YYMMDDhhmmss
    int signal;
    int network;
    const char* note;
};

// Builds a record from a sample: all bytes start at zero, then the code, byte 1, the date
// characters, signal, network and note are written at the logrec offsets. The date must have at
// least DateSize characters; the note is copied up to its end or NoteSize bytes, whichever comes
// first, and the rest stays zero.
LogRecord MakeRecord(int row, const Sample& s) {
    LogRecord r;
    r.row = row;
    r.bytes.fill(0x00);
    r.bytes[logrec::Code] = uint8_t(s.code);
    r.bytes[1] = 0x01;
    for (int i = 0; i < logrec::DateSize; ++i) r.bytes[size_t(logrec::Date + i)] = uint8_t(s.date[i]);
    r.bytes[logrec::Signal] = uint8_t(s.signal);
    r.bytes[logrec::Network] = uint8_t(s.network);
    for (size_t i = 0; s.note[i] && i < size_t(logrec::NoteSize); ++i) r.bytes[logrec::Note + i] = uint8_t(s.note[i]);
    return r;
}

bool Save(QWidget& w, const std::filesystem::path& file) { return ShootWindow(w, file); }

const Sample kTarvex[] = {
    {73, "250301070000", 0, 0, ""},
    {49, "250301070012", 17, 1, ""},
    {90, "250301070031", 18, 1, "APN internet"},
    {1, "250301081502", 19, 1, "IN1"},
    {66, "250301081506", 19, 1, "+36301234567"},
    {69, "250301081530", 19, 1, "+36301234567"},
    {33, "250301093311", 21, 1, "+36209876543"},
    {53, "250301093312", 21, 1, "+36209876543"},
    {51, "250301100245", 20, 1, "+36209876543"},
    {10, "250301121500", 20, 1, "11.2V"},
    {48, "250301133001", 4, 0, ""},
    {49, "250301133129", 15, 3, "roaming"},
    {67, "250301140310", 16, 3, "STATUS?"},
    {66, "250301140312", 16, 3, "+36301234567"},
    {9, "250301151844", 22, 1, "TAMPER"},
    {2, "250301152007", 22, 1, "IN2"},
    {68, "250301152010", 9, 2, "+36301234567"},
    {55, "250301152015", 22, 1, "1234 18 1130 01 002"},
    {34, "250301170422", 23, 1, "+3612345678"},
    {70, "250301180000", 23, 1, ""},
    {71, "250302060000", 21, 1, ""},
    {13, "250302131210", 20, 1, "41C"},
    {99, "250302131500", 20, 1, ""},
    {92, "250302140001", 20, 1, "BAT"},
};

const Sample kTessaly[] = {
    {80, "250315093005", 18, 1, "N4729.873E01903.2471 150325093005012080245"},
    {80, "250315093505", 19, 1, "N4730.112E01904.0158 150325093505034090251"},
    {80, "250315094005", 19, 1, "N4731.406E01905.7720 150325094005041090262"},
    {1, "250315094210", 20, 1, "IN1"},
    {66, "250315094212", 20, 1, "+36301234567"},
    {80, "250315094505", 21, 1, "N4732.018E01906.3391 150325094505000100266"},
    {80, "250315095005", 21, 1, "N4732.020E01906.3402 150325095005000100266"},
};

}  // namespace

std::string WriteLogScreenshots(const std::string& dir, std::vector<std::string>& files) {
    const std::filesystem::path out(dir);
    // The scratch folder holds the session's files and is removed when the function returns.
    QTemporaryDir start;
    if (!start.isValid()) return "cannot create a scratch folder for the log windows";
    RecordingView view;
    ConfiguratorSession session(view, "Software\\MorvaneScreens", start.path().toStdString());
    Configurator& form = session.Form();
    form.DemoMode = true;
    form.LanguageCode = "1";
    EventLog& log = session.Link().Log();

    LogWindowCore logCore(session);
    SignalWindowCore signalCore(session);
    LogWindow logWindow(logCore);
    logWindow.resize(logWindow.sizeHint());

    // A Tarvex's log as a read leaves it.
    form.DeviceType = 'H';
    int row = 0;
    // Rows are numbered from 1 as the log counts them; ReadEnded(true) then reports a completed
    // read.
    for (const Sample& s : kTarvex) log.RecordRead()(MakeRecord(++row, s));
    log.ReadEnded()(true);
    // ResetRows and Refresh show the new rows now instead of waiting for the window's flush timer.
    logWindow.ResetRows();
    logWindow.Refresh();
    const auto plain = out / "Naplo_kiolvasasa.png";
    if (!Save(logWindow, plain)) return "cannot write " + plain.string();
    files.push_back(plain.string());

    // A Tessaly's fixes, the fourth one selected.
    form.DeviceType = LogWindowCore::kGpsType;
    // A read is started and stopped right away before the second set of records is fed in.
    logCore.Read();
    logCore.Stop();
    row = 0;
    for (const Sample& s : kTessaly) log.RecordRead()(MakeRecord(++row, s));
    log.ReadEnded()(true);
    logWindow.ResetRows();
    logWindow.Refresh();
    // Model row 5 is the sixth record, and the note column is made current, which selects the cell
    // and fills the GPS view.
    const QModelIndex note = logWindow.Model()->index(5, LogWindowCore::kNoteColumn);
    logWindow.Grid()->selectionModel()->setCurrentIndex(note, QItemSelectionModel::ClearAndSelect);
    const auto gps = out / "Naplo_kiolvasasa-GPS_L.png";
    if (!Save(logWindow, gps)) return "cannot write " + gps.string();
    files.push_back(gps.string());

    // Fourteen days of hourly values.
    SignalWindow chart(signalCore);
    for (int i = 1; i <= 14 * 24; ++i) {
        const int hour = i % 24;
        // A base of 17, 3 more from hour 8 to 18, a 0 to 4 ripple, and 12 less every 97th point.
        // Example: i = 8 gives 17 + 3 + 1 = 21; i = 97 (hour 1) gives 17 + 4 - 12 = 9.
        const int value = 17 + (hour >= 8 && hour <= 18 ? 3 : 0) + (i * 7 % 5) - (i % 97 == 0 ? 12 : 0);
        log.Point()(SignalPoint{value, FullReadLabel(i)});
    }
    chart.Redraw();
    chart.resize(chart.sizeHint());
    const auto signal = out / "Terero.png";
    if (!Save(chart, signal)) return "cannot write " + signal.string();
    files.push_back(signal.string());
    return {};
}

}  // namespace morvane
