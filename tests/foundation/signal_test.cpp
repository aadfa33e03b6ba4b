#include "foundation/signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace morvane {
namespace {

// A listener that another listener disconnects (and destroys) during the same
// raise must not be called afterwards: its object is gone.
TEST(Signal, AListenerDisconnectedDuringARaiseIsNotCalledLaterInIt) {
    Signal<int> event;
    std::string calls;
    struct Listener {
        std::string* calls;
        Connection c;
    };
    auto second = std::make_unique<Listener>(Listener{&calls, {}});
    Connection first = event.Connect([&](int) {
        calls += "1";
        second.reset();  // the owner of the second listener goes away
    });
    second->c = event.Connect([p = second.get()](int) { *p->calls += "2"; });
    Connection third = event.Connect([&](int) { calls += "3"; });
    event(0);
    EXPECT_EQ(calls, "13");
    event(0);
    EXPECT_EQ(calls, "1313");
}

TEST(Signal, ListenersConnectedDuringARaiseWaitForTheNextOneAndEndWithTheirConnection) {
    Signal<> event;
    int early = 0, late = 0;
    std::optional<Connection> added;
    Connection c = event.Connect([&] {
        ++early;
        if (!added) added = event.Connect([&] { ++late; });
    });
    event();
    EXPECT_EQ(late, 0);
    event();
    EXPECT_EQ(late, 1);
    added.reset();
    event();
    EXPECT_EQ(early, 3);
    EXPECT_EQ(late, 1);
    // A connection that outlives its signal disconnects harmlessly.
    Connection outliving;
    {
        Signal<> shortLived;
        outliving = shortLived.Connect([] {});
    }
    outliving.Disconnect();
}

}  // namespace
}  // namespace morvane
