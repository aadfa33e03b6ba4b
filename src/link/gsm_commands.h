#pragma once
// GSM module commands: GSM modem mode (the device passes the line through to
// its GSM module), the module's reset, the LTE network mode, the balance
// query and the VoLTE setting, and leaving modem mode.
#include <cstdint>

#include "foundation/signal.h"
#include "link/conversation.h"
#include "link/engine.h"

namespace morvane {

class GsmCommands : public Conversation {
public:
    static constexpr int kModemMode = 20;       // enter GSM modem mode
    static constexpr int kModemCheck = 21;      // "AT": the module answers through the device
    static constexpr int kBalance = 130;        // the balance text arrives over several ticks
    static constexpr int kResetZ = 300;         // "ATZ"
    static constexpr int kResetColp = 301;      // "AT+COLP=0"
    static constexpr int kLeaveModem = 302;     // 02 02 00 00
    static constexpr int kLeft = 303;           // no state acts on it: the link idles until the next command
    static constexpr int kVolteFirst = 400;
    static constexpr int kVolteRetry = 402;     // a long answer in 409 goes back here
    static constexpr int kVolteCollect = 403;   // its answer arrives over several ticks
    static constexpr int kVolteBaudWait = 407;  // the port's buffer empties, then 408
    static constexpr int kVolteAfterBaud = 408;
    static constexpr int kVolteLast = 409;
    static constexpr int kVolteLabelLast = 420; // the status bar shows "VoLTE: " and the state up to here
    static constexpr int kLteDisable = 700;     // "AT+CNMP=13"
    static constexpr int kLteDisabled = 701;
    static constexpr int kLteDisableFailed = 702;
    static constexpr int kLteEnable = 710;      // "AT+CNMP=02"
    static constexpr int kLteEnabled = 711;
    static constexpr int kLteEnableFailed = 712;
    static constexpr int kRestart = 200;        // the device command that follows a changed LTE mode

    explicit GsmCommands(LinkEngine& engine) : engine_(engine) {}

    bool Owns(int txCel) const override;
    void Step(int txCel) override;
    bool EarlyReply(int txCel) override;
    bool Reply(int txCel) override;
    bool Frame(int txCel, const uint8_t* f) override;
    void TxEmpty(int txCel) override;
    void Tick(int txCel, bool handedOver) override;
    // The balance and VoLTE answers collect their text over several ticks.
    bool CollectsOverTicks(int txCel) const override { return txCel == kBalance || txCel == kVolteCollect; }

    // GSM modem mode (20, 21), then the module command that starts at
    // returnState. direct: the command sends its first request itself.
    void StartModuleCommand(int returnState, bool direct);
    void StartGsmReset() { StartModuleCommand(kResetZ, true); }  // "Reset GSM"
    void StartLte(bool enable);                            // "LTE Enable" / "LTE Disable"

    // The configurator window is disabled, with a busy cursor, while an LTE
    // command runs.
    Signal<bool>& WindowEnabled() { return windowEnabled_; }

private:
    LinkEngine& engine_;
    Signal<bool> windowEnabled_;
};

}  // namespace morvane
