#pragma once
// A timer of the core. The core decides interval and enabled state and what a
// tick does; the host (Qt event loop, or PollLoop in the command-line tool and
// the tests) owns the real clock and calls Fire() when the interval elapses.
// Setting the interval or enabling restarts the countdown, as a window
// toolkit's timer does.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "foundation/signal.h"

namespace morvane {

class CoreTimer {
public:
    CoreTimer(std::string name, int intervalMs, bool enabled)
        : name_(std::move(name)), interval_(intervalMs), enabled_(enabled) {}
    CoreTimer(const CoreTimer&) = delete;
    CoreTimer& operator=(const CoreTimer&) = delete;

    const std::string& Name() const { return name_; }
    int Interval() const { return interval_; }
    bool Enabled() const { return enabled_; }

    void SetInterval(int ms) {
        if (ms < 1) ms = 1;
        if (ms == interval_) return;
        interval_ = ms;
        Changed();
    }
    void SetEnabled(bool on) {
        if (on == enabled_) return;
        enabled_ = on;
        Changed();
    }
    // Host side: the interval elapsed.
    void Fire() {
        if (enabled_ && OnTimer) OnTimer();
    }

    std::function<void()> OnTimer;    // set by the owner in the core
    Signal<> Changed;                 // the host re-arms its clock

private:
    std::string name_;
    int interval_;
    bool enabled_;
};

// For test runs only: MORVANE_TEST_TICK_SCALE=N, a whole number from 2 to
// 100, makes a host run its timers N times faster, so that a test that only
// waits for ticks does not sit through real seconds. Any other value, or
// none, keeps the real intervals: programs in normal use never see it. The
// hosts read it once, when they start.
inline int TestTickScale() {
    const char* v = std::getenv("MORVANE_TEST_TICK_SCALE");
    const std::string text = v ? v : "";
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return 1;
    const int n = std::atoi(text.c_str());
    return n >= 2 && n <= 100 ? n : 1;
}

// Ticks this short are never scaled: they are the waits of the fast line
// rate, which must stay as long as a device needs to answer.
inline constexpr int kUnscaledTickMs = 5;

// The interval a host runs a timer at, under the scale (never below 1 ms).
inline int HostIntervalMs(int intervalMs, int scale) {
    intervalMs = std::max(1, intervalMs);
    if (scale <= 1 || intervalMs <= kUnscaledTickMs) return intervalMs;
    return std::max(1, intervalMs / scale);
}

}  // namespace morvane
