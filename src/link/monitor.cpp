#include "link/monitor.h"

namespace morvane {

void Monitor::Step(int txCel) {
    if (txCel == kOn) engine_.SendFrame(0x00, cmd::Monitor, 0x01, 0x00);
    else if (txCel == kOff) engine_.SendFrame(0x00, cmd::Monitor, 0x00, 0x00);
}

bool Monitor::Frame(int txCel, const uint8_t* f) {
    if (txCel != kOn && txCel != kOff) return false;
    if (f[0] == kAnswerMark && f[1] == kAcceptedMark) {
        engine_.SetRxCount(0);
        if (txCel == kOff) {
            engine_.SendRequest(BuildFrame(engine_.TxBuffer(), 0x02, cmd::StatusOrLeave, 0x00, 0x00));
            engine_.SetTxCel(0);
        } else {
            engine_.SetTxCel(kRunning);
        }
    }
    return true;
}

}  // namespace morvane
