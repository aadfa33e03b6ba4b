// The firmware update on the command line: the same chain as the progress
// window (identification, version comparison, image, download, FPGA start,
// identity read), on the configurator's session.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "cli/commands.h"
#include "cli/device_command.h"
#include "cli/progress.h"
#include "cli/stop_signals.h"
#include "config/firmware_images.h"
#include "foundation/language.h"

namespace morvane::cli {

namespace {



// Stops the running transfer after a stop signal: nothing more is sent, the
// port is back at its base rate. The exit status.
int Interrupted(DeviceCommand& cmd, const std::string& what) {
    LinkEngine& engine = cmd.Session().Link().Engine();
    // Setting the state to 0 first stops the sequencer from queuing further frames, and clearing
    // the progress owner detaches the running transfer, so only bytes already handed to the port
    // remain.
    engine.SetTxCel(0);
    engine.SetProgressOwner(0);
    // What is on its way already leaves at the rate it was begun at.
    cmd.Loop().RunUntil([&] { return !engine.Port().WantsWrite(); }, std::chrono::seconds(1));
    engine.RestoreSpeed();
    std::cerr << "error: " << cmd.PortName() << ": " << what << "\n";
    return kExitTransfer;
}

// Reads the written pages back and compares them with what was sent; also
// ends when stopped() holds (nothing returned then).
std::optional<int> VerifyPages(DeviceCommand& cmd, const std::vector<uint8_t>& sent, int blocks,
                               const std::function<bool()>& stopped) {
    DeviceLink& link = cmd.Session().Link();
    // mkstemp needs a writable array ending in six X's; it replaces them in place, so `path` then
    // holds the real scratch name.
    char path[] = "/tmp/morvane-verify-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        std::cerr << "error: cannot create a scratch file for the verify\n";
        return kExitFile;
    }
    // Only the name is needed, because StartDownload writes the file itself; the Remove guard
    // below deletes it on every return path, including the early error returns.
    close(fd);
    struct Remove {
        const char* p;
        ~Remove() { std::remove(p); }
    } remove{path};
    Progress progress("pages read back");
    // The connection is held for the whole read-back so each finished block redraws the progress
    // against `blocks`.
    Connection c = link.Sound().BlockDone().Connect(
        [&] { progress.Show(link.Engine().ProgressPosition(), blocks); });
    std::string error;
    // Reads `blocks` pages starting at kStartPage into the scratch file, the same range the
    // download wrote.
    if (!link.Sound().StartDownload(path, FirmwareUpdate::kStartPage, blocks, &error)) {
        std::cerr << "error: cannot write " << path << ": " << error << "\n";
        return kExitFile;
    }
    // Run yields a status only when the link run itself failed; otherwise the wait ends when the
    // state returns to 0 or a stop signal arrives.
    if (auto status = cmd.Run("firmware verify", [&] { return link.TxCel() == 0 || stopped(); })) return status;
    progress.Done();
    // On a stop the file is incomplete, so nothing is compared; the caller checks stopped() again
    // and reports the interruption.
    if (stopped()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int block = 0; block < blocks; ++block) {
        // Each block is 256 bytes, so block 3 covers bytes 768 to 1023; a read-back shorter than
        // that counts as a difference. `sent` must hold at least blocks*256 bytes.
        const size_t at = size_t(block) * 256;
        bool same = back.size() >= at + 256;
        for (size_t i = 0; same && i < 256; ++i) same = back[at + i] == sent[at + i];
        if (!same) {
            char page[16];
            // The page printed is the device page, for example kStartPage + 2 for block 2, as four
            // hex digits.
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
    // The files first: a bad image or manifest ends here, before the port.
    FirmwareImage image;
    // An --image file is loaded and checked before the port is opened, so a bad path fails without
    // touching the device.
    if (o.image) {
        image = LoadFirmwareFile(*o.image);
        if (!image.ok) {
            std::cerr << "error: " << image.message << "\n";
            return kExitFile;
        }
    }
    FirmwareVersions versions;
    versions.LoadFirst(FirmwareFolders());
    if (!versions.Error().empty()) {
        std::cerr << "error: " << versions.Error() << "\n";
        return kExitFile;
    }
    DeviceCommand cmd(o);
    if (auto status = DetectAndIdentify(cmd)) return *status;
    DeviceLink& link = cmd.Session().Link();
    FirmwareUpdate& fw = link.Firmware();

    bool answered = false;
    ProcessorMatch match;
    // The identification answer arrives through this signal; `answered` ends the wait below, and
    // `match` keeps the reply.
    Connection id = fw.Identified().Connect([&](const ProcessorMatch& m) {
        match = m;
        answered = true;
    });
    fw.StartIdentify();
    if (auto status = cmd.Run("processor identification", [&] { return answered; })) return *status;
    id.Disconnect();
    // b2 carries the firmware version that the device reports; it is compared with the manifest
    // and printed with b1 and b3.
    const int reported = match.answer.b2;
    std::cout << "processor=" << match.processor << " firmware=" << reported
              << " hardware=" << int(match.answer.b1) << " boot=" << int(match.answer.b3) << std::endl;
    if (!match.matched) {
        std::cerr << "error: no firmware for this processor\n";
        return kExitNothing;
    }
    // The device decides whether it may take an image at all; --image only
    // replaces the file sent.
    const int slot = FirmwareSlotFor(match.kind, reported, cmd.Session().Form().DeviceVersion);
    // A negative slot is a fault reported by the device, and 0 means no image for this kind. Both
    // end with kExitNothing before anything is sent.
    if (slot <= 0) {
        std::cerr << "error: "
                  << (slot < 0 ? std::string("FAULT FIRMWARE")
                               : "no firmware image for this device (FirmwareKind " + std::to_string(match.kind) + ")")
                  << "\n";
        return kExitNothing;
    }
    const FirmwareVersion* version = versions.Find(match.family);
    const DownloadOffer offer = OfferDownload(match, versions);
    // Without --force, a manifest version that is not newer stops here; with --force the same
    // checks pass and the download goes on.
    if (!offer.enabled && !o.force) {
        // The progress window's label (TQ7Form9, Label6) in the language of
        // --lang.
        std::cerr << "note: " << Tr("TQ7Form9|Label6", kNoNewFirmwareText) << " (" << (offer.caption.empty() ? "" : offer.caption + "; ")
                  << "the image is " << (version ? version->text : std::string("?")) << ", the device reports "
                  << reported << "; --force downloads it anyway)\n";
        return kExitNothing;
    }
    if (!o.image) {
        // The slot's image is loaded only now, because the slot depends on the identification; an
        // --image file loaded earlier takes its place.
        image = LoadFirmwareSlot(slot, FirmwareFolders());
        if (!image.ok) {
            std::cerr << "error: " << image.message << "\n";
            return kExitFile;
        }
    }

    // What goes where, then the question as for a write.
    std::cerr << "firmware: the " << (match.family.empty() ? std::string("?") : match.family) << " image ";
    if (o.image) std::cerr << image.path << " (given with --image, its version unknown)";
    else std::cerr << (version ? version->text : std::string("?")) << " (" << image.path << ")";
    std::cerr << " for the device on " << cmd.PortName() << ", which reports firmware " << reported;
    if (!offer.enabled) std::cerr << " (the image is not newer: downloaded for --force)";
    std::cerr << "\n";
    if (!cmd.View().Confirm("Download this firmware into the device?")) {
        std::cerr << "error: the firmware download was not confirmed\n";
        return kExitRefused;
    }

    // From the first block on, Ctrl-C and SIGTERM end the download in order.
    gStopSignals = 0;
    StopSignals signals;
    auto stopped = [] { return StopSignals::Count() > 0; };

    std::string failure;
    bool blocksDone = false;
    bool fpgaStarted = false;
    bool identified = false;
    Progress progress("firmware blocks");
    std::vector<Connection> on;
    // The connections live in `on` until the function returns, so every handler stays attached
    // through the download, the verify and the identity read.
    on.push_back(fw.Failed().Connect([&](const std::string& why) { failure = why; }));
    on.push_back(fw.Progress().Connect([&](int n, int) {
        // Progress is drawn only while blocks are still being sent; after the FPGA start the
        // counts no longer describe blocks.
        if (!fpgaStarted) progress.Show(n, fw.BlockCount());
    }));
    on.push_back(fw.BlocksDone().Connect([&] { blocksDone = true; }));
    on.push_back(fw.FpgaStarted().Connect([&] { fpgaStarted = true; }));
    on.push_back(link.Identify().Identified().Connect([&](int) { identified = true; }));
    // With --verify the download stops after the last block instead of starting the FPGA, so the
    // pages can be read back first.
    fw.SetHoldBeforeFpga(o.verify);
    fw.StartDownload(image.bytes);
    // Re-sends are movement too: the download gives up by itself after 30.
    auto retries = [&] { return fw.RetryCount() + 1000 * fw.BlockIndex(); };
    if (auto status = cmd.Run(
            "firmware download",
            [&] { return stopped() || !failure.empty() || blocksDone || fpgaStarted || link.TxCel() == 0; }, retries))
        return *status;
    progress.Done();
    // A stop before all blocks were written leaves a partial image, which is reported differently
    // from a failure.
    if (stopped() && !blocksDone && !fpgaStarted)
        return Interrupted(cmd, "interrupted at block " + std::to_string(fw.BlockIndex()) + " of " +
                                    std::to_string(fw.BlockCount()) +
                                    "; the device holds a partial image: run firmware again before restarting it");
    // The state falling to 0 without BlocksDone or FpgaStarted also counts as a failure, reported
    // as "stopped".
    if (!failure.empty() || (!blocksDone && !fpgaStarted)) {
        std::cerr << "error: " << cmd.PortName() << ": the firmware download failed at block " << fw.BlockIndex()
                  << ": " << (failure.empty() ? std::string("stopped") : failure) << "\n";
        return kExitTransfer;
    }
    if (o.verify) {
        const int blocks = fw.BlockCount();
        // Only the bytes that were actually sent, BlockCount pages of 256 bytes, are compared, not
        // any tail of the image.
        const std::vector<uint8_t> sent(fw.Image().begin(), fw.Image().begin() + blocks * 256);
        if (auto status = VerifyPages(cmd, sent, blocks, stopped)) return *status;
        if (stopped())
            return Interrupted(cmd, "interrupted while the written pages were read back; the FPGA was not started: "
                                    "run firmware again before restarting the device");
        // The hold is released before the FPGA is started by hand; without --verify the download
        // has already started it.
        fw.SetHoldBeforeFpga(false);
        fw.StartFpga(fw.FpgaVariant(), 0, true);
    }
    // The identity read after the FPGA start is the last sign that the device runs the new image;
    // a stop signal also ends the wait.
    if (auto status = cmd.Run("identity read after the FPGA start", [&] { return identified || stopped(); }))
        return *status;
    if (!identified)
        return Interrupted(cmd, "interrupted after the FPGA start; the device holds the whole image and starts from it");
    // The progress owner is released so nothing stays attached to the engine after "done".
    link.Engine().SetProgressOwner(0);
    std::cout << "done" << std::endl;
    return kExitOk;
}

}  // namespace morvane::cli
