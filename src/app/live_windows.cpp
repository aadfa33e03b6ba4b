/*
 * Gives the status and monitor windows their link-side behaviour. Activate switches the link's
 * engine into the window's mode and Close switches it back, and Close does nothing unless Activate
 * ran first. The status core redraws on each complete status block and emits Changed after each
 * visible change. The monitor core collects received text as UTF-8, stamps it from its timer,
 * saves it to a file and sends typed commands.
 */
#include "app/live_windows.h"

#include <ctime>

#include "config/device_charmap.h"
#include "foundation/language.h"
#include "foundation/startup.h"
#include "foundation/strings.h"
#include "foundation/text_io.h"

namespace morvane {

namespace {

// A key that the shaping set does not hold counts as shown; only an entry whose visible is false
// hides the control.
bool Shown(const ControlSet& shaping, const char* key) {
    const ControlState* s = shaping.Find(key);
    return !s || s->visible;
}

}  // namespace

// Only the first call gives a scale, so later activations keep whatever size the window has by
// then.
std::optional<Scale> OneTimeScale::Take() {
    if (taken_) return std::nullopt;
    taken_ = true;
    return MonitorScale(Settings::MonitorIndex());
}

StatusWindowView ComposeStatusView(const StatusDisplay& display, const ControlSet& shaping) {
    StatusWindowView v;
    v.display = display;
    // The label needs both the redraw's own flag and the identity's shaping; the indicator follows
    // the shaping alone.
    v.lineVoltageLabelShown = display.lineVoltageLabelShown && Shown(shaping, statusctl::LineVoltageLabel);
    v.lineVoltageIndicatorShown = Shown(shaping, statusctl::LineVoltage);
    v.celsiusShown = Shown(shaping, statusctl::Celsius);
    v.temperatureShown = display.temperatureShown && Shown(shaping, statusctl::Temperature);
    v.output2Shown = Shown(shaping, statusctl::Output2);
    for (int i = 0; i < 4; ++i) v.outputCaptionShown[i] = Shown(shaping, statusctl::OutputCaption[i]);
    v.height = display.lastCidShown ? StatusDisplay::kTallHeight : 0;
    return v;
}

// ---------------------------------------------------------------- status window

StatusWindowCore::StatusWindowCore(ConfiguratorSession& session) : session_(session) {
    // The timer is wired at construction, so it ticks whether or not the window was ever
    // activated.
    timer_.OnTimer = [this] { TimerTick(); };
    StatusPoll& poll = session_.Link().Status();
    connections_.push_back(poll.BlockComplete().Connect([this](int) { BlockComplete(); }));
    connections_.push_back(poll.RegisterWritten().Connect([this] {
        // TimerTick overwrites panel1_ on each tick, so "REG ok" stays until the next tick.
        panel1_ = kRegisterOk;
        changed_();
    }));
}

void StatusWindowCore::PrepareOpen() { session_.Link().Status().RestartCycle(); }

std::optional<Scale> StatusWindowCore::Activate() {
    LinkEngine& engine = session_.Link().Engine();
    // Close undoes both of these settings.
    engine.SetTxCel(StatusPoll::kStatusByte);
    engine.SetStatusReadFlag(true);
    session_.Link().Status().SetAlive(0);
    barRed_ = true;
    open_ = true;
    // Until a new block arrives, the last block is drawn again in the current language.
    if (blockShown_) Redraw();
    changed_();
    return scale_.Take();
}

void StatusWindowCore::Close() {
    if (!open_) return;
    LinkEngine& engine = session_.Link().Engine();
    engine.SetTxCel(0);
    engine.SetStatusReadFlag(false);
    open_ = false;
}

void StatusWindowCore::TestEnd() {
    // Outside advanced mode the button does nothing.
    if (session_.Form().ModeCode != AdvancedModeCode) return;
    session_.Link().Engine().SetTxCel(StatusPoll::kRegisterWrite);
}

void StatusWindowCore::TimerTick() {
    StatusPoll& poll = session_.Link().Status();
    int alive = poll.Alive();
    const StatusTimerView t =
        StatusTimerTick(alive, session_.Form().DemoMode, TryCaption ? TryCaption() : std::string("Próba"));
    // The alive counter is written back after the tick, so any change StatusTimerTick makes to it
    // carries over to the next second.
    poll.SetAlive(alive);
    panel1_ = t.panel1;
    barRed_ = t.red;
    changed_();
}

void StatusWindowCore::BlockComplete() {
    Redraw();
    changed_();
}

void StatusWindowCore::Redraw() {
    const Configurator& form = session_.Form();
    // The redraw depends on the device type and version as well as the block, so Activate's redraw
    // picks up a changed identity too.
    RedrawStatus(display_, session_.Link().Status().Block(), form.DeviceType, form.DeviceVersion,
                 CurrentLanguage());
    blockShown_ = true;
}

StatusWindowView StatusWindowCore::View() const {
    const Configurator& form = session_.Form();
    StatusWindowView v = ComposeStatusView(display_, form.Controls());
    v.panel0 = display_.gsmTime;
    v.panel1 = panel1_;
    v.barRed = barRed_;
    v.testEndShown = form.ModeCode == AdvancedModeCode;
    return v;
}

// ---------------------------------------------------------------- monitor window

MonitorWindowCore::MonitorWindowCore(ConfiguratorSession& session, View& view) : session_(session), view_(view) {
    timer_.OnTimer = [this] { TimerTick(); };
    // %x %X gives the locale's date and time.
    StampText = [] { return FormatLocalTime(std::time(nullptr), "%x %X"); };
    // The device sends CP1250, and text_ holds only UTF-8.
    connections_.push_back(session_.Link().MonitorMode().Text().Connect(
        [this](const std::string& received) { Append(Cp1250ToUtf8(received)); }));
}

std::optional<Scale> MonitorWindowCore::Activate() {
    DeviceLink& link = session_.Link();
    if (withAt_) link.Gsm().StartModuleCommand(Monitor::kRunning, false);
    else link.Engine().SetTxCel(Monitor::kOn);
    // The first stamp comes one second after activation, and TimerTick then stretches the interval
    // to ten minutes.
    timer_.SetInterval(kFirstStampMs);
    open_ = true;
    return scale_.Take();
}

void MonitorWindowCore::Close() {
    if (!open_) return;
    session_.Link().Engine().SetTxCel(Monitor::kOff);
    open_ = false;
}

void MonitorWindowCore::TimerTick() {
    timer_.SetInterval(kStampMs);
    std::string line;
    // A stamp always starts a line of its own; after "OK", the text gains
    // "\r\n##########<time>\r\n".
    if (!text_.empty() && text_.back() != '\n') line = kLineEnd;
    line += kStampMark + (StampText ? StampText() : std::string()) + kLineEnd;
    Append(line);
}

void MonitorWindowCore::Append(const std::string& utf8) {
    // Empty pieces are dropped so that Appended never fires with nothing.
    if (utf8.empty()) return;
    text_ += utf8;
    appended_(utf8);
}

void MonitorWindowCore::Clear() {
    text_.clear();
    cleared_();
}

void MonitorWindowCore::SaveAndClose(const std::string& path) {
    saveError_.clear();
    if (!path.empty()) {
        const std::string content = text_ + kLineEnd;
        ReplaceOptions options;
        options.mode = 0600;  // the traffic carries phone numbers and messages
        options.keepMode = true;
        options.followSymlink = true;
        // A nonzero code is a failure; saveError_ keeps its text until the next save.
        if (const int err = ReplaceFileAtomically(path, AsBytes(content), options)) {
            saveError_ = path + ": " + FileErrorText(err);
            // Prefixed as the window's button reads.
            view_.Message(Tr("TQ7Form3|ButtonSave", "Mentés fájlba") + ": " + saveError_);
        }
    }
    // The window closes whether the save was cancelled, failed or succeeded.
    closeWindow_();
}

bool MonitorWindowCore::SendTyped(const std::string& text, uint8_t ending) {
    if (text.empty()) return false;
    // The text goes out in CP1250; a false return means the link has no route for typed commands.
    if (!session_.Link().MonitorMode().SendTyped(Utf8ToCp1250(text), ending)) {
        view_.Message("Send AT: the Internet connection has no path for typed commands");
        return false;
    }
    return true;
}

bool MonitorWindowCore::SendAt(const std::string& text) { return SendTyped(text, Monitor::kCommandEnd); }
bool MonitorWindowCore::SmsEnd(const std::string& text) { return SendTyped(text, Monitor::kSmsEnd); }

std::string PlainLineEnds(std::string_view text, bool& pendingCr) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Each CR becomes LF at once, and an LF directly after it is then swallowed. For example,
        // "a\r" then "\nb" gives "a\n" and "b", while "\r\r" gives "\n\n".
        if (c == '\r') {
            out += '\n';
            pendingCr = true;
            continue;
        }
        if (c == '\n' && pendingCr) {
            pendingCr = false;
            continue;
        }
        pendingCr = false;
        out += c;
    }
    return out;
}

}  // namespace morvane
