// The SIM PIN removal when the module refuses the code: the link waits for
// the module's OK through its whole count of sequencer rounds on simulated
// link-timer ticks, sends nothing more, and ends with "PIN CODE ERROR".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/model_link.h"

namespace morvane {
namespace {

TEST(SimPinWait, ARefusedPinEndsWithPinCodeErrorAfterEveryRound) {
    devsim::Options o;
    o.rejectPin = true;
    test::ModelLink h(o);
    int done = -1;
    std::vector<int> countdown;  // the rounds left at each round, as the wait counts down
    Connection c = h.link.Sim().PinDone().Connect([&](bool ok) { done = ok; });
    h.link.Sim().StartPinOff("1234");

    // Up to the PIN request: modem mode, "AT", then "AT+CPIN".
    h.RunUntil([&] { return h.link.TxCel() == SimCommands::kPinWait; });
    ASSERT_EQ(h.Requests().back(), "AT+CPIN=\"1234\"\r");
    const size_t sentBefore = h.sent.size();

    // Each round is the sequencer's reply wait at 9600 baud (50 ticks) and
    // the tick that calls the sequencer again.
    int ticks = 0;
    while (done < 0 && ticks < 100000) {
        const int left = h.link.Sim().PinWaitLeft();
        if (countdown.empty() || countdown.back() != left) countdown.push_back(left);
        ticks += h.RunUntil([&] { return done >= 0; }, 1);
    }
    EXPECT_EQ(done, 0);
    EXPECT_EQ(ticks, SimCommands::kPinCalls * (50 + 1));
    ASSERT_EQ(countdown.size(), size_t(SimCommands::kPinCalls));
    EXPECT_EQ(countdown.front(), SimCommands::kPinCalls);
    EXPECT_EQ(countdown.back(), 1);
    // The module's ERROR neither moves the removal on nor makes it ask again.
    EXPECT_EQ(h.sent.size(), sentBefore);
    for (const std::string& r : h.Requests()) EXPECT_FALSE(r.starts_with("AT+CLCK")) << r;
    EXPECT_EQ(h.view.messages, std::vector<std::string>{"PIN CODE ERROR"});
    EXPECT_EQ(h.link.TxCel(), 0);
}

}  // namespace
}  // namespace morvane
