// The test-only tick scale: which values of MORVANE_TEST_TICK_SCALE count,
// the intervals a host runs under it, and PollLoop running its timers faster.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "foundation/core_timer.h"
#include "link/poll_loop.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

TEST(TickScale, OnlyAWholeNumberFromTwoToAHundredCounts) {
    const struct {
        std::optional<std::string> value;
        int scale;
    } cases[] = {
        {std::nullopt, 1}, {"", 1},     {"1", 1},     {"0", 1},     {"2", 2},   {"10", 10}, {"100", 100},
        {"101", 1},        {"0010", 1}, {"-10", 1},   {" 10", 1},   {"10x", 1}, {"1e2", 1}, {"fast", 1},
    };
    for (const auto& c : cases) {
        test::ScopedEnv env("MORVANE_TEST_TICK_SCALE", c.value);
        EXPECT_EQ(TestTickScale(), c.scale) << (c.value ? "\"" + *c.value + "\"" : "unset");
    }
}

TEST(TickScale, LongTicksShrinkAndTheFastRatesTicksStay) {
    const struct {
        int interval, scale, host;
    } cases[] = {
        {1000, 1, 1000}, {50, 1, 50}, {0, 1, 1},  // no scale: as the core says (at least 1 ms)
        {1000, 10, 100}, {50, 10, 5}, {500, 10, 50},
        {50, 50, 1},     {50, 100, 1},            // never below 1 ms
        {5, 10, 5},      {3, 100, 3}, {6, 2, 3},  // the 256000-baud ticks keep their length
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostIntervalMs(c.interval, c.scale), c.host) << c.interval << " ms at scale " << c.scale;
}

// A one-second timer ticks within 600 ms only under the scale, which the
// loop reads when it is made.
TEST(TickScale, PollLoopRunsItsTimersFasterUnderTheScale) {
    for (const char* value : {"10", "1"}) {
        SCOPED_TRACE(value);
        CoreTimer timer("t", 1000, true);
        int fired = 0;
        timer.OnTimer = [&] { ++fired; };
        std::optional<PollLoop> loop;
        {
            test::ScopedEnv env("MORVANE_TEST_TICK_SCALE", value);
            loop.emplace();
        }
        loop->AddTimer(timer);
        const bool ticked = loop->RunUntil([&] { return fired > 0; }, 600ms);
        EXPECT_EQ(ticked, std::string(value) == "10");
        loop->RemoveTimer(timer);
    }
}

}  // namespace
}  // namespace morvane
