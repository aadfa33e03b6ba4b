#include "link/event_log.h"

#include <array>

namespace morvane {

bool EventLog::Owns(int t) const {
    return (t >= kSpeedSwitch && t <= kPage) || t == kHistoryBlock || (t >= kHistoryPointerLow && t <= kHistoryRecord) ||
           (t >= kEraseLog && t <= kEraseMarker);
}

void EventLog::Step(int txCel) {
    switch (txCel) {
    case kSpeedSwitch:
        engine_.SpeedSwitch(88);
        engine_.SetSequencerWait(5);
        engine_.SetTxCel(kFirstPage);
        break;
    case kFirstPage:
    case kPage: {
        if (txCel == kFirstPage) {
            logPage_ = 4;
            engine_.SetTxCel(kPage);
        }
        const bool fast = engine_.FastLink(88);
        if (fast) engine_.Port().SetBaudRate(TBaudRate::cbr256000);
        engine_.SendFrame(0x00, cmd::LogPage, Low(logPage_), High(logPage_));
        engine_.SetSequencerWait(fast ? 10 : 50);
        break;
    }
    case kHistoryBlock:
        engine_.SendFrame(0x00, cmd::PageRead, Low(chartIndex_), Low(0x30 + (chartIndex_ >> 8)));
        engine_.SetSequencerWait(50);
        break;
    case kHistoryPointerLow:
        engine_.SendFrame(0x00, cmd::ReadByte, 0x5A, 0x00);
        break;
    case kHistoryPointerHigh:
        engine_.SendFrame(0x00, cmd::ReadByte, 0x5B, 0x00);
        break;
    case kHistoryRecord:
        engine_.SendFrame(0x00, cmd::Record, 0x00, Low(engine_.TransferIndex()));
        engine_.SetSequencerWait(10);
        break;
    case kEraseLog:
    case kEraseHistory:
        engine_.SendRequest(
            BuildFilledBlockFrame(engine_.TxBuffer(), cmd::PageWrite, txCel == kEraseLog ? 0x10 : 0x30, 0x00, 0xFF));
        engine_.SetRxCount(0);
        engine_.SetSequencerWait(50);
        break;
    case kEraseMarker:
        engine_.SendRequest(BuildFilledBlockFrame(engine_.TxBuffer(), cmd::PageWrite, 0x35, 0x50, 0x00));
        engine_.SetRxCount(0);
        engine_.SetSequencerWait(50);
        break;
    default:
        break;
    }
}

bool EventLog::Reply(int txCel) {
    if (txCel == kHistoryBlock) {
        std::array<uint8_t, 256> block;
        return engine_.TakeBlock(block);
    }
    if (txCel < kEraseLog || txCel > kEraseMarker) return false;
    // The erase blocks are acknowledged with the block's first byte.
    if (engine_.RxCount() != 1 || engine_.RxData()[0] != engine_.TxBuffer()[0]) return false;
    engine_.ClearReceive();
    switch (txCel) {
    case kEraseLog:
        engine_.SetTxCel(kEraseHistory);
        break;
    case kEraseHistory:
        if (engine_.CallerState() == kTestBenchErase) {
            engine_.SetTxCel(kTestBenchAfterErase);
        } else {
            engine_.SetTxCel(kEraseMarker);
            engine_.SetStatus("Sikeres napló és térerő törlés");
        }
        break;
    default:  // kEraseMarker
        engine_.SetTxCel(kRestart);
        break;
    }
    // The link timer sends the next step once the block's wait has run out.
    return true;
}

}  // namespace morvane
