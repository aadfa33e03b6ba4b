#pragma once
// The monitor: the device copies its GSM module's traffic to the line while
// monitor mode is on. 80 switches it on, 81 off (and then leaves GSM modem
// mode with 02 02 00 00); in 82 every reception is pass-through text. The
// "Monitor+AT" form reaches 82 through GSM modem mode instead (20, 21) and
// lets the user type AT commands, which go out without touching the request
// state.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/signal.h"
#include "link/conversation.h"
#include "link/engine.h"

namespace morvane {

class Monitor : public Conversation {
public:
    static constexpr int kOn = 80;
    static constexpr int kOff = 81;
    static constexpr int kRunning = 82;  // monitor mode is on: the traffic passes through
    // Endings of a typed text: "Send AT" and "SMS end".
    static constexpr uint8_t kCommandEnd = 13;
    static constexpr uint8_t kSmsEnd = 26;
    static constexpr size_t kTypedMax = 1024;

    explicit Monitor(LinkEngine& engine) : engine_(engine) {}

    static constexpr int kStates[] = {kOn, kOff, kRunning};
    std::span<const int> States() const override { return kStates; }
    void Step(int txCel) override;
    bool Reply(int txCel) override;
    bool Frame(int txCel, const uint8_t* f) override;
    void Tick(int txCel, bool handedOver) override;

    // A typed text (bytes in the device's code page) and its ending, in one
    // write as the send path does it, from the monitor's own buffer: the
    // request state, its wait and the transmit buffer stay as they are; the
    // module's answer arrives as pass-through text. A text longer than
    // kTypedMax bytes is cut there. False when nothing was sent: an empty
    // text, or the "Internet" connection without a relay path.
    bool SendTyped(std::string_view text, uint8_t ending);

    // The "Internet" connection's path for typed texts (the relay's
    // device-data request with the bytes as hexadecimal text, its poll due at
    // once, no send time recorded). Unset, typed texts are not sent there.
    void SetRelayPath(std::function<void(std::span<const uint8_t>)> path) { relayPath_ = std::move(path); }

    // Pass-through text as received: bytes 0 to 9 are dropped, CR and LF
    // stay; the characters are in the device's code page.
    Signal<const std::string&>& Text() { return text_; }

private:
    // GSM modem mode's "AT" check (21) keeps one byte of its answer in the
    // receive buffer for the command that follows; a command sends a request
    // first, which clears it, but the monitor sends none. Set while 21 is
    // seen, so that the first reception in 82 leaves that byte out.
    void DropModemCheckByte();

    LinkEngine& engine_;
    bool afterModemCheck_ = false;
    std::function<void(std::span<const uint8_t>)> relayPath_;
    uint8_t typed_[kTypedMax + 1] = {};
    Signal<const std::string&> text_;
};

}  // namespace morvane
