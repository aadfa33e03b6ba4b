#pragma once
// The configuration image: the PC's copy of the device memory, indexed by
// device address. Its regions and page addressing are those of the device
// memory (link/device_memory.h).
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "link/device_memory.h"

namespace morvane {

// Memory that is already zero, from the system in 2 MiB pages where it
// allows them; throws std::bad_alloc.
void* AllocateZeroed(size_t bytes);
void FreeZeroed(void* p, size_t bytes);

// Hands out zeroed memory and leaves the elements default-initialised, so a
// 4 MiB image costs nothing until it is touched, and writing it to a file
// does not fault in a thousand small pages.
template <typename T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateZeroed(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { FreeZeroed(p, n * sizeof(T)); }
    template <typename U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    bool operator==(const ZeroedAllocator<U>&) const {
        return true;
    }
};

class ConfigImage : public MemoryLayout {
public:
    // All zero except the BUS channel defaults.
    ConfigImage();
    // Copies and releases are compiled once, with the library: four
    // megabytes element by element are slow wherever the caller is built
    // without optimisation (the tests are).
    ConfigImage(const ConfigImage& other);
    ConfigImage(ConfigImage&& other) noexcept;
    ConfigImage& operator=(const ConfigImage& other);
    ConfigImage& operator=(ConfigImage&& other) noexcept;
    ~ConfigImage();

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
    std::vector<uint8_t, ZeroedAllocator<uint8_t>> bytes_;
};

}  // namespace morvane
