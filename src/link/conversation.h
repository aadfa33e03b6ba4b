#pragma once
// One device conversation: a list of request states (TxCel values) with
// their requests and the rules that recognise their replies. The engine
// routes each sequencer step and each reply to the conversation that owns
// the current state.
#include <algorithm>
#include <cstdint>
#include <span>

namespace morvane {

class Conversation {
public:
    virtual ~Conversation() = default;
    // The request states this conversation owns, each named once. No two
    // conversations of one engine own a state (LinkEngine::Add checks).
    virtual std::span<const int> States() const = 0;
    bool Owns(int txCel) const {
        const std::span<const int> states = States();
        return std::find(states.begin(), states.end(), txCel) != states.end();
    }
    // Builds and sends the request of the state (the sequencer's step).
    virtual void Step(int txCel) = 0;
    // Rules that come before the device's lock notice; true when handled.
    virtual bool EarlyReply(int txCel) { (void)txCel; return false; }
    // Block, acknowledgement and text rules; true when handled.
    virtual bool Reply(int txCel) { (void)txCel; return false; }
    // A six-byte answer before its check pair is tested; true when taken.
    virtual bool UncheckedFrame(int txCel, const uint8_t* f) { (void)txCel; (void)f; return false; }
    // A six-byte answer with a valid check pair. True when the state has a
    // rule for it (taken or waiting); false lets the engine drop it.
    virtual bool Frame(int txCel, const uint8_t* f) { (void)txCel; (void)f; return false; }
    // The state's answer arrives over several ticks: the link timer keeps
    // the bytes received so far when it re-sends.
    virtual bool CollectsOverTicks(int txCel) const { (void)txCel; return false; }
    // The port has sent everything written (for the owner of the state).
    virtual void TxEmpty(int txCel) { (void)txCel; }
    // Every unlocked tick of the link timer, for every conversation;
    // handedOver: the port belongs to the link.
    virtual void Tick(int txCel, bool handedOver) { (void)txCel; (void)handedOver; }
};

}  // namespace morvane
