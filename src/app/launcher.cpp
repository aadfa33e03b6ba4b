/*
 * Holds the main window's control state and drives device detection over a serial port or the
 * Internet relay. Activate reads the settings, picks the port, opens it and sets the state to
 * polling. Each adas tick (PollTick) polls the relay, opens or closes the port, then runs one
 * StateStep: it sends the probe frame, toggles the baud rate, reopens the port, or steps a
 * COM1..COM64 search. Bytes from the port or a relay reply go through ReceiveBytes into a six-byte
 * buffer, and Evaluate checks it. HandleAnswer then maps the type letter to a product and enables
 * start. Starting goes through OpenWindow, which sets the state to idle, gives up the port and
 * hands the type to the configurator; alive_ lets late relay replies be dropped.
 */
#include "app/launcher.h"

#include <cctype>
#include <charconv>
#include <utility>

#include "foundation/settings_store.h"
#include "foundation/settings_values.h"
#include "config/page_shaping.h"
#include "config/feature_table.h"
#include "link/frames.h"
#include "link/port_names.h"
#include "link/relay_protocol.h"
#include "foundation/hex.h"

namespace morvane {

namespace {

// Panel1 and the chosen connection's font use kGreenStrip; Panel2 is kRed while start is disabled
// and kReadyGreen while it is enabled.
constexpr uint32_t kGreenStrip = Rgb(0x45, 0xB8, 0x5F);
constexpr uint32_t kRed = Rgb(0xFF, 0x00, 0x00);
constexpr uint32_t kReadyGreen = Rgb(0x00, 0x80, 0x00);
constexpr uint32_t kBlack = Rgb(0, 0, 0);

// After this port the search wraps back to COM1.
constexpr int kSearchLastPort = 64;


// The cast to unsigned char keeps isspace defined for bytes above 127; an all-blank string gives
// an empty result.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// A whole decimal number (optionally signed), nullopt otherwise.
std::optional<int> ParseInt(const std::string& text) {
    // Surrounding blanks are allowed, so " 12 " parses as 12.
    std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    const char* first = t.data();
    // from_chars takes a minus sign but not a plus, so a leading '+' is skipped here.
    if (*first == '+') ++first;
    int value = 0;
    auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), value);
    // Trailing characters ("12a" stops at 'a') and values beyond int (result_out_of_range) both
    // give nullopt.
    if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
    return value;
}

// Try rows by product number - 1.
const std::array<const char*, 6> kTryButtons = {"Button4", "Button7", "Button6", "Button8", "Button11", "Button15"};

}  // namespace

// Byte 4 and byte 5 are complements (0x01 + 0xFE = 0xFF), the same relation Evaluate requires of
// an answer.
const std::array<uint8_t, 6> Launcher::kProbeFrame = {0x00, 0x00, 0xFF, 0x00, 0x01, 0xFE};

// The timer and port handlers capture this, which is why the destructor clears the port handlers
// before closing.
Launcher::Launcher(View& view, Shell& shell, Configurator& configurator, LauncherEnv env, RelayClient* relay)
    : view_(view), shell_(shell), cfg_(configurator), env_(std::move(env)), relay_(relay) {
    // Design state.
    controls_["TForm1"].text = "GSM read";
    controls_["Label10"].text = "???";
    controls_["Label3"].visible = false;
    // The first four are shown again by Activate in advanced mode.
    for (const char* hidden : {"CheckBox21", "Button10", "doorstart", "Label17", "Button12", "CheckBox22"})
        controls_[hidden].visible = false;
    // The start controls stay disabled until SetStartEnabled(true) after a known answer.
    for (const char* off : {"Button5", "Panel2", "Button9"}) controls_[off].enabled = false;
    controls_["ComboBox3"].text = "Válaszon COM portot";
    controls_["ComboBox4"].items = {"Magyar", "English", "Deutsch", "Slovenčina SK", "Italiano", "Slovenský SI",
                                    "Dutch", "Český", "Suomi", "France", "Espana"};
    ControlState& group = controls_["RadioGroup1"];
    group.items = {"USB", "Bluetooth", "Internet"};
    group.itemIndex = 0;
    controls_["GroupBox2"].text = "  Termékek - kipróbálás  ";

    // Timer callbacks run only when the host fires them; see Timers().
    adas_.OnTimer = [this] { PollTick(); };
    kereso_.OnTimer = [this] { SearchTick(); };
    ablakStart_.OnTimer = [this] { WindowStartTick(); };
    timer1_.OnTimer = [this] { CheckUsbPorts(); };

    // The count is ignored: TakePortBytes drains everything waiting.
    port_.OnRxChar = [this](TAsynComm32&, int count) { TakePortBytes(count); };
    port_.OnOpen = [this](TAsynComm32&, int, int error) { OnPortOpen(error); };
    port_.OnLost = [this](TAsynComm32&, const std::string& message) {
        ReportPortProblem(message);
        portClosed_ = true;  // the housekeeping of the next tick opens it again
    };
}

