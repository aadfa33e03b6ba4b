#include "link/status.h"

namespace morvane {

void StatusPoll::Step(int txCel) {
    if (txCel != kStatusByte) return;
    const uint8_t c = engine_.StatusReadFlag() ? cmd::StatusOrLeave : cmd::ReadByte;
    engine_.SendFrame(High(address_), c, Low(address_), 0);
}

}  // namespace morvane
