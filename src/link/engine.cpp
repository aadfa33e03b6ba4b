/*
 * Moves request bytes out and reply bytes in for conversations that each own some TxCel states.
 * The link timer (LinkTick) opens the port once a state is set, counts sequencerWait_ down, then
 * calls SequencerStep, which asks the owning conversation to send that state's request. Once TxCel
 * is back at 0, the same countdown closes the link. Received bytes collect in rxBuffer_ at
 * rxCount_, and each arrival runs ReplyDispatch, which hands them to the owner's reply rules.
 * Senders reset rxCount_ after each request so the answer lands at the buffer's head.
 */
#include "link/engine.h"
#include "foundation/language.h"

#include <algorithm>
#include <cstring>

#include "link/port_names.h"

namespace morvane {

LinkEngine::LinkEngine(DeviceContext& device, std::span<uint8_t> memory, View& view)
    : device_(device), memory_(memory), view_(view) {
    // Matches the 0xFF fill that ClearReceive gives the first 256 bytes.
    rxBuffer_.fill(0xFF);
    adas_.OnTimer = [this] { LinkTick(); };
    // All five periodic timers run the same LinkTick handler.
    for (CoreTimer& t : extra_) t.OnTimer = [this] { LinkTick(); };
    prompt_.OnTimer = [this] { PcCodePrompt(); };
    port_.OnRxChar = [this](TAsynComm32&, int count) { OnReceive(count); };
    port_.OnTxEmpty = [this](TAsynComm32&) {
        // Only the conversation owning the current state hears the tx-empty event; nothing happens
        // when no one owns it.
        if (Conversation* c = Owner(txCel_)) c->TxEmpty(txCel_);
    };
    port_.OnLost = [this](TAsynComm32&, const std::string& message) { OnPortLost(message); };
}

// A state that an earlier conversation already owns is only recorded in sharedStates_, because
// Owner returns the first match in add order. The check runs before this conversation is pushed,
// so duplicates within its own list are not recorded.
void LinkEngine::Add(Conversation& conversation) {
    for (const int state : conversation.States())
        if (Owner(state) != nullptr) sharedStates_.push_back(state);
    conversations_.push_back(&conversation);
}

std::vector<int> LinkEngine::AllStates() const {
    std::vector<int> all;
    for (const Conversation* c : conversations_) all.insert(all.end(), c->States().begin(), c->States().end());
    return all;
}

Conversation* LinkEngine::Owner(int txCel) const {
    for (Conversation* c : conversations_)
        if (c->Owns(txCel)) return c;
    return nullptr;
}

// ---------------------------------------------------------------- send path

void LinkEngine::SendRequest(int count) {
    // The clamp keeps a builder's count inside txBuffer_; for example, -1 sends nothing.
    count = std::clamp(count, 0, int(kTxBufferSize));
    const std::span<const uint8_t> bytes(txBuffer_.data(), size_t(count));
    // On the Internet connection the bytes go only to the relay and are dropped when no relay is
    // set.
    if (device_.ConnectionType == DeviceContext::kInternet) {
        if (relay_) relay_->SendData(bytes);
        return;
    }
    if (transport_) transport_(bytes);
    else port_.Write(bytes);
}

void LinkEngine::SendFrame(uint8_t a, uint8_t c, uint8_t b, uint8_t d) {
    SendRequest(BuildFrame(txBuffer_, a, c, b, d));
    // After the reset, the reply is written from rxBuffer_[0] over whatever an earlier answer left
    // there.
    rxCount_ = 0;
}

void LinkEngine::SendText(const char* text) {
    SendRequest(BuildText(txBuffer_, text));
    rxCount_ = 0;
}

void LinkEngine::SpeedSwitch(int threshold) {
    // The port drops to the base rate before the switch frame is written; raising it to 256000 is
    // left to the next request, as EventLog::Step does.
    port_.SetBaudRate(BaseRate());
    if (FastLink(threshold)) SendFrame(0x55, cmd::SpeedSwitch, 0, 0);
}

// ---------------------------------------------------------------- sequencer

void LinkEngine::SequencerStep() {
    // The wait is set before the owner's Step, so a Step that sets its own wait replaces it: 3
    // ticks at 256000 baud, 50 otherwise.
    stateShown_(txCel_);
    sequencerWait_ = At256k() ? 3 : 50;
    if (device_.DemoMode) {
        txCel_ = 0;
        return;
    }
    // On a closed link only the wait is set; LinkTick opens the port and steps again when the wait
    // runs out.
    if (!linkOpen_) return;
    if (Conversation* c = Owner(txCel_)) c->Step(txCel_);
}

void LinkEngine::Begin(int txCel, bool direct) {
    txCel_ = txCel;
    if (direct) SequencerStep();
}

void LinkEngine::OpenLink() {
    // A second call neither reopens the port nor signals PortOpened again.
    if (linkOpen_) return;
    linkOpen_ = true;
    const std::string name = LinkPortName();
    port_.SetDeviceName(name);
    // Over the relay the link has no port of its own.
    if (!transport_ && !OverRelay()) port_.Open();
    portOpened_(OverRelay() ? std::string("Internet") : DisplayPortName(name));
}

// ---------------------------------------------------------------- link timer

std::string LinkEngine::LinkPortName() const {
    const std::string& o = settings_.portOverride;
    // The override is used only when it starts with COM or is a device path; otherwise the stored
    // port is used, then COM1.
    if (o.starts_with("COM") || IsDevicePath(o)) return o;
    return settings_.storedPort.empty() ? std::string("COM1") : settings_.storedPort;
}

void LinkEngine::CloseLink() {
    linkOpen_ = false;
    port_.SetBaudRate(BaseRate());
    if (device_.ConnectionType == DeviceContext::kInternet && relay_) relay_->LinkClosed();
    port_.Close();
}

void LinkEngine::LinkTick() {
    stateShown_(txCel_);
    // While a lock notice is pending nothing is sent or re-sent; SendPcCode and OnPortLost clear
    // the lock.
    if (lockedState_ != 0) return;
    tickShown_(txCel_);
    for (Conversation* c : conversations_) c->Tick(txCel_, device_.PortHandedOver);
    if (!device_.PortHandedOver) return;
    // When idle, the wait left by the last step delays the close: a wait of 50 closes the link on
    // the 51st idle tick.
    if (txCel_ == 0) {
        if (!linkOpen_) return;
        if (sequencerWait_ != 0) {
            --sequencerWait_;
            return;
        }
        CloseLink();
        return;
    }
    OpenLink();
    adas_.SetInterval(At256k() ? 5 : 50);
    if (sequencerWait_ != 0) {
        --sequencerWait_;
        return;
    }
    const Conversation* owner = Owner(txCel_);
    // Partial replies are dropped before the request goes out again, except in states whose owner
    // collects bytes across ticks.
    if (!owner || !owner->CollectsOverTicks(txCel_)) rxCount_ = 0;
    SequencerStep();
    // ResendCount counts every timer-driven step, including the first of a sequence.
    ++resendCount_;
    resent_(resendCount_);
}

// The port is gone: re-sending into it would wait for ever, so the running
// sequence ends here. A later command opens the port again.
void LinkEngine::OnPortLost(const std::string& message) {
    // The state is read before it is cleared so that PortLost can report the stopped sequence.
    const int state = txCel_;
    txCel_ = 0;
    sequencerWait_ = 0;
    lockedState_ = 0;
    prompt_.SetEnabled(false);
    linkOpen_ = false;
    rxCount_ = 0;
    port_.SetBaudRate(BaseRate());
    status_("ERROR: " + message);
    portLost_(state, message);
}

// ---------------------------------------------------------------- receive side

void LinkEngine::ClearReceive() {
    // Only the first 256 bytes are refilled, which is the size of a memory block and of a log
    // block.
    std::fill_n(rxBuffer_.begin(), 256, 0xFF);
    rxCount_ = 0;
}

void LinkEngine::OnReceive(int count) {
    // The RX lamp shows for count/10 ticks, at least 3: 6 bytes give 3 ticks, 257 bytes give 25.
    rxLedTicks_ = std::max(count / 10, 3);
    // With both counts at most 2000, rxCount_ + count stays at most 4000, inside the 5004-byte
    // buffer.
    if (count > kRxGuard || rxCount_ > kRxGuard) {
        // Oversized input is thrown away; it is read off the port so that it
        // does not keep signalling.
        uint8_t scratch[512];
        int left = count;
        while (left > 0) {
            const int n = port_.Read(std::span<uint8_t>(scratch, size_t(std::min(left, int(sizeof scratch)))));
            if (n <= 0) break;
            left -= n;
        }
        rxCount_ = 0;
        return;
    }
    const int n = port_.Read(std::span<uint8_t>(rxBuffer_.data() + rxCount_, size_t(count)));
    if (n <= 0) return;
    rxCount_ += n;
    ReplyDispatch();
}

void LinkEngine::ReplyBytes(std::span<const uint8_t> bytes) {
    const int count = int(bytes.size());
    rxLedTicks_ = std::max(count / 10, 3);
    // These bytes are already read, so an oversized batch is simply dropped along with whatever
    // was held.
    if (count > kRxGuard || rxCount_ > kRxGuard) {
        rxCount_ = 0;
        return;
    }
    std::memcpy(rxBuffer_.data() + rxCount_, bytes.data(), bytes.size());
    rxCount_ += count;
    ReplyDispatch();
}

bool LinkEngine::TakeBlock(std::span<uint8_t, 256> block) {
    // Needs exactly 257 bytes whose last equals the ByteSum of the first 256; 256 bytes keep
    // waiting, and 258 never match.
    if (rxCount_ != 257 || rxBuffer_[256] != ByteSum({rxBuffer_.data(), 256})) return false;
    std::copy_n(rxBuffer_.begin(), 256, block.begin());
    ClearReceive();
    return true;
}

bool LinkEngine::LockNotice() {
    // The last two bytes are not checked, and the buffer is not cleared.
    if (rxCount_ == 6 && rxBuffer_[0] == 0xAB && rxBuffer_[1] == 0xFF && rxBuffer_[2] == 0xFF && rxBuffer_[3] == 0xFF) {
        lockedState_ = txCel_;
        prompt_.SetEnabled(false);
        // Switching the prompt timer off and on again re-arms it from this notice.
        prompt_.SetEnabled(true);
        return true;
    }
    return false;
}

// Replies carry no length or start marker: the state that sent the request
// says what shape the answer has (exact length, fixed pattern or keyword
// offset). The rules run in a fixed order: the owner's early rules, the lock
// notice, the owner's block, acknowledgement and text rules, then the
// six-byte answer with its check pair.
void LinkEngine::ReplyDispatch() {
    const int state = txCel_;
    Conversation* owner = Owner(state);
    // Early rules run before the lock check, so an owner can claim bytes that would match a lock
    // notice.
    if (owner && owner->EarlyReply(state)) return;
    if (LockNotice()) return;
    if (owner && owner->Reply(state)) return;
    // Shorter input waits for more bytes; longer input that no rule took stays until the next
    // request resets the count.
    if (rxCount_ != 6) return;
    const uint8_t* f = rxBuffer_.data();
    // This runs before FrameValid, so an owner can accept six-byte answers that fail the check
    // pair.
    if (owner && owner->UncheckedFrame(state, f)) return;
    if (!FrameValid(f)) {
        rxCount_ = 0;
        return;
    }
    // A valid answer leaves a 5-tick wait, which an owner's Frame can replace by stepping or by
    // setting its own wait.
    sequencerWait_ = 5;
    if (owner && owner->Frame(state, f)) return;
    ClearReceive();
}

// ---------------------------------------------------------------- PC security code

void LinkEngine::PcCodePrompt() {
    prompt_.SetEnabled(false);
    const auto code = view_.Prompt(MessageText(Msg::PcSecurityCode), MessageText(Msg::EnterSecurityCode));
    // A cancelled or empty entry sends nothing, and the lock stays set.
    if (!code || code->empty()) return;
    SendPcCode(*code);
}

void LinkEngine::SendPcCode(const std::string& code) {
    // Opens the port directly rather than through OpenLink, so PortOpened is not signalled.
    if (!transport_ && !OverRelay()) {
        port_.SetDeviceName(LinkPortName());
        port_.Open();
    }
    linkOpen_ = true;
    SendRequest(BuildPcCodeFrame(txBuffer_, code));
    rxCount_ = 0;
    sequencerWait_ = 50;
    // Sends the current state's request straight after the code; SequencerStep then sets its own
    // wait in place of the 50.
    SequencerStep();
    lockedState_ = 0;
}

}  // namespace morvane