// The port handlers are cleared before Close, so nothing a close reports reaches a launcher that
// is being destroyed.
Launcher::~Launcher() {
    *alive_ = false;
    port_.OnRxChar = nullptr;
    port_.OnOpen = nullptr;
    port_.OnLost = nullptr;
    port_.Close();
}

// Close disables each of these five before quitting.
std::vector<CoreTimer*> Launcher::Timers() { return {&adas_, &kereso_, &ablakStart_, &timer1_, &start_}; }

// All settings live under env_.registryKey.
std::string Launcher::Read(const std::string& name) const { return SettingsStore::Read(env_.registryKey, name); }

void Launcher::Write(const std::string& name, const std::string& text) const {
    SettingsStore::Write(env_.registryKey, name, text);
}

// ---------------------------------------------------------------- creation

std::string Launcher::TryRowFirmware(int product) {
    // The Tarvex, Zelbrin, Quendor and Halvoret rows, by the type letter of
    // their family (a Tarvex of the current firmware line).
    static constexpr int kTypes[] = {'H', 'I', 'J', 'K'};
    // Only products 1..4 have a family letter; rows 5 and 6, and any other number, get an empty
    // text.
    if (product < 1 || product > 4) return {};
    const InstalledFirmware f = InstalledFirmwareFor(kTypes[product - 1], 95);
    return f.installed ? f.text : std::string();
}

// A COM list passed in at startup wins; MakeComPortItems is used only when it is empty.
void Launcher::Create() {
    std::vector<std::string> items = env_.startup.ComPortItems;
    if (items.empty()) items = MakeComPortItems();
    controls_.SetItems("ComboBox3", std::move(items));
    controls_.SetText("Label19", env_.versionDate);
    if (!env_.startup.RelayMessage.empty()) view_.Message(env_.startup.RelayMessage);
}

// ---------------------------------------------------------------- activation

