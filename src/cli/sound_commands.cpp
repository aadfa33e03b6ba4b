// The sound page's uploads and "Read ALL" on the command line, on the
// configurator's session.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/sound_commands.h"
#include "cli/commands.h"
#include "cli/device_command.h"
#include "config/sound_uploads.h"

namespace morvane::cli {

namespace {

std::optional<int> Connect(DeviceCommand& cmd) {
    Detected found;
    if (auto status = cmd.Detect(found)) return status;
    return cmd.Identify(found);
}

// "what: n/max" on one line of standard error, when it is a terminal.
class Progress {
public:
    explicit Progress(std::string what) : what_(std::move(what)), shown_(isatty(STDERR_FILENO) == 1) {}
    ~Progress() { Done(); }
    void Show(int n, int max) {
        if (!shown_) return;
        const auto now = Clock::now();
        if (any_ && now - at_ < std::chrono::milliseconds(100) && n < max) return;
        at_ = now;
        any_ = true;
        std::cerr << "\r" << what_ << ": " << n << "/" << max << std::flush;
    }
    void Done() {
        if (shown_ && any_) std::cerr << "\n";
        any_ = false;
    }

private:
    std::string what_;
    bool shown_;
    bool any_ = false;
    Clock::time_point at_{};
};

}  // namespace

int SoundCommand(const Options& o) {
    DeviceCommand cmd(o);
    const bool upload = o.files[0] == "upload";
    SoundUpload kind = SoundUpload::kSlot;
    int slot = 0;
    if (upload) {
        const std::string& s = o.files[1];
        if (s == "siren") kind = SoundUpload::kSiren;
        else if (s == "dtmf") kind = SoundUpload::kDtmf;
        else if (s == "menu") kind = SoundUpload::kVoiceMenu;
        else if (s == "all") kind = SoundUpload::kWriteAll;
        else if (s.size() == 1 && s[0] >= '1' && s[0] <= '7') slot = s[0] - '0';
        else {
            std::cerr << "morvane-cli: sound upload takes SLOT 1 to 7, siren, dtmf, menu or all\n";
            return kExitUsage;
        }
    }
    if (auto status = Connect(cmd)) return *status;
    DeviceLink& link = cmd.Session().Link();
    SoundCommands sound(link, cmd.Session().Form(), cmd.View(), cmd.Session().StartDirectory());
    std::string failure;
    Connection failed = link.Sound().Failed().Connect([&](const std::string& why) { failure = why; });
    Connection warned = sound.FormatWarning().Connect(
        [&](const std::string& text) { std::cerr << "warning: " << o.files.back() << ": " << text << "\n"; });
    Progress progress(upload ? "sound blocks sent" : "sound blocks read");
    Connection step = link.Sound().BlockDone().Connect(
        [&] { progress.Show(link.Engine().ProgressPosition(), link.Engine().ProgressMax()); });
    const size_t shown = cmd.View().messages.size();
    const bool started = upload ? sound.Upload(kind, slot, std::filesystem::absolute(o.files[2]).string())
                                : sound.ReadAll(std::filesystem::absolute(*o.out).string());
    if (!started) return cmd.View().messages.size() > shown ? kExitFile : kExitNothing;
    if (auto status = cmd.Run(upload ? "sound upload" : "sound memory read", [&] { return link.TxCel() == 0; },
                              [&] { return link.Sound().RetryCount(); }))
        return *status;
    progress.Done();
    // The last block ends the upload as it goes out; the tool waits for the
    // device to take it (its acknowledgement) before it lets go of the port.
    if (upload && failure.empty())
        cmd.Loop().RunUntil([&] { return link.Engine().RxCount() > 0; }, std::chrono::seconds(1));
    if (!failure.empty()) {
        std::cerr << "error: " << cmd.PortName() << ": the sound " << (upload ? "upload" : "read")
                  << " failed: " << failure << "\n";
        return kExitTransfer;
    }
    return kExitOk;
}

}  // namespace morvane::cli
