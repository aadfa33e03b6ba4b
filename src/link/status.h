#pragma once
// Live status: while the module status window is open the link reads the
// device's status block (device addresses 0x0200 and up) one byte per
// request, over and over. Byte reads use command 2 while the engine's
// StatusReadFlag is set. Each answer sends the next request at once; a
// complete block ends the cycle and the next one starts when the link
// timer's wait after the last answer runs out, so the window refreshes as
// fast as the device answers with a short pause between cycles.
//
// State 250 is the register write of the window's "Tesztelés END" button;
// its answer is shown as "REG ok" in the window and hands on to the test
// bench's end of run (9015).
#include <array>
#include <cstdint>

#include "foundation/signal.h"
#include "link/conversation.h"
#include "link/engine.h"

namespace morvane {

inline constexpr int kStatusBlockSize = 32;
using StatusBlock = std::array<uint8_t, kStatusBlockSize>;

class StatusPoll : public Conversation {
public:
    static constexpr int kStatusByte = 5;
    static constexpr int kRegisterWrite = 250;  // 00 01 4B BB
    static constexpr int kBaseAddress = 0x0200;
    static constexpr int kShortCycle = 16;
    static constexpr int kLongCycle = 32;  // 'd' devices from firmware 25 on: the last Contact ID too
    // StatusAlive after a complete block: the window's one-second timer
    // counts it down.
    static constexpr int kAliveTicks = 3;

    explicit StatusPoll(LinkEngine& engine) : engine_(engine) {}

    static constexpr int kStates[] = {kStatusByte, kRegisterWrite};
    std::span<const int> States() const override { return kStates; }
    void Step(int txCel) override;
    bool Frame(int txCel, const uint8_t* f) override;

    // The cycle counters: the device address of the next status byte, the
    // bytes still to read in this cycle; the index in the block is the
    // engine's TransferIndex.
    int ByteAddress() const { return byteAddress_; }
    int BytesLeft() const { return bytesLeft_; }
    void SetByteAddress(int address) { byteAddress_ = address; }
    void SetBytesLeft(int count) { bytesLeft_ = count; }
    // A cycle from byte 0 with 16 bytes (what opening the window does).
    void RestartCycle();
    // The bytes a cycle reads after a complete one (16, or 32 for a 'd'
    // device from firmware 25 on).
    int NextCycleLength() const;

    // The status block as read so far; it keeps its bytes between openings.
    const StatusBlock& Block() const { return block_; }
    // StatusAlive: set by every complete block and counted down by the
    // window's one-second timer; 0 means no block for about three seconds.
    int Alive() const { return alive_; }
    void SetAlive(int ticks) { alive_ = ticks; }
    void CountAliveDown() {
        if (alive_ > 0) --alive_;
    }

    // A block is complete (its byte count: 16 or 32); the block holds it.
    Signal<int>& BlockComplete() { return blockComplete_; }
    // The device took the register write of "Tesztelés END".
    Signal<>& RegisterWritten() { return registerWritten_; }

private:
    LinkEngine& engine_;
    int byteAddress_ = kBaseAddress;
    int bytesLeft_ = kShortCycle;
    int alive_ = 0;
    StatusBlock block_{};
    Signal<int> blockComplete_;
    Signal<> registerWritten_;
};

}  // namespace morvane