void Launcher::Activate() {
    // 1. Colours.
    controls_.SetColor("Panel1", kGreenStrip);
    // Panel2 stays red until an answer enables start.
    controls_.SetColor("Panel2", kRed);

    // 2. Write-permission probe.
    const std::string stamp = FormatStartDate();
    // The read-back tells whether the settings store kept the write; a mismatch only shows a
    // message.
    Write("StartDate", stamp);
    if (Read("StartDate") != stamp) view_.Message("No write permission! Please run as administrator!");

    // 3. Mode.
    const std::string firstArg = env_.args.empty() ? std::string() : env_.args.front();
    // "ADMIN" as first argument replaces the stored mode for this run only; the replacement is not
    // written back.
    modeCode_ = Read("mode");
    ControlSet& cc = cfg_.Controls();
    if (firstArg == "ADMIN") {
        modeCode_ = env_.advancedModeCode;
        cc.SetVisible("menu:TOP MENU ON/OFF", true);
    }
    cfg_.ModeCode = modeCode_;

    // 4. Advanced mode.
    cc.SetVisible("menu:GSM test", false);
    // Advanced mode shows the controls the constructor hid.
    if (modeCode_ == env_.advancedModeCode) {
        cc.SetVisible("menu:GSM test", true);
        for (const char* name : {"CheckBox21", "Button10", "doorstart", "Label17"}) controls_.SetVisible(name, true);
        cc.SetVisible("menu:Export memory", true);
    }

    // 5.
    cfg_.StartAction = Configurator::kStartRead;

    // 6. Texts.
    controls_.SetText("Label6", "version: " + env_.versionDate);
    controls_.SetText("Label5", env_.programName);
    // tryVersions is indexed with the same i, so this relies on productNames having at most six
    // entries.
    for (size_t i = 0; i < env_.productNames.size(); ++i) {
        controls_.SetText("TryName" + std::to_string(i + 1), env_.productNames[i]);
        // An empty tryVersions entry falls back to the installed image; rows 5 and 6 have none, so
        // their label keeps its text.
        const std::string version = env_.tryVersions[i].empty() ? TryRowFirmware(int(i) + 1) : env_.tryVersions[i];
        if (!version.empty()) controls_.SetText("TryVersion" + std::to_string(i + 1), version);
    }
    controls_.SetText("TForm1", env_.programName);

    // 7. Device filter.
    std::string device = Read("Device");
    // A missing "Device" setting is stored as "0" so later reads find a value.
    if (device.empty()) {
        Write("Device", "0");
        device = "0";
    }
    // The filter combines the stored device, the brand code and the first argument, and the
    // configurator gets the same value.
    deviceFilter_ = EffectiveDeviceFilter(device, env_.brandCode, firstArg);
    cfg_.DeviceFilter = deviceFilter_;

    // 8. Language. A stored number without an item in the list shows the
    // default language, the one the configurator takes for it, rather than an
    // empty list.
    if (std::optional<int> code = ParseInt(Read("Language"))) {
        // With the eleven languages, a stored "4" selects item 4, while "20" or "-1" selects
        // env_.defaultLanguage.
        const int count = static_cast<int>(controls_["ComboBox4"].items.size());
        controls_.SetItemIndex("ComboBox4", (*code >= 0 && *code < count) ? *code : env_.defaultLanguage);
    } else {
        // A missing or non-numeric value is replaced by the default, both in the settings and in
        // the list.
        Write("Language", std::to_string(env_.defaultLanguage));
        controls_.SetItemIndex("ComboBox4", env_.defaultLanguage);
    }

    // 9. Port name.
    const std::string portName = ChoosePortName();
    // The name must be set before OpenPort at the end of activation.
    port_.SetDeviceName(portName);
    SelectPortItem(portName);

    // 10.
    if (modeCode_ == "ZARIR") port_.SetBaudRate(TBaudRate::cbr4800);

    // 11. Connection type ("Internet" is never restored).
    const std::string stored = Read("USB_BLUE");
    // Only 0 and 1 are restored: a stored "2" (Internet) or text falls back to 0, USB.
    int connection = 0;
    if (std::optional<int> n = ParseInt(stored); n && (*n == 0 || *n == 1)) connection = *n;
    connectionType_ = connection;
    cfg_.ConnectionType = connection;
    controls_.SetItemIndex("RadioGroup1", connection);
    PaintConnection(connection);

    // 12. The language timer runs before the port is opened: a port that
    // cannot be opened is said in a message, and the windows behind it take
    // the user's language while it is shown.
    cfg_.LanguageTimer().SetEnabled(true);
    // The poll starts on the next adas tick: the first comes after 3000 ms, and later ones follow
    // 150 ms apart (PollTick sets the interval).
    OpenPort();
    Write("StartDir", env_.startup.StartDirectory);
    state_ = kPoll;
}

// Used again by kReopen, so a port saved by ChoosePort or the search is picked up there.
std::string Launcher::ChoosePortName() const {
    const std::string& override = env_.startup.PortOverride;
    std::string name;
    // Any other override is ignored in favour of the stored "comport".
    if (override.starts_with("COM") || IsDevicePath(override)) name = override;
    else name = Read("comport");
    if (name.empty()) name = "COM1";
    return name;
}

// For example, "COM3" gives 3 and so item 2; a number of 0 or above ComPortItemCount gives
// nullopt.
std::optional<int> Launcher::PortItemIndex(const std::string& name) {
    if (IsDevicePath(name)) return std::nullopt;
    std::optional<int> n = ComNumber(name);
    if (!n || *n < 1 || *n > ComPortItemCount) return std::nullopt;
    return *n - 1;
}

void Launcher::SelectPortItem(const std::string& name) {
    std::optional<int> item = PortItemIndex(name);
    controls_.Change("ComboBox3", [&](ControlState& c) {
        c.itemIndex = item.value_or(-1);
        // A name off the list leaves no item selected (-1) and shows its display name instead.
        c.text = item ? "COM" + std::to_string(*item + 1) : DisplayPortName(name);
    });
}

// ---------------------------------------------------------------- the port

void Launcher::OpenPort() { port_.Open(); }

