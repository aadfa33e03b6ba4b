#include "link/relay.h"

#include <chrono>
#include <ctime>

#include "link/frames.h"

namespace morvane {

void Relay::SendData(std::span<const uint8_t> request) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const long ms = long(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    lastSendTime_ = ms + 1000L * tm.tm_sec + 60000L * tm.tm_min + 3600000L * tm.tm_hour;
    dataRequest_(BytesToHex(request));
    pollCountdown_ = kPollCountdownAfterSend;
}

}  // namespace morvane
