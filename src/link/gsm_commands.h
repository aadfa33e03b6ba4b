#pragma once
// GSM module commands: GSM modem mode (the device passes the line through to
// its GSM module), the module's reset, the LTE network mode, the balance
// query and the VoLTE setting, and leaving modem mode.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    static constexpr int kVolteFirst = 400;     // 00 FD AA d: modem mode for the module's own settings
    static constexpr int kVolteSpeed = 401;     // "AT+IPR=115200"
    static constexpr int kVolteDeclined = 404;  // no state acts on it
    static constexpr int kVolteLoad = 405;      // "AT+CMCFG="LOAD",nnnnn"
    static constexpr int kVolteFile = 406;      // the file in one write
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

    explicit GsmCommands(LinkEngine& engine) : engine_(engine) {}

    static constexpr int kStates[] = {kModemMode,   kModemCheck,  kBalance,        kResetZ,         kResetColp,
                                      kLeaveModem,  kLeft,        kVolteFirst,     kVolteSpeed,     kVolteRetry,
                                      kVolteCollect, kVolteDeclined, kVolteLoad,   kVolteFile,      kVolteBaudWait,
                                      kVolteAfterBaud, kVolteLast, kLteDisable,    kLteDisabled,    kLteDisableFailed,
                                      kLteEnable,   kLteEnabled,  kLteEnableFailed};
    static_assert(kVolteLast - kVolteFirst == 9);
    std::span<const int> States() const override { return kStates; }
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
    // "Kártya egyenleg lekérdezése": the balance text arrives through Balance.
    void StartBalance();
    // "VoLTE" once its password was given: the module lists its settings,
    // the question with that list decides whether `ChooseVolteFile` is asked
    // for a file to load.
    void StartVolte();

    // The balance window: its banner and text ("" while asking).
    struct BalanceView {
        std::string banner;
        uint32_t bannerColor = 0;
        std::string text;
        bool answered = false;  // the module's answer (text); false while asking
    };
    Signal<const BalanceView&>& Balance() { return balance_; }
    // The settings file to load into the module; nullopt when none is chosen.
    std::function<std::optional<std::vector<uint8_t>>()> ChooseVolteFile;
    // The notice shown when the VoLTE load is declined.
    std::string VolteDeclinedNotice = "A modósításokhoz újrainditás szükséges!";
    const std::vector<uint8_t>& VolteFileBytes() const { return volteFile_; }

    // The configurator window is disabled, with a busy cursor, while an LTE
    // command runs.
    Signal<bool>& WindowEnabled() { return windowEnabled_; }
    // An LTE command ended: true when the module took the setting (the
    // device restarts), false when it refused it ("!!ERROR!!").
    Signal<bool>& LteDone() { return lteDone_; }

private:
    void BalanceStep();
    void VolteList();

    LinkEngine& engine_;
    Signal<bool> windowEnabled_;
    Signal<bool> lteDone_;
    Signal<const BalanceView&> balance_;
    std::vector<uint8_t> volteFile_;
};

}  // namespace morvane