// Clearing lastPortMessage_ on success lets the same failure show a message again later.
void Launcher::OnPortOpen(int error) {
    if (error == 0) {
        controls_.SetText("PortError", "");
        lastPortMessage_.clear();
        return;
    }
    ReportPortProblem(port_.LastErrorText());
}

void Launcher::ReportPortProblem(const std::string& reason) {
    const std::string name = DisplayPortName(port_.DeviceName());
    std::string text = reason.empty() ? "cannot be opened" : reason;
    // The port name is put in front unless the text already begins with it or with the opened
    // path.
    if (!text.starts_with(name) && !(port_.OpenedPath().size() && text.starts_with(port_.OpenedPath())))
        text = name + ": " + text;
    controls_.SetText("PortError", text);
    // The search tries ports that mostly do not exist: no messages there.
    if (IsSearching()) return;
    ShowOnce(lastPortMessage_, text);
}

// Repeats of the same text are shown once: a port failing on every reopen gives one message until
// the text changes.
void Launcher::ShowOnce(std::string& last, const std::string& text) {
    if (text == last) return;
    last = text;
    view_.Message(text);
}

// Reads 256-byte chunks until Read returns 0 or less.
void Launcher::TakePortBytes(int count) {
    (void)count;
    uint8_t buf[256];
    for (;;) {
        int n = port_.Read(buf);
        if (n <= 0) break;
        ReceiveBytes(std::span<const uint8_t>(buf, size_t(n)));
    }
}

void Launcher::ReceiveBytes(std::span<const uint8_t> bytes) {
    const int count = static_cast<int>(bytes.size());
    // A chunk that would pass six bytes discards what was collected as well. With 4 bytes held and
    // 3 arriving, 7 > 6 resets rxCount_ to 0.
    if (rxCount_ + count > static_cast<int>(rx_.size())) {
        rxCount_ = 0;  // more than six bytes before evaluation: all dropped
        return;
    }
    for (int i = 0; i < count; ++i) rx_[static_cast<size_t>(rxCount_++)] = bytes[size_t(i)];
    // After a valid answer rxCount_ stays at 6. Any further byte then trips the reset above, until
    // StateStep's next probe sets it to 0.
    if (rxCount_ == static_cast<int>(rx_.size())) Evaluate();
}

void Launcher::Evaluate() {
    // A bad checksum is dropped silently; only a bad complement byte counts in answerErrors_.
    if (rx_[5] != CheckK(rx_[0], rx_[1], rx_[2], rx_[3])) {
        rxCount_ = 0;
        return;
    }
    if (rx_[4] != 255 - rx_[5]) {
        rxCount_ = 0;
        ++answerErrors_;
        return;
    }
    // Three PollTicks skip their state step, about 450 ms at 150 ms, so the device is not probed
    // again right away.
    answerDelay_ = 3;
    // In the poll, byte 3 is the type letter. In the search any byte 3 from 11 to 253 marks the
    // port as found, so a 0 there, as in the probe itself, does not.
    if (state_ == kPoll) HandleAnswer(rx_[3]);
    if ((state_ == kSearchProbe || state_ == kSearchEvaluate) && rx_[3] >= 11 && rx_[3] <= 253) found_ = true;
}

