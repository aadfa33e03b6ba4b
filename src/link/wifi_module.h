#pragma once
// The WiFi/Bluetooth controller module's text protocol on a port of its
// own (a Bluetooth serial port). Commands are plain text without a line end,
// each "+++" ... ";"; answers carry values as key "=" value ";". One state
// number drives an exchange; the step timer (every 2 s) acts on it, the
// receive event moves it on, and a count of silent ticks ends it.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core_timer.h"
#include "foundation/signal.h"
#include "foundation/view.h"
#include "link/async_comm.h"

namespace morvane {

class WifiModule {
public:
    // ---- states
    static constexpr int kIdle = 0;
    static constexpr int kSendNetwork = 10;      // "+++setwifi=" name ";" password ";"
    static constexpr int kSendAccount = 11;      // "+++setwebuser=" user ";" password ";"
    static constexpr int kSendService = 12;      // "+++setweb=" host ";80;" page ";"
    static constexpr int kSendPlace = 13;        // "+++setplace=" place (UTF-8) ";"
    static constexpr int kSendSkip = 14;         // on to the switch
    static constexpr int kSendSwitch = 18;       // "+++setwifion=0;" / "+++setwifion=1;"
    static constexpr int kSendDone = 19;         // "OK." or the registration wait
    static constexpr int kRegisterWait = 30;     // port closed while the module registers
    static constexpr int kRegisterRead = 31;     // "+++getstore=?;"
    static constexpr int kRegisterResult = 32;
    static constexpr int kCommand = 100;         // the typed command
    static constexpr int kCommandAnswer = 101;
    static constexpr int kPinCheck = 199;        // "+++getsecurity=?;"
    static constexpr int kPinSet = 200;          // "+++setbtp=" PIN ";"
    static constexpr int kPinRestart = 201;      // port closed: the module restarts
    static constexpr int kPinWait = 202;
    static constexpr int kPinRecheck = 203;      // "+++getsecurity=?;" again
    static constexpr int kPinChanged = 204;
    static constexpr int kPinFailed = 205;
    static constexpr int kPinSame = 206;
    static constexpr int kRead = 300;            // "+++getstore=?;"
    static constexpr int kReadResult = 301;
    static constexpr int kRefresh = 400;         // "+++getssid=?;"
    static constexpr int kRefreshResult = 401;

    static constexpr int kStepMs = 2000;
    static constexpr int kTimeoutTicks = 5;
    static constexpr int kRegisterTimeoutTicks = 30;
    static constexpr int kPinRestartTimeoutTicks = 25;
    static constexpr int kPinRetries = 3;
    static constexpr int kPinRestartTicks = 20;
    static constexpr int kRegistrationGaugeMax = 20;
    static constexpr int kSignalGaugeMin = 40;
    static constexpr int kSignalGaugeMax = 95;
    static constexpr int kPinProgressDone = 32;
    // The web service the module registers with.
    static constexpr const char* kWebHost = "cloud.morvane.example";
    static constexpr const char* kClientPage = "/prog/client_prog.php";

    // Texts.
    static constexpr const char* kComClose = "COM Close;";
    static constexpr const char* kComCloseError = "COM Close /ERROR/;";
    static constexpr const char* kErrorMessage = "Error";
    static constexpr const char* kOkMessage = "OK.";
    static constexpr const char* kRegistered = "Successful registration";
    static constexpr const char* kNotRegistered = "Unsuccessful Registration: ";
    static constexpr const char* kPinChangedMessage = "succesfull PIN change";
    static constexpr const char* kPinFailedMessage = "ERROR PIN change";
    static constexpr const char* kPinSameMessage = "NO PIN change";
    static constexpr const char* kStatusUnknown = "Status: ?";
    static constexpr const char* kStatusOk = "Wifi_OK";

    // Status colours.
    static constexpr uint32_t kSilver = Rgb(0xC0, 0xC0, 0xC0);
    static constexpr uint32_t kRed = Rgb(0xFF, 0, 0);
    static constexpr uint32_t kYellow = Rgb(0xFF, 0xFF, 0);
    static constexpr uint32_t kDarkGreen = Rgb(0, 0x80, 0);
    static constexpr uint32_t kLightGreen = Rgb(0, 0xFF, 0);

