// The Qt host under the test-only tick scale: a binding made while
// MORVANE_TEST_TICK_SCALE is set runs its QTimer that much faster, keeps the
// short ticks of the fast line rate, and follows the core's later changes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/core_timer.h"
#include "gui/gui_support.h"
#include "gui/host/qt_host.h"
#include "support/test_support.h"

namespace morvane {
namespace {

TEST(QtTickScale, ABindingRunsTheCoresIntervalsUnderTheScale) {
    const struct {
        std::optional<std::string> scale;
        int first, after50, after5;  // the QTimer's interval at 1000, 50 and 5 ms
    } cases[] = {
        {std::nullopt, 1000, 50, 5},
        {"10", 100, 5, 5},
        {"fast", 1000, 50, 5},  // not a number: real ticks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale.value_or("unset"));
        CoreTimer timer("adas", 1000, true);
        std::optional<QtTimerBinding> binding;
        {
            test::ScopedEnv env("MORVANE_TEST_TICK_SCALE", c.scale);
            binding.emplace(timer, nullptr);
        }
        EXPECT_TRUE(binding->Active());
        EXPECT_EQ(binding->IntervalMs(), c.first);
        timer.SetInterval(50);
        EXPECT_EQ(binding->IntervalMs(), c.after50);
        timer.SetInterval(5);
        EXPECT_EQ(binding->IntervalMs(), c.after5);
        EXPECT_EQ(timer.Interval(), 5);  // the core keeps its own interval
    }
}

}  // namespace
}  // namespace morvane
