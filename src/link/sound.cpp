/*
 * Moves sound data between a file (or, for a download, memory) and the device's sound memory, one
 * 256-byte page at a time, driven by the link engine's sequencer. StartUpload and StartDownload go
 * through Open, which resets the counters and hands the first state to the engine. After that, the
 * engine calls Step to send each request and Reply with each answer. Below firmware 82 an upload
 * sends raw blocks whose answer is a block counter. From 82 on, each framed block must be echoed
 * back and is resent from a saved copy until the retry limit. End and FinishFramed close the file,
 * restore the port speed and raise the ending signals.
 */
#include "link/sound.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/language.h"

namespace morvane {

bool SoundTransfer::Open(const std::string& path, const char* mode, int page, int blocks, int state, bool direct,
                         long offset, int progressMax, std::string* error) {
    // Any earlier file is closed and earlier downloaded pages are dropped before anything else,
    // even if this open then fails.
    file_.reset();
    downloaded_.clear();
    // A download with no file keeps the pages in memory.
    if (!path.empty()) {
        std::FILE* f = std::fopen(path.c_str(), mode);
        if (!f) {
            if (error) *error = std::strerror(errno);
            return false;
        }
        // The handle is not yet owned by file_, so on a failed seek it has to be closed by hand.
        if (offset > 0 && std::fseek(f, offset, SEEK_SET) != 0) {
            if (error) *error = std::strerror(errno);
            std::fclose(f);
            return false;
        }
        file_.reset(f);
    }
    pageAddress_ = page;
    blocksLeft_ = blocks;
    retryCount_ = 0;
    endPending_ = false;
    transferError_ = false;
    completed_ = false;
    blocksSent_ = 0;
    // The legacy counter expected in the first answer is the page's low byte; for example, page
    // 300 expects 44.
    expectedCounter_ = page % 256;
    // A progressMax of 0 uses the block count, which is what StartDownload always passes.
    engine_.SetProgress(0, progressMax > 0 ? progressMax : blocks);
    progressShown_(true);
    engine_.ClearReceive();
    engine_.Begin(state, direct);
    return true;
}

bool SoundTransfer::StartUpload(const std::string& path, int page, int blocks, long offset, int progressMax,
                                std::string* error, long length) {
    // An upload has no in-memory source, so an empty path fails with the ENOENT text.
    if (path.empty()) {
        if (error) *error = std::strerror(ENOENT);
        return false;
    }
    samplesLeft_ = length;
    // On an open link the first request goes out at once; otherwise the link
    // timer opens the port first.
    return Open(path, "rb", page, blocks, kUploadStart, engine_.LinkOpen(), offset, progressMax, error);
}

bool SoundTransfer::StartDownload(const std::string& path, int page, int blocks, std::string* error) {
    samplesLeft_ = -1;
    return Open(path, "wb", page, blocks, kDownloadStart, false, 0, 0, error);
}

void SoundTransfer::Stop() {
    // The call does nothing unless Owns accepts the engine's current state.
    if (!Owns(engine_.TxCel())) return;
    engine_.SetRxCount(0);
    End(true);
}

size_t SoundTransfer::ReadSamples(uint8_t* into) {
    if (!file_) return 0;
    size_t want = 256;
    // With a byte limit, at most that many are read; for example, 100 left reads 100, and the next
    // call asks for 0 and skips fread.
    if (samplesLeft_ >= 0) want = size_t(std::min<long>(samplesLeft_, 256));
    const size_t got = want ? std::fread(into, 1, want, file_.get()) : 0;
    if (samplesLeft_ >= 0) samplesLeft_ -= long(got);
    return got;
}

bool SoundTransfer::MoreSamples() {
    if (!file_) return false;
    if (samplesLeft_ >= 0) return samplesLeft_ > 0;
    // With no limit, one byte is peeked and pushed back to learn whether the file has more.
    const int next = std::fgetc(file_.get());
    if (next == EOF) return false;
    std::ungetc(next, file_.get());
    return true;
}

void SoundTransfer::ReleaseProgressWindow() {
    // The progress owner is cleared and the window signal sent only when the owner is 3.
    if (engine_.ProgressOwner() != 3) return;
    engine_.SetProgressOwner(0);
    progressWindowDone_();
}

void SoundTransfer::Step(int txCel) {
    const int version = engine_.Device().DeviceVersion;
    switch (txCel) {
    case kUploadStart:
        // Below firmware 82 a start frame carries the page and the answer moves on to blocks. From
        // 82 the speed switch is made and blocks follow with no start answer.
        if (version < 82) {
            engine_.SendFrame(0x00, cmd::LegacyStart, High(pageAddress_), Low(pageAddress_));
            transferError_ = false;
            engine_.SetSequencerWait(50);
        } else {
            SpeedSwitch(86);
            engine_.SetTxCel(kUploadBlock);
            engine_.SetSequencerWait(15);
        }
        break;
    case kUploadBlock:
        if (version < 82) StepLegacy();
        else StepFramed();
        break;
    case kDownloadStart:
        SpeedSwitch(86);
        engine_.SetSequencerWait(15);
        engine_.SetTxCel(kDownloadPage);
        break;
    case kDownloadPage:
        if (engine_.FastLink(86)) engine_.Port().SetBaudRate(TBaudRate::cbr256000);
        // PageRead takes the page low byte first, the reverse of the upload's order.
        engine_.SendFrame(0, cmd::PageRead, Low(pageAddress_), High(pageAddress_));
        engine_.SetSequencerWait(50);
        break;
    default:
        break;
    }
}

void SoundTransfer::End(bool restoreSpeed) {
    file_.reset();
    endPending_ = false;
    keepFF_ = false;
    engine_.SetTxCel(0);
    if (restoreSpeed) engine_.RestoreSpeed();
    // The progress bar is hidden before the window is released and ended_ is raised last.
    progressShown_(false);
    ReleaseProgressWindow();
    ended_();
}

void SoundTransfer::CounterError() {
    const std::string text = Tr("SoundTexts|TransferError", "Hibás átvitel");
    engine_.Messages().Message(text);
    failed_(text);
}

void SoundTransfer::StepLegacy() {
    if (endPending_ || !file_) {
        completed_ = !transferError_;
        End(false);
        return;
    }
    TxBufferArray& tx = engine_.TxBuffer();
    // The buffer is filled with 0xFF first so that a short read leaves its tail padded.
    std::fill_n(tx.begin(), 256, 0xFF);
    const size_t got = ReadSamples(tx.data());
    // A short read is the file's end: any remaining samples go out and the transfer ends at once,
    // without waiting for this block's answer.
    if (got < 256) {
        // The last samples, the rest of the block 0xFF.
        if (got > 0) {
            engine_.SendRequest(256);
            ++blocksSent_;
        }
        engine_.SetRxCount(0);
        engine_.SetSequencerWait(120);
        completed_ = !transferError_;
        End(false);
        if (transferError_) CounterError();
        return;
    }
    // Only full blocks reach here, so only they have 0xFF turned into 0xFE.
    if (!keepFF_) std::replace(tx.begin(), tx.begin() + 256, uint8_t(0xFF), uint8_t(0xFE));
    // A file that ends exactly at a block boundary: its last block is sent
    // and the transfer ends at the next call.
    const bool atEnd = !MoreSamples();
    engine_.SendRequest(256);
    ++blocksSent_;
    engine_.SetRxCount(0);
    engine_.SetSequencerWait(120);
    if (--blocksLeft_ <= 0) {
        engine_.SetRxCount(0);
        engine_.SetSequencerWait(10);
        completed_ = !transferError_;
        End(false);
        if (transferError_) CounterError();
        return;
    }
    // The next Step then finds endPending_ and ends the transfer.
    if (atEnd) endPending_ = true;
}

void SoundTransfer::FinishFramed() {
    completed_ = true;
    engine_.SetRxCount(0);
    End(true);
    if (testChainStep_ == 3 || testChainStep_ == 4) chainStepDone_(testChainStep_);
}

void SoundTransfer::StepFramed() {
    if (engine_.FastLink(86)) engine_.Port().SetBaudRate(TBaudRate::cbr256000);
    // The wait for an acknowledgement is 20 at 256k and 50 otherwise.
    const int wait = engine_.At256k() ? 20 : 50;
    TxBufferArray& tx = engine_.TxBuffer();
    // A non-zero count means the last frame was not acknowledged. A send sets it to 1, so values 2
    // to 9 resend the frame and reaching kRetryLimit (10) gives up: the original send plus eight
    // resends.
    if (retryCount_ != 0) {
        if (++retryCount_ >= kRetryLimit) {
            progressShown_(false);
            engine_.SetTxCel(0);
            engine_.RestoreSpeed();
            // The file is given back and the players may open theirs again.
            file_.reset();
            keepFF_ = false;
            endPending_ = false;
            const std::string text = testChainStep_ == 0 ? std::string("ERROR_WAV_UPload")
                                                         : "ERROR_WAV_UPload //" + testChainCaption_;
            engine_.Messages().Message(text);
            ended_();
            failed_(text);
            return;
        }
        engine_.SetSequencerWait(wait);
        // The copy saved after the last send is put back at the buffer start, because the original
        // frame may have been overwritten.
        std::copy_n(tx.begin() + kSavedFrameOffset, kBlockFrameSize, tx.begin());
        engine_.SendRequest(kBlockFrameSize);
        engine_.SetRxCount(0);
        return;
    }
    if (endPending_ || !file_) {
        FinishFramed();
        return;
    }
    // Samples start at offset 6. The 0xFF fill pads a short block up to the frame's end.
    std::fill_n(tx.begin(), 263, 0xFF);
    const size_t got = ReadSamples(tx.data() + 6);
    if (got == 0) {
        // Nothing left to send (the file ended at a block boundary).
        FinishFramed();
        return;
    }
    retryCount_ = 1;
    // A whole block of samples has its 0xFF bytes changed unless they are
    // kept; the last, short one goes out as read, every sample of it, with
    // 0xFF after them. The transfer ends once its acknowledgement is in.
    if (got == 256 && !keepFF_)
        std::replace(tx.begin() + 6, tx.begin() + kBlockFrameSize, uint8_t(0xFF), uint8_t(0xFE));
    // The last block is marked so that its acknowledgement in Reply finishes the upload.
    if (got < 256 || !MoreSamples()) endPending_ = true;
    CompleteBlockFrame(tx, cmd::PageWrite, High(pageAddress_), Low(pageAddress_));
    engine_.SetRxCount(0);
    engine_.SendRequest(kBlockFrameSize);
    ++blocksSent_;
    // The finished frame is saved for resends by the retry branch.
    std::copy_n(tx.begin(), kBlockFrameSize, tx.begin() + kSavedFrameOffset);
    engine_.SetSequencerWait(wait);
}

bool SoundTransfer::Reply(int txCel) {
    const uint8_t* rx = engine_.RxData();
    const int count = engine_.RxCount();
    switch (txCel) {
    case kUploadStart:
        // Any answer to the legacy start frame moves on to the block state.
        engine_.SetTxCel(kUploadBlock);
        engine_.SequencerStep();
        return true;
    case kDownloadPage:
        // Only a 257-byte answer is taken, and just its first 256 bytes are stored. Anything else
        // waits for the sequencer to ask again.
        if (count != 257) return true;
        retryCount_ = 0;
        engine_.ProgressStep();
        ++pageAddress_;
        --blocksLeft_;
        if (file_) std::fwrite(rx, 1, 256, file_.get());
        else downloaded_.insert(downloaded_.end(), rx, rx + 256);
        blockDone_();
        if (blocksLeft_ <= 0) {
            completed_ = true;
            progressShown_(false);
            engine_.SetRxCount(0);
            engine_.SetSequencerWait(10);
            file_.reset();
            engine_.SetTxCel(0);
            engine_.RestoreSpeed();
            ReleaseProgressWindow();
            ended_();
        } else {
            engine_.SequencerStep();
        }
        return true;
    case kUploadBlock:
        if (engine_.Device().DeviceVersion >= 82) {
            // The acknowledgement is one byte equal to the first byte of the frame sent.
            if (count == 1 && rx[0] == engine_.TxBuffer()[0]) {
                retryCount_ = 0;
                engine_.ProgressStep();
                ++pageAddress_;
                blockDone_();
                if (--blocksLeft_ <= 0 || endPending_) {
                    FinishFramed();
                } else {
                    engine_.SequencerStep();
                }
            } else {
                // A wrong answer is dropped. The next Step, with retryCount_ still non-zero,
                // resends the frame.
                engine_.SetRxCount(0);
            }
        } else {
            const int counter = rx[0];
            // A mismatch only marks the error, which is reported when the transfer ends. The count
            // then resyncs to the received value, so 255 expects 0 next.
            if (counter != expectedCounter_) transferError_ = true;
            expectedCounter_ = (counter + 1) % 256;
            engine_.ProgressStep();
            blockDone_();
            engine_.SetRxCount(0);
            engine_.SequencerStep();
        }
        return true;
    default:
        return false;
    }
}

}  // namespace morvane
