/*
 * Supplies already-zero memory for the configuration image and writes the image's BUS channel
 * defaults. Allocations under 2 MiB come from calloc; larger ones come from an anonymous mapping
 * trimmed to a 2 MiB boundary and marked for huge pages. FreeZeroed must get the same size as the
 * allocation, to pick the matching release and unmap the same page-rounded length. The vector's
 * allocator leaves elements default-initialised, so the image's zero bytes come from this zeroed
 * memory alone.
 */
#include "config/config_image.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

namespace morvane {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
}

void* AllocateZeroed(size_t bytes) {
    if (bytes < kHugePage) {
        if (void* p = std::calloc(bytes, 1)) return p;
        throw std::bad_alloc();
    }
    // Aligned to a huge page: map one more than needed and trim both ends.
    const size_t mapped = bytes + kHugePage;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    // Rounds up to the next 2 MiB boundary; mapping 2 MiB more than asked makes sure the aligned
    // block still fits inside the mapping.
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = start + mapped;
    const size_t length = (bytes + 4095) & ~size_t(4095);
    // The slack before the boundary and past the page-rounded length goes back to the system,
    // leaving exactly the range FreeZeroed unmaps.
    if (aligned > start) ::munmap(raw, aligned - start);
    if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreeZeroed(void* p, size_t bytes) {
    if (!p) return;
    if (bytes < kHugePage) {
        std::free(p);
        return;
    }
    ::munmap(p, (bytes + 4095) & ~size_t(4095));
}

ConfigImage::ConfigImage() : bytes_(kSize) { WriteBusChannelDefaults(); }
ConfigImage::ConfigImage(const ConfigImage& other) = default;
ConfigImage::ConfigImage(ConfigImage&& other) noexcept = default;
ConfigImage& ConfigImage::operator=(const ConfigImage& other) = default;
ConfigImage& ConfigImage::operator=(ConfigImage&& other) noexcept = default;
ConfigImage::~ConfigImage() = default;

void ConfigImage::Clear() { std::fill(bytes_.begin(), bytes_.end(), 0); }

void ConfigImage::WriteText(uint32_t offset, const std::string& text, size_t maxLength) {
    const size_t n = std::min(text.size(), maxLength);
    std::copy_n(text.begin(), n, bytes_.begin() + offset);
    // For example, "Alarm1" in a 10-byte field takes 6 bytes with 0xFF at offset+6, while a
    // 10-character text fills the field with no 0xFF.
    if (n < maxLength) bytes_[offset + n] = 0xFF;
}

void ConfigImage::WriteBusChannelDefaults() {
    for (uint32_t c = 0; c < kBusChannelCount; ++c) {
        const uint32_t rec = kBusChannels + 256 * c;
        std::fill_n(bytes_.begin() + rec, 8, 22);
        WriteText(rec + 32, "Chanel Name", 32);
        for (uint32_t a = 1; a <= 8; ++a) {
            // Each alarm pair takes 24 bytes; for a = 8 the back text at rec+246 ends at rec+255,
            // the record's last byte.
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
