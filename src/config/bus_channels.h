#pragma once
// The BUS panel and the BUS module window without their windows: the
// sixteen slots of a bus scan, the set points, and the channel records of
// the configuration image edited one channel at a time.
#include <array>
#include <cstdint>
#include <string>

#include "config/config_image.h"
#include "config/settings_model.h"

namespace morvane::bus {

inline constexpr int kChannels = 16;
inline constexpr int kAlarms = 8;

// One slot of the scan's 256-byte block (16 bytes each): first byte 255 no
// module, 253 an IO8 board (bytes 1 and 2 its inputs and outputs), 254 a
// temperature sensor.
struct SlotView {
    std::string kind = "?";  // "", "IO8" or "TEMP"
    std::string in = "?";    // "In:" text
    std::string out = "?";   // "Out:" text
};
SlotView DescribeSlot(const uint8_t* record16);
// Temperature of a sensor slot: (byte1 & 0x7F) + (byte2 & 3) * 0.25,
// negative when bit 7 of byte 1 is set.
double SlotTemperature(const uint8_t* record16);
// Eight bits as "0"/"1" characters, bit 7 first.
std::string BitString(uint8_t value);

// A set point as the panel shows it: "22", "22.5".
std::string FormatSetPoint(double value);
// The panel's up and down controls (no limits).
void StepSetPoint(SettingsModel& m, int channel, int delta);

// The controls of the BUS module window for one channel record.
struct ChannelControls {
    std::string name;                      // Edit2
    std::array<int, kAlarms> threshold{};  // HO1..HO8
    std::array<std::string, kAlarms> alarmText;  // HO1AT..HO8AT
    std::array<std::string, kAlarms> endText;    // HO1BT..HO8BT
    std::array<uint8_t, kAlarms> alarmMask{};    // HO1A..HO8A, bit i = "Phone" i + 1
    std::array<uint8_t, kAlarms> endMask{};      // HO1B..HO8B
};

// Store (record c from the controls) and load (record c into them).
void StoreChannel(ConfigImage& image, int channel, const ChannelControls& c, int deviceType);
ChannelControls LoadChannel(ConfigImage& image, int channel, int deviceType);

// The BUS module window's state: the channel spin, the channel whose
// record the controls hold, and the controls.
class ChannelEditor {
public:
    ChannelEditor(ConfigImage& image, int deviceType) : image_(image), deviceType_(deviceType) {}
    void SetDeviceType(int type) { deviceType_ = type; }

    // Activation: nothing is stored; the spin's channel is loaded.
    void Activate();
    // The spin changed: the shown record stored, the new one loaded.
    void ChangeChannel(int channel);
    // "Kilépés": the controls stored into the shown record.
    void Leave();

    ChannelControls& Controls() { return controls_; }
    int Channel() const { return channel_; }
    int ShownChannel() const { return shown_; }
    // "IO8 Panel" disables the thresholds, "Temp Panel" enables them (not stored).
    bool ThresholdsEnabled = true;

private:
    ConfigImage& image_;
    int deviceType_;
    ChannelControls controls_;
    int channel_ = 1;
    int shown_ = 1;
};

}  // namespace morvane::bus
