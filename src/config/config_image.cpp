#include "config/config_image.h"

#include <algorithm>

namespace morvane {

ConfigImage::ConfigImage() : bytes_(kSize, 0) { WriteBusChannelDefaults(); }

void ConfigImage::Clear() { std::fill(bytes_.begin(), bytes_.end(), 0); }

void ConfigImage::WriteText(uint32_t offset, const std::string& text, size_t maxLength) {
    const size_t n = std::min(text.size(), maxLength);
    std::copy_n(text.begin(), n, bytes_.begin() + offset);
    if (n < maxLength) bytes_[offset + n] = 0xFF;
}

void ConfigImage::WriteBusChannelDefaults() {
    for (uint32_t c = 0; c < kBusChannelCount; ++c) {
        const uint32_t rec = kBusChannels + 256 * c;
        std::fill_n(bytes_.begin() + rec, 8, 22);
        WriteText(rec + 32, "Chanel Name", 32);
        for (uint32_t a = 1; a <= 8; ++a) {
            const uint32_t alarm = rec + 66 + 24 * (a - 1);
            const uint32_t back = rec + 78 + 24 * (a - 1);
            WriteText(alarm, "Alarm" + std::to_string(a), 10);
            WriteText(back, "Alarm back", 10);
            bytes_[alarm - 2] = 0;
            bytes_[back - 2] = 0;
        }
    }
}

}  // namespace morvane
