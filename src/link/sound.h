#pragma once
// Sound transfers: a sound file uploaded page by page into the device's
// sound memory (1000 start, 1001 blocks; framed with acknowledgements from
// firmware 8.2, raw blocks with a block counter before), and sound memory
// read back into a file (1010 speed switch, 1011 pages).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/signal.h"
#include "link/conversation.h"
#include "link/engine.h"

namespace morvane {

class SoundTransfer : public Conversation {
public:
    static constexpr int kUploadStart = 1000;
    static constexpr int kUploadBlock = 1001;
    static constexpr int kDownloadStart = 1010;
    static constexpr int kDownloadPage = 1011;
    static constexpr int kRetryLimit = 10;

    explicit SoundTransfer(LinkEngine& engine) : engine_(engine) {}

    static constexpr int kStates[] = {kUploadStart, kUploadBlock, kDownloadStart, kDownloadPage};
    std::span<const int> States() const override { return kStates; }
    void Step(int txCel) override;
    bool Reply(int txCel) override;

    // Opens the file and starts: an upload of at most `blocks` pages from the
    // device page `page`, the file read from byte `offset` on (past the WAV
    // header) for `length` bytes (-1: to its end), or a download of `blocks`
    // pages into the file (an empty path: into Downloaded()). progressMax:
    // the progress bar's maximum (0: the block count). False (nothing
    // started) when the file cannot be opened; *error then holds the
    // system's reason.
    // A framed upload ends when the device has acknowledged its last block;
    // the block after the last samples is padded with 0xFF.
    bool StartUpload(const std::string& path, int page, int blocks, long offset = 0, int progressMax = 0,
                     std::string* error = nullptr, long length = -1);
    bool StartDownload(const std::string& path, int page, int blocks, std::string* error = nullptr);
    // Stops a running transfer where it is: nothing more is sent, the file
    // is closed and the port is back at its base rate (after what was on its
    // way has left).
    void Stop();
    // The last transfer ended with every block taken: acknowledged (framed),
    // sent (legacy) or read.
    bool Completed() const { return completed_; }
    // Blocks of the running or last upload that went out at least once.
    int BlocksSent() const { return blocksSent_; }
    // The pages of a download into memory.
    const std::vector<uint8_t>& Downloaded() const { return downloaded_; }
    // Sends 0xFF bytes as they are (otherwise they go out as 0xFE).
    void SetKeepFF(bool keep) { keepFF_ = keep; }
    bool KeepFF() const { return keepFF_; }
    int PageAddress() const { return pageAddress_; }
    int BlocksLeft() const { return blocksLeft_; }
    int RetryCount() const { return retryCount_; }
    // The step of the test bench's sound chain (3 DTMF, 4 siren; 0 none) and
    // its caption for the error message.
    void SetTestChainStep(int step, std::string caption = {}) {
        testChainStep_ = step;
        testChainCaption_ = std::move(caption);
    }
    bool FileOpen() const { return bool(file_); }

    Signal<bool>& ProgressShown() { return progressShown_; }
    // The upload ended (the voice slot players may open the files again).
    Signal<>& Ended() { return ended_; }
    // A test bench sound chain step uploaded its sound (3 or 4).
    Signal<int>& ChainStepDone() { return chainStepDone_; }
    // A transfer that the firmware progress window drove has ended (the
    // window closes).
    Signal<>& ProgressWindowDone() { return progressWindowDone_; }
    // The upload was given up ("ERROR_WAV_UPload") or ended with a counter
    // error ("Hibás átvitel", in the current language); the text shown.
    Signal<const std::string&>& Failed() { return failed_; }
    // Every block taken (acknowledged, counted or read).
    Signal<>& BlockDone() { return blockDone_; }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    bool Open(const std::string& path, const char* mode, int page, int blocks, int state, bool direct, long offset,
              int progressMax, std::string* error);
    void ReleaseProgressWindow();
    void CounterError();
    void StepLegacy();
    void StepFramed();
    void End(bool restoreSpeed);
    void FinishFramed();
    size_t ReadSamples(uint8_t* into);
    bool MoreSamples();
    void SpeedSwitch(int threshold) {
        engine_.SpeedSwitch(threshold);
        retryCount_ = 0;
    }

    LinkEngine& engine_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    bool keepFF_ = false;
    int pageAddress_ = 0;
    int blocksLeft_ = 0;
    int retryCount_ = 0;
    bool transferError_ = false;
    int testChainStep_ = 0;
    std::string testChainCaption_;
    bool endPending_ = false;     // the last block went out; end once it is taken
    long samplesLeft_ = -1;       // bytes of the file still to send; -1: to its end
    bool completed_ = false;
    int blocksSent_ = 0;
    std::vector<uint8_t> downloaded_;
    int expectedCounter_ = 0;     // legacy transfer block counter
    Signal<bool> progressShown_;
    Signal<> ended_;
    Signal<int> chainStepDone_;
    Signal<> progressWindowDone_;
    Signal<const std::string&> failed_;
    Signal<> blockDone_;
};

}  // namespace morvane
