/*
 * Maps each command name to its handler, and implements detect, read, write and export-memory
 * directly. Each device handler builds a DeviceCommand and calls its steps in a fixed order:
 * Detect probes the port, Identify reads the firmware version, the session starts a transfer, and
 * Finish runs the link until that transfer ends. If any step returns a status, the command stops
 * and returns it as the exit code. Write checks the file before the device is touched, can take a
 * backup, sends the image and, with --verify, reads it back and compares the two with
 * FirstDifference.
 */
#include "cli/commands.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <tuple>

#include "app/configurator_session.h"
#include "app/launcher.h"
#include "link/poll_loop.h"
#include "foundation/device_types.h"
#include "foundation/settings_store.h"
#include "foundation/settings_values.h"
#include "foundation/text_io.h"
#include "link/port_names.h"
#include "foundation/sim_process.h"
#include "foundation/startup.h"
#include "cli/cli_host.h"
#include "cli/device_command.h"
#include "cli/output_check.h"
#include "cli/settings_commands.h"
#include "link/serial_trace.h"

namespace morvane::cli {

namespace {


int Detect(const Options& o) {
    DeviceCommand cmd(o);
    Detected found;
    if (auto status = cmd.Detect(found)) return *status;
    // The letter is printed as a character. The product text is empty when the answered letter is
    // not in the type table for the current filter.
    std::cout << "type=" << static_cast<char>(found.letter) << " product=" << found.product << "\n";
    return kExitOk;
}

// Connects, identifies and reads the whole configuration into the session.
std::optional<int> ReadDevice(DeviceCommand& cmd) {
    Detected found;
    if (auto status = cmd.Detect(found)) return status;
    if (auto status = cmd.Identify(found)) return status;
    cmd.Session().Read();
    return cmd.Finish("read");
}

int Read(const Options& o) {
    // The output is checked before any device is contacted, so a bad output path fails without a
    // transfer.
    if (auto status = CheckOutput(*o.out)) return *status;
    DeviceCommand cmd(o);
    if (auto status = ReadDevice(cmd)) return *status;
    FileResult r = cmd.Session().SaveFile(*o.out);
    if (!r.ok) {
        std::cerr << "error: " << r.error << "\n";
        return kExitFile;
    }
    // A backup path is reported when one was made. A failed backup is only a warning here, so the
    // read still exits 0.
    if (!cmd.Session().LastBackup().empty()) std::cerr << "backup: " << cmd.Session().LastBackup() << "\n";
    else if (!cmd.Session().LastBackupError().empty())
        std::cerr << "warning: the backup was not saved: " << cmd.Session().LastBackupError() << "\n";
    return kExitOk;
}

// The bytes a full write puts into the device, compared with what the device
// holds afterwards; the first differing offset, or nullopt.
std::optional<uint32_t> FirstDifference(const ConfigImage& sent, const ConfigImage& back, const TransferOptions& t) {
    // Phases are taken in full-write order and turned into byte ranges. For example, a txCel 101
    // phase with units {5, 9} gives (5,1) and (9,1), and a page unit p gives (PageOffset(p), 256).
    // The clock phase (210) adds no range, so clock bytes are never compared.
    for (const TransferPhase& phase : FullWriteOrder(t)) {
        std::vector<std::pair<uint32_t, uint32_t>> ranges;  // offset, length
        switch (phase.txCel) {
            case 101:  // single bytes: device addresses
                for (int a : phase.units) ranges.push_back({uint32_t(a), 1});
                break;
            case 210:  // the clock
                break;
            default:   // pages
                for (int page : phase.units) {
                    const uint32_t off = PageOffset(page);
                    ranges.push_back({off, 256u});
                }
        }
        // A range that runs past the end of the image is clipped. The offset returned is the first
        // mismatch in phase order, which is not always the lowest differing offset.
        for (auto [off, len] : ranges)
            for (uint32_t i = off; i < off + len && i < sent.Size(); ++i) {
                // Bytes the device never takes from a write (its firmware and
                // build bytes among them) are not compared.
                if (i < ConfigImage::kByteAreaSize && ByteWriteSkipped(int(i), t.resellerFlag)) continue;
                if (sent[i] != back[i]) return i;
            }
    }
    return std::nullopt;
}

// Names a stored setting that stops a write.
int Refuse(const std::string& path, const ImageProblem& p, const std::string& lead) {
    // For example: "error: f.cfg: the setting P / K holds V (byte 40): why; use --force ...". The
    // key part is left out when the problem names no key.
    std::cerr << "error: " << path << ": " << lead;
    if (!p.key.empty()) std::cerr << "the setting " << p.page << " / " << p.key << " holds " << p.value << " ";
    std::cerr << "(byte " << p.offset << "): " << p.why << "; use --force to write it all the same\n";
    return kExitFile;
}

int Write(const Options& o) {
    // The file is checked before any port is opened: only a configuration
    // file of the size a device type gives, whose settings the pages can
    // hold, reaches a device.
    const std::string& path = o.files[0];
    const int fileType = ConfigFileTypeOf(o, path);
    if (const std::string why = ConfigFileSizeError(path, fileType); !why.empty()) {
        std::cerr << "error: " << why << "\n";
        return kExitFile;
    }
    auto fileImage = std::make_unique<ConfigImage>();
    if (ConfigFileLoad load = LoadConfigFile(path, *fileImage, fileType); !load.ok) {
        std::cerr << "error: " << load.error << "\n";
        return kExitFile;
    }
    // --force skips only the range check and the other-type check. The size check and the d/non-d
    // check always apply.
    if (!o.force)
        if (const auto problem = FirstOutOfRange(*fileImage)) return Refuse(path, *problem, "");
    DeviceCommand cmd(o);
    Detected found;
    if (auto status = cmd.Detect(found)) return *status;
    // Only the d versus non-d split is enforced here. Any other pair of letters passes this check
    // and is left to OtherTypeProblem.
    if ((found.letter == 'd') != (fileType == 'd')) {
        std::cerr << "error: " << ConfigFileSizeError(path, found.letter) << " (the device on " << cmd.PortName()
                  << " is of type " << char(found.letter) << ")\n";
        return kExitFile;
    }
    // Only the probe has gone out: nothing of the file reaches a device of
    // another type.
    if (!o.force)
        if (const auto problem = OtherTypeProblem(*fileImage, found.letter))
            return Refuse(path, *problem,
                          "the file was made for another device type than the " + std::string(1, char(found.letter)) +
                              " on " + cmd.PortName() + ": ");
    // The checking copy is no longer needed. The session loads the file again itself once the
    // device is identified.
    fileImage.reset();
    if (auto status = cmd.Identify(found)) return *status;
    ConfiguratorSession& s = cmd.Session();
    // With --backup, a full read runs first. If that read saves no backup file, the write is
    // refused with exit 5 before anything is sent.
    if (o.backup) {
        s.Read();
        if (auto status = cmd.Finish("read for the backup")) return *status;
        if (s.LastBackup().empty()) {
            std::cerr << "error: the backup was not saved: " << s.LastBackupError() << "\n";
            return kExitFile;
        }
        std::cerr << "backup: " << s.LastBackup() << "\n";
    }
    // The device's firmware answer, not the file's byte 254, decides the
    // transfer form.
    FileResult loaded = s.LoadFile(path, false);
    if (!loaded.ok) {
        std::cerr << "error: " << loaded.error << "\n";
        return kExitFile;
    }
    // If Send refuses, the link is never run and the exit status is 6.
    if (!s.Send()) {
        std::cerr << "error: the write was not confirmed\n";
        return kExitRefused;
    }
    if (auto status = cmd.Finish("write")) return *status;
    if (!o.verify) return kExitOk;

    // Read the written regions back and compare.
    auto sent = std::make_unique<ConfigImage>(s.Image());
    // These transfer options are rebuilt from the identified device, so FirstDifference walks the
    // same phases and skipped bytes as the write did.
    TransferOptions t;
    t.deviceType = s.Form().DeviceType;
    t.deviceVersion = s.Form().DeviceVersion;
    t.contactIdOption = s.Form().ContactIdOptionOn();
    t.resellerFlag = s.Link().Engine().Settings().resellerFlag;
    // The verify read makes no backup and decodes no settings; only the raw image is compared.
    s.BackupsEnabled = false;
    s.DecodeAfterRead = false;
    s.Read();
    if (auto status = cmd.Finish("verify read")) return *status;
    // For example, a mismatch at offset 300 prints "offset 300 (0x12c): wrote 7, read 0" and exits
    // 4. std::dec restores decimal output for the byte values.
    if (auto diff = FirstDifference(*sent, s.Image(), t)) {
        std::cerr << "error: verify: the device differs from the file at offset " << *diff << " (0x" << std::hex
                  << *diff << std::dec << "): wrote " << int((*sent)[*diff]) << ", read " << int(s.Image()[*diff])
                  << "\n";
        return kExitTransfer;
    }
    std::cerr << "verify: the device holds what was written\n";
    return kExitOk;
}

int ExportMemoryCommand(const Options& o) {
    DeviceCommand cmd(o);
    // `own` keeps a session loaded from a file alive, and `s` points either at it or at the
    // command's device session. `cmd` talks to a device only when no file is given.
    std::unique_ptr<ConfiguratorSession> own;
    ConfiguratorSession* s = nullptr;
    ConsoleView view(o.yes);
    if (o.files.empty()) {
        if (auto status = CheckOutput(*o.out)) return *status;
        if (auto status = ReadDevice(cmd)) return *status;
        s = &cmd.Session();
    } else {
        own = LoadSession(view, o, o.files[0]);
        // A null session means the file could not be loaded, which gives exit 5.
        if (!own) return kExitFile;
        s = own.get();
    }
    // The session's settings model is encoded into the image first, so the exported text reflects
    // the current settings and not only the bytes as last read or loaded.
    EncodeSettings(s->Model(), s->Image(), s->Context());
    FileResult r = WriteFileAtomically(*o.out, MemoryExportText(s->Image()));
    if (!r.ok) {
        std::cerr << "error: " << r.error << "\n";
        return kExitFile;
    }
    return kExitOk;
}

}  // namespace

// Names must match exactly. An unknown name prints nothing here and returns kExitUsage (2).
int RunCommand(const Options& o) {
    if (o.command == "detect") return Detect(o);
    if (o.command == "read") return Read(o);
    if (o.command == "write") return Write(o);
    if (o.command == "export-memory") return ExportMemoryCommand(o);
    if (o.command == "decode") return DecodeCommand(o);
    if (o.command == "encode") return EncodeCommand(o);
    if (o.command == "diff") return DiffCommand(o);
    if (o.command == "identify") return IdentifyCommand(o);
    if (o.command == "status") return StatusCommand(o);
    if (o.command == "monitor") return MonitorCommand(o);
    if (o.command == "gsm") return GsmCommand(o);
    if (o.command == "restart") return RestartCommand(o);
    if (o.command == "clock-sync") return ClockSyncCommand(o);
    if (o.command == "account") return AccountCommand(o);
    if (o.command == "log") return LogCommand(o);
    if (o.command == "signal") return SignalCommand(o);
    if (o.command == "firmware") return FirmwareCommand(o);
    if (o.command == "sound") return SoundCommand(o);
    return kExitUsage;
}

}  // namespace morvane::cli
