#pragma once
// Bytes as hexadecimal text and back: upper-case digit pairs, high digit
// first, as the serial trace, the relay's device-data requests and the
// memory export write them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// Two upper-case hexadecimal digits.
std::string ByteToHex(uint8_t value);
// The digit pairs of the bytes, with the separator between pairs.
std::string BytesToHex(std::span<const uint8_t> bytes, std::string_view separator = {});
// The bytes of hexadecimal text (either case); nullopt when it is not whole
// pairs of digits.
std::optional<std::vector<uint8_t>> HexToBytes(std::string_view text);

}  // namespace morvane
