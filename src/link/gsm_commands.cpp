#include "link/gsm_commands.h"

#include <string>

#include "link/module_info.h"

namespace morvane {

bool GsmCommands::Owns(int t) const {
    return t == kModemMode || t == kModemCheck || t == kBalance || (t >= kResetZ && t <= kLeft) ||
           (t >= kVolteFirst && t <= kVolteLast) || (t >= kLteDisable && t <= kLteDisableFailed) ||
           (t >= kLteEnable && t <= kLteEnableFailed);
}

void GsmCommands::Step(int txCel) {
    switch (txCel) {
    case kModemMode:
        engine_.SendFrame(0x00, cmd::ModemMode, 0x00,
                          engine_.Memory()[size_t(engine_.TransferIndex()) % engine_.Memory().size()]);
        engine_.SetStatus("GSM program shutdown...!");
        break;
    case kModemCheck:
        engine_.SendText("AT\r");
        engine_.SetSequencerWait(50);
        engine_.SetStatus("GSM Route check...");
        break;
    case kResetZ:
        engine_.SendText("ATZ\r");
        break;
    case kResetColp:
        engine_.SendText("AT+COLP=0\r");
        break;
    case kLeaveModem:
        // Leaves modem mode; no state acts on 303, the link stays open until
        // the next command.
        engine_.SendRequest(BuildFrame(engine_.TxBuffer(), 0x02, cmd::StatusOrLeave, 0x00, 0x00));
        engine_.SetTxCel(kLeft);
        break;
    case kLteDisable:
        engine_.SendText("AT+CNMP=13\r");
        break;
    case kLteEnable:
        engine_.SendText("AT+CNMP=02\r");
        break;
    case kLteDisabled:
    case kLteEnabled: {
        // The module took the setting; the device restarts with it.
        const char* done = txCel == kLteDisabled ? "LTE disable successful!" : "LTE enable successful!";
        engine_.SetTxCel(kRestart);
        windowEnabled_(true);
        engine_.Messages().Message(done);
        break;
    }
    case kLteDisableFailed:
    case kLteEnableFailed:
        engine_.SendFrame(0x02, cmd::StatusOrLeave, 0x00, 0x00);
        engine_.SetTxCel(0);
        windowEnabled_(true);
        engine_.Messages().Message("!!ERROR!!");
        break;
    default:
        break;
    }
}

bool GsmCommands::EarlyReply(int txCel) {
    if (txCel == kVolteLast && engine_.RxCount() > 25) {
        engine_.SetTxCel(kVolteRetry);
        engine_.SetSequencerWait(5);
    }
    if (txCel == kBalance) {
        if (engine_.RxCount() > 50) engine_.SetSequencerWait(10);
        return true;
    }
    return false;
}

// Text answers of the GSM module in modem mode. A state with a text rule
// takes every event: an answer without its keyword, or still too short,
// waits for more bytes (or for the re-send to clear it) and never reaches the
// six-byte frame rules.
bool GsmCommands::Reply(int txCel) {
    uint8_t* rx = engine_.RxData();
    const int count = engine_.RxCount();
    auto okAt = [&](int offset) { return KeywordAt(engine_.Received(), offset, "OK"); };
    switch (txCel) {
    case kModemCheck:
        if (count >= 7 && rx[5] == 'O' && rx[6] == 'K') {
            engine_.SetTxCel(engine_.ReturnState());
            engine_.SetStatus("GSM modem mode OK!");
            rx[5] = 'x';
            engine_.SetRxCount(1);
        }
        return true;
    case kResetZ:
    case kResetColp:
        if (okAt(txCel == kResetZ ? 6 : 12)) {
            engine_.SetTxCel(txCel + 1);
            engine_.ClearReceive();
        }
        return true;
    case kLteDisable:
    case kLteEnable:
        if (count > 14) engine_.SetTxCel(txCel + (okAt(13) ? 1 : 2));
        return true;
    default:
        return false;
    }
}

bool GsmCommands::Frame(int txCel, const uint8_t* f) {
    if (txCel != kModemMode) return false;
    if (f[0] == kAnswerMark || f[1] == kAcceptedMark) {
        engine_.ClearReceive();
        engine_.SetTxCel(kModemCheck);
        // The link timer sends "AT" once the frame wait has run out.
        engine_.SetStatus("GSM modem mode!");
    }
    return true;
}

void GsmCommands::TxEmpty(int txCel) {
    if (txCel == kVolteBaudWait) {
        engine_.SetRxCount(0);
        engine_.SetSequencerWait(30);
        engine_.SetTxCel(kVolteAfterBaud);
    }
}

void GsmCommands::Tick(int txCel, bool) {
    if (txCel >= kVolteFirst && txCel <= kVolteLabelLast) engine_.SetStatus("VoLTE: " + std::to_string(txCel));
}

void GsmCommands::StartModuleCommand(int returnState, bool direct) {
    engine_.SetReturnState(returnState);
    engine_.Begin(kModemMode, direct);
}

void GsmCommands::StartLte(bool enable) {
    windowEnabled_(false);
    StartModuleCommand(enable ? kLteEnable : kLteDisable, true);
}

}  // namespace morvane
