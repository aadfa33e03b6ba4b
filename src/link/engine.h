#pragma once
// The link engine: the request state TxCel and its sequencer step, the send
// path, the link timer that opens the port, counts the reply wait down,
// re-sends the current request when it runs out and closes the port when
// idle, and the intake of received bytes with the rules that hold for every
// state (the 2000-byte guard, the device's lock notice and the PC security
// code prompt). What a state sends and what its reply means belongs to the
// conversation that owns the state; the engine routes both by TxCel.
//
// Everything runs on the user-interface thread (or the poll loop of the
// command-line tool). The engine owns its serial port and its timers.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "foundation/core_timer.h"
#include "foundation/signal.h"
#include "foundation/view.h"
#include "link/async_comm.h"
#include "link/conversation.h"
#include "link/frames.h"
#include "link/link_context.h"

namespace morvane {

// Carries the request bytes over the "Internet" connection instead of the
// port (the relay conversation).
class RelayChannel {
public:
    virtual ~RelayChannel() = default;
    virtual void SendData(std::span<const uint8_t> request) = 0;
    // The link closed while idle: the relay's start request.
    virtual void LinkClosed() = 0;
};

class LinkEngine {
public:
    static constexpr size_t kRxBufferSize = 5004;
    static constexpr int kRxGuard = 2000;

    LinkEngine(DeviceContext& device, std::span<uint8_t> memory, View& view);
    LinkEngine(const LinkEngine&) = delete;
    LinkEngine& operator=(const LinkEngine&) = delete;

    // The conversations, each owning its states. A state that a conversation
    // added earlier already owns is recorded (SharedStates) and stays with
    // the earlier owner.
    void Add(Conversation& conversation);
    // States named by more than one conversation; empty in a sound link.
    const std::vector<int>& SharedStates() const { return sharedStates_; }
    // Every state of every conversation, in the order they were added.
    std::vector<int> AllStates() const;
    void SetRelay(RelayChannel* relay) { relay_ = relay; }
    // The "Internet" connection: requests go to the relay, no port is opened.
    bool OverRelay() const { return device_.ConnectionType == DeviceContext::kInternet; }

    // ---- state
    int TxCel() const { return txCel_; }
    void SetTxCel(int txCel) { txCel_ = txCel; }
    int SequencerWait() const { return sequencerWait_; }
    void SetSequencerWait(int ticks) { sequencerWait_ = ticks; }
    int ReturnState() const { return returnState_; }
    void SetReturnState(int txCel) { returnState_ = txCel; }
    // The sequence that started a chain of states (the test bench).
    int CallerState() const { return callerState_; }
    void SetCallerState(int txCel) { callerState_ = txCel; }
    // The state that met the device's lock notice; 0 when not locked.
    int LockedState() const { return lockedState_; }
    bool LinkOpen() const { return linkOpen_; }
    // Marks the link open without opening the port: for owners that carry the
    // bytes themselves (SetTransport).
    void SetLinkOpen(bool open) { linkOpen_ = open; }
    int ResendCount() const { return resendCount_; }
    // The unit a transfer is at: page number, record, byte index.
    int TransferIndex() const { return transferIndex_; }
    void SetTransferIndex(int index) { transferIndex_ = index; }
    // Byte reads use command 2 while the module status window is open.
    bool StatusReadFlag() const { return statusReadFlag_; }
    void SetStatusReadFlag(bool on) { statusReadFlag_ = on; }

    // Transfer progress (mirrored by the progress bars).
    int ProgressPosition() const { return progressPosition_; }
    int ProgressMax() const { return progressMax_; }
    void SetProgress(int position, int max) {
        progressPosition_ = position;
        progressMax_ = max;
    }
    void ProgressStep() { ++progressPosition_; }
    // The window whose progress bar mirrors a transfer (2 the version
    // message, 3 the sound upload; 0 none).
    int ProgressOwner() const { return progressOwner_; }
    void SetProgressOwner(int owner) { progressOwner_ = owner; }
    // The "RX" lamp: ticks left to show it; the host counts them down.
    int RxLedTicks() const { return rxLedTicks_; }
    void CountRxLedDown() {
        if (rxLedTicks_ > 0) --rxLedTicks_;
    }

    DeviceContext& Device() { return device_; }
    const DeviceContext& Device() const { return device_; }
    std::span<uint8_t> Memory() { return memory_; }
    View& Messages() { return view_; }
    const LinkSettings& Settings() const { return settings_; }
    void SetSettings(LinkSettings settings) { settings_ = std::move(settings); }

    // ---- buffers
    TxBufferArray& TxBuffer() { return txBuffer_; }
    const TxBufferArray& TxBuffer() const { return txBuffer_; }
    std::span<const uint8_t> Received() const { return {rxBuffer_.data(), size_t(rxCount_)}; }
    uint8_t* RxData() { return rxBuffer_.data(); }
    int RxCount() const { return rxCount_; }
    void SetRxCount(int count) { rxCount_ = count; }
    // A whole memory block: 256 bytes and their sum. Copies it out and clears
    // the receive buffer; false (nothing changed) for anything else.
    bool TakeBlock(std::span<uint8_t, 256> block);

