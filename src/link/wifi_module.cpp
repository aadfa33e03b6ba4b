/*
 * Runs the module's text protocol and turns its answers into what the window shows. Static parsers
 * read an answer into stored values, a network list, a gauge value, and a status text and colour.
 * Step acts on state_ once every tick: it sends a command, waits, or turns a finished answer into
 * Out and a message. Receive appends bytes to rx_ and moves state_ on once an answer is complete.
 * timeout_ is shared between them: Step counts it down, while Receive and Start refill it, and
 * when it reaches zero the exchange ends with "Error".
 */
#include "link/wifi_module.h"

#include <charconv>

namespace morvane {

namespace {
// kValueMax caps stored values and network names; kSignalMax caps a network's signal text.
constexpr size_t kValueMax = 65;
constexpr size_t kSignalMax = 5;
}  // namespace

// Takes the first match of key anywhere in text. For "BT_PIN=1234;WIFI_ON=1" and key "WIFI_ON=" no
// ';' follows, so the value runs to the end: "1".
std::string WifiModule::StoredValue(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos) return {};
    const size_t from = at + key.size();
    size_t end = text.find(';', from);
    if (end == std::string::npos) end = text.size();
    return text.substr(from, std::min(end - from, kValueMax));
}

WifiModule::Stored WifiModule::ParseStored(const std::string& text) {
    Stored s;
    s.pin = StoredValue(text, "BT_PIN=");
    s.wifiOn = StoredValue(text, "WIFI_ON=");
    s.ssid = StoredValue(text, "WIFI_SSID=");
    s.mac = StoredValue(text, "MAC_ADDR=");
    s.status = StoredValue(text, "ESP_STAT=");
    return s;
}

// Each "SSID" found starts a network, and the search goes on from the next character. The name
// begins 8 characters after the "S" and runs to the next '"' or the text's end.
std::vector<WifiModule::Network> WifiModule::ParseNetworks(const std::string& text) {
    std::vector<Network> list;
    for (size_t i = text.find("SSID"); i != std::string::npos; i = text.find("SSID", i + 1)) {
        const size_t from = i + 8;
        // A "SSID" within the last 8 characters ends the list; exactly at the end it still gives
        // an empty name.
        if (from > text.size()) break;
        size_t j = text.find('"', from);
        if (j == std::string::npos) j = text.size();
        Network n;
        n.name = text.substr(from, std::min(j - from, kValueMax));
        // A signal is read only when "RSSI" sits 7 characters after the closing quote. Its value
        // starts 14 characters after the quote and runs to the line end, at most 5 characters.
        // Both size checks keep compare and substr inside the text.
        if (j + 11 <= text.size() && text.compare(j + 7, 4, "RSSI") == 0 && j + 14 <= text.size()) {
            size_t end = text.find('\n', j + 14);
            if (end == std::string::npos) end = text.size();
            n.signal = text.substr(j + 14, std::min(end - (j + 14), kSignalMax));
        }
        list.push_back(std::move(n));
    }
    return list;
}

// Leading blanks are skipped and from_chars takes the minus sign: " -60" gives 95 + 40 - 60 = 75.
// The result is not clamped, so "-100" gives 35.
int WifiModule::SignalGauge(const std::string& signal) {
    size_t start = 0;
    while (start < signal.size() && signal[start] == ' ') ++start;
    int dbm = 0;
    const char* b = signal.data() + start;
    const char* e = signal.data() + signal.size();
    const auto [p, ec] = std::from_chars(b, e, dbm);
    if (ec != std::errc() || p == b) return kSignalGaugeMin;
    return kSignalGaugeMax + kSignalGaugeMin + dbm;
}

// Any value starting "1111" gives kStatusOk. "1101" gives "Wifi Status: 1101".
std::string WifiModule::StatusText(const std::string& espStat) {
    if (espStat.compare(0, 4, "1111") == 0 && espStat.size() >= 4) return kStatusOk;
    return "Wifi Status: " + espStat;
}

// Later checks overwrite earlier ones. "1011" goes red, then yellow, then dark green and ends dark
// green; "0000" stays silver. at() gives '\0' past the end, so short values are read without going
// out of range.
uint32_t WifiModule::StatusColor(const std::string& s) {
    uint32_t color = kSilver;
    auto at = [&](size_t i) { return i < s.size() ? s[i] : '\0'; };
    if (at(0) == '1' && at(1) == '0') color = kRed;
    if (at(2) == '1') color = kYellow;
    if (at(3) == '1') color = kDarkGreen;
    if (at(0) == '1' && at(1) == '1' && at(2) == '1' && at(3) == '1') color = kLightGreen;
    return color;
}

