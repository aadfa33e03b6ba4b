#include "link/relay.h"

#include <memory>

#include "foundation/hex.h"

namespace morvane {

Relay::Relay(LinkEngine& engine) : engine_(engine) { httpRx_.OnTimer = [this] { PollRelay(); }; }

Relay::~Relay() { *alive_ = false; }

void Relay::SendData(std::span<const uint8_t> request) {
    lastSendTime_ = MillisecondsSinceMidnight();
    const std::string hex = BytesToHex(request);
    dataRequest_(hex);
    // The sequencer's requests: a re-send of bytes still waiting is one.
    Post(RelayRequest::Data, hex, true);
    pollCountdown_ = kPollCountdownAfterSend;
}

void Relay::SendTyped(std::span<const uint8_t> bytes) {
    const std::string hex = BytesToHex(bytes);
    dataRequest_(hex);
    Post(RelayRequest::Data, hex);
    pollCountdown_ = kPollCountdownAfterSend;
}

void Relay::RelayStart() {
    if (!line_) return;
    RelayLine::Call call;
    call.kind = RelayRequest::Start;
    call.txCel = [this] { return engine_.TxCel(); };
    line_->Send(std::move(call));  // its reply is logged only, its failure ignored
}

void Relay::Activated() {
    httpRx_.SetEnabled(true);
    if (engine_.Device().ConnectionType == DeviceContext::kInternet) RelayStart();
}

void Relay::Post(RelayRequest kind, const std::string& hex, bool resend) {
    if (!line_) return;
    RelayLine::Call call;
    call.kind = kind;
    call.hex = hex;
    call.resend = resend;
    call.txCel = [this] { return engine_.TxCel(); };
    std::weak_ptr<bool> alive = alive_;
    call.done = [this, alive, kind](const HttpReply& reply) {
        if (!alive.lock()) return;
        if (!reply.ok) {
            Failure(reply.error);
            return;
        }
        Success();
        if (kind == RelayRequest::Poll) TakePollReply(reply.body);
    };
    line_->Send(std::move(call));
}

// Every 100 ms. The countdown runs only after a device-data request; a poll
// still on its way when the next one is due makes that one unnecessary.
void Relay::PollRelay() {
    if (engine_.Device().ConnectionType != DeviceContext::kInternet) {
        httpRx_.SetEnabled(false);
        return;
    }
    if (pollCountdown_ <= 0) return;
    if (--pollCountdown_ == 0) {
        pollCountdown_ = engine_.LinkOpen() ? kPollReloadOpen : kPollReloadClosed;
        return;
    }
    if (!PollDue(pollCountdown_, engine_.TxCel())) return;
    if (line_ && line_->Pending(RelayRequest::Poll)) return;
    Post(RelayRequest::Poll, {});
}

void Relay::TakePollReply(const std::string& reply) {
    pollReply_ = reply;
    rxLabel_("HTTP rx: " + reply.substr(0, 4));
    if (const std::optional<uint32_t> key = KeyOfReply(reply)) {
        if (line_) line_->SetKey(*key);
        return;
    }
    const std::optional<std::vector<uint8_t>> bytes = AnswerOfReply(reply);
    if (!bytes) return;  // any other reply, or one without answer bytes: only logged
    pingLabel_("ping:" + std::to_string(MillisecondsSinceMidnight() - lastSendTime_) + "mSec");
    answer_(*bytes);
    // The answer fills the receive buffer from its start, as if the port had
    // delivered it, and the receive handler runs on it.
    engine_.SetRxCount(0);
    engine_.ReplyBytes(*bytes);
}

void Relay::Failure(const std::string& text) {
    lastError_ = text;
    failed_(text);
    // A relay that is down fails every poll of the schedule: one message per
    // distinct failure until a request gets through again.
    if (text == lastShown_) return;
    lastShown_ = text;
    engine_.Messages().Message(text);
}

void Relay::Success() {
    lastError_.clear();
    lastShown_.clear();
}

}  // namespace morvane
