// morvane-bench-read: how close a full configuration read comes to the line
// rate. The simulated device serves a pseudo-terminal and paces its replies
// at 9600 and at 256000 baud; the link is hosted by PollLoop as the
// command-line tool hosts it. For every rate it prints the wall time of the
// read, the bytes that crossed the line both ways, the time those bytes take
// at the line rate (10 bits per byte) and the ratio of the two.
//
//   morvane-bench-read [--runs N] [--type LETTER] [--version N] [--cold] [--raw]
//
// Rows "proc" (as many as runs, and their median) time the whole command-line
// tool instead: the
// real morvane-cli (beside this program) runs `read --out FILE` against the
// same paced device, from its start to its exit, with the probe, the
// version read, the page reads and the saving of the file and its backup.
// Its line-rate time counts every byte of the session.
//
// The read starts on an open link (the firmware version is asked first, as
// the program does when its window opens). With --cold the read starts on a
// closed link instead, so the wall time also holds the wait for the link
// timer's first tick, which opens the port. With --raw a row "raw" follows
// each rate: the same page reads from a bare client without the link, the
// floor the device's pacing sets.
#include <stdlib.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "config/configurator.h"
#include "link/poll_loop.h"
#include "foundation/view.h"
#include "config/config_image.h"
#include "devsim/devsim.h"
#include "raw_client.h"
#include "app/link_wiring.h"
#include "link/device_link.h"
#include "foundation/sim_process.h"

using namespace morvane;
using namespace std::chrono_literals;

