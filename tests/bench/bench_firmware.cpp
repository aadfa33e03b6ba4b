// morvane-bench-firmware: how close a framed firmware download and a
// "Write ALL" sound upload come to the line rate at 256000 baud.
//
//   morvane-bench-firmware [--runs N] [--baud N]
//
// The simulated device serves a pseudo-terminal from a thread of this
// program and is paced both ways, as a serial line would: a request counts
// as received only when its last byte would have arrived at the line rate
// (10 bits per byte, 9600 baud until the device's speed switch), and the
// answer leaves after that at the same rate. The link is hosted by PollLoop
// as the command-line tool hosts it. For each transfer it prints the wall
// time from its first block to its last acknowledgement (the waits before
// the first block are the conversation's own), the bytes both
// ways, their line-rate time and the ratio of the two. Each block goes out
// on the acknowledgement of the one before, so the ratio stays near 1; a
// block sent on a timer tick instead would add up to a tick per block.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/sound_commands.h"
#include "config/config_image.h"
#include "config/configurator.h"
#include "devsim/devsim.h"
#include "foundation/view.h"
#include "link/device_link.h"
#include "link/poll_loop.h"

using namespace morvane;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A device on a pseudo-terminal, paced in both directions.
class PacedDevice {
public:
    PacedDevice(devsim::DeviceModel& model, int baud) : model_(model), baud_(baud) {}
    ~PacedDevice() { Stop(); }
    bool Start() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
        path_ = ptsname(master_);
        slaveKeep_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(slaveKeep_, &t);
        cfmakeraw(&t);
        tcsetattr(slaveKeep_, TCSANOW, &t);
        thread_ = std::thread([this] { Run(); });
        return true;
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int* fd : {&slaveKeep_, &master_})
            if (*fd >= 0) close(*fd), *fd = -1;
    }
    const std::string& Path() const { return path_; }
    long Rx() const { return rx_; }  // bytes the device received
    long Tx() const { return tx_; }  // bytes it sent
    double LineSeconds() const { return lineSeconds_; }
    // The counts start again with the next block the device receives.
    void ArmOnFirstBlock() {
        std::lock_guard<std::mutex> l(m_);
        armed_ = true;
    }
    Clock::time_point FirstBlock() const { return firstBlock_; }
    std::mutex& Mutex() { return m_; }

private:
    double ByteSeconds() const { return 10.0 / (model_.LineBaud() > 9600 ? baud_ : 9600); }
    void Run() {
        uint8_t buf[4096];
        Clock::time_point lineFree = Clock::now();
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            std::vector<devsim::Piece> pieces;
            double perByte = 0;
            {
                std::lock_guard<std::mutex> l(m_);
                // The transfer is timed from its first block.
                if (armed_ && n >= 256) {
                    armed_ = false;
                    rx_ = tx_ = 0;
                    lineSeconds_ = 0;
                    firstBlock_ = Clock::now();
                    lineFree = firstBlock_;
                }
                perByte = ByteSeconds();  // the rate the request came in at
                rx_ += n;
                lineSeconds_ += perByte * double(n);
                pieces = model_.Receive(buf, size_t(n));
            }
            const auto now = Clock::now();
            lineFree = std::max(lineFree, now) +
                       std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(perByte * double(n)));
            for (const devsim::Piece& piece : pieces) {
                if (piece.bytes.empty()) continue;
                std::lock_guard<std::mutex> l(m_);
                const double t = perByte * double(piece.bytes.size());
                lineFree += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
                tx_ += long(piece.bytes.size());
                lineSeconds_ += t;
            }
            // The answer is complete on the PC's side when the line is free;
            // the last stretch is waited out awake (a sleep overshoots by
            // up to a tenth of a millisecond, which is the simulator's, not
            // the link's).
            std::this_thread::sleep_until(lineFree - 200us);
            while (Clock::now() < lineFree) {
            }
            for (const devsim::Piece& piece : pieces)
                if (!piece.bytes.empty() && write(master_, piece.bytes.data(), piece.bytes.size()) < 0) return;
        }
    }

    devsim::DeviceModel& model_;
    int baud_;
    int master_ = -1;
    int slaveKeep_ = -1;
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    long rx_ = 0;
    long tx_ = 0;
    double lineSeconds_ = 0;
    bool armed_ = false;
    Clock::time_point firstBlock_{};
};

