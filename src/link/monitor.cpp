#include "link/monitor.h"
#include "link/gsm_commands.h"

#include <algorithm>

namespace morvane {

void Monitor::Step(int txCel) {
    // 82 sends nothing: the device talks by itself.
    if (txCel == kOn) engine_.SendFrame(0x00, cmd::Monitor, 0x01, 0x00);
    else if (txCel == kOff) engine_.SendFrame(0x00, cmd::Monitor, 0x00, 0x00);
}

// In 82 every reception is taken whole, so bytes held at a tick of the link
// timer can only be the one the modem mode check left.
void Monitor::Tick(int txCel, bool) {
    if (txCel == GsmCommands::kModemCheck) {
        afterModemCheck_ = true;
    } else if (txCel == kRunning) {
        if (afterModemCheck_) engine_.SetRxCount(0);
        afterModemCheck_ = false;
    } else {
        afterModemCheck_ = false;
    }
}

void Monitor::DropModemCheckByte() {
    afterModemCheck_ = false;
    const int count = engine_.RxCount();
    if (count < 1) return;
    uint8_t* rx = engine_.RxData();
    std::copy(rx + 1, rx + count, rx);
    engine_.SetRxCount(count - 1);
}

// Every reception in 82 is pass-through text.
bool Monitor::Reply(int txCel) {
    if (txCel != kRunning) return false;
    if (afterModemCheck_) DropModemCheckByte();
    const std::span<const uint8_t> held = engine_.Received();
    std::string text;
    text.reserve(held.size());
    for (uint8_t b : held)
        if (b > 9) text += static_cast<char>(b);
    engine_.SetRxCount(0);
    if (!text.empty()) text_(text);
    return true;
}

bool Monitor::Frame(int txCel, const uint8_t* f) {
    if (txCel != kOn && txCel != kOff) return false;
    if (f[0] == kAnswerMark && f[1] == kAcceptedMark) {
        engine_.SetRxCount(0);
        if (txCel == kOff) {
            // Monitor off leaves GSM modem mode too.
            engine_.SendRequest(BuildFrame(engine_.TxBuffer(), 0x02, cmd::StatusOrLeave, 0x00, 0x00));
            engine_.SetTxCel(0);
        } else {
            engine_.SetTxCel(kRunning);
        }
    }
    return true;
}

bool Monitor::SendTyped(std::string_view text, uint8_t ending) {
    if (text.empty()) return false;
    const size_t n = std::min(text.size(), kTypedMax);
    std::copy_n(text.begin(), n, typed_);
    typed_[n] = ending;
    const std::span<const uint8_t> bytes(typed_, n + 1);
    if (engine_.Device().ConnectionType == DeviceContext::kInternet) {
        if (!relayPath_) return false;
        relayPath_(bytes);
        return true;
    }
    engine_.WriteToPort(bytes);
    return true;
}

}  // namespace morvane
