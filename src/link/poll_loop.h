#pragma once
// A small event loop for hosts without a window toolkit: the command-line
// tool and the tests. It fires CoreTimers at their intervals and watches the
// descriptors of serial ports, calling TAsynComm32::HandleIo on this thread,
// and of other readers (the relay's HTTP results). Under the test-only tick
// scale (core_timer.h) its timers run faster; its own time limits do not.
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/signal.h"

namespace morvane {

class CoreTimer;
class TAsynComm32;

class PollLoop {
public:
    PollLoop();
    ~PollLoop();
    PollLoop(const PollLoop&) = delete;
    PollLoop& operator=(const PollLoop&) = delete;

    // Timers and ports are watched until removed or until the loop ends; an
    // object destroyed before the loop must be removed first.
    void AddTimer(CoreTimer& timer);
    void RemoveTimer(CoreTimer& timer);
    void AddPort(TAsynComm32& port);
    void RemovePort(TAsynComm32& port);
    // Any other descriptor (the relay transport's results): `onReadable`
    // runs on this thread whenever it is readable.
    void AddReader(int fd, std::function<void()> onReadable);
    void RemoveReader(int fd);

    // Runs until done() returns true (checked after every event) or the time
    // runs out. Returns done()'s last value.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Runs for the given time.
    void RunFor(std::chrono::milliseconds duration);

private:
    struct TimerEntry {
        CoreTimer* timer;
        std::chrono::steady_clock::time_point due;
        Connection changed;  // our listener of the timer's Changed signal
    };
    void Rearm(TimerEntry& entry);
    std::chrono::milliseconds IntervalOf(const CoreTimer& timer) const;
    bool Step(std::chrono::steady_clock::time_point until);

    TimerEntry* Find(CoreTimer* timer);

    // The test-only tick scale (TestTickScale), read when the loop is made.
    int tickScale_ = 1;
    std::vector<TimerEntry> timers_;
    std::vector<TAsynComm32*> ports_;
    struct Reader {
        int fd;
        std::function<void()> onReadable;
    };
    std::vector<Reader> readers_;
    // Lets a timer's listener outlive the loop harmlessly.
    std::shared_ptr<PollLoop*> self_;
};

}  // namespace morvane