    // The module's stored values ("+++getstore=?;").
    struct Stored {
        std::string pin, wifiOn, ssid, mac, status;  // BT_PIN, WIFI_ON, WIFI_SSID, MAC_ADDR, ESP_STAT
    };
    static Stored ParseStored(const std::string& text);
    // The value after key up to the next ";" (at most 65 characters); empty when missing.
    static std::string StoredValue(const std::string& text, const std::string& key);
    struct Network {
        std::string name;
        std::string signal;  // up to 5 characters, "-60"
    };
    static std::vector<Network> ParseNetworks(const std::string& text);
    // The signal gauge for a network's signal text: 135 + dBm; nullopt-free:
    // the gauge's minimum when the text is no number.
    static int SignalGauge(const std::string& signal);
    // The status text and colour of a read's ESP_STAT.
    static std::string StatusText(const std::string& espStat);
    static uint32_t StatusColor(const std::string& espStat);
    static std::string RegistrationText(const std::string& espStat);

    explicit WifiModule(View& view);
    WifiModule(const WifiModule&) = delete;
    WifiModule& operator=(const WifiModule&) = delete;

    TAsynComm32& Port() { return port_; }
    CoreTimer& StepTimer() { return timer_; }

    // What a command sends, from the window's fields.
    struct Fields {
        std::string ssid, password;                 // WiFiSSID, WiFiPSW
        std::string user, userPassword, place;      // WEBuser, WEBpsw, WEBplace
        bool wifiDisabled = false;                  // WifiDIS
        std::string pin;                            // BTHpin
        std::string command;                        // the typed command
    } In;
    bool AccountFilled() const { return !In.user.empty() && !In.userPassword.empty() && !In.place.empty(); }

    // Starts an exchange at its first state on the port: the step timer
    // runs and the port opens; the silent-tick count starts again.
    void Start(int state, const std::string& portName);
    void Activate();  // the count of silent ticks back at 5
    void Close();     // closing the window: the port closed, the timer stopped
    // One tick of the step timer.
    void Step();
    // Received bytes (the port's receive event calls this).
    void Receive(const uint8_t* data, size_t count);

    int State() const { return state_; }
    int Retry() const { return retry_; }
    int Timeout() const { return timeout_; }
    bool RegistrationPending() const { return registrationPending_; }
    void SetRegistrationPending(bool on) { registrationPending_ = on; }
    const std::string& ReceiveText() const { return rx_; }
    long TotalReceived() const { return total_; }
    const std::vector<std::string>& Sent() const { return sent_; }

    // ---- what the window shows
    struct Shown {
        std::string panel0;                 // "TXcel: n", "COM Close;"
        std::string panel1 = "RX: 0";
        std::string status = kStatusUnknown;
        uint32_t statusColor = kNoColor;
        int gauge1 = 0;
        bool gauge1Visible = false;
        int gauge2 = kSignalGaugeMin;
        int progress = 0;
        bool pinEnabled = true;             // BTHpin and "PIN Change"
        std::string ssidText;               // set by a read or a refresh
        bool ssidTextChanged = false;
        std::string mac;
        bool wifiDisabled = false;
        bool storedShown = false;           // a read filled the fields
        std::vector<Network> networks;
        bool networksChanged = false;
    } Out;
    // Something shown changed.
    Signal<>& Changed() { return changed_; }
    // The prompt shown in the network field before a choice.
    std::string SelectPrompt = "Please Select";

private:
    void SendText(const std::string& text);
    void Finish();
    void OnRxChar(int count);

    View& view_;
    TAsynComm32 port_;
    CoreTimer timer_{"TXido", kStepMs, false};
    int state_ = kIdle;
    int retry_ = 0;
    int timeout_ = kTimeoutTicks;
    bool registrationPending_ = false;
    std::string rx_;
    long total_ = 0;
    std::vector<std::string> sent_;
    Signal<> changed_;
};

}  // namespace morvane
