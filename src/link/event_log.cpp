/*
 * Runs the event log read, the two signal strength history reads and the erase as states of the
 * LinkEngine sequencer. Step sends each state's request. Reply and Frame take the answers that
 * ReplyDispatch routes here, emit them as RecordRead or Point, and move TxCel on or back to 0. A
 * reply that completes a block calls SequencerStep at once for the next one, while waits that run
 * out come back through Step from the link timer. After each emit, TxCel is checked so a listener
 * can stop a read in the middle of a block.
 */
#include "link/event_log.h"
#include "link/device_commands.h"
#include "link/test_bench.h"

#include <algorithm>
#include <array>

namespace morvane {

namespace {

bool EndByte(uint8_t b) { return b == 0x00 || b == 0xFF; }

}  // namespace

// Each of the three bytes may be 0x00 or 0xFF on its own, so 00 FF 00 also ends the log.
bool IsLogEnd(const uint8_t* record) { return EndByte(record[0]) && EndByte(record[1]) && EndByte(record[2]); }

bool LogDateSane(const uint8_t* record) {
    // As a two-character text the date's start is not below "\x03" and not
    // above "\xAA": only its first character decides.
    const uint8_t first = record[logrec::Date];
    return first >= 0x03 && first < 0xAA;
}

std::string LogRecord::DateDigits() const {
    return std::string(bytes.begin() + logrec::Date, bytes.begin() + logrec::Date + logrec::DateSize);
}

std::string LogRecord::Note() const {
    std::string note;
    for (int i = logrec::Note; i < logrec::Note + logrec::NoteSize; ++i) {
        // Stops at the first 0x00 or 0xFF or after 44 bytes, copying the bytes without conversion.
        if (EndByte(bytes[size_t(i)])) break;
        note += char(bytes[size_t(i)]);
    }
    return note;
}

std::string FullReadLabel(int pointCounter) {
    // Counters 24..31 get the label "1", 32..55 get no label, and 56..63 get "2".
    if ((pointCounter & 0x18) != 0x18) return {};
    return std::to_string(pointCounter / 24);
}

void EventLog::Step(int txCel) {
    switch (txCel) {
    case kSpeedSwitch:
        // This state only switches speed and moves to 500; the first page goes out after the
        // 5-tick wait.
        engine_.SpeedSwitch(kSpeedThreshold);
        engine_.SetSequencerWait(5);
        engine_.SetTxCel(kFirstPage);
        break;
    case kFirstPage:
    case kPage: {
        if (txCel == kFirstPage) {
            logPage_ = kFirstLogRow;
            engine_.SetTxCel(kPage);
        } else if (!afterBlock_ && !(draining_ && !drainHeard_)) {
            // The wait ran out: the line goes quiet before the request goes again.
            engine_.ClearReceive();
            // Bytes that arrive during a drain set drainHeard_ in LogBlock and start another full
            // wait. Only a drain with nothing heard, or a request right after a block, reaches the
            // send.
            draining_ = true;
            drainHeard_ = false;
            engine_.SetSequencerWait(PageWait());
            return;
        }
        afterBlock_ = false;
        draining_ = false;
        const bool fast = engine_.FastLink(kSpeedThreshold);
        if (fast) engine_.Port().SetBaudRate(TBaudRate::cbr256000);
        // LogRow goes out as low byte then high byte: LogRow 260 sends 04 01.
        engine_.SendFrame(0x00, cmd::LogPage, Low(logPage_), High(logPage_));
        engine_.SetSequencerWait(PageWait());
        break;
    }
    case kHistoryBlock:
        // The block number's low byte, then 0x30 plus its high bits: block 300 (0x12C) sends 2C
        // 31.
        engine_.SendFrame(0x00, cmd::PageRead, Low(chartIndex_), Low(0x30 + (chartIndex_ >> 8)));
        engine_.SetSequencerWait(50);
        break;
    case kHistoryPointerLow:
        // The pointer reads set no wait of their own and keep the sequencer's 3 or 50.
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
        // SendRequest leaves the count alone, so it is reset here as SendFrame would do.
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

// ---------------------------------------------------------------- log read

int EventLog::PageWait() const { return engine_.FastLink(kSpeedThreshold) ? 10 : 50; }

// Not direct: the link timer opens the port and runs state 499 once the current wait ends.
void EventLog::StartRead() {
    progress_ = 0;
    draining_ = false;
    afterBlock_ = false;
    engine_.Begin(kSpeedSwitch, false);
}

bool EventLog::Reading() const {
    const int t = engine_.TxCel();
    // StopRead relies on this range so that other sequences are left alone.
    return t >= kSpeedSwitch && t <= kPage;
}

bool EventLog::StopRead() {
    progress_ = 0;
    if (!Reading()) return false;
    engine_.SetTxCel(0);
    return true;
}

bool EventLog::LogBlock() {
    if (draining_) {
        // During a drain, any bytes are discarded and mark the drain as heard.
        drainHeard_ = true;
        engine_.ClearReceive();
        return true;
    }
    if (engine_.RxCount() != kLogBlockSize) return false;
    std::array<uint8_t, kLogBlockSize> block;
    std::copy_n(engine_.RxData(), kLogBlockSize, block.begin());
    engine_.ClearReceive();
    // Records are taken last first; each goes to row logPage_ - 3 and then advances it. From
    // LogRow 4, a full block fills rows 1..4, and the next request uses LogRow 8.
    for (int r = kLogBlockSize / kLogRecordSize - 1; r >= 0; --r) {
        const uint8_t* rec = block.data() + r * kLogRecordSize;
        if (IsLogEnd(rec)) {
            engine_.SetTxCel(0);
            readEnded_(true);
            return true;
        }
        // A bad date in the second record taken moves LogRow from 4 to 5 to 6, so the next block
        // is asked for with 6.
        if (!LogDateSane(rec)) {
            // The rest of the block is asked for again from the next record.
            ++logPage_;
            break;
        }
        LogRecord record;
        record.row = logPage_ - 3;
        std::copy_n(rec, kLogRecordSize, record.bytes.begin());
        progress_ += kProgressStep;
        // 95 + 5 gives 100, which wraps to 0.
        if (progress_ > 99) progress_ = 0;
        ++logPage_;
        recordRead_(record);
        if (engine_.TxCel() != kPage) return true;  // stopped by a listener
    }
    // The block asked for with LogRow n holds records n-4 .. n-1: the last
    // one the device has is asked for with 16384.
    if (logPage_ <= kLogRecordLimit) {
        // afterBlock_ makes this immediate Step send at once instead of starting a drain.
        afterBlock_ = true;
        engine_.SequencerStep();
    } else {
        engine_.SetTxCel(0);
        readEnded_(false);
    }
    return true;
}

// ---------------------------------------------------------------- signal strength history

void EventLog::StartHistory() {
    chartIndex_ = 0;
    pointCounter_ = 0;
    engine_.Begin(kHistoryBlock, false);
}

void EventLog::StartRecentHistory() {
    pointCounter_ = 0;
    startOffset_ = 0;
    halfPage_ = 0;
    engine_.Begin(kHistoryPointerLow, false);
}

bool EventLog::HistoryRunning() const {
    const int t = engine_.TxCel();
    return t == kHistoryBlock || (t >= kHistoryPointerLow && t <= kHistoryRecord);
}

bool EventLog::StopHistory() {
    if (!HistoryRunning()) return false;
    engine_.SetTxCel(0);
    return true;
}

void EventLog::EndHistory() {
    engine_.SetTxCel(0);
    historyEnded_();
}

bool EventLog::HistoryBlock() {
    std::array<uint8_t, 256> block;
    // Only a 257-byte reply whose sum checks is taken.
    if (!engine_.TakeBlock(block)) return false;
    for (const uint8_t value : block) {
        // The first 0xFF ends the whole history; values before it in the block have already been
        // emitted.
        if (value == kHistoryEnd) {
            chartIndex_ = 0;
            pointCounter_ = 0;
            EndHistory();
            return true;
        }
        // The counter is incremented before labelling, so the first point has counter 1.
        ++pointCounter_;
        point_(SignalPoint{value, FullReadLabel(pointCounter_)});
        if (engine_.TxCel() != kHistoryBlock) return true;  // stopped by a listener
    }
    // At most 1279 blocks; each finished block asks for the next one at once.
    if (++chartIndex_ >= kHistoryBlocks) EndHistory();
    else engine_.SequencerStep();
    return true;
}

bool EventLog::HistoryChunk() {
    constexpr int kReply = kChunkSize + 1;
    // 64 values plus a sum byte.
    if (engine_.RxCount() != kReply) return false;
    const uint8_t* rx = engine_.RxData();
    if (ByteSum({rx, size_t(kChunkSize)}) != rx[kChunkSize]) return false;
    std::array<uint8_t, kChunkSize> chunk;
    std::copy_n(rx, kChunkSize, chunk.begin());
    engine_.ClearReceive();
    // The device's pointer can say more than the chunk holds: the newest
    // value is at most the chunk's last.
    for (int i = std::min(startOffset_, kChunkSize - 1); i >= 0; --i) {
        // From startOffset_ 42 this emits values 42 down to 0, newest first; a pointer of 100
        // starts at 63.
        const int value = chunk[size_t(i)];
        if (value > kSignalValueMax || pointCounter_ > kRecentPointLimit) {
            EndHistory();
            return true;
        }
        // Recent-read labels are the counter itself, which goes 0, 2, 4 and so on.
        point_(SignalPoint{value, std::to_string(pointCounter_)});
        pointCounter_ += 2;
        if (engine_.TxCel() != kHistoryRecord) return true;  // stopped by a listener
    }
    // Moves back two half-pages per chunk and wraps: half-page 2 becomes 0 (request 128), and 0
    // becomes -2, wrapped to 125 (request 253).
    halfPage_ -= 2;
    if (halfPage_ < 0) halfPage_ = kLastHalfPage;
    startOffset_ = kChunkSize - 1;
    engine_.SetTransferIndex(halfPage_ + kChunkRequestBase);
    engine_.SequencerStep();
    return true;
}

bool EventLog::Frame(int txCel, const uint8_t* f) {
    if (txCel != kHistoryPointerLow && txCel != kHistoryPointerHigh) return false;
    if (f[0] != kAnswerMark) return false;
    // Read before ClearReceive, which refills the buffer head with 0xFF.
    const uint8_t value = f[3];  // f points into the receive buffer
    engine_.ClearReceive();
    if (txCel == kHistoryPointerLow) {
        startOffset_ = value;
        engine_.SetTxCel(kHistoryPointerHigh);
        engine_.SequencerStep();
        return true;
    }
    halfPage_ = value;
    // An odd half-page folds into the even one below, with the offset moved into its second half:
    // 7 with offset 10 becomes 6 with offset 42.
    if (halfPage_ % 2 != 0) {
        halfPage_ -= 1;
        startOffset_ += 32;
    }
    // Not stepped here: the chunk request goes out after the 5-tick wait ReplyDispatch set for a
    // valid frame.
    engine_.SetTxCel(kHistoryRecord);
    engine_.SetTransferIndex(halfPage_ + kChunkRequestBase);
    pointCounter_ = 0;
    return true;
}

// ---------------------------------------------------------------- erase

void EventLog::Erase() {
    // The caller state decides at 1111 whether the erase returns to the test bench.
    engine_.SetCallerState(engine_.TxCel());
    engine_.Begin(kEraseLog, true);
}

bool EventLog::Reply(int txCel) {
    if (txCel == kPage) return LogBlock();
    if (txCel == kHistoryBlock) return HistoryBlock();
    if (txCel == kHistoryRecord) return HistoryChunk();
    if (txCel < kEraseLog || txCel > kEraseMarker) return false;
    // The erase blocks are acknowledged with the block's first byte.
    if (engine_.RxCount() != 1 || engine_.RxData()[0] != engine_.TxBuffer()[0]) return false;
    engine_.ClearReceive();
    switch (txCel) {
    case kEraseLog:
        engine_.SetTxCel(kEraseHistory);
        break;
    case kEraseHistory:
        // Under the test bench the erase returns there, with no marker page, status text or Erased
        // signal.
        if (engine_.CallerState() == TestBench::kErase) {
            engine_.SetTxCel(TestBench::kAfterErase);
        } else {
            engine_.SetTxCel(kEraseMarker);
            engine_.SetStatus("Sikeres napló és térerő törlés");
            erased_();
        }
        break;
    default:  // kEraseMarker
        engine_.SetTxCel(DeviceCommands::kRestart);
        break;
    }
    // The link timer sends the next step once the block's wait has run out.
    return true;
}

}  // namespace morvane