namespace {

struct Result {
    bool ok = false;
    double wallSeconds = 0;
    long txBytes = 0;
    long rxBytes = 0;
    int requests = 0;
    int resends = 0;
};

// A device whose configuration area holds seeded random bytes (its identity
// bytes as the options give them).
devsim::DeviceModel SeededDevice(int type, int version, uint32_t seed) {
    devsim::Options o;
    o.typeCode = type;
    o.version = version;
    o.seed = seed;
    devsim::DeviceModel model(o);
    std::mt19937 rng(seed);
    for (uint32_t a = 0; a < 0x800; ++a)
        if (a != devsim::DeviceModel::kVersionAddress && a != devsim::DeviceModel::kTypeAddress)
            model.Write(a, uint8_t(rng()));
    return model;
}

Result RunOnce(int baud, int type, int version, bool cold, uint32_t seed) {
    Result res;
    devsim::DeviceModel model = SeededDevice(type, version, seed);
    devsim::PtyDevice device(model, baud);
    std::string error;
    if (!device.Start(&error)) {
        std::fprintf(stderr, "morvane-bench-read: %s\n", error.c_str());
        return res;
    }

    Configurator form("\\software\\GSM\\bench");
    form.DeviceType = type;
    form.DeviceVersion = version;
    form.StartAction = Configurator::kStartNothing;
    form.PortHandedOver = true;
    ConfigImage image;
    RecordingView view;
    DeviceLink link(form, image.Bytes(), view);
    LinkFormBinding binding(link, form);
    // As the command-line tool hosts it: on an open link a sequence starts
    // at once (--cold leaves the start to the link timer).
    if (!cold) link.Transfer().SetDirectStart(true);
    link.Engine().SetSettings(LinkSettings{"", device.SlavePath(), false});
    PollLoop loop;
    loop.AddTimer(link.Engine().Adas());
    loop.AddPort(link.Engine().Port());

    if (!cold) {
        link.Identify().StartIdentity();
        if (!loop.RunUntil([&] { return link.TxCel() == 0; }, 30s)) {
            std::fprintf(stderr, "morvane-bench-read: no answer to the version request\n");
            return res;
        }
    }

    long rx = 0;
    auto dispatch = link.Engine().Port().OnRxChar;
    link.Engine().Port().OnRxChar = [&](TAsynComm32& port, int count) {
        rx += count;
        dispatch(port, count);
    };
    {
        auto lock = device.Lock();
        model.ClearRequestLog();
    }
    const int resendsBefore = link.Engine().ResendCount();
    const auto start = std::chrono::steady_clock::now();
    link.Transfer().StartRead();
    const bool done = loop.RunUntil([&] { return link.TxCel() == 0; }, 600s);
    const auto end = std::chrono::steady_clock::now();
    loop.RemovePort(link.Engine().Port());
    loop.RemoveTimer(link.Engine().Adas());
    device.Stop();

    res.ok = done && form.StatusPanels[3] == "Successful readout!" &&
             std::equal(image.Data(), image.Data() + 0x800, model.Memory().begin());
    res.wallSeconds = std::chrono::duration<double>(end - start).count();
    res.rxBytes = rx;
    for (const devsim::RequestLogEntry& e : model.RequestLog()) res.txBytes += long(e.bytes.size());
    res.requests = int(model.RequestLog().size());
    res.resends = link.Engine().ResendCount() - resendsBefore;
    return res;
}

// The same page reads from a minimal client without the link: one blocking
// request and reply after another on the raw pseudo-terminal. Its wall time
// is the floor the device's pacing leaves; what the link adds is the rest.
Result RunRaw(int baud, int type, int version, uint32_t seed) {
    Result res;
    devsim::Options o;
    o.typeCode = type;
    o.version = version;
    o.seed = seed;
    devsim::DeviceModel model(o);
    devsim::PtyDevice device(model, baud);
    std::string error;
    if (!device.Start(&error)) {
        std::fprintf(stderr, "morvane-bench-read: %s\n", error.c_str());
        return res;
    }
    const int fd = bench::OpenRawPort(device.SlavePath());
    if (fd < 0) return res;
    std::vector<int> pages;
    for (int k = 0; k < 8; ++k) pages.push_back(ConfigPageNumber(k));
    for (int p = ConfigImage::kServerFirstPage; p <= ConfigImage::kServerLastReadPage; ++p) pages.push_back(p);
    for (int p = ConfigImage::kBusFirstPage; p <= ConfigImage::kBusLastPage; ++p) pages.push_back(p);
    res.ok = true;
    const auto start = std::chrono::steady_clock::now();
    for (int page : pages) {
        const devsim::Bytes request = devsim::Frame(0, 0xF7, uint8_t(page & 0xFF), uint8_t(page >> 8));
        const long got = bench::Exchange(fd, request, 257);
        res.txBytes += long(request.size());
        if (got != 257) res.ok = false;
        res.rxBytes += std::max(got, 0L);
        ++res.requests;
    }
    res.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(fd);
    device.Stop();
    return res;
}

// The whole morvane-cli process reading the device into a file.
Result RunProcess(int baud, int type, int version, uint32_t seed, const std::string& folder) {
    Result res;
    devsim::DeviceModel model = SeededDevice(type, version, seed);
    devsim::DeviceModel replay = model;  // the same device, to count the replies afterwards
    devsim::PtyDevice device(model, baud);
    std::string error;
    if (!device.Start(&error)) {
        std::fprintf(stderr, "morvane-bench-read: %s\n", error.c_str());
        return res;
    }
    const std::string cli = SimProcess::ProgramDir() + "/morvane-cli";
    const std::string out = folder + "/process.dat";
    std::remove(out.c_str());
    std::vector<std::string> args{cli, "--port", device.SlavePath(), "--start-dir", folder, "read", "--out", out};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn starts the tool without copying this process (a fork of
    // the benchmark with its device thread costs milliseconds that are not
    // the tool's).
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, cli.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
    int status = -1;
    if (pid > 0) waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    device.Stop();
    res.ok = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    res.wallSeconds = std::chrono::duration<double>(end - start).count();
    for (const devsim::RequestLogEntry& e : model.RequestLog()) {
        res.txBytes += long(e.bytes.size());
        res.rxBytes += long(replay.Feed(e.bytes).size());
    }
    res.requests = int(model.RequestLog().size());
    return res;
}

void Usage(std::FILE* f) {
    std::fputs("usage: morvane-bench-read [--runs N] [--type LETTER] [--version N] [--cold] [--raw]\n", f);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    int type = 'H';
    int version = 93;
    bool cold = false;
    bool raw = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--type" && i + 1 < argc && argv[i + 1][0]) type = uint8_t(argv[++i][0]);
        else if (a == "--version" && i + 1 < argc) version = std::atoi(argv[++i]);
        else if (a == "--cold") cold = true;
        else if (a == "--raw") raw = true;
        else if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else {
            Usage(stderr);
            return 2;
        }
    }
    // The read must not touch the user's settings.
    char dir[] = "/tmp/morvane-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("morvane-bench-read: mkdtemp");
        return 1;
    }
    const std::string settings = std::string(dir) + "/settings.ini";
    setenv("MORVANE_SETTINGS", settings.c_str(), 1);

