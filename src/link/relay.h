#pragma once
// The link over the Internet relay: each request goes out as hexadecimal
// text in a device-data request, stamped with the time it was sent, and the
// relay is polled for the answer; when the link closes the relay gets its
// start request.
#include <cstdint>
#include <span>
#include <string>

#include "foundation/signal.h"
#include "link/engine.h"

namespace morvane {

class Relay : public RelayChannel {
public:
    static constexpr int kPollCountdownAfterSend = 50;

    void SendData(std::span<const uint8_t> request) override;
    void LinkClosed() override { startRequest_(); }

    // Milliseconds since local midnight of the last send.
    long LastSendTime() const { return lastSendTime_; }
    int PollCountdown() const { return pollCountdown_; }

    // The request as hexadecimal text, for the device-data request.
    Signal<const std::string&>& DataRequest() { return dataRequest_; }
    Signal<>& StartRequest() { return startRequest_; }

private:
    long lastSendTime_ = 0;
    int pollCountdown_ = 0;
    Signal<const std::string&> dataRequest_;
    Signal<> startRequest_;
};

}  // namespace morvane
