#pragma once
// The production test bench sequence: the configuration write it starts
// (8988 follows the clock), the memory block checks (8991, 9000, 9008) and
// the erase of the log within the chain (9015, 9016).
#include <array>
#include <cstdint>

#include "link/conversation.h"
#include "link/engine.h"

namespace morvane {

class TestBench : public Conversation {
public:
    static constexpr int kAfterWrite = 8988;   // the write (with its clock) ended
    static constexpr int kBlockWritten = 8991; // acknowledged with the block's first byte, then 9000
    static constexpr int kBlockRead = 9000;
    static constexpr int kSecondBlockRead = 9008;
    static constexpr int kErase = 9015;        // caller state of the log erase
    static constexpr int kAfterErase = 9016;

    explicit TestBench(LinkEngine& engine) : engine_(engine) {}

    static constexpr int kStates[] = {kAfterWrite, kBlockWritten, kBlockRead, kSecondBlockRead, kErase, kAfterErase};
    std::span<const int> States() const override { return kStates; }
    void Step(int) override {}
    bool Reply(int txCel) override {
        if (txCel == kBlockRead || txCel == kSecondBlockRead) {
            std::array<uint8_t, 256> block;
            return engine_.TakeBlock(block);
        }
        if (txCel != kBlockWritten) return false;
        if (engine_.RxCount() != 1 || engine_.RxData()[0] != engine_.TxBuffer()[0]) return false;
        engine_.ClearReceive();
        engine_.SetTxCel(kBlockRead);  // sent by the link timer
        return true;
    }

private:
    LinkEngine& engine_;
};

}  // namespace morvane
