/*
 * Runs the configuration transfers as states of the link engine. Step sends the request of the
 * current state (TxCel) and sets the sequencer wait. Reply or Frame takes the device's answer,
 * stores it in the engine's memory image, advances TransferIndex, and either calls SequencerStep
 * for the next request or switches TxCel to the next phase. Block replies (257 bytes ending in a
 * byte sum, or 39-byte door records) and one-byte acknowledgements arrive through Reply; the short
 * answer frames of single-byte reads, single-byte writes and the clock arrive through Frame. A
 * write that completes, in whichever form, ends with the clock frame, and its acknowledgement
 * raises ClockSet.
 */
#include "link/config_transfer.h"
#include "foundation/language.h"

#include <algorithm>

#include "link/device_memory.h"
#include "link/test_bench.h"

namespace morvane {

namespace {
using M = MemoryLayout;

// The configuration area's pages travel with page numbers 0, 16, ... 112:
// the read is over once the page number reaches this.
constexpr int kConfigAreaPageEnd = ConfigPageNumber(int(M::kConfigPages));
// Pages of the written configuration area.
constexpr int kConfigPagesWritten = int(M::kConfigPages);
// Pages of both Contact ID tables (zone and event), written from index 0.
constexpr int kContactIdPages = M::kCidEndPage - M::kCidFirstPage;
// The server and BUS write counts its pages from 0: the server pages 0..4,
// then the BUS pages, which the device takes as 64..79.
constexpr int kServerPagesWritten = M::kServerLastWritePage - M::kServerFirstPage + 1;
// Server write indices count from kServerFirstPage, so the BUS pages sit in the image at
// kServerRecords plus kBusWriteFirstIndex times 256.
constexpr int kBusWriteFirstIndex = M::kBusFirstPage - M::kServerFirstPage;
constexpr int kBusWriteEndIndex = M::kBusLastPage - M::kServerFirstPage + 1;

// Progress ranges (first, maximum) of each transfer.
constexpr int kDoorRecordProgress = int(M::kDoorRecordCount);
constexpr int kByteAreaProgress = int(M::kByteAreaSize);
constexpr int kWriteProgressMax = 26;
// The Contact ID phases continue the progress bar from 3 rather than restarting at 0.
constexpr int kContactIdProgressFirst = 3;
constexpr int kContactIdProgressMax = kContactIdProgressFirst + kContactIdPages;
constexpr int kPstnBytes = 2;
// StartPstnSend passes 94 as both the image index and the device address, and the two bytes then
// go out as 94 and 95.
constexpr int kPstnAddress = 94;
}  // namespace

// ---------------------------------------------------------------- requests

void ConfigTransfer::RequestByteRead() {
    // While the engine's status-read flag is set, the same address frame carries the StatusOrLeave
    // command instead of ReadByte.
    const uint8_t c = engine_.StatusReadFlag() ? cmd::StatusOrLeave : cmd::ReadByte;
    engine_.SendFrame(High(byteAddress_), c, Low(byteAddress_), 0);
}

void ConfigTransfer::RequestByteWrite() {
    // The device's answer echoes each written byte. A byte skipped here is never sent, so index,
    // address and count are advanced together here, just as Frame advances them on an echo.
    const bool reseller = engine_.Settings().resellerFlag;
    // Bytes the device owns or that only resellers may change are passed over
    // without a request; the next byte goes out at once.
    while (bytesLeft_ > 0 && ByteWriteSkipped(engine_.TransferIndex(), reseller)) {
        engine_.SetTransferIndex(engine_.TransferIndex() + 1);
        --bytesLeft_;
        ++byteAddress_;
        engine_.ClearReceive();
        engine_.SetSequencerWait(0);
    }
    // When only skipped bytes remain, the write ends without sending anything, and ByteWriteDone
    // picks the next phase.
    if (bytesLeft_ <= 0) {  // the skipped bytes ended the transfer
        ByteWriteDone();
        return;
    }
    // The byte sent is the image byte at TransferIndex; Frame later checks the echo against that
    // same byte.
    engine_.SendFrame(High(byteAddress_), cmd::WriteByte, Low(byteAddress_),
                      engine_.Memory()[size_t(engine_.TransferIndex())]);
}

void ConfigTransfer::SendPageRead(int page) { engine_.SendFrame(0, cmd::PageRead, Low(page), High(page)); }

void ConfigTransfer::SendImagePage(uint8_t b, uint8_t d, uint32_t offset) {
    engine_.SendRequest(BuildBlockFrame(engine_.TxBuffer(), cmd::PageWrite, b, d, engine_.Memory().data() + offset));
    engine_.SetRxCount(0);
}

void ConfigTransfer::AbandonBlockTransfer() {
    EnableButtons();
    HideProgress();
    engine_.SetTxCel(0);
    blockErrorCount_ = 0;
    engine_.SetStatus("ERROR");
    engine_.Messages().Message("ERROR Communication");
    abandoned_();
}

void ConfigTransfer::Step(int txCel) {
    const int index = engine_.TransferIndex();
    switch (txCel) {
    case kByteRead:
        RequestByteRead();
        break;
    case kByteWrite:
        RequestByteWrite();
        // A wait of 15 applies only while bytes remain; if RequestByteWrite already ended the
        // transfer, the next state was set by ByteWriteDone.
        engine_.SetSequencerWait(bytesLeft_ > 0 ? 15 : 0);
        break;
    case kContactIdWrite:
        // Contact ID pages are written from index 0. For example, index 2 sends the 256 bytes at
        // kCidZoneTable + 512 with 2 as its low byte.
        SendImagePage(0x34, Low(index), M::kCidZoneTable + uint32_t(index) * 256);
        engine_.SetSequencerWait(50);
        break;
    case kRecordRead:
        engine_.SendFrame(0x00, cmd::Record, Low(index), 0x00);
        engine_.SetSequencerWait(10);
        break;
    case kServerWrite:
        SendImagePage(0x35, Low(index), M::kServerRecords + uint32_t(index) * 256);
        engine_.SetSequencerWait(50);
        break;
    case kPageRead:
        SendPageRead(index);
        engine_.SetSequencerWait(50);
        // Each send counts as an attempt; BlockReply resets the count on every good block. Thirty
        // sends without one give up the whole read.
        if (++blockErrorCount_ >= kBlockErrorLimit) AbandonBlockTransfer();
        break;
    case kPageWrite:
        // Pages are numbered 0, 16, 32, … on the device, and each is 256 bytes of the image. For
        // example, index 2 is sent as page 32 from offset 512, the same place a page read stores
        // page 32 (32 × 16).
        SendImagePage(0x00, Low(index * 16), uint32_t(index) * 256);
        engine_.SetSequencerWait(50);
        // AckReply resets this count only after all configuration pages are acknowledged, so the
        // limit applies to the sends of the whole page write.
        if (++blockErrorCount_ >= kBlockErrorLimit) AbandonBlockTransfer();
        break;
    case kContactIdRead:
    case kServerRead:
    case kNumberListRead:
        SendPageRead(index);
        engine_.SetSequencerWait(50);
        break;
    case kNumberListWrite:
        SendImagePage(High(index), Low(index), uint32_t(index) * 256);
        engine_.SetSequencerWait(50);
        break;
    case kPcCodeRead:
        // The PC security code lives in the page with number 0x60; the old code is checked at
        // bytes 192 onward of this block.
        SendPageRead(0x60);
        engine_.SetSequencerWait(50);
        break;
    case kPcCodeWrite: {
        // The new code, terminated when shorter than its field, in the copy of page 6.
        std::span<uint8_t> code = engine_.Memory().subspan(M::kPcCodeScratchCode, 32);
        // For example, the code "1234" copies 4 bytes and puts 0xFF at byte 4. Bytes 5 to 31 keep
        // what the read left there, and a code longer than 32 bytes is cut to 32.
        const size_t n = std::min(newPcCode_.size(), code.size());
        std::copy_n(newPcCode_.begin(), n, code.begin());
        if (n < code.size()) code[n] = 0xFF;
        // TransferIndex is set so that the frame and any later state see the page being written,
        // not the read's index.
        engine_.SetTransferIndex(0x60);
        SendImagePage(0x00, 0x60, M::kPcCodeScratch);
        engine_.SetSequencerWait(50);
        break;
    }
    case kClock:
        engine_.SendRequest(BuildClockFrame(engine_.TxBuffer()));
        engine_.SetRxCount(0);
        engine_.SetSequencerWait(20);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- sequences

void ConfigTransfer::StartRead() {
    // The busy mark is also used later by the list transfers and PSTN send, which take the mark of
    // the last read or send.
    busyMark_ = engine_.TxCel() != 0 || directStart_;
    const DeviceContext& d = engine_.Device();
    engine_.SetStatus(MessageText(Msg::ReadoutRunning));
    buttonsEnabled_(false);
    progressShown_(true);
    blockErrorCount_ = 0;
    int state;
    // 'd' devices read fixed-size door records. Firmware before 7.3 (DeviceVersion 73) has only
    // single-byte requests, and newer firmware reads whole pages.
    if (d.DeviceType == 'd') {
        byteAddress_ = 0;
        bytesLeft_ = kDoorRecordProgress;
        engine_.SetProgress(0, kDoorRecordProgress);
        state = kRecordRead;
    } else if (d.DeviceVersion < 73) {
        byteAddress_ = 0;
        bytesLeft_ = kByteAreaProgress;
        engine_.SetProgress(0, kByteAreaProgress);
        state = kByteRead;
    } else {
        engine_.SetProgress(0, kConfigPagesWritten);
        engine_.SetSequencerWait(2);
        state = kPageRead;
    }
    engine_.SetReturnState(0);
    engine_.SetTransferIndex(0);
    engine_.ClearReceive();
    engine_.Begin(state, busyMark_ || state == kByteRead);
}

void ConfigTransfer::StartWrite() {
    busyMark_ = engine_.TxCel() != 0 || directStart_;
    engine_.SetStatus(MessageText(Msg::SendingRunning));
    // BeforeWrite runs first so its handlers fill the memory image before any byte or page of it
    // is sent.
    beforeWrite_();
    // Clearing the clock-only flag makes the final clock acknowledgement report DataSent and
    // restore the buttons.
    clockOnlyFlag_ = false;
    buttonsEnabled_(false);
    progressShown_(true);
    blockErrorCount_ = 0;
    int state;
    if (engine_.Device().DeviceVersion < 73) {
        byteAddress_ = 0;
        bytesLeft_ = kByteAreaProgress;
        engine_.SetProgress(0, kByteAreaProgress);
        state = kByteWrite;
    } else {
        engine_.SetSequencerWait(2);
        engine_.SetProgress(0, kWriteProgressMax);
        state = kPageWrite;
    }
    engine_.SetReturnState(0);
    engine_.SetTransferIndex(0);
    engine_.ClearReceive();
    engine_.Begin(state, busyMark_);
}

void ConfigTransfer::StartClockSync() {
    engine_.SetStatus(MessageText(Msg::TimeSyncRunning));
    // With the flag set, the clock acknowledgement reports TimeSyncDone and leaves buttons and
    // progress alone.
    clockOnlyFlag_ = true;
    engine_.SetReturnState(0);
    engine_.Begin(kClock, directStart_);
}

void ConfigTransfer::StartListTransfer(int txCel) {
    engine_.SetTransferIndex(M::kNumberListFirstPage);
    engine_.SetReturnState(0);
    // Each block moves the index by 16, so the progress maximum is the page span divided by 16.
    engine_.SetProgress(0, (M::kNumberListEndPage - M::kNumberListFirstPage) / 16);
    engine_.ClearReceive();
    engine_.SetSequencerWait(2);
    engine_.Begin(txCel, busyMark_);
}

void ConfigTransfer::StartPstnSend() {
    // The flag makes ByteWriteDone skip the Contact ID tables and go straight to the clock.
    shortWriteFlag_ = true;
    SetByteTransfer(kPstnAddress, kPstnAddress, kPstnBytes);
    engine_.SetReturnState(0);
    engine_.ClearReceive();
    engine_.SetProgress(0, kPstnBytes);
    engine_.Begin(kByteWrite, busyMark_);
}

void ConfigTransfer::StartPcCodeChange(const std::string& oldCode, const std::string& newCode) {
    oldPcCode_ = oldCode;
    newPcCode_ = newCode;
    engine_.SetReturnState(0);
    engine_.ClearReceive();
    engine_.Begin(kPcCodeRead, directStart_);
}

void ConfigTransfer::ContinueAfterWrite() {
    // Set only through StartPstnSend; the flag is cleared here so it affects only one write.
    if (shortWriteFlag_) {
        shortWriteFlag_ = false;
        engine_.SetStatus(MessageText(Msg::TimeSyncRunning));
        engine_.SetTxCel(kClock);
        engine_.SequencerStep();
        return;
    }
    bytesLeft_ = 0;
    engine_.SetTransferIndex(0);
    // Reached after the page write of 'J' devices and after the server write of 'J' and 'Q'
    // devices with Contact ID on. With Contact ID on, this goes to the tables, whose last
    // acknowledgement moves to the clock.
    if (engine_.Device().ContactIdOptionOn()) {
        engine_.SetTxCel(kContactIdWrite);
        engine_.SetProgress(kContactIdProgressFirst, kContactIdProgressMax);
        // The link timer sends the first table block.
        engine_.SetStatus("Send all ContactID code");
    } else {
        engine_.SetTxCel(kServerWrite);
        engine_.SetTransferIndex(0);
        engine_.SequencerStep();
    }
}

void ConfigTransfer::ByteWriteDone() {
    // 'J', 'P' and 'Q' devices on single-byte firmware send their Contact ID tables after the byte
    // area, unless this is a PSTN send.
    if (TypeIsOneOf(engine_.Device().DeviceType, "JPQ") && !shortWriteFlag_) {
        bytesLeft_ = 32;
        engine_.SetTransferIndex(0);  // the table starts at its first page
        engine_.SetTxCel(kContactIdWrite);
        engine_.SetProgress(kContactIdProgressFirst, kContactIdProgressMax);
        // The link timer sends the first table block.
        engine_.SetStatus("Send all ContactID code");
        return;
    }
    shortWriteFlag_ = false;
    engine_.SetStatus(MessageText(Msg::TimeSyncRunning));
    engine_.SetTxCel(kClock);
    engine_.SequencerStep();
}

// ---------------------------------------------------------------- replies

void ConfigTransfer::Finish(bool resetOutput2Unit) {
    engine_.SetStatus(MessageText(Msg::SuccessfulReadout));
    EnableButtons();
    HideProgress();
    // The page-form reads finish with true, and door records finish with false, so output 2's time
    // unit is left as is after a door-record read.
    readFinished_(resetOutput2Unit);
    engine_.SetTxCel(0);
}

void ConfigTransfer::ContactIdReadPhase() {
    engine_.SetTxCel(kContactIdRead);
    engine_.SetTransferIndex(M::kCidFirstPage);
    engine_.SetProgress(kContactIdProgressFirst, kContactIdProgressMax);
    engine_.SetStatus("Read all ContactID code");
    engine_.SequencerStep();
}

bool ConfigTransfer::Reply(int txCel) {
    // Block replies are tried first; a reply that fits neither form returns false and the engine
    // keeps it unhandled.
    if (BlockReply(txCel)) return true;
    return AckReply(txCel);
}

bool ConfigTransfer::BlockReply(int txCel) {
    const uint8_t* rx = engine_.RxData();
    const int count = engine_.RxCount();
    std::span<uint8_t> memory = engine_.Memory();
    if (txCel == kRecordRead) {
        // A door record is accepted only when it echoes the requested record index in byte 2 and
        // its last byte matches the sum of the 32 data bytes at offset 6. For example, record 5
        // lands at image offset 160.
        if (count != 39 || rx[2] != engine_.TxBuffer()[2] || rx[38] != ByteSum({rx + 6, 32})) return false;
        const int index = engine_.TransferIndex();
        std::copy_n(rx + 6, 32, memory.begin() + size_t(index) * 32);
        engine_.ProgressStep();
        engine_.SetTransferIndex(index + 1);
        engine_.ClearReceive();
        if (index + 1 >= int(M::kDoorRecordCount)) Finish(false);
        else engine_.SequencerStep();
        return true;
    }
    const bool blockState = txCel == kPageRead || txCel == kContactIdRead || txCel == kServerRead ||
                            txCel == kNumberListRead || txCel == kPcCodeRead;
    // A block is 256 data bytes plus their byte sum; a state that is not a block state, or a wrong
    // length or sum, leaves the reply to AckReply.
    if (!blockState || count != 257 || rx[256] != ByteSum({rx, 256})) return false;
    blockErrorCount_ = 0;
    uint8_t block[256];
    // The block is copied out before the receive buffer is cleared, so it is not read through rx
    // after the clear.
    std::copy_n(rx, 256, block);
    engine_.ClearReceive();
    auto store = [&](uint32_t offset) { std::copy_n(block, 256, memory.begin() + offset); };
    const DeviceContext& d = engine_.Device();
    int index = engine_.TransferIndex();

    switch (txCel) {
    case kPageRead:
        // Index is the page number (0, 16, … 112), so index times 16 is the page's byte offset in
        // the image.
        store(uint32_t(index) * 16);
        engine_.ProgressStep();
        index += 16;
        engine_.SetTransferIndex(index);
        if (index < kConfigAreaPageEnd) {
            engine_.SequencerStep();
        } else if (TypeIsOneOf(d.DeviceType, "HIKLNOPQJ")) {
            if (d.DeviceType == 'J') bytesLeft_ = 0;
            if (TypeIsOneOf(d.DeviceType, "JQ") && d.ContactIdOptionOn()) {
                ContactIdReadPhase();
            } else {
                engine_.SetTxCel(kServerRead);
                engine_.SetTransferIndex(M::kServerFirstPage);
                engine_.SequencerStep();
            }
        } else {
            Finish(true);
        }
        break;
    case kContactIdRead:
        store(uint32_t(index) * 256);
        engine_.ProgressStep();
        ++index;
        engine_.SetTransferIndex(index);
        if (index >= M::kCidEndPage) {
            engine_.SetTxCel(kServerRead);
            engine_.SetTransferIndex(M::kServerFirstPage);
        }
        engine_.SequencerStep();
        break;
    case kServerRead:
        store(uint32_t(index) * 256);
        engine_.ProgressStep();
        ++index;
        // The server and BUS pages are not contiguous: after the last server page the index jumps
        // to the first BUS page.
        if (index == M::kServerLastReadPage + 1) index = M::kBusFirstPage;
        engine_.SetTransferIndex(index);
        if (index > M::kBusLastPage) Finish(true);
        else engine_.SequencerStep();
        break;
    case kNumberListRead:
        store(uint32_t(index) * 256);
        // Handlers get the page number and the block copy; the block was stored in the image
        // first.
        numberListBlock_(index, std::span<const uint8_t>(block, 256));
        engine_.SetTransferIndex(index + 16);
        engine_.ProgressStep();
        if (index + 16 < M::kNumberListEndPage) {
            engine_.SequencerStep();
        } else {
            engine_.SetStatus(MessageText(Msg::SuccessfulReadout));
            engine_.SetTxCel(0);
            EnableButtons();
        }
        break;
    case kPcCodeRead: {
        bool same = true;
        for (size_t i = 0; i < oldPcCode_.size(); ++i)
            if (192 + i >= 256 || block[192 + i] != uint8_t(oldPcCode_[i])) same = false;
        if (!same) {
            engine_.SetStatus("Bad old PC Code");
            engine_.SetTxCel(0);
        } else {
            // The page goes back with only the code changed.
            store(M::kPcCodeScratch);
            engine_.SetTxCel(kPcCodeWrite);
            engine_.SequencerStep();
        }
        break;
    }
    default:
        break;
    }
    return true;
}

bool ConfigTransfer::AckReply(int txCel) {
    const bool ackState = txCel == kContactIdWrite || txCel == kServerWrite || txCel == kPageWrite ||
                          txCel == kNumberListWrite || txCel == kPcCodeWrite;
    if (!ackState) return false;
    // An acknowledgement is one byte equal to the first byte of the request just sent.
    if (engine_.RxCount() != 1 || engine_.RxData()[0] != engine_.TxBuffer()[0]) return false;
    engine_.ClearReceive();
    const DeviceContext& d = engine_.Device();
    int index = engine_.TransferIndex();
    switch (txCel) {
    case kContactIdWrite:
        engine_.ProgressStep();
        engine_.SetTransferIndex(++index);
        // After the last table page the state becomes the clock, and the SequencerStep below sends
        // the clock frame.
        if (index >= kContactIdPages) {
            engine_.SetStatus(MessageText(Msg::TimeSyncRunning));
            engine_.SetTxCel(kClock);
        }
        engine_.SequencerStep();
        break;
    case kServerWrite:
        engine_.ProgressStep();
        ++index;
        // After the last server page the index jumps to the BUS range, which the device takes as
        // its own BUS page numbers.
        if (index == kServerPagesWritten) index = kBusWriteFirstIndex;
        engine_.SetTransferIndex(index);
        if (index < kBusWriteEndIndex) {
            engine_.SequencerStep();
        } else if (TypeIsOneOf(d.DeviceType, "JQ") && d.ContactIdOptionOn()) {
            ContinueAfterWrite();
        } else {
            engine_.SetStatus(MessageText(Msg::TimeSyncRunning));
            engine_.SetTxCel(kClock);
            engine_.SequencerStep();
        }
        break;
    case kPageWrite:
        engine_.ProgressStep();
        engine_.SetTransferIndex(++index);
        if (index < kConfigPagesWritten) {
            engine_.SequencerStep();
        } else {
            blockErrorCount_ = 0;
            // G, H, I, K, L, N, O and Q go on to the server pages. 'J' goes through
            // ContinueAfterWrite. Any other type ends with a plain clock sync, whose
            // acknowledgement reports TimeSyncDone.
            if (TypeIsOneOf(d.DeviceType, "GHIKLNOQ")) {
                engine_.SetTxCel(kServerWrite);
                engine_.SetTransferIndex(0);
                engine_.SequencerStep();
            } else if (d.DeviceType == 'J') {
                ContinueAfterWrite();
            } else {
                EnableButtons();
                HideProgress();
                engine_.SetTxCel(0);
                engine_.SetSequencerWait(2);
                StartClockSync();
            }
        }
        break;
    case kNumberListWrite:
        index += 16;
        engine_.SetTransferIndex(index);
        engine_.ProgressStep();
        if (index >= M::kNumberListEndPage) {
            numberListWritten_();
            engine_.SetTxCel(0);
            EnableButtons();
        } else {
            engine_.SequencerStep();
        }
        break;
    case kPcCodeWrite:
        // The PC code change ends on the acknowledgement without a status text of its own.
        engine_.SetTxCel(0);
        break;
    default:
        break;
    }
    return true;
}

bool ConfigTransfer::Frame(int txCel, const uint8_t* f) {
    const bool answer = f[0] == kAnswerMark;
    // Byte 2 of an answer must match byte 2 of the request, which is the low byte of the byte
    // address in single-byte frames.
    const bool sameAddress = f[2] == engine_.TxBuffer()[2];
    std::span<uint8_t> memory = engine_.Memory();
    switch (txCel) {
    case kByteRead:
        // A frame that does not match still returns true, so the state stays unchanged and the
        // same byte is not advanced.
        if (answer && sameAddress) {
            memory[size_t(engine_.TransferIndex())] = f[3];
            engine_.SetTransferIndex(engine_.TransferIndex() + 1);
            --bytesLeft_;
            ++byteAddress_;
            engine_.ClearReceive();
            engine_.ProgressStep();
            if (bytesLeft_ > 0) {
                engine_.SequencerStep();
            } else {
                // The state returns to ReturnState, 0 for a full read, so a caller that set
                // another return state resumes there.
                engine_.SetTxCel(engine_.ReturnState());
                engine_.SetStatus(MessageText(Msg::SuccessfulReadout));
                EnableButtons();
                HideProgress();
                readFinished_(true);
            }
        }
        return true;
    case kByteWrite:
        // The byte is counted written only when the device echoes the same value that was sent
        // from the image.
        if (answer && sameAddress && f[3] == memory[size_t(engine_.TransferIndex())]) {
            engine_.SetTransferIndex(engine_.TransferIndex() + 1);
            --bytesLeft_;
            ++byteAddress_;
            engine_.ClearReceive();
            if (bytesLeft_ < 1) {
                ByteWriteDone();
            } else {
                engine_.ProgressStep();
                engine_.SequencerStep();
            }
        }
        return true;
    case kClock:
        // The clock acknowledgement is this fixed frame; no other frame ends the clock state.
        if (f[0] == 0xAB && f[1] == 0xAA && f[2] == 0 && f[3] == 0) {
            engine_.ClearReceive();
            engine_.SetTxCel(engine_.ReturnState());
            clockSet_();
            if (clockOnlyFlag_) {
                clockOnlyFlag_ = false;
                engine_.SetStatus(MessageText(Msg::TimeSyncDone));
            } else {
                engine_.SetStatus(MessageText(Msg::DataSent));
                HideProgress();
                EnableButtons();
                // After a write the test bench continues in its own after-write state, and its
                // caller state is then cleared.
                if (engine_.CallerState() == TestBench::kAfterWrite) {
                    engine_.SetTxCel(TestBench::kAfterWrite);
                    engine_.SetCallerState(0);
                }
            }
        }
        return true;
    default:
        return false;
    }
}

}  // namespace morvane
