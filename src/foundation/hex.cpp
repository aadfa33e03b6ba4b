/*
 * Converts between bytes and upper-case hexadecimal digit pairs, high nibble first, with one digit
 * table shared by both encoders.
 */
#include "foundation/hex.h"

#include <charconv>

namespace morvane {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}  // namespace

// Example: 0xA7 gives "A7": the high nibble 10 picks 'A' and the low nibble 7 picks '7'.
std::string ByteToHex(uint8_t value) { return std::string{kDigits[value >> 4], kDigits[value & 0x0F]}; }

std::string BytesToHex(std::span<const uint8_t> bytes, std::string_view separator) {
    std::string text;
    text.reserve(bytes.size() * (2 + separator.size()));
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The separator goes only between pairs: {0x01, 0xFF} with ":" gives "01:FF".
        if (i) text += separator;
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::optional<std::vector<uint8_t>> HexToBytes(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned v = 0;
        auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + i + 2, v, 16);
        // The end-pointer check rejects a pair such as "1G", where only the first digit parses.
        // Empty text gives an empty vector, not nullopt.
        if (ec != std::errc() || ptr != text.data() + i + 2) return std::nullopt;
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

}  // namespace morvane
