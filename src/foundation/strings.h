#pragma once
// Small string helpers shared by the layers: trimming, numbers read from a
// whole text, numbered control names and local time stamps.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The text without any of the characters at its end (TrimRight) or at both
// ends (Trim).
std::string TrimRight(std::string_view text, std::string_view chars = " ");
std::string Trim(std::string_view text, std::string_view chars = " ");

// Decimal number of a text made of digits only (at most 9), else nullopt.
std::optional<int> ParseDecimal(std::string_view text);
// The whole text as a decimal number as strtol reads it (white space before
// it and a sign allowed); nullopt for an empty text, anything after the
// number, or a number beyond the range of long.
std::optional<long> ParseLong(const std::string& text);

// The base followed by the number: ("SpinKI", 3) -> "SpinKI3".
std::string NumberedName(const std::string& base, int n);
// "<before><i><after>" for i = from..to.
std::vector<std::string> NumberedNames(const std::string& before, int from, int to, const std::string& after = "");

// The local time of `when` in the strftime format; empty when the result
// would be longer than 63 bytes.
std::string FormatLocalTime(std::time_t when, const char* format);

// Whether the bytes are UTF-8 throughout (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsUtf8(std::string_view text);
// The text with every byte sequence that is not UTF-8 replaced by U+FFFD
// (a name cut inside a character still shows).
std::string ValidUtf8(const std::string& text);

}  // namespace morvane
