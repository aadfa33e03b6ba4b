// The event log and the signal strength history on the command line: the
// log read into a CSV file as "Export CSV" writes it, "Event DELETE", and the
// full history read into a file of one value per line. Each runs on the same
// session and sequences as the windows.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/log_windows.h"
#include "cli/commands.h"
#include "cli/device_command.h"
#include "cli/output_check.h"
#include "cli/progress.h"
#include "foundation/text_io.h"

namespace morvane::cli {

namespace {



int WriteFailed(const FileResult& r) {
    std::cerr << "error: " << r.error << "\n";
    return kExitFile;
}

int EraseLog(const Options& o) {
    DeviceCommand cmd(o);
    // Nothing is sent before the answer, asked in the language of --lang.
    if (!cmd.View().Confirm(EraseQuestionText())) {
        std::cerr << "error: the erase was not confirmed\n";
        return kExitRefused;
    }
    if (auto status = DetectAndIdentify(cmd)) return *status;
    DeviceLink& link = cmd.Session().Link();
    bool erased = false;
    Connection c = link.Log().Erased().Connect([&erased] { erased = true; });
    link.Log().Erase();
    if (auto status = cmd.Run("event log erase", [&] { return erased && link.TxCel() == 0; })) return *status;
    std::cerr << "note: the event log and the signal strength history were erased; the device restarts\n";
    return kExitOk;
}

int ReadLog(const Options& o) {
    const std::string& path = *o.csv;
    if (auto status = CheckOutput(path)) return *status;
    DeviceCommand cmd(o);
    if (auto status = DetectAndIdentify(cmd)) return *status;
    LogWindowCore log(cmd.Session());
    EventLog& link = cmd.Session().Link().Log();
    ProgressLine progress("event log records read");
    Connection c = log.RowsChanged().Connect([&](int) { progress.Show(log.Table().RowCount()); });
    log.Read();
    // A record that arrives is movement, whatever the request state does.
    if (auto status = cmd.Run("event log read", [&] { return !log.Reading(); }, [&] { return link.LogRow(); }))
        return *status;
    // The count once: the progress line's total on a terminal, a note
    // otherwise.
    progress.Total(log.Table().RowCount());
    if (FileResult r = log.ExportCsv(path); !r.ok) return WriteFailed(r);
    if (!progress.Shown()) std::cerr << "note: " << log.Table().RowCount() << " event log records read\n";
    return kExitOk;
}

}  // namespace

int LogCommand(const Options& o) { return o.erase ? EraseLog(o) : ReadLog(o); }

int SignalCommand(const Options& o) {
    const std::string& path = *o.csv;
    if (auto status = CheckOutput(path)) return *status;
    DeviceCommand cmd(o);
    if (auto status = DetectAndIdentify(cmd)) return *status;
    SignalWindowCore history(cmd.Session());
    ProgressLine progress("signal strength values read");
    Connection c = history.PointsAdded().Connect([&](int) { progress.Show(int(history.Points().size())); });
    history.Read();
    if (auto status = cmd.Run("signal strength history read", [&] { return !history.Reading(); },
                              [&] { return int(history.Points().size()); }))
        return *status;
    progress.Total(int(history.Points().size()));
    if (FileResult r = history.ExportCsv(path); !r.ok) return WriteFailed(r);
    if (!progress.Shown()) std::cerr << "note: " << history.Points().size() << " signal strength values read\n";
    return kExitOk;
}

}  // namespace morvane::cli