    std::printf("full configuration read, type %c, firmware %d, %s link, %d run(s) per rate\n", type, version,
                cold ? "closed" : "open", runs);
    std::printf("%8s %4s %9s %7s %7s %8s %9s %7s %8s\n", "baud", "run", "wall s", "tx B", "rx B", "requests",
                "line s", "ratio", "resends");
    int status = 0;
    for (int baud : {9600, 256000}) {
        std::vector<double> ratios;
        for (int r = 1; r <= runs; ++r) {
            const Result res = RunOnce(baud, type, version, cold, uint32_t(r));
            const double line = double(res.txBytes + res.rxBytes) * 10.0 / baud;
            const double ratio = line > 0 ? res.wallSeconds / line : 0;
            std::printf("%8d %4d %9.3f %7ld %7ld %8d %9.3f %7.3f %8d%s\n", baud, r, res.wallSeconds, res.txBytes,
                        res.rxBytes, res.requests, line, ratio, res.resends, res.ok ? "" : "  FAILED");
            std::fflush(stdout);
            if (!res.ok) status = 1;
            ratios.push_back(ratio);
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("%8d  median ratio %.3f\n", baud, ratios[ratios.size() / 2]);
        {
            // As many whole processes as runs: a single start of a process
            // varies by several milliseconds.
            std::vector<double> processRatios;
            for (int r = 1; r <= runs; ++r) {
                const Result res = RunProcess(baud, type, version, uint32_t(r), dir);
                const double line = double(res.txBytes + res.rxBytes) * 10.0 / baud;
                const double ratio = line > 0 ? res.wallSeconds / line : 0;
                std::printf("%8d %4s %9.3f %7ld %7ld %8d %9.3f %7.3f %8s%s\n", baud, "proc", res.wallSeconds,
                            res.txBytes, res.rxBytes, res.requests, line, ratio, "-", res.ok ? "" : "  FAILED");
                std::fflush(stdout);
                if (!res.ok) status = 1;
                processRatios.push_back(ratio);
            }
            std::sort(processRatios.begin(), processRatios.end());
            std::printf("%8d  median whole-process ratio %.3f\n", baud, processRatios[processRatios.size() / 2]);
        }
        if (raw) {
            const Result res = RunRaw(baud, type, version, 1);
            const double line = double(res.txBytes + res.rxBytes) * 10.0 / baud;
            std::printf("%8d %4s %9.3f %7ld %7ld %8d %9.3f %7.3f %8s%s\n", baud, "raw", res.wallSeconds, res.txBytes,
                        res.rxBytes, res.requests, line, line > 0 ? res.wallSeconds / line : 0, "-",
                        res.ok ? "" : "  FAILED");
        }
    }
    std::remove(settings.c_str());
    std::remove((std::string(dir) + "/process.dat").c_str());
    std::filesystem::remove_all(std::string(dir) + "/backups");
    rmdir(dir);
    return status;
}
