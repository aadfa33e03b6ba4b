#pragma once
// The configuration image: the PC's copy of the device memory, indexed by
// device address. Its regions and page addressing are those of the device
// memory (link/device_memory.h).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/device_memory.h"

namespace morvane {

class ConfigImage : public MemoryLayout {
public:
    // All zero except the BUS channel defaults.
    ConfigImage();

    uint8_t& operator[](size_t offset) { return bytes_[offset]; }
    uint8_t operator[](size_t offset) const { return bytes_[offset]; }
    uint8_t* Data() { return bytes_.data(); }
    const uint8_t* Data() const { return bytes_.data(); }
    size_t Size() const { return bytes_.size(); }
    std::span<uint8_t> Bytes() { return bytes_; }
    std::span<const uint8_t> Bytes() const { return bytes_; }

    // Every byte := 0 (the BUS defaults are not written again).
    void Clear();
    // The defaults of the sixteen BUS channel records.
    void WriteBusChannelDefaults();
    // Stores a text field: one byte per character, 0xFF after it when it is
    // shorter than maxLength; longer texts are cut.
    void WriteText(uint32_t offset, const std::string& text, size_t maxLength);

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace morvane
