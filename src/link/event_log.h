#pragma once
// The event log and the signal strength history: log pages (499 the speed
// switch, 500/501 the pages from page 4 on), history blocks (510), the
// history pointers (600, 601) and records (602), and erasing both
// (1110, 1111, 1112, then a restart).
#include <cstdint>

#include "link/conversation.h"
#include "link/engine.h"

namespace morvane {

class EventLog : public Conversation {
public:
    static constexpr int kSpeedSwitch = 499;
    static constexpr int kFirstPage = 500;
    static constexpr int kPage = 501;
    static constexpr int kHistoryBlock = 510;
    static constexpr int kHistoryPointerLow = 600;
    static constexpr int kHistoryPointerHigh = 601;
    static constexpr int kHistoryRecord = 602;
    static constexpr int kEraseLog = 1110;
    static constexpr int kEraseHistory = 1111;
    static constexpr int kEraseMarker = 1112;
    static constexpr int kRestart = 200;
    static constexpr int kTestBenchErase = 9015;  // the test bench's caller state
    static constexpr int kTestBenchAfterErase = 9016;

    explicit EventLog(LinkEngine& engine) : engine_(engine) {}

    bool Owns(int txCel) const override;
    void Step(int txCel) override;
    bool Reply(int txCel) override;

    void SetLogPage(int page) { logPage_ = page; }
    void SetChartIndex(int index) { chartIndex_ = index; }

private:
    LinkEngine& engine_;
    int logPage_ = 0;
    int chartIndex_ = 0;
};

}  // namespace morvane