// deviceType_ takes the raw letter first and is replaced by the table's type when the letter is
// known.
void Launcher::HandleAnswer(int letter) {
    deviceType_ = letter;
    controls_.SetVisible("GroupBox2", false);
    controls_.SetVisible("Button12", true);
    // A "P" takes away the door box and "Internet"; the answers repeat, so a
    // device of another type connected after it gets them back.
    const bool pomerand = letter == 'P';
    // The door box shows only in advanced mode and never for a 'P'.
    controls_.SetVisible("doorstart", !pomerand && modeCode_ == env_.advancedModeCode);
    controls_.Change("RadioGroup1", [pomerand](ControlState& c) {
        // The size test keeps this from indexing a list with fewer than three items.
        if (c.items.size() > 2) c.items[2] = pomerand ? std::string() : std::string("Internet");
    });
    detected_ = LookupDeviceType(letter, env_.productNames, deviceFilter_);
    // On an unknown letter the kereso_ timer keeps running, so the search animation goes on.
    if (!detected_) {
        // Nothing to start: neither the product nor "Indít" of a device
        // answered before stays on show.
        controls_.SetText("Label10", "???");
        SetStartEnabled(false);
        return;
    }
    deviceType_ = detected_->deviceType;
    if (!detected_->firstText.empty()) controls_.SetText("Label10", detected_->firstText);
    controls_.SetText("Label10", detected_->productText);
    // A known device ends the Label10 animation.
    kereso_.SetEnabled(false);
    // Start is enabled only when the table names a window for the type.
    SetStartEnabled(detected_->window != StartWindow::None);
    if (detected_->window != StartWindow::None) {
        // While a detected device can be started, the try buttons are disabled.
        for (const char* b : {"Button4", "Button6", "Button7", "Button8"}) controls_.SetEnabled(b, false);
    }
    ControlSet& cc = cfg_.Controls();
    // 'N' presets configurator choice ComboBox17 to "8"; 'O' hides the SIM phonebook page and
    // Panel63.
    if (letter == 'N') PresetChoice(cc, "ComboBox17", "8");
    if (letter == 'O') {
        cc.SetVisible(kSimPhonebookPageKey, false);
        cc.SetVisible("Panel63", false);
    }
}

// The two start buttons and Panel2 always change together, and Panel2's colour follows.
void Launcher::SetStartEnabled(bool on) {
    controls_.SetEnabled("Button5", on);
    controls_.Change("Panel2", [&](ControlState& c) {
        c.enabled = on;
        c.color = on ? kReadyGreen : kRed;
    });
    controls_.SetEnabled("Button9", on);
}

// ---------------------------------------------------------------- the tick

void Launcher::PollTick() {
    // 1. Answers waiting at the relay.
    if (relayCountdown_ > 0) {
        // The countdown is compared before it drops. Set to 20 by a configuration reply, it polls
        // at 20, 19, 18, 15, 11 and 3: six polls over twenty ticks.
        const int before = relayCountdown_--;
        switch (before) {
        case 21: case 20: case 19: case 18: case 15: case 11: case 3: RelayPoll(); break;
        default: break;
        }
    }

    // 2. Port housekeeping.
    const bool internet = connectionType_ == 2;
    // When idle or on Internet, the serial port is closed once (portClosed_ guards it). Idle with
    // a serial connection stops here, while Internet goes on to probe the relay.
    if (state_ == kIdle || internet) {
        if (!portClosed_) {
            port_.Close();
            portClosed_ = true;
        }
        // Otherwise a port closed here or lost (OnLost) is reopened on this tick.
        if (state_ == kIdle && !internet) return;
    } else if (portClosed_) {
        portClosed_ = false;
        OpenPort();
    }

    // 3.
    adas_.SetInterval(150);

    // 4.
    if (relayWait_ > 0) {
        // relayWait_ 20 at 150 ms holds the state step for about 3 s after a relay probe.
        --relayWait_;
        return;
    }
    if (answerDelay_ > 0) {
        --answerDelay_;
        return;
    }
    StateStep();
}

