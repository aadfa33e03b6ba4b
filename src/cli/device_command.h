#pragma once
// A command that talks to a device: the launcher's probe on the port, the
// configurator's session on the link, the firmware version read, and a run
// of the link to the end of a conversation with the tool's exit statuses.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "app/configurator_session.h"
#include "app/launcher.h"
#include "app/relay_wiring.h"
#include "cli/cli_host.h"
#include "cli/commands.h"
#include "foundation/device_types.h"
#include "foundation/hex.h"
#include "foundation/settings_store.h"
#include "foundation/settings_values.h"
#include "foundation/sim_process.h"
#include "foundation/startup.h"
#include "link/curl_poster.h"
#include "link/frames.h"
#include "link/poll_loop.h"
#include "link/port_names.h"
#include "link/relay_protocol.h"
#include "link/serial_trace.h"

namespace morvane::cli {

using Clock = std::chrono::steady_clock;

// The launcher's probe is repeated at this interval; after this many
// unanswered probes the other base rate (9600 or 4800 baud) is tried.
constexpr auto kProbeInterval = std::chrono::milliseconds(150);
constexpr int kProbesPerRate = 5;

// A device found on a port: the launcher's probe was answered.
struct Detected {
    int letter = 0;           // the configurator's device type
    std::string product;
    std::string portName;     // as given to the configurator's port
};

// How a run of the link ended.
enum class LinkEnd { kDone, kLost, kLocked, kStalled };

// The relay account of the command line: MORVANE_RELAY_EMAIL,
// MORVANE_RELAY_PASSWORD and MORVANE_RELAY_MAC where set, else the settings
// the account window stores. The password never comes from an argument.
inline RelayAccount CliRelayAccount() {
    RelayAccount account = StoredRelayAccount();
    auto take = [](const char* name, std::string& field) {
        if (const char* v = std::getenv(name); v && *v) field = v;
    };
    take("MORVANE_RELAY_EMAIL", account.email);
    take("MORVANE_RELAY_PASSWORD", account.password);
    take("MORVANE_RELAY_MAC", account.mac);
    if (!account.password.empty()) KeepPasswordOutOfDumps();
    return account;
}

// What a refusing relay reply means, or empty for another reply.
inline std::string RelayRefusal(const std::string& reply, const RelayAccount& account) {
    if (reply.starts_with(kReplyWrongUser))
        return "the relay refused the account " + account.email + ": wrong password or user (P505)";
    if (reply.starts_with("P408"))
        return "the relay does not take the device " + account.mac + " for this account (P408)";
    return {};
}

class DeviceCommand {
public:
    explicit DeviceCommand(const Options& o) : o_(o) { view_.pcCode = o.pcCode; }
    ~DeviceCommand() {
        if (session_) {
            session_->Link().Engine().Port().Close();
            loop_.RemovePort(session_->Link().Engine().Port());
        }
        // The trace outlives the session: its last lines no longer ask the
        // link for its state.
        trace_.TxCel = nullptr;
        if (poster_) loop_.RemoveReader(poster_->NotifyFd());
    }

