/*
 * Builds the request of each owned state through the engine and recognises the few replies that
 * end a state. States set back to 0 right after sending are one-shot. The output test and the
 * erase check stay current until Frame accepts their answer, and the BUS scan's block is handed on
 * in Reply. Erasing the chip moves straight on to kEraseCheck.
 */
#include "link/device_commands.h"

#include <array>

#include "foundation/language.h"

namespace morvane {

void DeviceCommands::Step(int txCel) {
    switch (txCel) {
    case kLifeSignal:
        engine_.SendFrame(0x02, cmd::LifeSignal, 0x10, 0x01);
        engine_.SetTxCel(0);
        break;
    case kOutputTest:
        engine_.SendFrame(Low(outputNumber_), cmd::OutputTest, 0, 0);
        break;
    case kBusScan:
        engine_.SendFrame(0x00, cmd::BusScan, 0x0A, 0x00);
        // The state is kept with the sequencer's wait set to 150; the block answer is taken in
        // Reply.
        engine_.SetSequencerWait(150);
        break;
    case kEraseChip:
        engine_.SendFrame(0x00, cmd::EraseChip, 0xFA, 0x00);
        // The erase is sent once, and the next step sends the check request instead.
        engine_.SetTxCel(kEraseCheck);
        break;
    case kEraseCheck:
        // The state is kept; Frame ends it once the matching answer comes back.
        engine_.SendFrame(0x00, cmd::ReadByte, 0xFE, 0x00);
        break;
    case kCall:
        engine_.SendFrame(0x00, cmd::Call, Low(callNumber_), High(callNumber_));
        engine_.SetTxCel(0);
        break;
    case kRestart:
        engine_.SendFrame(0x00, cmd::Restart, 0xAA, 0x00);
        engine_.SetTxCel(0);
        break;
    case kGsmFirmware:
        engine_.SendFrame(0x00, cmd::GsmFirmware, 0xFF, 0x00);
        engine_.SetTxCel(0);
        break;
    case kRs232Call:
        engine_.SendRequest(
            BuildFilledBlockFrame(engine_.TxBuffer(), cmd::Call, Low(rs232Number_), High(rs232Number_), 0x01));
        // Both block requests reset the receive count and return to state 0 at once; neither has a
        // reply rule here.
        engine_.SetRxCount(0);
        engine_.SetTxCel(0);
        break;
    case kSend256:
        engine_.SendRequest(BuildFilledBlockFrame(engine_.TxBuffer(), cmd::PageWrite, 0x30, 0x00, 0x01));
        engine_.SetRxCount(0);
        engine_.SetTxCel(0);
        break;
    default:
        break;
    }
}

bool DeviceCommands::Reply(int txCel) {
    if (txCel != kBusScan) return false;
    std::array<uint8_t, 256> block{};
    // When no whole block can be taken, false leaves the reply unhandled.
    if (!engine_.TakeBlock(block)) return false;
    busSlots_(block);
    return true;
}

bool DeviceCommands::Frame(int txCel, const uint8_t* f) {
    const bool answer = f[0] == kAnswerMark;
    switch (txCel) {
    case kOutputTest:
        if (answer && f[1] == kAcceptedMark) {
            engine_.ClearReceive();
            engine_.SetTxCel(0);
        }
        // Returns true even for other answers: the state has a rule for the frame, so the engine
        // keeps waiting instead of dropping it.
        return true;
    case kEraseCheck:
        // Accepted when the answer's byte 2 equals byte 2 of the request last built in the
        // transmit buffer.
        if (answer && f[2] == engine_.TxBuffer()[2]) {
            engine_.ClearReceive();
            engine_.SetTxCel(0);
            engine_.SetStatus(MessageText(Msg::GsmCheck));
        }
        return true;
    default:
        return false;
    }
}

}  // namespace morvane