// A '1' at position 4 means registered. Otherwise each '0' among the first four adds a reason:
// "1100" gives "Unsuccessful Registration: /No server access /MQTT error ".
std::string WifiModule::RegistrationText(const std::string& s) {
    auto at = [&](size_t i) { return i < s.size() ? s[i] : '\0'; };
    if (at(4) == '1') return kRegistered;
    std::string text = kNotRegistered;
    if (at(0) == '0') text += "/Wifi OFF ";
    if (at(1) == '0') text += "/No wifi network ";
    if (at(2) == '0') text += "/No server access ";
    if (at(3) == '0') text += "/MQTT error ";
    return text;
}

// The port's receive event reads into Receive and each timer tick calls Step. The timer is created
// disabled and only Start enables it.
WifiModule::WifiModule(View& view) : view_(view) {
    port_.SetFlowControl(TFlowControl::fcSoftware);
    port_.OnRxChar = [this](TAsynComm32&, int count) { OnRxChar(count); };
    timer_.OnTimer = [this] { Step(); };
}

void WifiModule::Activate() {
    timeout_ = kTimeoutTicks;
    Out.pinEnabled = true;
    changed_();
}

// Only the PIN exchange resets the retry count and the progress bar, and it greys the PIN field
// until the exchange ends.
void WifiModule::Start(int state, const std::string& portName) {
    state_ = state;
    // A new exchange gets its whole wait, whatever the last one left.
    timeout_ = kTimeoutTicks;
    if (state == kPinCheck) {
        retry_ = kPinRetries;
        Out.progress = 0;
        Out.pinEnabled = false;
    }
    timer_.SetEnabled(true);
    port_.SetDeviceName(portName);
    port_.Open();
    changed_();
}

void WifiModule::Close() {
    timer_.SetEnabled(false);
    port_.Close();
}

// rx_ is cleared before each write. Receive's tests (length, offset 10, leading "OK") then see
// only the answer to this command.
void WifiModule::SendText(const std::string& text) {
    rx_.clear();
    sent_.push_back(text);
    port_.Write(std::vector<uint8_t>(text.begin(), text.end()));
}

void WifiModule::Finish() {
    state_ = kIdle;
    port_.Close();
}