    // Opens the port and probes it as the launcher does (the same frame and
    // answer rule), at once and without the launcher window's waits. The
    // port stays open for the rest of the command: the configurator's link
    // takes it over as it is. Prints nothing on success; the exit status on
    // failure.
    std::optional<int> Detect(Detected& found) {
        if (o_.relay) return DetectOverRelay(found);
        StartupValues startup = ComputeStartupValues(o_.startDir);
        if (o_.sim) {
            if (!sim_.Start({"--type", *o_.sim})) {
                std::cerr << "error: " << sim_.Error() << "\n";
                return kExitNoDevice;
            }
            startup.PortOverride = sim_.PortPath();
        } else if (o_.port) {
            startup.PortOverride = *o_.port;
        }
        if (o_.trace && !trace_.Start(*o_.trace)) {
            std::cerr << "error: cannot write the trace: " << trace_.Error() << "\n";
            return kExitFile;
        }
        session_ = std::make_unique<ConfiguratorSession>(view_, RegistryKey(), startup.StartDirectory);
        Configurator& form = session_->Form();
        form.ModeCode = Settings::ModeCode();
        form.ConnectionType = 0;
        form.StartAction = Configurator::kStartNothing;
        session_->ApplyLinkSettings(startup.PortOverride);
        LinkEngine& engine = session_->Link().Engine();
        TAsynComm32& port = engine.Port();
        if (trace_.Active()) port.SetTrace(&trace_);

        found.portName = engine.LinkPortName();
        portName_ = DisplayPortName(found.portName);
        // The launcher's "GPS" mode starts at 4800 baud.
        bool slow = form.ModeCode == ZarirModeCode;
        port.SetDeviceName(found.portName);
        port.SetBaudRate(slow ? TBaudRate::cbr4800 : TBaudRate::cbr9600);
        port.Open();
        if (!port.IsOpen()) {
            std::cerr << "error: cannot open " << found.portName << ": " << port.LastErrorText() << "\n";
            return kExitNoDevice;
        }
        loop_.AddPort(port);

        // The launcher's answer rule: a read that would take the bytes held
        // past six drops them all; six bytes are an answer when their check
        // pair is right, and the fourth is the type letter.
        auto engineRx = port.OnRxChar;
        auto engineLost = port.OnLost;
        std::array<uint8_t, 6> rx{};
        int rxCount = 0;
        int letter = 0;
        port.OnRxChar = [&](TAsynComm32& p, int) {
            uint8_t buf[256];
            for (int n; (n = p.Read(buf)) > 0;) {
                if (rxCount + n > int(rx.size())) {
                    rxCount = 0;
                    continue;
                }
                std::copy_n(buf, n, rx.begin() + rxCount);
                rxCount += n;
                if (rxCount < int(rx.size())) continue;
                if (FrameValid(rx.data())) letter = rx[3];
                else rxCount = 0;
            }
        };
        bool lost = false;
        port.OnLost = [&](TAsynComm32&, const std::string&) { lost = true; };

        const auto deadline = Clock::now() + std::chrono::seconds(o_.timeoutSeconds);
        int probes = 0;
        while (letter == 0 && !lost && Clock::now() < deadline) {
            if (probes++ == kProbesPerRate) {
                probes = 1;
                slow = !slow;
                port.SetBaudRate(slow ? TBaudRate::cbr4800 : TBaudRate::cbr9600);
            }
            rxCount = 0;
            port.Write(Launcher::kProbeFrame);
            const auto next = std::min(Clock::now() + kProbeInterval, deadline);
            loop_.RunUntil([&] { return letter != 0 || lost; },
                           std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()));
        }
        // The engine takes the port's events from here on.
        port.OnRxChar = engineRx;
        port.OnLost = engineLost;
        lostConnection_ = engine.PortLost().Connect([this](int state, const std::string& why) {
            lostState_ = state;
            lostReason_ = why;
        });
        if (lost) {
            std::cerr << "error: " << portName_ << ": " << port.LastErrorText() << "\n";
            return kExitNoDevice;
        }
        if (letter == 0) {
            std::cerr << "error: no device answered on " << found.portName << " within " << o_.timeoutSeconds
                      << " s\n";
            return kExitNoDevice;
        }
        form.Use4800Baud = slow;
        // A letter outside the device type table (or "G" without the "ALL"
        // filter) is reported with an empty product.
        found.letter = letter;
        const std::string stored = SettingsStore::Read(RegistryKey(), "Device");
        const LauncherEnv env;
        const std::string filter = EffectiveDeviceFilter(stored.empty() ? "0" : stored, env.brandCode, "");
        if (const auto info = LookupDeviceType(letter, env.productNames, filter)) {
            found.letter = info->configuratorType ? info->configuratorType : info->deviceType;
            found.product = info->productText;
        }
        return std::nullopt;
    }

