#pragma once
// Firmware update: the processor identification (1099), the download start
// (1100), the download blocks (1101) and the FPGA start (1102).
#include <cstdint>

#include "link/conversation.h"
#include "link/engine.h"

namespace morvane {

class FirmwareUpdate : public Conversation {
public:
    static constexpr int kProcessorId = 1099;
    static constexpr int kDownloadStart = 1100;
    static constexpr int kDownloadBlock = 1101;
    static constexpr int kFpgaStart = 1102;

    explicit FirmwareUpdate(LinkEngine& engine) : engine_(engine) {}

    bool Owns(int txCel) const override { return txCel >= kProcessorId && txCel <= kFpgaStart; }
    void Step(int) override {}
    // Any answer to the download start lets the blocks begin.
    bool Reply(int txCel) override {
        if (txCel != kDownloadStart) return false;
        engine_.SetTxCel(kDownloadBlock);
        engine_.SequencerStep();
        return true;
    }

private:
    LinkEngine& engine_;
};

}  // namespace morvane
