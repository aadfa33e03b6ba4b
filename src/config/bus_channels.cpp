/*
 * Decodes the 16-byte slots of a bus scan into display text, formats and steps set points, and
 * copies one bus channel record between the configuration image and a ChannelControls.
 * ChannelEditor keeps one channel's controls loaded, and shown_ names the record they came from.
 * Every channel change or leave writes the controls back to that record before anything else is
 * loaded.
 */
#include "config/bus_channels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "config/device_charmap.h"
#include "config/memory_map.h"

namespace morvane::bus {

std::string BitString(uint8_t value) {
    std::string s;
    // Bit 7 goes first, so 0x05 gives "00000101".
    for (int b = 7; b >= 0; --b) s += (value >> b) & 1 ? '1' : '0';
    return s;
}

double SlotTemperature(const uint8_t* r) {
    // Bit 7 of byte 1 is the sign, its low seven bits the whole degrees, and the low two bits of
    // byte 2 add quarters: bytes 0x96 and 2 give -(22 + 0.5) = -22.5.
    const double t = (r[1] & 0x7F) + (r[2] & 3) * 0.25;
    return (r[1] & 0x80) ? -t : t;
}

SlotView DescribeSlot(const uint8_t* r) {
    SlotView v;
    switch (r[0]) {
    case 255:
        v.kind = "";
        v.in = "";
        v.out = "";
        break;
    case 253:
        v.kind = "IO8";
        v.in = BitString(r[1]);
        v.out = BitString(r[2]);
        break;
    case 254:
        v.kind = "TEMP";
        v.in = FormatSetPoint(SlotTemperature(r)) + " C";
        v.out = "";
        break;
    // Any other first byte leaves the "?" defaults of SlotView.
    default:
        break;
    }
    return v;
}

std::string FormatSetPoint(double value) {
    char buf[32];
    // Fifteen significant digits drop trailing zeros, so 22.0 prints "22" and 22.5 prints "22.5".
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

void StepSetPoint(SettingsModel& m, int channel, int delta) {
    // Channels run from 1 to kChannels and index SetPoint from zero; any other channel is ignored.
    if (channel < 1 || channel > kChannels) return;
    m.SetPoint[size_t(channel - 1)] += delta;
}

void StoreChannel(ConfigImage& image, int channel, const ChannelControls& c, int deviceType) {
    if (channel < 1 || channel > kChannels) return;
    const uint32_t rec = mm::BusChannelOffset(channel);
    // Thresholds are stored as single bytes, so 300 is kept as 44.
    for (int a = 0; a < kAlarms; ++a) image[rec + mm::kBusThresholds + uint32_t(a)] = uint8_t(c.threshold[size_t(a)]);
    WriteImageText(image, rec + mm::kBusName, c.name, 32, deviceType);
    for (int a = 1; a <= kAlarms; ++a) {
        const size_t i = size_t(a - 1);
        WriteImageText(image, rec + mm::BusAlarmTextOffset(a), c.alarmText[i], 10, deviceType);
        WriteImageText(image, rec + mm::BusBackTextOffset(a), c.endText[i], 10, deviceType);
        image[rec + mm::BusAlarmMaskOffset(a)] = c.alarmMask[i];
        image[rec + mm::BusBackMaskOffset(a)] = c.endMask[i];
    }
}

ChannelControls LoadChannel(ConfigImage& image, int channel, int deviceType) {
    ChannelControls c;
    if (channel < 1 || channel > kChannels) return c;
    const uint32_t rec = mm::BusChannelOffset(channel);
    c.name = ReadImageText(image, rec + mm::kBusName, deviceType);
    for (int a = 1; a <= kAlarms; ++a) {
        const size_t i = size_t(a - 1);
        c.threshold[i] = image[rec + mm::kBusThresholds + i];
        c.alarmText[i] = ReadImageText(image, rec + mm::BusAlarmTextOffset(a), 10, deviceType);
        c.endText[i] = ReadImageText(image, rec + mm::BusBackTextOffset(a), 10, deviceType);
        c.alarmMask[i] = image[rec + mm::BusAlarmMaskOffset(a)];
        c.endMask[i] = image[rec + mm::BusBackMaskOffset(a)];
    }
    return c;
}

void ChannelEditor::Activate() {
    // With shown_ at zero during the load, no record counts as shown, so nothing is written back
    // here.
    shown_ = 0;
    controls_ = LoadChannel(image_, channel_, deviceType_);
    shown_ = channel_;
}

void ChannelEditor::ChangeChannel(int channel) {
    // Clamping turns 0 into 1 and 20 into 16.
    channel = std::clamp(channel, 1, kChannels);
    // Storing before loading keeps the edits made on the old channel; choosing the same channel
    // stores it and reloads it.
    if (shown_ != 0) StoreChannel(image_, shown_, controls_, deviceType_);
    channel_ = channel;
    controls_ = LoadChannel(image_, channel_, deviceType_);
    shown_ = channel_;
}

void ChannelEditor::Leave() {
    if (shown_ != 0) StoreChannel(image_, shown_, controls_, deviceType_);
}

}  // namespace morvane::bus
