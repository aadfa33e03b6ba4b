#include "link/gsm_commands.h"
#include "foundation/language.h"

#include <cstdio>
#include <string>

#include <algorithm>

#include "link/device_commands.h"
#include "link/module_info.h"
#include "link/monitor.h"

namespace morvane {

void GsmCommands::Step(int txCel) {
    switch (txCel) {
    case kModemMode:
        engine_.SendFrame(0x00, cmd::ModemMode, 0x00,
                          engine_.Memory()[size_t(engine_.TransferIndex()) % engine_.Memory().size()]);
        engine_.SetStatus(MessageText(Msg::GsmShutdown));
        break;
    case kModemCheck:
        engine_.SendText("AT\r");
        engine_.SetSequencerWait(50);
        engine_.SetStatus(MessageText(Msg::GsmRouteCheck));
        break;
    case kBalance:
        BalanceStep();
        break;
    case kVolteFirst:
        windowEnabled_(false);
        engine_.SendFrame(0x00, cmd::ModemMode, 0xAA,
                          engine_.Memory()[size_t(engine_.TransferIndex()) % engine_.Memory().size()]);
        engine_.SetStatus(MessageText(Msg::GsmShutdown));
        engine_.SetSequencerWait(5);
        engine_.SetTxCel(kVolteSpeed);
        break;
    case kVolteSpeed:
        engine_.SendText("AT+IPR=115200\r");
        engine_.SetSequencerWait(5);
        engine_.SetTxCel(kVolteRetry);
        break;
    case kVolteRetry:
        engine_.Port().SetBaudRate(TBaudRate::cbr115200);
        engine_.SendText("AT+CMCFG=\"LIST\"\r");
        engine_.SetSequencerWait(30);
        engine_.SetTxCel(kVolteCollect);
        break;
    case kVolteCollect:
        VolteList();
        break;
    case kVolteLoad: {
        // Always five size characters.
        char size[16];
        std::snprintf(size, sizeof size, "%05zu", volteFile_.size() % 100000);
        engine_.SendText((std::string("AT+CMCFG=\"LOAD\",") + size + "\r").c_str());
        engine_.SetSequencerWait(10);
        engine_.SetTxCel(kVolteFile);
        break;
    }
    case kVolteFile:
        // Straight to the port: the module takes the file on the serial line.
        engine_.WriteToPort(volteFile_);
        engine_.SetSequencerWait(100);
        engine_.SetTxCel(kVolteBaudWait);
        break;
    case kVolteAfterBaud:
        engine_.SendText("AT+CRESET\r");
        engine_.SetSequencerWait(300);
        engine_.SetTxCel(kVolteLast);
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
        engine_.SetTxCel(DeviceCommands::kRestart);  // a changed LTE mode restarts the device
        windowEnabled_(true);
        engine_.Messages().Message(done);
        lteDone_(true);
        break;
    }
    case kLteDisableFailed:
    case kLteEnableFailed:
        engine_.SendFrame(0x02, cmd::StatusOrLeave, 0x00, 0x00);
        engine_.SetTxCel(0);
        windowEnabled_(true);
        engine_.Messages().Message("!!ERROR!!");
        lteDone_(false);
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
            engine_.SetStatus(MessageText(Msg::ModemModeOk));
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
        engine_.SetStatus(MessageText(Msg::ModemMode));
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

// The balance query: the request while fewer than two bytes are held (the
// answer of the "AT" probe leaves one), then, once the wait has run out, the
// text from offset 29 of what arrived.
void GsmCommands::BalanceStep() {
    if (engine_.RxCount() < 2) {
        engine_.SendText("ATD*102#;\r\n");
        engine_.SetRxCount(0);
        engine_.SetSequencerWait(300);
        return;
    }
    BalanceView view;
    view.banner = "Sikeresen végrehajtva...";
    view.bannerColor = 0x008000;
    view.answered = true;
    const std::span<const uint8_t> rx = engine_.Received();
    for (size_t i = 29; i < rx.size(); ++i) {
        uint8_t c = rx[i];
        switch (c) {
        case 0xE0: c = 0xE1; break;
        case 0xE8: c = 0xE9; break;
        case 0xF2: c = 0xF3; break;
        case 0xEC: c = 0xED; break;
        default: break;
        }
        // One character per byte (Latin-1), kept as UTF-8.
        if (c < 0x80) {
            view.text += char(c);
        } else {
            view.text += char(0xC0 | (c >> 6));
            view.text += char(0x80 | (c & 0x3F));
        }
    }
    engine_.SetRxCount(0);
    engine_.SetTxCel(Monitor::kOff);  // the balance ends by switching the monitor off
    balance_(view);
}

// The module's list of settings: everything after the first line end, and
// the question whether to load a file.
void GsmCommands::VolteList() {
    const std::span<const uint8_t> rx = engine_.Received();
    std::string text;
    const auto lf = std::find(rx.begin(), rx.end(), uint8_t('\n'));
    if (lf != rx.end()) text.assign(lf + 1, rx.end());
    windowEnabled_(true);
    text += "SEND VoLTE Config?";
    engine_.SetTxCel(kVolteDeclined);
    std::optional<std::vector<uint8_t>> file;
    if (engine_.Messages().Confirm(text) && ChooseVolteFile) file = ChooseVolteFile();
    if (file) {
        windowEnabled_(false);
        volteFile_ = std::move(*file);
        engine_.SetTxCel(kVolteLoad);
        return;
    }
    engine_.Port().SetBaudRate(TBaudRate::cbr9600);
    windowEnabled_(true);
    engine_.Messages().Message(VolteDeclinedNotice);
}

void GsmCommands::StartBalance() {
    BalanceView view;
    view.banner = "Lekérés folyamatban, kérem várjon";
    view.bannerColor = 0xFF0000;
    balance_(view);
    StartModuleCommand(kBalance, true);
}

void GsmCommands::StartVolte() {
    engine_.SetRxCount(0);
    engine_.SetSequencerWait(0);
    engine_.Begin(kVolteFirst, true);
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
