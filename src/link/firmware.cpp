/*
 * Runs the firmware update as states of the link engine. The states are processor identification,
 * download start, download blocks and FPGA start. Step sends each state's request when the
 * engine's wait runs out. Reply, Frame and UncheckedFrame read what came back and move the engine
 * to its next state. MatchProcessor turns the identification answer into a ProcessorMatch.
 * StartDownload must fill the image buffer before the download start. Framed and raw transfers
 * share blockIndex_, progressPos_ and that buffer, and they reset only at the download start.
 */
#include "link/firmware.h"

#include <algorithm>

#include "foundation/startup.h"

namespace morvane {

ProcessorMatch MatchProcessor(ProcessorAnswer a, bool a7672, bool recovery) {
    ProcessorMatch m;
    if (recovery) {
        m.answer = a;
        m.processor = "???";
        m.label = "Processor: ???";
        // A device that starts from its boot loader reports no firmware
        // worth comparing: it is offered its family's image as it is.
        auto take = [&](const char* processor, int kind, const char* family) {
            m.matched = true;
            m.processor = processor;
            m.label = std::string("Processor: ") + processor;
            m.kind = kind;
            m.family = family;
        };
        if (a.b0 == 10 && a.b1 == 'Q') take("J10/Quendor_4G", 13, "Quendor");
        else if (a.b0 == 10 && a.b1 == 'H') take("J10", 10, "Tarvex");
        else if (a.b0 == 11) take("J11", 11, "");
        else if (a.b0 == 12 && a.b1 == 'I') take("K22", 12, "Zelbrin");
        else if (a.b0 == 10 && a.b1 == 'L') take("J10", 9, "Zarir");
        else if (a.b0 == 10 && a.b1 == 'N') take("J10", 15, "Tarvex 4G");
        return m;
    }
    // With the box ticked, an 'N' answer's b0 is lowered by 16: b0 26 becomes 10 and then matches
    // the 'N' row.
    if (a.b1 == 'N' && a7672) a.b0 = uint8_t(a.b0 - 16);
    // Any 'Q' answer is set to b0 10, so it always lands on the Quendor row below.
    if (a.b1 == 'Q') a.b0 = 10;
    m.answer = a;
    // This label has no space after the colon and is kept only when no row matches: b0 7 gives
    // "Processor:7".
    m.processor = std::to_string(a.b0);
    m.label = "Processor:" + m.processor;
    const std::string j10 = "J10/ ";
    // Every row with images is offered only an image newer than the
    // firmware the device reports.
    auto take = [&](std::string processor, int kind, const char* family) {
        m.matched = true;
        m.label = "Processor: " + processor;
        m.processor = std::move(processor);
        m.kind = kind;
        m.family = family;
        m.compareFamily = family;
    };
    if (a.b0 == 10 && a.b1 == 'Q') take("J10/Quendor_4G", 13, "Quendor");
    else if (a.b0 == 10 && a.b1 == 'H') take(j10 + ProductNames[0], 10, "Tarvex");
    else if (a.b0 == 10 && a.b1 == 'N') {
        take(j10 + ProductNames[0] + " 4G", 15, "Tarvex 4G");
        m.tarvex4g = true;
    } else if (a.b0 == 11) take("J11", 11, "");
    else if (a.b0 == 12 && a.b1 == 'I') take("K22/ " + ProductNames[1], 12, "Zelbrin");
    else if (a.b0 == 10 && a.b1 == 'K') take(j10 + ProductNames[3], 14, "Halvoret");
    else if (a.b0 == 10 && a.b1 == 'L') take(j10 + ProductNames[0], 9, "Zarir");
    else if (a.b0 == 10 && a.b1 == 200) {
        take(j10 + ProductNames[0] + " 4G", 15, "Tarvex 4G");
        m.tarvex4g = true;
        m.startAtOnce = true;
    }
    return m;
}

// Returns without starting while the FPGA start is the current state, so the identification cannot
// cut into it.
void FirmwareUpdate::StartIdentify() {
    if (engine_.TxCel() == kFpgaStart) return;
    engine_.Begin(kProcessorId, false);
}

// The whole buffer is zeroed first, so a shorter image leaves no bytes of an earlier one. An image
// longer than kImageBufferSize is cut.
void FirmwareUpdate::StartDownload(const std::vector<uint8_t>& image) {
    std::vector<uint8_t>& buffer = Buffer();
    std::fill(buffer.begin(), buffer.end(), uint8_t(0));
    std::copy_n(image.begin(), std::min(image.size(), buffer.size()), buffer.begin());
    engine_.Begin(kDownloadStart, false);
}

void FirmwareUpdate::StartFpga(int variant, int repeat, bool direct) {
    fpgaVariant_ = variant;
    fpgaRepeat_ = repeat;
    engine_.Begin(kFpgaStart, direct);
}

void FirmwareUpdate::Step(int txCel) {
    // Decided again at each step. StepFramed may lower DeviceVersion to 85, which still keeps the
    // framed path.
    const bool framed = engine_.Device().DeviceVersion >= 82;
    switch (txCel) {
    case kProcessorId:
        engine_.SendFrame(0x00, cmd::ProcessorId, 0x00, 0x00);
        engine_.SetSequencerWait(5);
        break;
    case kDownloadStart:
        // Every transfer counter is reset here, so a download after a failed one starts again at
        // block 0.
        stepText_("Memory Download");
        blockIndex_ = 0;
        retryCount_ = 0;
        transferError_ = false;
        counterAwaited_ = false;
        progressPos_ = 0;
        progress_(0, framed ? 511 : kLegacyBlocks);
        engine_.SetRxCount(0);
        engine_.SetTransferIndex(0);
        // The framed start needs no answer: it goes straight to the block state at page
        // kStartPage. The raw start waits for Reply to take the device's answer.
        if (framed) {
            engine_.Port().SetBaudRate(engine_.BaseRate());
            engine_.SetSequencerWait(10);
            if (engine_.FastLink(86)) engine_.SendFrame(0x55, cmd::SpeedSwitch, 0, 0);
            engine_.SetTxCel(kDownloadBlock);
            pageAddress_ = kStartPage;
        } else {
            engine_.SendFrame(0x00, cmd::LegacyStart, High(kStartPage), Low(kStartPage));
            engine_.SetSequencerWait(50);
        }
        break;
    case kDownloadBlock:
        if (framed) StepFramed();
        else StepLegacy();
        break;
    case kFpgaStart:
        stepText_("FPGA Download please wait...");
        progress_(0, 256);
        fpgaStarted_();
        // Variant 1 sends 0xBB; every other variant sends 0xAA.
        if (fpgaVariant_ == 1) engine_.SendFrame(0x00, cmd::FpgaStart, 0xBB, 0x00);
        else engine_.SendFrame(0x00, cmd::FpgaStart, 0xAA, 0x00);
        // The state stays kFpgaStart while repeats remain. With repeat 2 the start goes out three
        // times before the state moves to 99.
        if (fpgaRepeat_ > 0) {
            --fpgaRepeat_;
        } else {
            engine_.SetTxCel(99);
            engine_.SetProgressOwner(3);
        }
        break;
    default:
        break;
    }
}

// Each call sends the current block. blockIndex_ moves only when Reply sees an acknowledgment, so
// a call without one is a re-send of the same page. retryCount_ counts these sends and is reset by
// the acknowledgment.
void FirmwareUpdate::StepFramed() {
    if (engine_.FastLink(86)) engine_.Port().SetBaudRate(TBaudRate::cbr256000);
    TxBufferArray& tx = engine_.TxBuffer();
    std::copy_n(Buffer().begin() + blockIndex_ * 256, 256, tx.begin() + 6);
    CompleteBlockFrame(tx, cmd::PageWrite, High(pageAddress_), Low(pageAddress_));
    ++retryCount_;
    if (retryCount_ == kFallbackSends) {
        // From here on the whole transfer stays at the base rate.
        engine_.Port().SetBaudRate(engine_.BaseRate());
        engine_.Device().DeviceVersion = 85;
    }
    bool gaveUp = false;
    // On the 30th send the state drops to 0, but this frame is still sent; the failure is reported
    // after it.
    if (retryCount_ >= kGiveUpSends) {
        engine_.SetTxCel(0);
        retryCount_ = 0;
        gaveUp = true;
    }
    engine_.SendRequest(kBlockFrameSize);
    engine_.SetRxCount(0);
    engine_.SetSequencerWait(10);
    if (gaveUp) {
        engine_.Messages().Message("ERROR communication!");
        failed_("ERROR communication!");
    }
}

int FirmwareUpdate::BlockCount() const {
    return engine_.Device().DeviceVersion >= 82 ? kFramedBlocks : kLegacyBlocks;
}

// The raw transfer: each block waits for the index of the one before it.
// The sequencer's wait running out while an index is awaited, or an index
// that was wrong, ends the transfer without another block.
void FirmwareUpdate::StepLegacy() {
    if (counterAwaited_ || transferError_) {
        FailLegacy();
        return;
    }
    // Reached after the index of block 254 was taken and blockIndex_ became 255. The raw image
    // covers 255 × 256 = 65,280 bytes.
    if (blockIndex_ == kLegacyBlocks) {
        engine_.SetRxCount(0);
        engine_.SetSequencerWait(50);
        if (holdBeforeFpga_) {
            engine_.SetTxCel(0);
            blocksDone_();
        } else {
            engine_.SetTxCel(kFpgaStart);
        }
        return;
    }
    TxBufferArray& tx = engine_.TxBuffer();
    std::fill_n(tx.begin(), 256, uint8_t(0xFF));
    std::copy_n(Buffer().begin() + blockIndex_ * 256, 256, tx.begin());
    // Set before sending, so the reply that follows is read as this block's index and not dropped
    // as unasked.
    counterAwaited_ = true;
    engine_.SendRequest(256);
    engine_.SetRxCount(0);
    engine_.SetSequencerWait(kLegacyCounterWait);
}

// The first byte after a raw block is its index; anything else ends the
// transfer at once.
bool FirmwareUpdate::LegacyCounter() {
    // Every path returns true, so for a raw device Reply claims each event of the block state.
    if (engine_.RxCount() < 1) return true;
    if (!counterAwaited_) {
        engine_.SetRxCount(0);  // nothing was asked
        return true;
    }
    counterAwaited_ = false;
    // The index is compared as one byte: after block 3 the device must answer 3. Indices 0..254
    // fit in a byte without wrapping.
    if (engine_.RxData()[0] != uint8_t(blockIndex_)) {
        transferError_ = true;
        FailLegacy();
        return true;
    }
    ++blockIndex_;
    engine_.SetTransferIndex(blockIndex_);
    progress_(++progressPos_, kLegacyBlocks);
    engine_.SetRxCount(0);
    engine_.SetSequencerWait(100);
    engine_.SequencerStep();
    return true;
}

// Clearing counterAwaited_ and setting state 0 stops any further block. The bar is set back to 0.
void FirmwareUpdate::FailLegacy() {
    counterAwaited_ = false;
    engine_.SetTxCel(0);
    engine_.SetRxCount(0);
    progress_(0, kLegacyBlocks);
    stepText_("ERROR please check communication");
    engine_.Messages().Message("ERROR communication!");
    failed_("ERROR communication!");
}

bool FirmwareUpdate::Reply(int txCel) {
    if (txCel == kDownloadStart) {
        // The device took the raw transfer start. The first block follows on
        // the next tick, so that the rest of the start's answer is not read
        // as the first block's index.
        engine_.SetTxCel(kDownloadBlock);
        engine_.SetRxCount(0);
        engine_.SetSequencerWait(1);
        return true;
    }
    if (txCel != kDownloadBlock) return false;
    const uint8_t* rx = engine_.RxData();
    const int count = engine_.RxCount();
    // A raw device acknowledges by the index byte, read in LegacyCounter; a framed device
    // acknowledges by an echoed sum.
    if (engine_.Device().DeviceVersion < 82) return LegacyCounter();
    // Only the echo of the frame's data sum acknowledges a block; anything
    // else waits for the re-send of the same block.
    if (count != 1 || rx[0] != engine_.TxBuffer()[0]) return true;
    engine_.SetRxCount(0);
    retryCount_ = 0;
    ++blockIndex_;
    ++pageAddress_;
    engine_.SetTransferIndex(blockIndex_);
    progress_(++progressPos_, 511);
    // After block 511 is acknowledged, blockIndex_ is 512 and pageAddress_ is 0x3E00 + 512 =
    // 0x4000.
    if (blockIndex_ >= kFramedBlocks) {
        engine_.SetSequencerWait(2);
        if (holdBeforeFpga_) {
            engine_.SetTxCel(0);
            blocksDone_();
        } else {
            engine_.SetTxCel(kFpgaStart);
        }
        return true;
    }
    engine_.SequencerStep();
    return true;
}

// State 0 ends the identification whether or not a row matched. Only a matched answer sets the
// short wait of 2.
void FirmwareUpdate::TakeAnswer(const ProcessorAnswer& a, bool recovery) {
    match_ = MatchProcessor(a, a7672_, recovery);
    engine_.SetTxCel(0);
    if (match_.matched) engine_.SetSequencerWait(2);
    engine_.SetRxCount(0);
    identified_(match_);
}

bool FirmwareUpdate::UncheckedFrame(int txCel, const uint8_t* f) {
    const int v = engine_.Device().DeviceVersion;
    // Only the identification state, with device versions 29 or 68, takes an answer whose check
    // pair was not checked; it is matched as recovery.
    if (txCel != kProcessorId || (v != 29 && v != 68)) return false;
    TakeAnswer({f[0], f[1], f[2], f[3]}, true);
    return true;
}

bool FirmwareUpdate::Frame(int txCel, const uint8_t* f) {
    if (txCel != kProcessorId) return false;
    TakeAnswer({f[0], f[1], f[2], f[3]}, false);
    return true;
}

}  // namespace morvane
