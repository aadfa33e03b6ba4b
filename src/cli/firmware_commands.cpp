// The firmware update and the sound uploads on the command line: the same
// chain as the progress window (identification, version comparison, image,
// download, FPGA start, identity read) and the sound page's uploads and
// "Read ALL", on the configurator's session.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "app/sound_commands.h"
#include "cli/commands.h"
#include "cli/device_command.h"
#include "config/firmware_images.h"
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

std::string ProcessorText(const std::string& label) {
    std::string t = label.substr(std::string("Processor:").size());
    const auto b = t.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : t.substr(b);
}

// Reads the written pages back and compares them with what was sent.
std::optional<int> VerifyPages(DeviceCommand& cmd, const std::vector<uint8_t>& sent, int blocks) {
    DeviceLink& link = cmd.Session().Link();
    char path[] = "/tmp/morvane-verify-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        std::cerr << "error: cannot create a scratch file for the verify\n";
        return kExitFile;
    }
    close(fd);
    struct Remove {
        const char* p;
        ~Remove() { std::remove(p); }
    } remove{path};
    Progress progress("pages read back");
    Connection c = link.Sound().BlockDone().Connect(
        [&] { progress.Show(link.Engine().ProgressPosition(), blocks); });
    std::string error;
    if (!link.Sound().StartDownload(path, FirmwareUpdate::kStartPage, blocks, &error)) {
        std::cerr << "error: cannot write " << path << ": " << error << "\n";
        return kExitFile;
    }
    if (auto status = cmd.Run("firmware verify", [&] { return link.TxCel() == 0; })) return status;
    progress.Done();
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int block = 0; block < blocks; ++block) {
        const size_t at = size_t(block) * 256;
        bool same = back.size() >= at + 256;
        for (size_t i = 0; same && i < 256; ++i) same = back[at + i] == sent[at + i];
        if (!same) {
            char page[16];
            std::snprintf(page, sizeof page, "%04X", FirmwareUpdate::kStartPage + block);
            std::cerr << "error: " << cmd.PortName() << ": verify: block " << block << " (page 0x" << page
                      << ") differs from the image; the FPGA was not started\n";
            return kExitTransfer;
        }
    }
    return std::nullopt;
}

}  // namespace

int FirmwareCommand(const Options& o) {
    FirmwareImage image;
    if (o.image) {
        image = LoadFirmwareFile(*o.image);
        if (!image.ok) {
            std::cerr << "error: " << image.message << "\n";
            return kExitFile;
        }
    }
    DeviceCommand cmd(o);
    if (auto status = Connect(cmd)) return *status;
    DeviceLink& link = cmd.Session().Link();
    FirmwareUpdate& fw = link.Firmware();

    bool answered = false;
    ProcessorMatch match;
    Connection id = fw.Identified().Connect([&](const ProcessorMatch& m) {
        match = m;
        answered = true;
    });
    fw.StartIdentify();
    if (auto status = cmd.Run("processor identification", [&] { return answered; })) return *status;
    id.Disconnect();
    std::cout << "processor=" << ProcessorText(match.label) << " firmware=" << int(match.answer.b2)
              << " hardware=" << int(match.answer.b1) << " boot=" << int(match.answer.b3) << std::endl;
    if (!match.matched) {
        std::cerr << "error: no firmware for this processor\n";
        return kExitNothing;
    }
    FirmwareVersions versions;
    for (const std::string& f : FirmwareFolders())
        if (versions.Load(f)) break;
    const DownloadOffer offer = OfferDownload(match, versions);
    if (!offer.enabled && !o.force) {
        const FirmwareVersion* v = versions.Find(match.compareFamily);
        std::cerr << "note: " << kNoNewFirmwareText << " (the image is " << (v ? v->text : std::string("?"))
                  << ", the device reports " << int(match.answer.b2) << "; --force downloads it anyway)\n";
        return kExitNothing;
    }
    if (!o.image) {
        const int slot = FirmwareSlotFor(match.kind, match.answer.b2, cmd.Session().Form().DeviceVersion);
        if (slot <= 0) {
            std::cerr << "error: " << (slot < 0 ? std::string("FAULT FIRMWARE")
                                                : "no firmware image for this device (FirmwareKind " +
                                                      std::to_string(match.kind) + ")")
                      << "\n";
            return kExitNothing;
        }
        image = LoadFirmwareSlot(slot, FirmwareFolders());
        if (!image.ok) {
            std::cerr << "error: " << image.message << "\n";
            return kExitFile;
        }
    }

    std::string failure;
    bool blocksDone = false;
    bool fpgaStarted = false;
    bool identified = false;
    Progress progress("firmware blocks");
    std::vector<Connection> on;
    on.push_back(fw.Failed().Connect([&](const std::string& why) { failure = why; }));
    on.push_back(fw.Progress().Connect([&](int n, int) {
        if (!fpgaStarted) progress.Show(n, FirmwareUpdate::kFramedBlocks);
    }));
    on.push_back(fw.BlocksDone().Connect([&] { blocksDone = true; }));
    on.push_back(fw.FpgaStarted().Connect([&] { fpgaStarted = true; }));
    on.push_back(link.Identify().Identified().Connect([&](int) { identified = true; }));
    fw.SetHoldBeforeFpga(o.verify);
    fw.StartDownload(image.bytes);
    // Re-sends are movement too: the download gives up by itself after 30.
    auto retries = [&] { return fw.RetryCount() + 1000 * fw.BlockIndex(); };
    if (auto status = cmd.Run("firmware download",
                              [&] { return !failure.empty() || blocksDone || fpgaStarted || link.TxCel() == 0; },
                              retries))
        return *status;
    progress.Done();
    if (!failure.empty() || (!blocksDone && !fpgaStarted)) {
        std::cerr << "error: " << cmd.PortName() << ": the firmware download failed at block " << fw.BlockIndex()
                  << ": " << (failure.empty() ? std::string("stopped") : failure) << "\n";
        return kExitTransfer;
    }
    if (o.verify) {
        // The raw transfer leaves the last block out.
        const int blocks = cmd.Session().Form().DeviceVersion < 82 ? FirmwareUpdate::kLegacyLastIndex - 1
                                                                   : FirmwareUpdate::kFramedBlocks;
        const std::vector<uint8_t> sent(fw.Image().begin(), fw.Image().begin() + blocks * 256);
        if (auto status = VerifyPages(cmd, sent, blocks)) return *status;
        fw.SetHoldBeforeFpga(false);
        fw.StartFpga(fw.FpgaVariant(), 0, true);
    }
    if (auto status = cmd.Run("identity read after the FPGA start", [&] { return identified; })) return *status;
    link.Engine().SetProgressOwner(0);
    std::cout << "done" << std::endl;
    return kExitOk;
}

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
