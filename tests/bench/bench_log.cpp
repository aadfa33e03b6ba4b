// morvane-bench-log: the event log window reading a full log (16384
// records, 4096 blocks) from the simulated device over a pseudo-terminal at
// 256000 baud, with the device pacing its replies at the line rate. The
// window is shown (on the off-screen platform unless another is chosen) and
// its grid follows the newest row. For each run it prints the wall time of
// the read, the bytes that crossed the line both ways, the time those bytes
// take at their line rate (10 bits per byte; the speed switch at 9600, the
// rest at 256000), the ratio of the two, and the largest frame of the
// window's thread: the longest stretch from its event loop waking up to its
// next wait, in wall time and in the thread's own processor time (which
// leaves out the time the system gave other programs). Every row is compared
// with the device's record.
//
//   morvane-bench-log [--runs N] [--no-follow] [--raw]
//
// --no-follow leaves the grid at its top while the rows arrive. --raw adds a
// row per run for a bare client without the link doing the same page reads
// at 256000: the floor the simulator's pacing (and the machine) sets.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/configurator_session.h"
#include "app/log_windows.h"
#include "devsim/devsim.h"
#include "raw_client.h"
#include "gui/host/qt_host.h"
#include "gui/log/log_window.h"
#include "gui/log/log_windows_ui.h"

using namespace morvane;

namespace {

struct Result {
    bool ok = false;
    int rows = 0;
    double wallSeconds = 0;
    long txBytes = 0;
    long rxBytes = 0;
    double lineSeconds = 0;
    double largestFrameMs = 0;
    double largestCpuFrameMs = 0;
    int wrongRows = 0;
};

long long ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

Result RunOnce(bool follow, const std::string& startDir) {
    Result res;
    devsim::Options o;
    o.typeCode = 'H';
    o.version = 93;
    o.fullLog = true;
    devsim::DeviceModel model(o);
    devsim::PtyDevice device(model, 9600);  // 256000 once the device is switched
    std::string error;
    if (!device.Start(&error)) {
        std::fprintf(stderr, "morvane-bench-log: %s\n", error.c_str());
        return res;
    }

    RecordingView view;
    QtShell shell;
    ConfiguratorSession session(view, "Software\\MorvaneBench", startDir);
    session.BackupsEnabled = false;
    Configurator& form = session.Form();
    form.DeviceType = 'H';
    form.DeviceVersion = 93;
    form.ConnectionType = 0;
    form.PortHandedOver = true;
    LinkEngine& engine = session.Link().Engine();
    engine.SetSettings(LinkSettings{"", device.SlavePath(), false});
    QtHost host;
    host.AddTimer(engine.Adas());
    host.AddPort(engine.Port());
    LogWindows windows(session, host, shell, view);
    LogWindow& window = windows.LogView();
    window.show();
    // The read starts on an open link, as after the window's first command.
    engine.OpenLink();
    engine.Adas().SetInterval(50);
    if (!engine.Port().IsOpen()) {
        std::fprintf(stderr, "morvane-bench-log: %s\n", engine.Port().LastErrorText().c_str());
        return res;
    }
    long rx = 0;
    auto dispatch = engine.Port().OnRxChar;
    engine.Port().OnRxChar = [&](TAsynComm32& port, int count) {
        rx += count;
        dispatch(port, count);
    };
    if (follow)
        QObject::connect(window.Grid()->model(), &QAbstractItemModel::rowsInserted, window.Grid(),
                         [&window] { window.Grid()->scrollToBottom(); });

    // Frames: from the event loop's waking up to its next wait, in wall
    // time and in the thread's own processor time (which leaves out the
    // time other programs had the processor).
    QElapsedTimer clock;
    clock.start();
    qint64 wokeNs = -1, wokeCpuNs = 0;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const QMetaObject::Connection awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] {
        if (wokeNs >= 0) return;
        wokeNs = clock.nsecsElapsed();
        wokeCpuNs = ThreadCpuNs();
    });
    const QMetaObject::Connection asleep =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
            if (wokeNs < 0) return;
            res.largestFrameMs = std::max(res.largestFrameMs, double(clock.nsecsElapsed() - wokeNs) / 1e6);
            res.largestCpuFrameMs = std::max(res.largestCpuFrameMs, double(ThreadCpuNs() - wokeCpuNs) / 1e6);
            wokeNs = -1;
        });
    QApplication::processEvents();
    res.largestFrameMs = res.largestCpuFrameMs = 0;

    {
        auto lock = device.Lock();
        model.ClearRequestLog();
    }
    const auto start = std::chrono::steady_clock::now();
    window.findChild<QPushButton*>(QStringLiteral("ButtonRead"))->click();
    // The window's own event loop runs the read, as in the program.
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!windows.LogCore().Reading() || std::chrono::steady_clock::now() - start > std::chrono::minutes(5))
            loop.quit();
    });
    watch.start(20);
    loop.exec();
    const auto end = std::chrono::steady_clock::now();
    QObject::disconnect(awake);
    QObject::disconnect(asleep);
    window.close();
    engine.Port().Close();
    device.Stop();

    // Every row as the device holds its record.
    const LogTable& table = windows.LogCore().Table();
    res.rows = table.RowCount();
    for (int row = 1; row <= res.rows; ++row) {
        LogRecord record;
        record.row = row;
        const devsim::Bytes bytes = model.LogRecordAt(uint32_t(row - 1));
        std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
        const auto texts = FormatLogRecord(record, windows.LogCore().Texts());
        if (!std::equal(texts.begin(), texts.end(), table.Row(row).begin() + 1)) ++res.wrongRows;
    }
    res.ok = res.rows == int(devsim::DeviceModel::kLogRecords) && res.wrongRows == 0;
    res.wallSeconds = std::chrono::duration<double>(end - start).count();
    res.rxBytes = rx;
    long switchBytes = 0;
    for (const devsim::RequestLogEntry& e : model.RequestLog()) {
        res.txBytes += long(e.bytes.size());
        if (e.name == "speed switch") switchBytes += long(e.bytes.size());
    }
    res.lineSeconds = switchBytes * 10.0 / 9600 + (res.txBytes - switchBytes + res.rxBytes) * 10.0 / 256000;
    return res;
}