void Launcher::StateStep() {
    switch (state_) {
    case kPoll:
        // Counts 1..4 send a probe and the fifth switches to the baud toggle, so a silent port
        // gets four probes per speed.
        if (++probeCount_ >= 5) {
            probeCount_ = 0;
            state_ = kBaudToggle;
            break;
        }
        // On Internet the probe goes through the relay, and only when the MAC, the relay's or else
        // the stored one, is longer than four characters.
        if (connectionType_ != 2) {
            port_.Write(kProbeFrame);
        } else {
            const std::string place = Read("User_Place");
            // The stored place replaces the RadioGroup1 caption.
            if (!place.empty()) controls_.SetText("RadioGroup1", place);
            relayWait_ = 20;
            std::string mac = Read("User_MAC");
            if (relay_) mac = relay_->Mac().value_or(mac);
            if (mac.size() > 4) RelaySendProbe();
        }
        // A fresh probe starts a fresh six-byte answer.
        rxCount_ = 0;
        break;
    case kBaudToggle:
        // The speed flips between 9600 and 4800 only until some type letter has been seen.
        if (deviceType_ == 0) {
            controls_.SetChecked("CheckBox21", !controls_["CheckBox21"].checked);
            ApplyGpsSpeed();
        }
        probeCount_ = 0;
        state_ = kPoll;
        break;
    // The port is closed here and reopened after 30 kReopen steps (about 4.5 s at 150 ms), under
    // the name ChoosePortName gives then.
    case kClosePort:
        port_.Close();
        state_ = kReopen;
        reopenCountdown_ = 30;
        break;
    case kReopen:
        if (reopenCountdown_ > 0) {
            --reopenCountdown_;
            break;
        }
        port_.SetDeviceName(ChoosePortName());
        OpenPort();
        state_ = kPoll;
        probeCount_ = 0;
        break;
    // Each port takes three steps: open, probe, evaluate. Any answer in between is caught by
    // Evaluate setting found_.
    case kSearchOpen:
        state_ = kSearchProbe;
        port_.SetDeviceName(ComNameForNumber(searchPort_));
        OpenPort();
        break;
    case kSearchProbe:
        state_ = kSearchEvaluate;
        port_.Write(kProbeFrame);
        rxCount_ = 0;
        break;
    case kSearchEvaluate:
        // The port is closed either way. On a find, kClosePort runs the normal reopen with the
        // just-saved "comport".
        state_ = kSearchOpen;
        port_.Close();
        if (found_) {
            state_ = kClosePort;
            controls_.Change("ComboBox3", [&](ControlState& c) {
                // The list index is the port number minus one, as in PortItemIndex.
                c.itemIndex = searchPort_ - 1;
                c.text = "COM" + std::to_string(searchPort_);
            });
            Write("comport", ComNameForNumber(searchPort_));
            controls_.SetEnabled("Button2", true);
        } else {
            searchPort_ = searchPort_ >= kSearchLastPort ? 1 : searchPort_ + 1;
        }
        break;
    default:
        break;
    }
}

// Closing and reopening applies the new speed; the configurator's Use4800Baud follows the same
// box.
void Launcher::ApplyGpsSpeed() {
    const bool gps = controls_["CheckBox21"].checked;
    cfg_.Use4800Baud = gps;
    port_.Close();
    port_.SetBaudRate(gps ? TBaudRate::cbr4800 : TBaudRate::cbr9600);
    // The port stays closed while the launcher has given it up (window open,
    // Internet connection).
    if (!portClosed_) OpenPort();
}

// ---------------------------------------------------------------- relay

void Launcher::TakeRelayKey(const std::string& reply) {
    if (!relay_) return;
    if (const std::optional<uint32_t> key = KeyOfReply(reply)) relay_->SetKey(*key);
}

// lock() yields null once alive_ has been destroyed with the launcher, so the reply is dropped.
// The test is on the pointer, not on the bool it holds.
RelayDone Launcher::Guarded(std::function<void(const HttpReply&)> f) {
    std::weak_ptr<bool> alive = alive_;
    return [alive, f = std::move(f)](const HttpReply& reply) {
        if (alive.lock()) f(reply);
    };
}

void Launcher::RelayPoll() {
    // A poll still on its way answers for this one too.
    if (!relay_ || relay_->ReadPending()) return;
    relay_->ReadRx(Guarded([this](const HttpReply& r) {
        if (!r.ok) {
            ShowOnce(lastRelayMessage_, r.error);
            return;
        }
        lastRelayMessage_.clear();
        // A key reply sets the relay key; otherwise a parsable answer is fed through the same
        // six-byte path as serial bytes, starting from an empty buffer.
        if (r.body.starts_with(kReplyKey)) {
            TakeRelayKey(r.body);
        } else if (const std::optional<std::vector<uint8_t>> bytes = AnswerOfReply(r.body)) {
            rxCount_ = 0;
            ReceiveBytes(*bytes);
        }
    }));
}

// A configuration reply arms relayCountdown_, which makes the next ticks fetch the device's
// answer.
void Launcher::RelaySendProbe() {
    if (!relay_) return;
    relay_->SendData(BytesToHex(kProbeFrame), Guarded([this](const HttpReply& r) {
        if (!r.ok) {
            ShowOnce(lastRelayMessage_, r.error);
            return;
        }
        lastRelayMessage_.clear();
        if (r.body.starts_with(kReplyKey)) TakeRelayKey(r.body);
        else if (IsConfigurationReply(r.body)) relayCountdown_ = 20;
    }));
}

// ---------------------------------------------------------------- user actions