void WifiModule::Step() {
    Out.panel0 = "TXcel: " + std::to_string(state_);
    if (state_ == kIdle) {
        port_.Close();
        timer_.SetEnabled(false);
        Out.panel0 = kComClose;
        changed_();
        return;
    }
    // Five ticks without a received byte, about 10 s, end the exchange. The count is refilled so
    // the next exchange starts with a full wait.
    if (--timeout_ <= 0) {
        state_ = kIdle;
        port_.Close();
        timer_.SetEnabled(false);
        Out.panel0 = kComCloseError;
        timeout_ = kTimeoutTicks;
        changed_();
        view_.Message(kErrorMessage);
        return;
    }
    // Progress moves once a tick through the PIN states 199..206.
    if (state_ >= kPinCheck && state_ <= kPinSame) ++Out.progress;

    std::string message;
    switch (state_) {
    // An empty field skips its command in the same tick. Each command that is sent waits for "OK",
    // which Receive turns into the next state: 10, 11, 12, 13, then 14, which jumps to 18, and 18
    // moves on to 19.
    case kSendNetwork:
        if (!In.ssid.empty() && !In.password.empty()) {
            SendText("+++setwifi=" + In.ssid + ";" + In.password + ";");
            break;
        }
        state_ = kSendAccount;
        [[fallthrough]];
    case kSendAccount:
        if (AccountFilled()) {
            SendText("+++setwebuser=" + In.user + ";" + In.userPassword + ";");
            registrationPending_ = true;
            break;
        }
        state_ = kSendService;
        [[fallthrough]];
    case kSendService:
        SendText(std::string("+++setweb=") + kWebHost + ";80;http://" + kWebHost + kClientPage + ";");
        break;
    case kSendPlace:
        if (AccountFilled()) {
            // The field's text is UTF-8 already.
            SendText("+++setplace=" + In.place + ";");
            break;
        }
        state_ = kSendSkip;
        [[fallthrough]];
    case kSendSkip:
        state_ = kSendSwitch;
        [[fallthrough]];
    case kSendSwitch:
        SendText(In.wifiDisabled ? "+++setwifion=0;" : "+++setwifion=1;");
        break;
    // When an account was sent, the port closes and up to 30 ticks are allowed for the module to
    // register. Otherwise the exchange ends with "OK.".
    case kSendDone:
        if (registrationPending_) {
            timeout_ = kRegisterTimeoutTicks;
            Out.gauge1Visible = true;
            state_ = kRegisterWait;
            port_.Close();
        } else {
            Finish();
            message = kOkMessage;
        }
        break;
    case kRegisterWait:
        // gauge1 climbs once a tick; at 18 the port reopens and the stored values are read.
        if (++Out.gauge1 >= kRegistrationGaugeMax - 2) {
            timeout_ = kRegisterTimeoutTicks;
            port_.Open();
            state_ = kRegisterRead;
        }
        break;
    // Receive moves 31 to 32 and 300 to 301 once the answer is longer than 100 characters.
    case kRegisterRead:
    case kRead:
        if (state_ == kRead) Out.gauge1 = 5;
        SendText("+++getstore=?;");
        break;
    case kRegisterResult: {
        ++Out.gauge1;
        const Stored s = ParseStored(rx_);
        state_ = kIdle;
        registrationPending_ = false;
        Out.gauge1Visible = false;
        message = RegistrationText(s.status);
        break;
    }
    case kCommand:
        SendText(In.command);
        break;
    case kCommandAnswer:
        state_ = kIdle;
        message = rx_;
        break;
    case kPinCheck:
    case kPinRecheck:
        SendText("+++getsecurity=?;");
        break;
    // The PIN is resent on each tick without "OK": retry_ goes 3, 2, 1, 0, and the third send goes
    // to the restart anyway. An "OK" moves 200 to 201 at once.
    case kPinSet:
        Out.pinEnabled = false;
        SendText("+++setbtp=" + In.pin + ";");
        if (--retry_ < 1) state_ = kPinRestart;
        break;
    // retry_ is reused as the restart wait. kPinWait runs 21 ticks (20 down to -1) before
    // reopening, and the 25-tick timeout leaves 4 ticks for the recheck's answer.
    case kPinRestart:
        port_.Close();
        state_ = kPinWait;
        retry_ = kPinRestartTicks;
        timeout_ = kPinRestartTimeoutTicks;
        break;
    case kPinWait:
        if (--retry_ < 0) {
            port_.Open();
            state_ = kPinRecheck;
        }
        break;
    case kPinChanged:
    case kPinFailed:
    case kPinSame:
        if (state_ == kPinChanged) Out.progress = kPinProgressDone;
        message = state_ == kPinChanged ? kPinChangedMessage : state_ == kPinFailed ? kPinFailedMessage : kPinSameMessage;
        state_ = kIdle;
        Out.pinEnabled = true;
        break;
    case kReadResult: {
        Out.gauge1 = 10;
        const Stored s = ParseStored(rx_);
        Out.ssidText = s.ssid;
        Out.ssidTextChanged = true;
        Out.mac = s.mac;
        // Any WIFI_ON other than exactly "1" counts as disabled, including a missing key.
        Out.wifiDisabled = s.wifiOn != "1";
        Out.statusColor = StatusColor(s.status);
        Out.status = StatusText(s.status);
        Out.storedShown = true;
        Out.gauge1 = 0;
        Out.gauge1Visible = false;
        state_ = kIdle;
        break;
    }
    case kRefresh:
        SendText("+++getssid=?;");
        break;
    case kRefreshResult:
        Out.networks = ParseNetworks(rx_);
        Out.networksChanged = true;
        Out.ssidText = SelectPrompt;
        Out.ssidTextChanged = true;
        state_ = kIdle;
        break;
    default:
        break;
    }
    changed_();
    if (!message.empty()) view_.Message(message);
}

void WifiModule::OnRxChar(int count) {
    // A zero or negative count reads nothing.
    std::vector<uint8_t> buf(size_t(count > 0 ? count : 0));
    const int n = buf.empty() ? 0 : port_.Read(buf);
    if (n > 0) Receive(buf.data(), size_t(n));
}

void WifiModule::Receive(const uint8_t* data, size_t count) {
    rx_.append(reinterpret_cast<const char*>(data), count);
    total_ += long(count);
    Out.panel1 = "RX: " + std::to_string(total_);
    timeout_ = kTimeoutTicks;
    // Positions 10..13 of the answer hold the module's PIN. They are read only once rx_ is longer
    // than 13, so substr stays in range.
    const auto pinAt = [this] { return rx_.substr(10, 4); };
    switch (state_) {
    case kCommand:
        // The first byte ends the wait. Bytes arriving before the next tick still join rx_ and are
        // shown with the answer.
        state_ = kCommandAnswer;
        break;
    case kPinCheck:
        // A different PIN goes on to set it; the same PIN ends with "NO PIN change".
        if (rx_.size() > 13) state_ = pinAt() != In.pin ? kPinSet : kPinSame;
        break;
    case kPinRecheck:
        if (rx_.size() > 13) state_ = pinAt() == In.pin ? kPinChanged : kPinFailed;
        break;
    case kRead:
    case kRegisterRead:
        if (rx_.size() > 100) ++state_;
        break;
    case kRefresh:
        state_ = kRefreshResult;
        break;
    default:
        // Only the PIN send and the configuration sends 10..19 move on by "OK".
        if ((state_ == kPinSet || (state_ >= kSendNetwork && state_ <= kSendDone)) && rx_.starts_with("OK")) ++state_;
        break;
    }
    changed_();
}

}  // namespace morvane
