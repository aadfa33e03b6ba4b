#pragma once
// Live status: while the module status window is open, byte reads of the
// status block use command 2 (the engine's StatusReadFlag); state 5 reads
// one byte of it.
#include <cstdint>

#include "link/conversation.h"
#include "link/engine.h"

namespace morvane {

class StatusPoll : public Conversation {
public:
    static constexpr int kStatusByte = 5;

    explicit StatusPoll(LinkEngine& engine) : engine_(engine) {}

    bool Owns(int txCel) const override { return txCel == kStatusByte; }
    void Step(int txCel) override;

    // The device address the next status read asks for.
    void SetAddress(int address) { address_ = address; }

private:
    LinkEngine& engine_;
    int address_ = 0;
};

}  // namespace morvane