// The same log pages from a bare client without the link: one blocking
// request and reply after another on the raw pseudo-terminal (at 256000 from
// the start). The floor the device's pacing and the machine leave.
Result RunRaw() {
    Result res;
    devsim::Options o;
    o.fullLog = true;
    devsim::DeviceModel model(o);
    devsim::PtyDevice device(model, 256000);
    std::string error;
    if (!device.Start(&error)) return res;
    const int fd = bench::OpenRawPort(device.SlavePath());
    if (fd < 0) return res;
    res.ok = true;
    const auto start = std::chrono::steady_clock::now();
    for (int row = 4; row <= int(devsim::DeviceModel::kLogRecords) + 4; row += 4) {
        const devsim::Bytes request = devsim::Frame(0, 0x08, uint8_t(row & 0xFF), uint8_t(row >> 8));
        const long got = bench::Exchange(fd, request, 256);
        res.txBytes += long(request.size());
        if (got != 256) res.ok = false;
        res.rxBytes += std::max(got, 0L);
        res.rows += 4;
    }
    res.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    res.lineSeconds = (res.txBytes + res.rxBytes) * 10.0 / 256000;
    res.rows = std::min(res.rows, int(devsim::DeviceModel::kLogRecords));
    close(fd);
    device.Stop();
    return res;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 1;
    bool follow = true;
    bool raw = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--no-follow") follow = false;
        else if (a == "--raw") raw = true;
        else {
            std::fputs("usage: morvane-bench-log [--runs N] [--no-follow] [--raw]\n", a == "--help" ? stdout : stderr);
            return a == "--help" ? 0 : 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The session must not touch the user's settings.
    char dir[] = "/tmp/morvane-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("morvane-bench-log: mkdtemp");
        return 1;
    }
    qputenv("MORVANE_SETTINGS", (std::string(dir) + "/settings.ini").c_str());
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));

    std::printf("%-8s %6s %8s %7s %9s %12s %6s %16s %15s\n", "run", "rows", "wall s", "tx B", "rx B", "line-rate s",
                "ratio", "largest frame ms", "its own cpu ms");
    bool ok = true;
    for (int r = 1; r <= runs; ++r) {
        const Result res = RunOnce(follow, dir);
        ok = ok && res.ok;
        std::printf("%-8d %6d %8.3f %7ld %9ld %12.3f %6.3f %16.1f %15.1f%s\n", r, res.rows, res.wallSeconds,
                    res.txBytes, res.rxBytes, res.lineSeconds, res.wallSeconds / res.lineSeconds, res.largestFrameMs,
                    res.largestCpuFrameMs, res.ok ? "" : "  FAILED");
        if (res.wrongRows) std::printf("         %d rows differ from the device's records\n", res.wrongRows);
        std::fflush(stdout);
        if (!raw) continue;
        const Result bare = RunRaw();
        std::printf("%-8s %6d %8.3f %7ld %9ld %12.3f %6.3f %16s %15s%s\n", "raw", bare.rows, bare.wallSeconds, bare.txBytes,
                    bare.rxBytes, bare.lineSeconds, bare.wallSeconds / bare.lineSeconds, "-", "-",
                    bare.ok ? "" : "  FAILED");
        std::fflush(stdout);
    }
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
