/*
 * Parses a compiled message catalogue into a map from context to translated text. The magic word
 * at offset 0 fixes the byte order of every later word. The header then gives the entry count and
 * the offsets of the original and translation tables, each made of (length, offset) pairs. Only
 * entries whose key holds the context separator are kept, under the part of the key before it, and
 * Find looks texts up by that part.
 */
#include "foundation/catalogue.h"

#include <cstdint>

namespace morvane {

namespace {

constexpr uint32_t kMagic = 0x950412de;
constexpr uint32_t kMagicSwapped = 0xde120495;
constexpr char kContextEnd = '\x04';

uint32_t Swap(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

class Reader {
public:
    Reader(std::string_view bytes, bool swapped) : bytes_(bytes), swapped_(swapped) {}
    // The 32-bit word at `offset`; false when it lies outside.
    bool Word(size_t offset, uint32_t& out) const {
        // Written as two checks so that offset + 4 cannot overflow.
        if (offset > bytes_.size() || bytes_.size() - offset < 4) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + offset);
        uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        out = swapped_ ? Swap(v) : v;
        return true;
    }
    // String i of the table at `table` (length, offset pairs).
    bool String(size_t table, size_t i, std::string_view& out) const {
        uint32_t length = 0, offset = 0;
        // Each entry takes 8 bytes of the table, length first and then offset; for i = 2 this
        // reads the words at table+16 and table+20.
        if (!Word(table + 8 * i, length) || !Word(table + 8 * i + 4, offset)) return false;
        if (offset > bytes_.size() || bytes_.size() - offset < size_t(length)) return false;
        out = bytes_.substr(offset, length);
        return true;
    }

private:
    std::string_view bytes_;
    bool swapped_;
};

std::nullopt_t Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

}  // namespace

std::optional<Catalogue> Catalogue::Parse(std::string_view bytes, std::string* error) {
    uint32_t magic = 0;
    // The magic is read little-endian; if it matches the swapped form, every later word is
    // byte-swapped.
    if (!Reader(bytes, false).Word(0, magic) || (magic != kMagic && magic != kMagicSwapped))
        return Fail(error, "not a compiled catalogue");
    const Reader r(bytes, magic == kMagicSwapped);
    uint32_t count = 0, originals = 0, translations = 0;
    if (!r.Word(8, count) || !r.Word(12, originals) || !r.Word(16, translations))
        return Fail(error, "the catalogue's header is cut short");
    // Each entry takes 16 bytes of the tables: a larger count cannot be true.
    if (count > bytes.size() / 16) return Fail(error, "the catalogue's tables lie outside it");
    Catalogue c;
    for (size_t i = 0; i < count; ++i) {
        std::string_view key, text;
        if (!r.String(originals, i, key) || !r.String(translations, i, text))
            return Fail(error, "the catalogue's tables lie outside it");
        const size_t end = key.find(kContextEnd);
        // Keys without the separator and empty translations are skipped.
        if (end == std::string_view::npos || text.empty()) continue;
        // A plural entry holds its forms separated by NUL: the first is the text.
        text = text.substr(0, text.find('\0'));
        // A later duplicate key replaces the earlier one.
        c.texts_.insert_or_assign(std::string(key.substr(0, end)), std::string(text));
    }
    return c;
}

const std::string* Catalogue::Find(std::string_view context) const {
    const auto it = texts_.find(context);
    // An empty text gives nullptr, the same as a missing key.
    if (it == texts_.end() || it->second.empty()) return nullptr;
    return &it->second;
}

}  // namespace morvane
