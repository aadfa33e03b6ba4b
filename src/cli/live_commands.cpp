// status and monitor: the module status window's polling and the monitor
// window's pass-through on the command line, on the same cores as the
// windows.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/live_windows.h"
#include "cli/commands.h"
#include "cli/device_command.h"
#include "cli/stop_signals.h"
#include "config/device_charmap.h"
#include "foundation/hex.h"
#include "foundation/text_io.h"
#include "link/status_display.h"

namespace morvane::cli {

namespace {

using Json = nlohmann::ordered_json;
using std::chrono::milliseconds;

// ---------------------------------------------------------------- status

std::string LowerHex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

template <typename T>
Json OrNull(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

Json StatusJson(const StatusReport& r) {
    Json j;
    j["block"] = LowerHex(r.block);
    j["inputs"] = r.inputs;
    j["outputs"] = r.outputs;
    j["tamper"] = r.tamper;
    j["power"] = r.power;
    j["armed"] = r.armed;
    j["signal"] = r.signal;
    j["registration"] = r.registration;
    j["state"] = r.state;
    j["temperature"] = OrNull(r.temperature);
    j["gsm_time"] = OrNull(r.gsmTime);
    j["line_voltage"] = OrNull(r.lineVoltage);
    if (r.lastCid) {
        j["last_cid"] = Json{{"digits", r.lastCid->digits},
                             {"account", r.lastCid->account},
                             {"partition_zone", r.lastCid->partitionZone},
                             {"event", r.lastCid->event}};
    } else {
        j["last_cid"] = nullptr;
    }
    return j;
}

// Writes to standard output at once; 0, or the errno value of the failure
// (EPIPE: the reader has gone).
int Print(std::string_view text) {
    return WriteAll(STDOUT_FILENO, AsBytes(text)) ? 0 : errno;
}

// ---------------------------------------------------------------- monitor

// How long a typed command waits for the module: until its final result
// line (or the SMS prompt), or this long without a byte.
constexpr auto kAnswerQuiet = milliseconds(2000);
// Without --seconds, the monitor stays on this long after the last answer.
constexpr auto kAfterLastAnswer = milliseconds(2000);

// The module's answer to a command is complete: a final result line, or the
// prompt for an SMS text.
bool FinalResult(std::string_view text) {
    if (text.ends_with("> ")) return true;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) break;  // a line still arriving
        const std::string_view line = text.substr(start, end - start);
        for (std::string_view final : {"OK", "ERROR", "NO CARRIER", "BUSY", "NO ANSWER", "NO DIALTONE"})
            if (line == final) return true;
        for (std::string_view head : {"+CME ERROR", "+CMS ERROR", "CONNECT"})
            if (line.starts_with(head)) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

int StatusCommand(const Options& o) {
    DeviceCommand cmd(o);
    Detected found;
    if (auto status = cmd.Detect(found)) return *status;
    if (auto status = cmd.Identify(found)) return *status;
    ConfiguratorSession& session = cmd.Session();
    DeviceLink& link = session.Link();
    StatusWindowCore window(session);

    int printed = 0;
    int outputError = 0;
    Connection blocks = link.Status().BlockComplete().Connect([&](int bytesRead) {
        if (printed >= o.cycles || outputError) return;
        const Configurator& form = session.Form();
        const StatusReport r = ReportStatus(link.Status().Block(), bytesRead, form.DeviceType, form.DeviceVersion);
        const std::string line = StatusJson(r).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
        outputError = Print(line);
        // The last block closes the window at once: no further request.
        if (++printed == o.cycles) window.Close();
    });
    // As the window opens, with the first request at once (no window waits
    // for its link timer here).
    window.PrepareOpen();
    window.Activate();
    link.Engine().SequencerStep();
    const std::optional<int> status = cmd.Run("status read", [&] { return printed >= o.cycles || outputError; });
    // The link is left as the window's close leaves it.
    window.Close();
    if (status) return *status;
    if (outputError) {
        std::cerr << "error: standard output: " << FileErrorText(outputError) << "\n";
        return kExitFile;
    }
    return kExitOk;
}

int MonitorCommand(const Options& o) {
    DeviceCommand cmd(o);
    Detected found;
    if (auto status = cmd.Detect(found)) return *status;
    if (auto status = cmd.Identify(found)) return *status;
    ConfiguratorSession& session = cmd.Session();
    DeviceLink& link = session.Link();
    LinkEngine& engine = link.Engine();
    PollLoop& loop = cmd.Loop();
    MonitorWindowCore window(session, cmd.View());
    using Clock = std::chrono::steady_clock;

    // The pass-through text as it arrives. A reader that goes away (a closed
    // pipe) ends the run as Ctrl-C does.
    int outputError = 0;
    std::string sinceSend;
    auto lastText = Clock::now();
    Connection text = link.MonitorMode().Text().Connect([&](const std::string& received) {
        const std::string utf8 = Cp1250ToUtf8(received);
        if (!outputError) outputError = Print(utf8);
        sinceSend += utf8;
        lastText = Clock::now();
    });
    std::string lostReason;
    Connection lost = engine.PortLost().Connect([&](int, const std::string& why) { lostReason = why; });
    auto portLost = [&] { return !lostReason.empty(); };

    gStopSignals = 0;
    StopSignals signals;
    auto stopAsked = [&] { return StopSignals::Count() > 0 || outputError != 0; };
    auto running = [&] { return engine.TxCel() == Monitor::kRunning; };

    // Monitor on: "Monitor" (80), or with texts to send "Monitor+AT" (GSM
    // modem mode first, 20 and 21, then 82); the first request at once.
    window.SetWithAt(!o.atTexts.empty());
    window.Activate();
    engine.SequencerStep();
    std::optional<int> status = cmd.Run("monitor start", [&] { return running() || stopAsked(); });
    if (status && portLost()) return *status;

    if (!status && !stopAsked()) {
        const auto on = Clock::now();
        auto until = o.seconds ? on + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*o.seconds))
                               : Clock::time_point::max();
        auto keepGoing = [&] { return !stopAsked() && !portLost() && running(); };
        // "Send AT" for each text, waiting for the module's answer in between.
        for (const std::string& at : o.atTexts) {
            if (!keepGoing() || Clock::now() >= until) break;
            sinceSend.clear();
            if (!window.SendAt(at)) continue;  // an empty text sends nothing
            lastText = Clock::now();
            loop.RunUntil(
                [&] {
                    return !keepGoing() || Clock::now() >= until || FinalResult(sinceSend) ||
                           Clock::now() - lastText >= kAnswerQuiet;
                },
                std::chrono::seconds(o.timeoutSeconds));
        }
        if (!o.seconds && !o.atTexts.empty()) until = Clock::now() + kAfterLastAnswer;
        while (keepGoing() && Clock::now() < until) {
            const auto left = until == Clock::time_point::max()
                                  ? milliseconds(3600 * 1000)
                                  : std::chrono::ceil<milliseconds>(until - Clock::now());
            loop.RunUntil([&] { return !keepGoing() || Clock::now() >= until; }, std::max(left, milliseconds(1)));
        }
    }
    if (portLost()) {
        std::cerr << "error: " << cmd.PortName() << ": the monitor failed in state " << Monitor::kRunning
                  << " (TxCel): " << lostReason << "\n";
        return kExitNoDevice;
    }

    // Monitor off, whatever ended the run: 81 until the device confirms it,
    // then the link leaves GSM modem mode (02 02 00 00). A device that does
    // not confirm still gets the leave frame.
    window.Close();
    engine.SequencerStep();
    const int signalsBefore = StopSignals::Count();
    const std::optional<int> off =
        cmd.Run("monitor stop", [&] { return engine.TxCel() == 0 || StopSignals::Count() > signalsBefore; });
    if (portLost()) return off.value_or(kExitNoDevice);
    if (engine.TxCel() != 0) {
        // Not confirmed (no answer, or a second Ctrl-C): the leave frame anyway.
        engine.SetTxCel(0);
        engine.SendFrame(0x02, morvane::cmd::StatusOrLeave, 0x00, 0x00);
        loop.RunFor(milliseconds(200));
        if (off) return *off;
        std::cerr << "error: " << cmd.PortName() << ": the monitor was stopped before the device confirmed it\n";
        return kExitTransfer;
    }
    if (status) return *status;
    if (outputError && outputError != EPIPE) {
        std::cerr << "error: standard output: " << FileErrorText(outputError) << "\n";
        return kExitFile;
    }
    return kExitOk;
}

}  // namespace morvane::cli