    // Hands the open port to the configurator's link and reads the firmware
    // version. The exit status on failure.
    std::optional<int> Identify(const Detected& found) {
        PruneBackups(session_->BackupDirectory());
        Configurator& form = session_->Form();
        DeviceLink& link = session_->Link();
        form.DeviceType = found.letter;
        form.SetProductText(found.product);
        form.PortHandedOver = true;
        LinkEngine& engine = link.Engine();
        if (trace_.Active()) trace_.TxCel = [&link] { return link.TxCel(); };
        loop_.AddTimer(engine.Adas());
        loop_.AddTimer(engine.PromptTimer());
        if (relay_) {
            loop_.AddTimer(link.Internet().HttpRx());
            link.Internet().HttpRx().SetEnabled(true);
        }
        // The port is open already: the link timer runs at its pace of an
        // open link from the start (its first, longer interval is the time a
        // closed port needs to open).
        engine.SetLinkOpen(true);
        engine.Adas().SetInterval(engine.At256k() ? 5 : 50);
        // Nothing waits on a window here: every sequence starts at once.
        link.Transfer().SetDirectStart(true);

        bool identified = false;
        Connection identity = link.Identify().Identified().Connect([&identified](int) { identified = true; });
        link.Identify().StartIdentity();
        if (auto status = Run("version read", [&] { return identified; })) return status;
        identity.Disconnect();
        // Let the identity's own end (state 98) run out before a transfer.
        return Run("version read", [&] { return link.TxCel() == 0; });
    }

    // Runs a started transfer to its end; the exit status on failure.
    std::optional<int> Finish(const char* what) {
        DeviceLink& link = session_->Link();
        bool abandoned = false;
        Connection c = link.Transfer().Abandoned().Connect([&abandoned] { abandoned = true; });
        if (auto status = Run(what, [&] { return link.TxCel() == 0; })) return status;
        if (abandoned) {
            std::cerr << "error: " << portName_ << ": the " << what << " failed in state " << lastState_
                      << " (TxCel): ERROR Communication\n";
            return kExitTransfer;
        }
        return std::nullopt;
    }

