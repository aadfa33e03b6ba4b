#pragma once
// The configurator's link over the Internet relay ("Internet" connection).
//
// Each request goes out as hexadecimal text in a device-data request,
// stamped with the time it was sent (LastSendTime), and starts the poll
// countdown; the poll timer HTTPrx asks the relay for the device's answer on
// a fixed schedule, and a "P400" answer is fed to the engine's receive
// handler as if it had come from the port. An "AES=" answer changes the key
// of the password transform. When the link closes the relay gets its start
// request, as it does when the configurator window is activated.
//
// The requests travel on the program's RelayLine; without one (no relay
// configured) they are only counted and signalled.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/core_timer.h"
#include "foundation/signal.h"
#include "link/engine.h"
#include "link/relay_line.h"
#include "link/relay_protocol.h"

namespace morvane {

class Relay : public RelayChannel {
public:
    explicit Relay(LinkEngine& engine);
    ~Relay() override;
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    void SetLine(RelayLine* line) { line_ = line; }
    RelayLine* Line() const { return line_; }

    // SendRequest in "Internet" mode: LastSendTime, the device-data request,
    // the poll countdown.
    void SendData(std::span<const uint8_t> request) override;
    // The link closed while idle.
    void LinkClosed() override { RelayStart(); }
    // A text typed in the monitor window: the device-data request and the
    // poll countdown, without LastSendTime.
    void SendTyped(std::span<const uint8_t> bytes);
    // The start request; its failures are ignored.
    void RelayStart();
    // The configurator window was activated: the poll timer runs (it stops
    // itself unless the connection is "Internet"), and in "Internet" mode the
    // start request goes out.
    void Activated();

    // HTTPrx, every 100 ms: the poll schedule.
    void PollRelay();
    CoreTimer& HttpRx() { return httpRx_; }

    // Milliseconds since local midnight of the last send.
    long LastSendTime() const { return lastSendTime_; }
    int PollCountdown() const { return pollCountdown_; }
    void SetPollCountdown(int ticks) { pollCountdown_ = ticks; }
    // The text of the last poll reply.
    const std::string& PollReply() const { return pollReply_; }

    // The request as hexadecimal text, for the device-data request.
    Signal<const std::string&>& DataRequest() { return dataRequest_; }
    // The device's bytes of a "P400" reply, before the receive handler runs.
    Signal<const std::vector<uint8_t>&>& Answer() { return answer_; }
    // The relay label: "HTTP rx: " and the reply's first four characters.
    Signal<const std::string&>& RxLabel() { return rxLabel_; }
    // The ping label: "ping:", the milliseconds since LastSendTime, "mSec".
    Signal<const std::string&>& PingLabel() { return pingLabel_; }
    // A data or poll request failed (network or HTTP error); the text is
    // also shown once through the view until a request succeeds again.
    Signal<const std::string&>& Failed() { return failed_; }
    // The last failure, empty after a success.
    const std::string& LastError() const { return lastError_; }

    // The reply rules of a poll.
    void TakePollReply(const std::string& reply);

private:
    void Post(RelayRequest kind, const std::string& hex, bool resend = false);
    void Failure(const std::string& text);
    void Success();

    LinkEngine& engine_;
    RelayLine* line_ = nullptr;
    CoreTimer httpRx_{"HTTPrx", 100, false};
    long lastSendTime_ = 0;
    int pollCountdown_ = 0;
    std::string pollReply_;
    std::string lastError_;
    std::string lastShown_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Signal<const std::string&> dataRequest_;
    Signal<const std::vector<uint8_t>&> answer_;
    Signal<const std::string&> rxLabel_;
    Signal<const std::string&> pingLabel_;
    Signal<const std::string&> failed_;
};

}  // namespace morvane
