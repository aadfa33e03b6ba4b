/*
 * Helpers that trim text, read whole texts as numbers, build numbered names, format local time and
 * check UTF-8. IsUtf8 and ValidUtf8 both walk the text with Utf8Length, one sequence at a time.
 */
#include "foundation/strings.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace morvane {

std::string TrimRight(std::string_view text, std::string_view chars) {
    const size_t end = text.find_last_not_of(chars);
    // npos means every character is a trim character, or the text is empty; "ab  " gives end 1 and
    // so "ab".
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

std::string Trim(std::string_view text, std::string_view chars) {
    const size_t begin = text.find_first_not_of(chars);
    if (begin == std::string_view::npos) return {};
    return TrimRight(text.substr(begin), chars);
}

std::optional<int> ParseDecimal(std::string_view text) {
    // Nine digits at most keep n*10 within int: 999999999 fits. Signs are refused and leading
    // zeros are allowed.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::optional<long> ParseLong(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // errno is cleared because strtol sets it only on failure.
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    // A non-null *end means text after the number, or no digits at all: for "-" or "  ", end stays
    // at the start.
    if (*end != '\0' || errno == ERANGE) return std::nullopt;
    return n;
}

std::string NumberedName(const std::string& base, int n) { return base + std::to_string(n); }

std::vector<std::string> NumberedNames(const std::string& before, int from, int to, const std::string& after) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(before + std::to_string(i) + after);
    return out;
}

std::string FormatLocalTime(std::time_t when, const char* format) {
    std::tm local{};
    localtime_r(&when, &local);
    char buf[64];
    // strftime returns 0 when the result does not fit, so the string is then empty.
    const size_t n = std::strftime(buf, sizeof buf, format, &local);
    return std::string(buf, n);
}

namespace {

// Length of the UTF-8 sequence starting at s[i], 0 when it is not one.
size_t Utf8Length(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    uint32_t min = 0;
    if (c < 0x80) return 1;
    // Each lead byte sets the length and the smallest code point that length may carry; this
    // rejects overlong forms such as C0 80, which decodes to 0.
    if ((c & 0xE0) == 0xC0) n = 2, min = 0x80;
    else if ((c & 0xF0) == 0xE0) n = 3, min = 0x800;
    else if ((c & 0xF8) == 0xF0) n = 4, min = 0x10000;
    else return 0;
    if (i + n > s.size()) return 0;
    // Keeps only the payload bits of the lead byte: the mask is 0x1F for n=2, 0x0F for n=3 and
    // 0x07 for n=4.
    uint32_t cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8Length(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string ValidUtf8(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8Length(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Skips just one byte, so any valid sequence after a bad byte survives. "A\xE2\x82"
            // gives "A" and two replacements: the E2 is cut short and the 82 is no lead byte.
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

}  // namespace morvane