    ConfiguratorSession& Session() { return *session_; }
    PollLoop& Loop() { return loop_; }
    // Takes the line back from the GSM module (02 02 00 00), as the module
    // commands that end in modem mode leave it: the next command's probe
    // would otherwise go to the module. Outside modem mode the device takes
    // it as a status read, whose answer nobody waits for.
    void LeaveModemMode() {
        if (!session_) return;
        LinkEngine& engine = session_->Link().Engine();
        if (relay_) {
            // The frame goes out as device data; the relay takes it over.
            engine.SendFrame(0x02, cmd::StatusOrLeave, 0x00, 0x00);
            loop_.RunUntil([this] { return relay_->Line().Idle(); }, std::chrono::seconds(o_.timeoutSeconds));
            return;
        }
        if (!engine.Port().IsOpen()) return;
        engine.SendFrame(0x02, cmd::StatusOrLeave, 0x00, 0x00);
        loop_.RunUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    ConsoleView& View() { return view_; }
    // The port's name as the messages give it.
    const std::string& PortName() const { return portName_; }

    // Runs the link until done() holds. It ends early, with one line naming
    // the port, the state and the reason, when the port is lost (status 3),
    // when the device is locked and no PC security code opened it (4), or
    // when nothing moved for --timeout seconds (4): no new state, unit or
    // progress step.
    // `progress`, when given, is a further count whose change is movement
    // (a countdown the conversation waits through).
    std::optional<int> Run(const std::string& what, const std::function<bool()>& done,
                           const std::function<int()>& progress = nullptr) {
        LinkEngine& engine = session_->Link().Engine();
        auto markNow = [&] {
            return std::make_tuple(engine.TxCel(), engine.TransferIndex(), engine.ProgressPosition(),
                                   progress ? progress() : 0);
        };
        auto mark = markNow();
        auto moved = Clock::now();
        const auto limit = std::chrono::seconds(o_.timeoutSeconds);
        LinkEnd end = LinkEnd::kDone;
        if (lostState_ < 0 && done()) return std::nullopt;  // the loop would first wait for an event
        loop_.RunUntil(
            [&] {
                if (engine.TxCel() != 0) lastState_ = engine.TxCel();
                if (lostState_ >= 0) return end = LinkEnd::kLost, true;
                if (done()) return true;
                if (engine.LockedState() != 0 && !engine.PromptTimer().Enabled()) return end = LinkEnd::kLocked, true;
                const auto now = markNow();
                if (now != mark) {
                    mark = now;
                    moved = Clock::now();
                } else if (Clock::now() - moved >= limit) {
                    return end = LinkEnd::kStalled, true;
                }
                return false;
            },
            std::chrono::hours(24 * 365));
        const std::string head = "error: " + portName_ + ": the " + what + " failed in state ";
        switch (end) {
        case LinkEnd::kDone:
            return std::nullopt;
        case LinkEnd::kLost:
            std::cerr << head << lostState_ << " (TxCel): " << lostReason_ << "\n";
            return kExitNoDevice;
        case LinkEnd::kLocked:
            std::cerr << head << engine.LockedState() << " (TxCel): the device is locked: "
                      << (o_.pcCode ? "it did not take the PC security code given with --pc-code"
                                    : "give its PC security code with --pc-code CODE")
                      << "\n";
            return kExitTransfer;
        case LinkEnd::kStalled:
            if (relay_) {
                // Over the relay a stall is the relay's when its last
                // request failed or it refused the account.
                const Relay& r = session_->Link().Internet();
                const std::string refusal = RelayRefusal(r.PollReply(), relay_->Account());
                if (!r.LastError().empty() || !refusal.empty()) {
                    std::cerr << head << lastState_ << " (TxCel): " << (refusal.empty() ? r.LastError() : refusal)
                              << "\n";
                    return kExitNoDevice;
                }
            }
            std::cerr << head << lastState_ << " (TxCel): the device stopped answering (no progress for "
                      << o_.timeoutSeconds << " s)\n";
            return kExitTransfer;
        }
        return kExitTransfer;
    }

    // Over the relay: the relay's address and the device's MAC, the account
    // from CliRelayAccount(). The launcher's probe goes out as device data
    // and the relay is polled for the answer on the configurator's
    // schedule; the probe is repeated every 2.5 s. The relay's refusals and
    // a relay that cannot be reached end the detection at once.
    std::optional<int> DetectOverRelay(Detected& found) {
        const RelayAccount account = CliRelayAccount();
        if (account.email.empty() || account.password.empty()) {
            std::cerr << "error: no relay account: set MORVANE_RELAY_EMAIL and MORVANE_RELAY_PASSWORD (or choose "
                         "the account in the program's account window)\n";
            return kExitUsage;
        }
        if (account.mac.empty()) {
            std::cerr << "error: no device chosen: set MORVANE_RELAY_MAC to one of the MACs \"account login\" "
                         "lists\n";
            return kExitUsage;
        }
        StartupValues startup = ComputeStartupValues(o_.startDir);
        startup.RelayUrl = *o_.relay;
        if (o_.trace && !trace_.Start(*o_.trace)) {
            std::cerr << "error: cannot write the trace: " << trace_.Error() << "\n";
            return kExitFile;
        }
        poster_ = std::make_unique<CurlPoster>();
        poster_->SetTimeouts(std::min(o_.timeoutSeconds, CurlPoster::kConnectSeconds), o_.timeoutSeconds);
        relay_ = std::make_unique<ProgramRelay>(*poster_, startup);
        relay_->SetAccountSource([account] { return account; });
        loop_.AddReader(poster_->NotifyFd(), [this] { poster_->Deliver(); });
        portName_ = "relay " + account.mac;
        found.portName = portName_;

        session_ = std::make_unique<ConfiguratorSession>(view_, RegistryKey(), startup.StartDirectory);
        Configurator& form = session_->Form();
        form.ModeCode = Settings::ModeCode();
        form.ConnectionType = DeviceContext::kInternet;
        form.StartAction = Configurator::kStartNothing;
        session_->ApplyLinkSettings("");
        relay_->Attach(session_->Link());
        Relay& relay = session_->Link().Internet();
        if (trace_.Active()) {
            relayTrace_.push_back(relay.DataRequest().Connect([this](const std::string& hex) {
                if (const auto bytes = HexToBytes(hex)) trace_.Sent(*bytes);
            }));
            relayTrace_.push_back(relay.Answer().Connect([this](const std::vector<uint8_t>& bytes) { trace_.Received(bytes); }));
        }

        RelayLine& line = relay_->Line();
        std::array<uint8_t, 6> rx{};
        int rxCount = 0;
        int letter = 0;
        std::string failure;
        // The launcher's answer rule on the bytes of a "P400" reply.
        auto take = [&](const HttpReply& r) {
            if (!r.ok) {
                failure = r.error;
                return;
            }
            if (std::string refusal = RelayRefusal(r.body, account); !refusal.empty()) {
                failure = refusal;
                return;
            }
            if (const std::optional<uint32_t> key = KeyOfReply(r.body)) line.SetKey(*key);
            const std::optional<std::vector<uint8_t>> bytes = AnswerOfReply(r.body);
            if (!bytes) return;
            rxCount = 0;
            for (const uint8_t b : *bytes) {
                if (rxCount == int(rx.size())) {
                    rxCount = 0;
                    return;
                }
                rx[size_t(rxCount++)] = b;
            }
            if (rxCount != int(rx.size())) return;
            if (FrameValid(rx.data())) letter = rx[3];
        };
        auto send = [&](RelayRequest kind, const std::string& hex) {
            RelayLine::Call call;
            call.kind = kind;
            call.hex = hex;
            call.done = take;
            line.Send(std::move(call));
        };
        CoreTimer probe("relay probe", 100, true);
        int countdown = 0;
        probe.OnTimer = [&] {
            if (countdown == 0 || --countdown == kPollCountdownAfterSend - 25) {
                send(RelayRequest::Data, BytesToHex(Launcher::kProbeFrame));
                countdown = kPollCountdownAfterSend;
                return;
            }
            if (PollDue(countdown, 1) && !line.Pending(RelayRequest::Poll)) send(RelayRequest::Poll, {});
        };
        loop_.AddTimer(probe);
        probe.Fire();
        loop_.RunUntil([&] { return letter != 0 || !failure.empty(); }, std::chrono::seconds(o_.timeoutSeconds));
        loop_.RemoveTimer(probe);
        if (letter == 0) line.CancelAll();
        lostConnection_ = session_->Link().Engine().PortLost().Connect([this](int state, const std::string& why) {
            lostState_ = state;
            lostReason_ = why;
        });
        if (!failure.empty()) {
            std::cerr << "error: " << failure << "\n";
            return kExitNoDevice;
        }
        if (letter == 0) {
            std::cerr << "error: no device answered through the relay " << *o_.relay << " (" << account.mac
                      << ") within " << o_.timeoutSeconds << " s\n";
            return kExitNoDevice;
        }
        // Requests of the probe still on their way are answered first: a key
        // they bring is the configurator's too.
        loop_.RunUntil([&] { return line.Idle(); }, std::chrono::seconds(o_.timeoutSeconds));
        line.CancelAll();  // nothing may call back into this function's state later
        found.letter = letter;
        const std::string stored = SettingsStore::Read(RegistryKey(), "Device");
        const LauncherEnv env;
        const std::string filter = EffectiveDeviceFilter(stored.empty() ? "0" : stored, env.brandCode, "");
        if (const auto info = LookupDeviceType(letter, env.productNames, filter)) {
            found.letter = info->configuratorType ? info->configuratorType : info->deviceType;
            found.product = info->productText;
        }
        return std::nullopt;
    }

private:
    const Options& o_;
    ConsoleView view_{o_.yes};
    SimProcess sim_;
    SerialTrace trace_;
    PollLoop loop_;
    // Over the relay (--relay): the transport and the line, made before the
    // session and ended after it.
    std::unique_ptr<CurlPoster> poster_;
    std::unique_ptr<ProgramRelay> relay_;
    std::vector<Connection> relayTrace_;
    std::string portName_;
    int lastState_ = 0;
    int lostState_ = -1;
    std::string lostReason_;
    std::unique_ptr<ConfiguratorSession> session_;
    Connection lostConnection_;
};

// Detects the device and reads its firmware version; the exit status on
// failure.
inline std::optional<int> DetectAndIdentify(DeviceCommand& cmd) {
    Detected found;
    if (auto status = cmd.Detect(found)) return status;
    return cmd.Identify(found);
}

}  // namespace morvane::cli