    // ---- send path
    void SendRequest(int count);
    // Bytes straight to the serial line, never through the relay.
    void WriteToPort(std::span<const uint8_t> bytes) {
        if (transport_) transport_(bytes);
        else port_.Write(bytes);
    }
    // A six-byte frame, then the reply count is reset.
    void SendFrame(uint8_t a, uint8_t c, uint8_t b, uint8_t d);
    // An AT text (with its ending), then the reply count is reset.
    void SendText(const char* text);
    // Replaces the serial write (tests and tools drive the link without a port).
    void SetTransport(std::function<void(std::span<const uint8_t>)> transport) { transport_ = std::move(transport); }

    // ---- sequencer
    void SequencerStep();
    // Starts a sequence at the state. A direct start runs the sequencer now
    // (on an open link the request goes out at once; on a closed one the
    // sequencer only sets its wait); otherwise the link timer opens the port
    // and sends the request once the current wait has run out.
    void Begin(int txCel, bool direct);
    // Opens the port now, as the link timer's first tick of a sequence does
    // (for hosts that hold the port for a whole job).
    void OpenLink();

    // ---- link timer
    void LinkTick();
    CoreTimer& Adas() { return adas_; }
    // The four further one-second timers that run the same handler.
    CoreTimer& ExtraTimer(int i) { return extra_[i]; }
    CoreTimer& PromptTimer() { return prompt_; }

    // ---- receive side
    void ClearReceive();
    // The port signalled `count` waiting bytes.
    void OnReceive(int count);
    // Intake of bytes already read (the port path and the relay poll end here).
    void ReplyBytes(std::span<const uint8_t> bytes);
    // Applies the reply rules to the bytes held.
    void ReplyDispatch();
    // The PC security code prompt (the prompt timer, and the unlock command).
    void PcCodePrompt();
    void SendPcCode(const std::string& code);

    // ---- port
    TAsynComm32& Port() { return port_; }
    bool At256k() const { return port_.BaudRate() == TBaudRate::cbr256000; }
    TBaudRate BaseRate() const { return device_.Use4800Baud ? TBaudRate::cbr4800 : TBaudRate::cbr9600; }
    // The port name the link opens.
    std::string LinkPortName() const;
    // Back to the base rate; on a USB link to a device at `threshold` or
    // later, the request that switches both sides to 256000 baud.
    void SpeedSwitch(int threshold);
    void RestoreSpeed() { port_.SetBaudRate(BaseRate()); }
    // 256000 baud when the device takes it on a USB link from `threshold` on.
    bool FastLink(int threshold) const {
        return device_.ConnectionType == DeviceContext::kUsb && device_.DeviceVersion >= threshold;
    }

    // ---- events
    Signal<const std::string&>& Status() { return status_; }      // status bar panel 3
    Signal<int>& StateShown() { return stateShown_; }              // "TxCel: " label
    Signal<int>& TickShown() { return tickShown_; }                // "TXcel: " label, each unlocked tick
    Signal<int>& Resent() { return resent_; }                      // "TX_re_semd: " label
    Signal<const std::string&>& PortOpened() { return portOpened_; }  // the port's display name
    // The port vanished (unplugged adapter, closed pseudo-terminal): the
    // sequence that was running (its state is given) has been stopped, the
    // link is closed and the status text says so. The text is the port's
    // own message, naming the device path.
    Signal<int, const std::string&>& PortLost() { return portLost_; }
    void SetStatus(const std::string& text) { status_(text); }

private:
    Conversation* Owner(int txCel) const;
    void CloseLink();
    bool LockNotice();
    void OnPortLost(const std::string& message);

    DeviceContext& device_;
    std::span<uint8_t> memory_;
    View& view_;
    LinkSettings settings_;
    std::vector<Conversation*> conversations_;
    std::vector<int> sharedStates_;
    RelayChannel* relay_ = nullptr;
    std::function<void(std::span<const uint8_t>)> transport_;
    TAsynComm32 port_;
    CoreTimer adas_{"adas", 1000, true};
    CoreTimer extra_[4] = {{"Timer1", 1000, true}, {"Timer2", 1000, true}, {"Timer3", 1000, true}, {"Timer4", 1000, true}};
    CoreTimer prompt_{"PromptTimer", 500, false};

    int txCel_ = 0;
    int sequencerWait_ = 0;
    int returnState_ = 0;
    int callerState_ = 0;
    int lockedState_ = 0;
    bool linkOpen_ = false;
    int resendCount_ = 0;
    int transferIndex_ = 0;
    bool statusReadFlag_ = false;
    int progressPosition_ = 0;
    int progressMax_ = 100;
    int rxLedTicks_ = 0;
    int progressOwner_ = 0;
    TxBufferArray txBuffer_{};
    std::array<uint8_t, kRxBufferSize> rxBuffer_{};
    int rxCount_ = 0;

    Signal<const std::string&> status_;
    Signal<int> stateShown_;
    Signal<int> tickShown_;
    Signal<int> resent_;
    Signal<const std::string&> portOpened_;
    Signal<int, const std::string&> portLost_;
};

}  // namespace morvane
