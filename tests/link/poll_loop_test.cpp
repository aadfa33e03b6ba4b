/*
 * Checks that PollLoop runs CoreTimer callbacks and a TAsynComm32 port's handlers. Timers are
 * registered with AddTimer and ports with AddPort. RunFor spins the loop for a fixed time;
 * RunUntil spins until a predicate holds or a timeout passes, and returns whether the predicate
 * held. Interval, enable and removal changes made between runs take effect on the next run. The
 * port opens the slave side of a pseudo-terminal pair, so bytes written on the master end reach
 * its handlers.
 */
#include "link/poll_loop.h"

#include "foundation/core_timer.h"
#include "link/async_comm.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace morvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(PollLoop, TimersFireAtAboutTheirIntervals) {
    PollLoop loop;
    CoreTimer tick("tick", 50, true);
    // The false flag leaves this timer disabled, so despite its shorter 10 ms interval it must
    // never fire.
    CoreTimer off("off", 10, false);
    int ticks = 0, offTicks = 0;
    tick.OnTimer = [&] { ++ticks; };
    off.OnTimer = [&] { ++offTicks; };
    loop.AddTimer(tick);
    loop.AddTimer(off);
    loop.RunFor(600ms);
    // 12 at most; fewer on a busy machine, but not none.
    EXPECT_GE(ticks, 4);
    EXPECT_LE(ticks, 12);
    EXPECT_EQ(offTicks, 0);
}

TEST(PollLoop, ChangingATimerRestartsItsCountdown) {
    PollLoop loop;
    // A one-minute interval cannot fire within the test, so a tick soon after SetInterval(30)
    // shows that the change restarted the countdown.
    CoreTimer slow("slow", 60000, true);
    int fired = 0;
    slow.OnTimer = [&] { ++fired; };
    loop.AddTimer(slow);
    loop.RunFor(20ms);
    slow.SetInterval(30);
    EXPECT_TRUE(loop.RunUntil([&] { return fired > 0; }, 5s));

    slow.SetEnabled(false);
    const int before = fired;
    loop.RunFor(100ms);
    EXPECT_EQ(fired, before);
    slow.SetEnabled(true);
    EXPECT_TRUE(loop.RunUntil([&] { return fired > before; }, 5s));

    loop.RemoveTimer(slow);
    const int removed = fired;
    loop.RunFor(100ms);
    EXPECT_EQ(fired, removed);
}

TEST(PollLoop, ASlowHandlerGetsNoBurstOfCatchUpTicks) {
    PollLoop loop;
    CoreTimer tick("tick", 20, true);
    std::vector<Clock::time_point> starts;
    Clock::time_point slowEnd{};
    tick.OnTimer = [&] {
        starts.push_back(Clock::now());
        if (starts.size() == 2) {
            std::this_thread::sleep_for(200ms);
            slowEnd = Clock::now();
        }
    };
    loop.AddTimer(tick);
    ASSERT_TRUE(loop.RunUntil([&] { return starts.size() >= 4; }, 10s));
    // During the 200 ms handler about ten 20 ms deadlines pass. A third start at least 15 ms after
    // the sleep ends shows those ticks are not fired back to back.
    EXPECT_GE(starts[2] - slowEnd, 15ms);
    EXPECT_GE(starts[3] - starts[2], 15ms);
}

TEST(PollLoop, TimerHookOutlivesTheLoop) {
    CoreTimer tick("tick", 100, true);
    int chained = 0;
    // The loop's hook on the same timer must be dropped when the loop is destroyed, while this
    // listener keeps hearing every change.
    Connection other = tick.Changed.Connect([&] { ++chained; });
    {
        PollLoop loop;
        loop.AddTimer(tick);
        tick.SetInterval(50);
        EXPECT_EQ(chained, 1);  // another listener still hears the change
    }
    tick.SetInterval(70);  // the loop is gone: no access to it
    EXPECT_EQ(chained, 2);
}

TEST(PollLoop, PortBytesArriveThroughTheLoopAndRepliesGoOut) {
    test::PtyPair pty;
    PollLoop loop;
    TAsynComm32 port;
    loop.AddPort(port);  // before Open: the loop follows the port's descriptor
    std::string received;
    int txEmpty = 0;
    port.OnRxChar = [&](TAsynComm32& p, int count) {
        // Read may return fewer than count bytes, so only the first n are appended.
        std::vector<uint8_t> buf(static_cast<size_t>(count));
        const int n = p.Read(std::span<uint8_t>(buf.data(), size_t(count)));
        received.append(buf.begin(), buf.begin() + n);
        if (received == "hello") p.Write({'o', 'k'});
    };
    port.OnTxEmpty = [&](TAsynComm32&) { ++txEmpty; };

    CoreTimer device("device", 30, true);
    // Writes once, 30 ms into the run, then switches itself off so hello is not sent again.
    device.OnTimer = [&] {
        pty.WriteMaster("hello");
        device.SetEnabled(false);
    };
    loop.AddTimer(device);

    port.SetDeviceName(pty.SlavePath());
    port.Open();
    ASSERT_TRUE(port.IsOpen()) << port.LastErrorText();
    EXPECT_TRUE(loop.RunUntil([&] { return txEmpty > 0; }, 5s));
    EXPECT_EQ(received, "hello");
    EXPECT_EQ(pty.ReadMaster(2000), "ok");
    loop.RunFor(50ms);
    // The single two-byte reply must give exactly one TxEmpty, even after further idle loop
    // passes.
    EXPECT_EQ(txEmpty, 1);

    // Reopened: a new descriptor, still watched.
    port.Open();
    ASSERT_TRUE(port.IsOpen());
    // Cleared so the predicate below matches only bytes read through the reopened descriptor.
    received.clear();
    pty.WriteMaster("again");
    EXPECT_TRUE(loop.RunUntil([&] { return received == "again"; }, 5s));
}

}  // namespace
}  // namespace morvane
