/*
 * Appends one line per event to a trace file. Start opens the file and records a steady-clock
 * origin. Sent, Dropped, Received and Note pass their text to Line, which writes a wall-clock
 * stamp, the seconds since Start, a direction tag and the TxCel state. Stop writes a closing note
 * and closes the file. With no file open, each call returns after one pointer test.
 */
#include "link/serial_trace.h"

#include "foundation/hex.h"
#include "foundation/strings.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace morvane {

namespace {

double MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SerialTrace::~SerialTrace() { Stop(); }

bool SerialTrace::Start(const std::string& path) {
    // Stopping first means restarting on another path writes "trace stopped" to the old file
    // before it is closed.
    Stop();
    error_.clear();
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) {
        // errno is read right after fopen fails, before any other call can change it.
        error_ = path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    // The "+seconds" column counts from here on the steady clock, so it does not jump when the
    // wall clock is set.
    startSeconds_ = MonotonicSeconds();
    Note("trace started");
    return true;
}

void SerialTrace::Stop() {
    if (!file_) return;
    // The note goes out before fclose, because Line writes nothing once file_ is null.
    Note("trace stopped");
    std::fclose(file_);
    file_ = nullptr;
}

void SerialTrace::Sent(std::span<const uint8_t> bytes) { Line("TX", BytesToHex(bytes, " ")); }
void SerialTrace::Dropped(std::span<const uint8_t> bytes) { Line("TX!", "dropped: " + BytesToHex(bytes, " ")); }
void SerialTrace::Received(std::span<const uint8_t> bytes) { Line("RX", BytesToHex(bytes, " ")); }
void SerialTrace::Note(const std::string& text) { Line("--", text); }

void SerialTrace::Line(const char* dir, const std::string& body) {
    if (!file_) return;
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    const std::string stamp = FormatLocalTime(t, "%Y-%m-%d %H:%M:%S");
    std::string state = TxCel ? "TxCel=" + std::to_string(TxCel()) : "TxCel=-";
    std::fprintf(file_, "%s.%03d +%.3f %-3s %s %s\n", stamp.c_str(), ms, MonotonicSeconds() - startSeconds_, dir,
                 state.c_str(), body.c_str());
    // Each line is flushed, so the file holds every event written before a crash.
    std::fflush(file_);
}

}  // namespace morvane
