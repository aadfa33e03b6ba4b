#pragma once
// Firmware update: the processor identification (1099), the download start
// (1100), the download blocks (1101) and the FPGA start (1102), after which
// the identity is read again (99, the identity conversation's state).
//
// Devices from firmware 8.2 take framed blocks (page writes from page 0x3E00,
// each acknowledged with its data sum; 256000 baud from 8.6 on USB); older
// ones a raw transfer of 255 blocks, each answered with its block index.
// A raw block goes out only after the previous one was answered with its
// right index: a device that missed a block has left its raw mode and would
// take the next one as commands. A missing or wrong index ends the download,
// and the FPGA start follows only a download whose every block was taken.
// The image is the owner's: it hands the converted bytes to StartDownload.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/signal.h"
#include "link/conversation.h"
#include "link/engine.h"

namespace morvane {

// The six bytes of the processor identification answer, b0..b3.
struct ProcessorAnswer {
    uint8_t b0 = 0, b1 = 0, b2 = 0, b3 = 0;
};

// What the answer names: the processor label, the firmware kind and how the
// download is offered.
struct ProcessorMatch {
    bool matched = false;
    std::string label;         // "Processor: ..." (the answer's b0 when nothing matched)
    std::string processor;     // the processor the label names ("J10/ Tarvex", "K22", "???", or b0)
    int kind = 0;              // FirmwareKind: 0 none, 9..15
    // The image family of the kind ("Quendor", "Tarvex", "Tarvex 4G",
    // "Zelbrin", "Halvoret", "Zarir"); empty for a kind without images.
    std::string family;
    // The family whose version number decides whether the download is
    // offered; empty: no comparison (a recovery device, processor J11).
    std::string compareFamily;
    bool tarvex4g = false;     // a 4G row: before firmware 9.3 the device runs the "Sw: 9.2.201" line
    bool startAtOnce = false;  // the 200 row: the download starts without the button
    ProcessorAnswer answer;    // after the "A7672" and "Q" adjustments
};

// The identification table. a7672: the "A7672" box ("N" devices report b0 + 16);
// recovery: a device of version 29 or 68, whose answer is taken unchecked.
ProcessorMatch MatchProcessor(ProcessorAnswer answer, bool a7672, bool recovery);

class FirmwareUpdate : public Conversation {
public:
    static constexpr int kProcessorId = 1099;
    static constexpr int kDownloadStart = 1100;
    static constexpr int kDownloadBlock = 1101;
    static constexpr int kFpgaStart = 1102;

    static constexpr int kStartPage = 0x3E00;
    static constexpr int kFramedBlocks = 512;       // 131,072 bytes
    static constexpr int kLegacyLastIndex = 256;    // blocks 0..254 go out
    static constexpr int kLegacyBlocks = kLegacyLastIndex - 1;
    static constexpr int kLegacyCounterWait = 120;  // ticks for a raw block's index
    static constexpr size_t kImageBufferSize = 262148;
    static constexpr int kFallbackSends = 20;       // back to the base rate
    static constexpr int kGiveUpSends = 30;         // "ERROR communication!"

    explicit FirmwareUpdate(LinkEngine& engine) : engine_(engine) {}

    static constexpr int kStates[] = {kProcessorId, kDownloadStart, kDownloadBlock, kFpgaStart};
    std::span<const int> States() const override { return kStates; }
    void Step(int txCel) override;
    bool Reply(int txCel) override;
    bool UncheckedFrame(int txCel, const uint8_t* f) override;
    bool Frame(int txCel, const uint8_t* f) override;

    // The progress window opened: the identification goes out when the
    // current wait has run out (not while the FPGA start is running).
    void StartIdentify();
    // The "A7672" box (ticked at start).
    void SetA7672(bool on) { a7672_ = on; }
    bool A7672() const { return a7672_; }
    // "Download Start": the converted image (at most the buffer's size; the
    // rest of the buffer stays zero). The link timer sends the start.
    void StartDownload(const std::vector<uint8_t>& image);
    // The FPGA start alone ("FPGA download teszt", "FPGA_VER2",
    // "FPGA_OSTREL"); repeat: extra sends; variant 1 sends 0xBB.
    void StartFpga(int variant, int repeat, bool direct);
    // "Firmware Download": the FPGA start that ends the chain is variant 0.
    void SetFpgaVariant(int variant) { fpgaVariant_ = variant; }
    // Stops after the last block instead of starting the FPGA (a check of
    // the written pages comes first); the owner then calls StartFpga.
    void SetHoldBeforeFpga(bool hold) { holdBeforeFpga_ = hold; }

    // The block being sent: the blocks before it were taken by the device.
    int BlockIndex() const { return blockIndex_; }
    // The blocks of the running transfer: 512 framed, 255 raw.
    int BlockCount() const;
    int PageAddress() const { return pageAddress_; }
    int RetryCount() const { return retryCount_; }
    int FpgaVariant() const { return fpgaVariant_; }
    // The image being sent; empty until the first download.
    const std::vector<uint8_t>& Image() const { return image_; }
    const ProcessorMatch& LastMatch() const { return match_; }

    // The identification answer (also an unmatched one).
    Signal<const ProcessorMatch&>& Identified() { return identified_; }
    // The step text (Label1).
    Signal<const std::string&>& StepText() { return stepText_; }
    // ProgressBar1: position and maximum.
    Signal<int, int>& Progress() { return progress_; }
    // The FPGA start went out (the window's bar then runs on its own timer).
    Signal<>& FpgaStarted() { return fpgaStarted_; }
    // All blocks were taken and the FPGA start is held back.
    Signal<>& BlocksDone() { return blocksDone_; }
    // The download was given up ("ERROR communication!"): the FPGA start
    // is not sent.
    Signal<const std::string&>& Failed() { return failed_; }

private:
    void StepFramed();
    void StepLegacy();
    bool LegacyCounter();
    void FailLegacy();
    // The image buffer is made at its first use: most runs of the program
    // never send firmware, and a quarter megabyte zeroed at every start
    // costs the command-line tool a measurable part of a short command.
    std::vector<uint8_t>& Buffer() {
        if (image_.empty()) image_.assign(kImageBufferSize, 0);
        return image_;
    }
    void TakeAnswer(const ProcessorAnswer& a, bool recovery);

    LinkEngine& engine_;
    std::vector<uint8_t> image_;
    bool a7672_ = true;
    bool holdBeforeFpga_ = false;
    int blockIndex_ = 0;
    int pageAddress_ = kStartPage;
    int retryCount_ = 0;
    bool transferError_ = false;
    bool counterAwaited_ = false;  // a raw block went out; its index has not come
    int fpgaRepeat_ = 0;
    int fpgaVariant_ = 0;
    int progressPos_ = 0;
    ProcessorMatch match_;
    Signal<const ProcessorMatch&> identified_;
    Signal<const std::string&> stepText_;
    Signal<int, int> progress_;
    Signal<> fpgaStarted_;
    Signal<> blocksDone_;
    Signal<const std::string&> failed_;
};

}  // namespace morvane
