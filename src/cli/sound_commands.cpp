// The sound page's uploads and "Read ALL" on the command line, on the
// configurator's session: the file is checked before the device is asked,
// every block must be taken, a stop signal ends the transfer in order, and
// "Read ALL" replaces its file only when the whole memory is in.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/sound_commands.h"
#include "cli/commands.h"
#include "cli/device_command.h"
#include "cli/progress.h"
#include "cli/output_check.h"
#include "cli/stop_signals.h"
#include "config/sound_uploads.h"

namespace morvane::cli {

namespace {



// Where an upload puts its sound, as the messages name it.
std::string SoundPlace(SoundUpload kind, int slot) {
    switch (kind) {
    case SoundUpload::kSlot: return "slot " + std::to_string(slot);
    case SoundUpload::kSiren: return "the siren sound";
    case SoundUpload::kDtmf: return "the DTMF sound";
    case SoundUpload::kVoiceMenu: return "the voice menu";
    case SoundUpload::kWriteAll: return "the sound memory";
    }
    return "the sound memory";
}

}  // namespace

int SoundCommand(const Options& o) {
    const bool upload = o.files[0] == "upload";
    SoundUpload kind = SoundUpload::kSlot;
    int slot = 0;
    std::string file;
    long length = 0;
    int maxBlocks = 0;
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
        // The file is checked whole before the device is asked anything.
        file = std::filesystem::absolute(o.files[2]).string();
        const SoundPlanResult plan = PlanSoundUpload(kind, slot, file, {}, {});
        if (!plan.plan) {
            std::cerr << "error: " << o.files[2] << ": " << plan.message
                      << (plan.reason.empty() ? std::string() : ": " + plan.reason) << "\n";
            return kExitFile;
        }
        length = plan.plan->length;
        maxBlocks = plan.plan->blocks;
    } else {
        // A read of minutes does not end in a file that cannot be written.
        if (auto status = CheckOutput(*o.out)) return *status;
    }
    DeviceCommand cmd(o);
    if (auto status = DetectAndIdentify(cmd)) return *status;
    DeviceLink& link = cmd.Session().Link();
    SoundTransfer& transfer = link.Sound();
    SoundCommands sound(link, cmd.Session().Form(), cmd.View(), cmd.Session().StartDirectory());
    std::string failure;
    Connection failed = transfer.Failed().Connect([&](const std::string& why) { failure = why; });
    std::optional<std::string> saveError;
    Connection saved = sound.ReadAllSaved().Connect([&](const std::string& error) { saveError = error; });
    int blocksTaken = 0;
    Progress progress(upload ? "sound blocks sent" : "sound blocks read");
    Connection step = transfer.BlockDone().Connect([&] {
        ++blocksTaken;
        progress.Show(link.Engine().ProgressPosition(), link.Engine().ProgressMax());
    });
    // Ctrl-C and SIGTERM stop the transfer in order instead of ending the
    // tool in the middle of a block.
    gStopSignals = 0;
    StopSignals signals;
    auto stopped = [] { return StopSignals::Count() > 0; };
    const size_t shown = cmd.View().messages.size();
    const bool started = upload ? sound.Upload(kind, slot, file)
                                : sound.ReadAll(std::filesystem::absolute(*o.out).string());
    if (!started) return cmd.View().messages.size() > shown ? kExitFile : kExitNothing;
    const int blocks = upload ? std::min<int>(maxBlocks, int((length + 255) / 256)) : kSoundAllBlocks;
    const std::optional<int> status =
        cmd.Run(upload ? "sound upload" : "sound memory read", [&] { return link.TxCel() == 0 || stopped(); },
                [&] { return transfer.RetryCount(); });
    progress.Done();
    if (transfer.Completed()) {
        if (upload) {
            // The raw transfer ends as its last block goes out: the device's
            // block counter for it is awaited before the port is let go.
            if (cmd.Session().Form().DeviceVersion < 82)
                cmd.Loop().RunUntil([&] { return link.Engine().RxCount() > 0; }, std::chrono::seconds(1));
            return kExitOk;
        }
        if (saveError && !saveError->empty()) {
            std::cerr << "error: " << *saveError << "\n";
            return kExitFile;
        }
        return kExitOk;
    }
    // Not every block was taken: nothing more goes out, and the port is put
    // back to its base rate once the block on its way has left.
    transfer.Stop();
    const std::string at = std::to_string(std::min(blocksTaken + 1, blocks)) + " of " + std::to_string(blocks);
    std::string holds;
    if (upload)
        holds = transfer.BlocksSent() == 0 ? "nothing was written to " + SoundPlace(kind, slot)
                                           : SoundPlace(kind, slot) + " holds a partial sound: upload it again";
    else
        holds = *o.out + " was not written";
    if (status && !stopped()) {
        std::cerr << "error: " << cmd.PortName() << ": " << holds << "\n";
        return *status;
    }
    const std::string what = upload ? "the sound upload" : "the sound memory read";
    if (stopped()) {
        std::cerr << "error: " << cmd.PortName() << ": " << what << " was interrupted at block " << at << "; "
                  << holds << "\n";
    } else {
        std::cerr << "error: " << cmd.PortName() << ": " << what << " failed at block " << at << ": "
                  << (failure.empty() ? std::string("stopped") : failure) << "; " << holds << "\n";
    }
    return kExitTransfer;
}

}  // namespace morvane::cli