struct Row {
    bool ok = false;
    double wall = 0;
    long tx = 0, rx = 0;
    double line = 0;
};

Row Measure(bool writeAll, int baud, uint32_t seed) {
    Row row;
    devsim::Options o;
    o.typeCode = 'H';
    o.version = 93;
    o.sampleData = false;
    devsim::DeviceModel model(o);
    PacedDevice device(model, baud);
    if (!device.Start()) return row;

    Configurator form("\\software\\GSM\\bench");
    form.DeviceType = 'H';
    form.DeviceVersion = 93;
    form.StartAction = Configurator::kStartNothing;
    form.PortHandedOver = true;
    ConfigImage image;
    RecordingView view;
    DeviceLink link(form, image.Bytes(), view);
    link.Engine().SetSettings(LinkSettings{"", device.Path(), false});
    PollLoop loop;
    loop.AddTimer(link.Engine().Adas());
    link.Engine().OpenLink();
    link.Engine().Adas().SetInterval(50);
    loop.AddPort(link.Engine().Port());

    std::mt19937 rng(seed);
    std::vector<uint8_t> data(writeAll ? 3583 * 256 : 131056);
    for (uint8_t& b : data) b = uint8_t(rng());
    const std::string scratch = std::filesystem::temp_directory_path() / ("morvane-bench-" + std::to_string(getpid()));
    Clock::time_point start{}, end{};
    bool started = false, finished = false;
    std::vector<Connection> on;
    if (writeAll) {
        FILE* f = std::fopen(scratch.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        device.ArmOnFirstBlock();
        started = link.Sound().StartUpload(scratch, 256, 3583, 0, 0, nullptr);
        link.Sound().SetKeepFF(true);
        on.push_back(link.Sound().Ended().Connect([&] {
            end = Clock::now();
            finished = true;
        }));
        loop.RunUntil([&] { return finished || link.TxCel() == 0; }, 900s);
        std::remove(scratch.c_str());
    } else {
        // From the download start (after the identification's wait) to the
        // last acknowledgement.
        on.push_back(link.Firmware().StepText().Connect([&](const std::string& t) {
            if (t != "Memory Download") return;
            device.ArmOnFirstBlock();
            started = true;
        }));
        link.Firmware().SetHoldBeforeFpga(true);
        on.push_back(link.Firmware().BlocksDone().Connect([&] {
            end = Clock::now();
            finished = true;
        }));
        link.Firmware().StartDownload(data);
        loop.RunUntil([&] { return finished; }, 900s);
    }
    loop.RemovePort(link.Engine().Port());
    loop.RemoveTimer(link.Engine().Adas());
    device.Stop();
    start = device.FirstBlock();
    const uint32_t base = writeAll ? 0x10000 : 0x3E0000;
    row.ok = started && finished && std::equal(data.begin(), data.end(), model.Memory().begin() + base);
    row.wall = std::chrono::duration<double>(end - start).count();
    row.tx = device.Rx();
    row.rx = device.Tx();
    row.line = device.LineSeconds();
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 2;
    int baud = 256000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--baud" && i + 1 < argc) baud = std::max(9600, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: morvane-bench-firmware [--runs N] [--baud N]\n");
            return 2;
        }
    }
    std::printf("%-22s %9s %9s %9s %11s %7s\n", "transfer", "wall s", "tx B", "rx B", "line-rate s", "ratio");
    bool all = true;
    for (int r = 0; r < runs; ++r) {
        for (const bool writeAll : {false, true}) {
            const Row row = Measure(writeAll, baud, uint32_t(r + 1));
            all = all && row.ok;
            std::printf("%-22s %9.3f %9ld %9ld %11.3f %7.3f%s\n", writeAll ? "Write ALL" : "firmware (framed)",
                        row.wall, row.tx, row.rx, row.line, row.line > 0 ? row.wall / row.line : 0.0,
                        row.ok ? "" : "  FAILED");
            std::fflush(stdout);
        }
    }
    return all ? 0 : 1;
}