void Launcher::ChoosePort(const std::string& text) {
    // A device path is stored as it is. Other text must be "COM" with a number of at least 1, so
    // "COM0" or "abc" only shows "ERROR".
    std::string stored;
    if (IsDevicePath(text)) {
        stored = text;
    } else {
        std::optional<int> n = text.starts_with("COM") ? ComNumber(text) : std::nullopt;
        if (!n || *n < 1) {
            view_.Message("ERROR");
            return;
        }
        stored = ComNameForNumber(*n);
    }
    Write("comport", stored);
    SelectPortItem(stored);
    state_ = kClosePort;
    kereso_.SetEnabled(true);
    controls_.SetEnabled("Button2", true);
}

void Launcher::ChooseLanguage(int index) {
    controls_.SetText("Label10", "");
    keresoHasBase_ = false;
    keresoPhase_ = 0;
    controls_.SetItemIndex("ComboBox4", index);
    Write("Language", std::to_string(index));
    cfg_.LanguageTimer().SetEnabled(true);
}

// The chosen connection is drawn green and the other two black.
void Launcher::PaintConnection(int index) {
    for (int i = 0; i < 3; ++i)
        controls_.SetFontColor("RadioGroup1_" + std::to_string(i), i == index ? kGreenStrip : kBlack);
}

// Any change clears the detected product and disables start until a new answer.
void Launcher::ChooseConnection(int index) {
    if (index < 0 || index > 2) return;
    controls_.SetItemIndex("RadioGroup1", index);
    PaintConnection(index);
    controls_.SetText("Label10", "???");
    SetStartEnabled(false);
    connectionType_ = index;
    cfg_.ConnectionType = index;
    Write("USB_BLUE", std::to_string(index));
    if (index != 2) return;
    // A 'P' device has no Internet choice, so it falls back to USB. The recursive call returns at
    // the index test.
    if (deviceType_ == 'P') {
        ChooseConnection(0);
        return;
    }
    shell_.ShowModal("Tuserpass");
    // "Exit" of the account window took the choice back to "USB".
    if (!relay_ || connectionType_ != 2) return;
    relay_->Login(Guarded([this](const HttpReply& r) {
        if (!r.ok) view_.Message(r.error);
        else if (r.body.starts_with(kReplyKey)) TakeRelayKey(r.body);
    }));
}

// The search starts at COM1 with found_ cleared; Button2 comes back when a port is found.
void Launcher::SearchPorts() {
    controls_.SetEnabled("Button2", false);
    state_ = kSearchOpen;
    kereso_.SetEnabled(true);
    searchPort_ = 1;
    found_ = false;
}

// Only types that open a window start. The one-shot ablakStart_ fires after 1300 ms, and the port
// is closed at once.
void Launcher::StartWindow() {
    if (!StartOpensWindow(deviceType_)) return;
    ablakStart_.SetEnabled(true);
    SetStartEnabled(false);
    port_.Close();
}

// A checked CheckBox22 turns any start into kStartDefaults, including FastStart's kStartNothing.
void Launcher::StartDevice() {
    if (controls_["CheckBox22"].checked) {
        cfg_.Controls().SetEnabled("menu:GSM test", true);
        cfg_.StartAction = Configurator::kStartDefaults;
    }
    StartWindow();
}

void Launcher::StartWithDefaults() {
    cfg_.Controls().SetEnabled("menu:GSM test", true);
    cfg_.StartAction = Configurator::kStartDefaults;
    StartDevice();
}

void Launcher::FastStart() {
    cfg_.Controls().SetEnabled("menu:GSM test", true);
    cfg_.StartAction = Configurator::kStartNothing;
    StartDevice();
}

void Launcher::WindowStartTick() {
    ablakStart_.SetEnabled(false);
    OpenWindow();
}

// The table entry is used only if it belongs to the current type; after a try button or typed
// number it is reset, so the raw type and ProductTextFor are used.
void Launcher::OpenWindow() {
    int configuratorType = deviceType_;
    std::string product = ProductTextFor(deviceType_, env_.productNames);
    if (detected_ && detected_->deviceType == deviceType_) {
        configuratorType = detected_->configuratorType;
        product = detected_->productText;
    }
    cfg_.DeviceType = configuratorType;
    // Idle makes PollTick keep the port closed and stop stepping.
    state_ = kIdle;
    // The configurator may open its own port only after this one is closed.
    port_.Close();
    portClosed_ = true;
    cfg_.PortHandedOver = true;
    shell_.HideWindow("TForm1");

    controls_.SetText("Label3", product);
    cfg_.SetProductText(product);
    ShapeConfigurator(deviceType_, cfg_);
    // The doorstart box picks between window classes of the same type.
    shell_.ShowWindow(WindowClassFor(deviceType_, controls_["doorstart"].checked));
}

