#include "foundation/strings.h"

#include <cerrno>
#include <cstdlib>

namespace morvane {

std::string TrimRight(std::string_view text, std::string_view chars) {
    const size_t end = text.find_last_not_of(chars);
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

std::string Trim(std::string_view text, std::string_view chars) {
    const size_t begin = text.find_first_not_of(chars);
    if (begin == std::string_view::npos) return {};
    return TrimRight(text.substr(begin), chars);
}

std::optional<int> ParseDecimal(std::string_view text) {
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
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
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
    const size_t n = std::strftime(buf, sizeof buf, format, &local);
    return std::string(buf, n);
}

}  // namespace morvane
