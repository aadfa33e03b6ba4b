#pragma once
// The eight-output extension module ("VUZ-AD8", type '>'): a port of its
// own, no sequencer. The only request is one block frame with the eight
// outputs' settings; the module acknowledges it with one byte, the frame's
// first byte. Nothing is read back.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/async_comm.h"

namespace morvane {

class OutputModule {
public:
    static constexpr int kOutputs = 8;
    static constexpr int kBlockSize = 256;
    static constexpr int kFrameSize = 262;
    static constexpr int kReceiveLimit = 2000;
    static constexpr uint8_t kCommand = 0xF6;
    static constexpr uint8_t kTypeMark = 0x3E;  // block byte 0xFF
    static constexpr uint32_t kBlockFirstByte = 0x40;  // output k at 0x40 + 3k
    // The window colour: red from a send until the acknowledgement.
    static constexpr uint32_t kSentColor = 0xFF0000;

    // One output page: its mode choice (item index) and its time.
    struct Output {
        int mode = 0;  // "Egyállapotú időzített (MONO)"
        int time = 3;
    };
    // The mode choices of output n (1..8): two for outputs 1 and 2, six for the others.
    static const std::vector<std::string>& ModeItems(int output);
    static int TimeMax(int output) { return output == 1 ? 65000 : 65535; }
    static constexpr int kBistableMode = 1;  // "Kétállapotú (BI)"

    OutputModule();
    OutputModule(const OutputModule&) = delete;
    OutputModule& operator=(const OutputModule&) = delete;

    TAsynComm32& Port() { return port_; }
    // The port name from the "comport" setting: the setting, or "COM1" when empty.
    static std::string PortNameFor(const std::string& comportSetting);
    // Activation: the port opened on that name with the serial layer's defaults.
    void Activate(const std::string& portName);
    // Closing the window.
    void Close() { port_.Close(); }

    std::array<Output, kOutputs> Outputs{};

    // "Elküldés": the block filled from the pages, the frame written, the
    // receive count reset; the window turns red.
    void Send();
    // The block and frame of the last send (the block is kept for the whole run).
    const std::array<uint8_t, kBlockSize>& Block() const { return block_; }
    const std::vector<uint8_t>& LastFrame() const { return frame_; }
    // Fills bytes 0x40..0x57 and 0xFF of the block from the outputs.
    static void FillBlock(std::array<uint8_t, kBlockSize>& block, const std::array<Output, kOutputs>& outputs);
    // The block frame: A = data sum, C = 0xF6, B = D = 0, the check pair, the data.
    static std::vector<uint8_t> BlockFrame(const std::array<uint8_t, kBlockSize>& block);

    // The received bytes (the port's receive event calls this).
    void Receive(const uint8_t* data, int count);
    // The window's colour: kSentColor, or kNoColor (the button face) once acknowledged.
    uint32_t WindowColor() const { return color_; }
    int ReceiveCount() const { return rxCount_; }

private:
    void OnRxChar(int count);

    TAsynComm32 port_;
    std::array<uint8_t, kBlockSize> block_{};
    std::vector<uint8_t> frame_;
    std::vector<uint8_t> rx_;
    int rxCount_ = 0;
    uint32_t color_;
};

}  // namespace morvane