// Each try button opens its type in demo mode without any detection; 'Q' also sets configurator
// version 90.
bool Launcher::TryDevice(const std::string& button) {
    int type = 0;
    if (button == "Button4") type = 'N';
    else if (button == "Button6") type = 'Q';
    else if (button == "Button7") type = 'I';
    else if (button == "Button8") type = 'K';
    else if (button == "Button11") type = 'L';
    else if (button == "Button15") type = 'P';
    else return false;
    if (type == 'Q') cfg_.DeviceVersion = 90;
    deviceType_ = type;
    detected_.reset();
    cfg_.DemoMode = true;
    OpenWindow();
    return true;
}

void Launcher::StartTypeByNumber() {
    std::optional<std::string> answer = view_.Prompt("spec start", "Hardwer number:");
    if (!answer) return;
    std::optional<int> number = ParseInt(*answer);
    if (!number) {
        view_.Message("'" + *answer + "' is not a valid integer value");
        return;
    }
    // The number is taken as the type code itself, so 78 opens the same type as 'N'.
    deviceType_ = *number;
    detected_.reset();
    cfg_.DemoMode = true;
    OpenWindow();
}

void Launcher::OpenWifiSetup() {
    // Idle while the modal runs, so any PollTick during it closes the port; polling resumes
    // afterwards.
    state_ = kIdle;
    shell_.ShowModal("TWifi");
    state_ = kPoll;
}

void Launcher::OpenUsbChooser() {
    shell_.ShowModal("TUSBset");
    // kClosePort reopens the port under whatever name the chooser saved.
    state_ = kClosePort;
    kereso_.SetEnabled(true);
    controls_.SetEnabled("Button2", true);
}

// "COM5" is stored as \\.\COM5 while the box shows "COM5".
bool Launcher::UsbSetSave(const std::string& name) {
    std::string stored;
    if (name.starts_with("COM")) stored = "\\\\.\\" + name;
    else if (IsDevicePath(name)) stored = name;
    else return false;
    controls_.SetText("ComboBox3", name);
    Write("comport", stored);
    return true;
}

// Names come from position in the enumeration: the third listed device, if it is USB serial, gives
// "COM3".
std::vector<std::string> Launcher::VirtualComPorts() {
    std::vector<std::string> names;
    const std::vector<SerialDevice> devices = EnumerateSerialDevices();
    for (size_t i = 0; i < devices.size(); ++i) {
        const std::string& kind = devices[i].kind;
        if (kind == "USB serial" || kind == "USB modem (ACM)") names.push_back("COM" + std::to_string(i + 1));
    }
    return names;
}

void Launcher::ShowPortInfo() { shell_.OpenDeviceManager(); }

void Launcher::OpenHelpVideo() { shell_.OpenUrl(env_.helpUrl); }

// Timers are stopped first, so no tick reopens the port after it is closed.
void Launcher::Close() {
    for (CoreTimer* t : Timers()) t->SetEnabled(false);
    port_.Close();
    portClosed_ = true;
    shell_.Quit();
}

// ---------------------------------------------------------------- timers

void Launcher::SearchTick() {
    if (!keresoHasBase_) {
        const std::string& current = controls_["Label10"].text;
        if (current.empty() || current == "???") return;
        keresoBase_ = current;
        keresoHasBase_ = true;
        keresoPhase_ = 0;
    }
    // The phase cycles 1..5 (5 goes to 1). While searching port 7 at phase 3, the label reads the
    // base, " 7" and "...".
    keresoPhase_ = keresoPhase_ % 5 + 1;
    std::string text = keresoBase_;
    if (IsSearching()) text += " " + std::to_string(searchPort_);
    text.append(static_cast<size_t>(keresoPhase_), '.');
    controls_.SetText("Label10", text);
}

// Timer1 rechecks every 2000 ms and enables Button13 only while a virtual COM port exists.
void Launcher::CheckUsbPorts() { controls_.SetEnabled("Button13", HasVirtualComPort()); }

}  // namespace morvane
