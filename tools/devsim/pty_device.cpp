#include "devsim/devsim.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace morvane::devsim {

PtyDevice::PtyDevice(DeviceModel& model, int baud) : model_(model), baud_(baud) {}

PtyDevice::~PtyDevice() { Stop(); }

bool PtyDevice::Start(std::string* error) {
    if (Running()) return true;
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        Stop();
        return false;
    };
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) return fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) return fail("grantpt/unlockpt");
    char name[256];
    if (ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname");
    slavePath_ = name;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    // Keep one slave descriptor open so the pair survives the client's close and reopen.
    slaveKeep_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveKeep_ < 0) return fail("open slave");
    termios t{};
    if (tcgetattr(slaveKeep_, &t) == 0) {
        cfmakeraw(&t);
        cfsetispeed(&t, B9600);
        cfsetospeed(&t, B9600);
        tcsetattr(slaveKeep_, TCSANOW, &t);
    }
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
    thread_ = std::thread([this] { Run(); });
    return true;
}

void PtyDevice::Stop() {
    if (thread_.joinable()) {
        char x = 1;
        (void)!write(wake_[1], &x, 1);
        thread_.join();
    }
    for (int* fd : {&wake_[0], &wake_[1], &slaveKeep_, &master_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

bool PtyDevice::Pause(long micros) {
    if (micros <= 0) return true;
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) return true;
        pollfd p{wake_[0], POLLIN, 0};
        timespec ts{static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
        if (ppoll(&p, 1, &ts, nullptr) > 0) return false;
    }
}

bool PtyDevice::WriteAll(const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return true;  // nobody listens: drop the reply
        pollfd p[2] = {{master_, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
        if (poll(p, 2, 1000) > 0 && (p[1].revents & POLLIN)) return false;
    }
    return true;
}

// Writes reply pieces, each after its gap. At a line rate the bytes leave in
// small groups, each when the line would have carried it: the schedule counts
// from the start of the piece, so the sleeps' own overshoot does not add up.
// False when stopping.
bool PtyDevice::WritePieces(const std::vector<Piece>& pieces, int rate) {
    for (const Piece& piece : pieces) {
        if (!Pause(piece.gapMs * 1000L)) return false;
        if (rate <= 0) {
            if (!WriteAll(piece.bytes)) return false;
            continue;
        }
        constexpr size_t kGroup = 16;
        const auto begin = std::chrono::steady_clock::now();
        for (size_t at = 0; at < piece.bytes.size(); at += kGroup) {
            size_t n = std::min(kGroup, piece.bytes.size() - at);
            const auto due = begin + std::chrono::microseconds(
                                         static_cast<long>((at + n) * 10 * 1000000 / static_cast<size_t>(rate)));
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(due - std::chrono::steady_clock::now());
            if (!Pause(static_cast<long>(left.count()))) return false;
            if (!WriteAll(Bytes(piece.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                piece.bytes.begin() + static_cast<std::ptrdiff_t>(at + n))))
                return false;
        }
    }
    return true;
}

// What the device sends on its own goes out when the line takes it; with
// nobody reading, it is dropped rather than held up.
void PtyDevice::WriteSpontaneous(const std::vector<Piece>& pieces) {
    for (const Piece& piece : pieces) {
        size_t done = 0;
        while (done < piece.bytes.size()) {
            ssize_t n = write(master_, piece.bytes.data() + done, piece.bytes.size() - done);
            if (n <= 0 && errno != EINTR) break;
            if (n > 0) done += static_cast<size_t>(n);
        }
    }
}

void PtyDevice::Run() {
    using Clock = std::chrono::steady_clock;
    constexpr int kTickMs = 100;  // the model's time hook runs at least this often
    uint8_t buf[4096];
    auto lastInput = Clock::now();
    auto rateOf = [this] {
        if (baud_ <= 0) return 0;
        return model_.LineBaud() > 9600 ? model_.LineBaud() : baud_;
    };
    for (;;) {
        bool pending;
        {
            auto lock = Lock();
            pending = model_.Pending();
        }
        int timeout = kTickMs;
        if (pending) {
            const auto idleLeft = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      lastInput + std::chrono::milliseconds(idleMs_) - Clock::now())
                                      .count();
            timeout = static_cast<int>(std::clamp<long long>(idleLeft, 0, kTickMs));
        }
        pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        int r = poll(p, 2, timeout);
        if (r < 0 && errno != EINTR) return;
        if (r > 0 && (p[1].revents & POLLIN)) return;
        bool closeDue = false;
        if (r > 0 && (p[0].revents & (POLLHUP | POLLERR)) && !(p[0].revents & POLLIN)) {
            if (!Pause(50000)) return;
        } else if (r > 0 && (p[0].revents & POLLIN)) {
            ssize_t n = read(master_, buf, sizeof buf);
            if (n > 0) {
                lastInput = Clock::now();
                std::vector<Piece> pieces;
                int rate = 0;
                {
                    auto lock = Lock();
                    rate = rateOf();  // a reply leaves at the rate its request came in
                    pieces = model_.Receive(buf, static_cast<size_t>(n));
                    closeDue = model_.CloseDue();
                }
                if (!WritePieces(pieces, rate)) return;
            }
        }
        std::vector<Piece> spontaneous;
        {
            auto lock = Lock();
            if (model_.Pending() &&
                Clock::now() - lastInput >= std::chrono::milliseconds(idleMs_))
                model_.Idle();
            spontaneous = model_.Poll();
        }
        WriteSpontaneous(spontaneous);
        if (closeDue) {
            // Unplugged: the terminal pair goes away; the client's reads fail.
            // The reply is given a moment to reach the client first.
            if (!Pause(20000)) return;
            for (int* fd : {&slaveKeep_, &master_}) {
                if (*fd >= 0) close(*fd);
                *fd = -1;
            }
            return;
        }
    }
}

}  // namespace morvane::devsim
