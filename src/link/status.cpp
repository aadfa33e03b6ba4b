#include "link/status.h"
#include "link/test_bench.h"

namespace morvane {

void StatusPoll::RestartCycle() {
    byteAddress_ = kBaseAddress;
    bytesLeft_ = kShortCycle;
    engine_.SetTransferIndex(0);
}

int StatusPoll::NextCycleLength() const {
    const DeviceContext& d = engine_.Device();
    return d.DeviceType == 'd' && d.DeviceVersion >= 25 ? kLongCycle : kShortCycle;
}

void StatusPoll::Step(int txCel) {
    if (txCel == kStatusByte) {
        // The plain byte read's form, with command 2 while the window is open.
        const uint8_t c = engine_.StatusReadFlag() ? cmd::StatusOrLeave : cmd::ReadByte;
        engine_.SendFrame(High(byteAddress_), c, Low(byteAddress_), 0);
    } else if (txCel == kRegisterWrite) {
        engine_.SendFrame(0x00, cmd::WriteByte, 0x4B, 0xBB);
    }
}

bool StatusPoll::Frame(int txCel, const uint8_t* f) {
    if (txCel == kRegisterWrite) {
        if (f[0] == kAnswerMark) {
            registerWritten_();
            engine_.SetTxCel(TestBench::kErase);
        }
        return true;
    }
    if (txCel != kStatusByte) return false;
    // Another byte's answer (or no answer at all) stays where it is: the
    // link timer asks for the same byte again when the frame's wait runs out.
    if (f[0] != kAnswerMark || f[2] != engine_.TxBuffer()[2]) return true;
    const int index = engine_.TransferIndex();
    if (index < 0 || index >= kStatusBlockSize) {
        // Counters another command left behind: the cycle starts over.
        RestartCycle();
        engine_.ClearReceive();
        return true;
    }
    block_[size_t(index)] = f[3];
    engine_.SetTransferIndex(index + 1);
    --bytesLeft_;
    ++byteAddress_;
    engine_.ClearReceive();
    if (bytesLeft_ > 0) {
        engine_.SequencerStep();
        return true;
    }
    // The block is complete. The next cycle starts when the link timer's
    // wait of the last answer runs out.
    const int read = index + 1;
    byteAddress_ = kBaseAddress;
    engine_.SetTransferIndex(0);
    bytesLeft_ = NextCycleLength();
    alive_ = kAliveTicks;
    blockComplete_(read);
    return true;
}

}  // namespace morvane
