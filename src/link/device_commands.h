#pragma once
// Device commands of the service menus that are single requests: the life
// signal, an output test, the BUS scan, erasing the memory chip, calls,
// restart, the GSM firmware start, the external RS232 call and "Send_256".
#include <array>
#include <cstdint>

#include "link/conversation.h"
#include "link/engine.h"
#include "foundation/signal.h"

namespace morvane {

class DeviceCommands : public Conversation {
public:
    static constexpr int kLifeSignal = 10;    // 02 04 10 01
    static constexpr int kOutputTest = 70;    // "Teszt" of an output
    static constexpr int kBusScan = 140;      // the BUS modules answer with a block
    static constexpr int kEraseChip = 180;    // "Erase CHIP 25Q32", then the version byte as a sign of life
    static constexpr int kEraseCheck = 181;
    static constexpr int kCall = 190;         // "Test CALL"
    static constexpr int kRestart = 200;
    static constexpr int kGsmFirmware = 202;
    static constexpr int kRs232Call = 10001;  // "Külső RS232 hivas"
    static constexpr int kSend256 = 100000;   // "Send_256"

    explicit DeviceCommands(LinkEngine& engine) : engine_(engine) {}

    static constexpr int kStates[] = {kLifeSignal, kOutputTest, kBusScan,   kEraseChip, kEraseCheck,
                                      kCall,       kRestart,    kGsmFirmware, kRs232Call, kSend256};
    std::span<const int> States() const override { return kStates; }
    void Step(int txCel) override;
    bool Reply(int txCel) override;
    bool Frame(int txCel, const uint8_t* f) override;

    // Starts the command; direct: it sends its first request itself,
    // otherwise the link timer sends it.
    void Start(int txCel, bool direct) { engine_.Begin(txCel, direct); }
    void SetOutputNumber(int output) { outputNumber_ = output; }  // 1..4
    void SetCallNumber(int number) { callNumber_ = number; }
    void SetRs232Number(int number) { rs232Number_ = number; }
    // The BUS scan's answer: 16 slot records of 16 bytes.
    Signal<const std::array<uint8_t, 256>&>& BusSlots() { return busSlots_; }

private:
    LinkEngine& engine_;
    int outputNumber_ = 1;
    int callNumber_ = 0;
    int rs232Number_ = 0;
    Signal<const std::array<uint8_t, 256>&> busSlots_;
};

}  // namespace morvane
