/*
 * Builds the settings block for the eight-output module, sends it as one frame and watches for the
 * module's one-byte acknowledgement. Send packs each output's mode and clamped time into the
 * persistent 256-byte block, wraps the block in a frame, writes it and resets the receive count.
 * The port's receive event then reads the waiting bytes into Receive, which appends them to rx_.
 * The sent colour clears when the first byte after a send equals the frame's first byte.
 */
#include "link/output_module.h"

#include "foundation/view.h"
#include "link/frames.h"

namespace morvane {

const std::vector<std::string>& OutputModule::ModeItems(int output) {
    static const std::vector<std::string> two = {"Egyállapotú időzített (MONO)", "Kétállapotú (BI)"};
    static const std::vector<std::string> six = {"Egyállapotú időzített (MONO)", "Kétállapotú (BI)",
                                                 "Élesítés a kimeneten",         "GSM hiba",
                                                 "Sikertelen SMS",               "PSTN Hiba"};
    // Any output number of 2 or less, including 0 or a negative value, gets the two-item list;
    // every higher number gets the six-item list.
    return output <= 2 ? two : six;
}

OutputModule::OutputModule() : rx_(kReceiveLimit + 1), color_(kNoColor) {
    port_.OnRxChar = [this](TAsynComm32&, int count) { OnRxChar(count); };
}

std::string OutputModule::PortNameFor(const std::string& comportSetting) {
    return comportSetting.empty() ? "COM1" : comportSetting;
}

void OutputModule::Activate(const std::string& portName) {
    port_.SetDeviceName(portName);
    port_.Open();
}

void OutputModule::FillBlock(std::array<uint8_t, kBlockSize>& block, const std::array<Output, kOutputs>& outputs) {
    for (int k = 0; k < kOutputs; ++k) {
        const Output& o = outputs[size_t(k)];
        // Clamped to 1..TimeMax of the 1-based output number: output 1 with 70000 sends 65000, and
        // 0 sends 1.
        const int time = o.time < 1 ? 1 : (o.time > TimeMax(k + 1) ? TimeMax(k + 1) : o.time);
        const size_t at = kBlockFirstByte + 3 * size_t(k);
        // Any mode index other than kBistableMode is written as 0.
        block[at] = o.mode == kBistableMode ? 1 : 0;
        // High byte first: a time of 300 becomes 1, 44.
        block[at + 1] = uint8_t(time / 256);
        block[at + 2] = uint8_t(time % 256);
    }
    block[0xFF] = kTypeMark;
}

std::vector<uint8_t> OutputModule::BlockFrame(const std::array<uint8_t, kBlockSize>& block) {
    TxBufferArray tx{};
    const int n = BuildBlockFrame(tx, kCommand, 0, 0, block.data());
    return std::vector<uint8_t>(tx.begin(), tx.begin() + n);
}

void OutputModule::Send() {
    color_ = kSentColor;
    FillBlock(block_, Outputs);
    frame_ = BlockFrame(block_);
    port_.Write(frame_);
    rxCount_ = 0;
}

void OutputModule::OnRxChar(int count) {
    std::vector<uint8_t> buf(size_t(count > 0 ? count : 0));
    const int n = buf.empty() ? 0 : port_.Read(buf);
    Receive(buf.data(), n);
}

void OutputModule::Receive(const uint8_t* data, int count) {
    // Input that would run past the limit is dropped and the count restarts; rx_ holds
    // kReceiveLimit + 1 bytes, so accepted writes stay inside it.
    if (count > kReceiveLimit || rxCount_ > kReceiveLimit || rxCount_ + count > kReceiveLimit) {
        rxCount_ = 0;
        return;
    }
    for (int i = 0; i < count; ++i) rx_[size_t(rxCount_ + i)] = data[i];
    rxCount_ += count;
    // The acknowledgement is recognised only when it arrives alone as the first byte since the
    // last send; a batch of several bytes leaves the colour set.
    if (rxCount_ == 1 && !frame_.empty() && rx_[0] == frame_[0]) color_ = kNoColor;
}

}  // namespace morvane
