#pragma once
// The monitor: the device copies its GSM module's traffic to the line while
// monitor mode is on (80 switches it on, 81 off and then leaves modem mode).
#include <cstdint>

#include "link/conversation.h"
#include "link/engine.h"

namespace morvane {

class Monitor : public Conversation {
public:
    static constexpr int kOn = 80;
    static constexpr int kOff = 81;
    static constexpr int kRunning = 82;  // monitor mode is on: the traffic passes through

    explicit Monitor(LinkEngine& engine) : engine_(engine) {}

    bool Owns(int txCel) const override { return txCel >= kOn && txCel <= kRunning; }
    void Step(int txCel) override;
    bool Frame(int txCel, const uint8_t* f) override;

private:
    LinkEngine& engine_;
};

}  // namespace morvane
