/*
 * Pure helpers for the relay's words. They form-encode and log-format request fields, turn a
 * password into hexadecimal with a key and random filler, read key and answer replies, decide poll
 * ticks, scan the account's device list, judge whether an address carries the password over plain
 * HTTP off this machine, and give the local time of day in milliseconds. The only shared state is
 * the mutex-guarded generator behind the two-argument PasswordTransform.
 */
#include "link/relay_protocol.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <mutex>
#include <random>

#include "foundation/hex.h"

namespace morvane {

namespace {

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '*';
}

// Example: "a b&c" becomes "a+b%26c". Each byte at or above 0x80 gets its own escape, so UTF-8 "é"
// becomes "%C3%A9".
void AppendEncoded(std::string& out, std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    for (const unsigned char c : text) {
        if (Unreserved(c)) {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
}

// Only trailing blanks, tabs and line ends go; leading white space stays and makes the reply fail
// to parse.
std::string_view TrimEnd(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

// Example: {email=a@b, v=3} gives "email=a%40b&v=3". An empty list gives an empty body, and an
// empty name still writes "=value".
std::string FormBody(const FormFields& fields) {
    std::string body;
    for (const FormField& f : fields) {
        if (!body.empty()) body += '&';
        AppendEncoded(body, f.name);
        body += '=';
        AppendEncoded(body, f.value);
    }
    return body;
}

std::string CommaText(const FormFields& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        const FormField& f = fields[i];
        // Masking goes by field name, so the transformed password never reaches the log whatever
        // its value.
        const std::string item = f.name + "=" + (f.name == "password" ? std::string(kPasswordMask) : f.value);
        if (i) out += ',';
        // Example: name=say "hi" becomes "name=say ""hi""" with the whole item in quotes; c=0A0B
        // is written as it is.
        if (item.find_first_of(" ,\"") == std::string::npos) {
            out += item;
            continue;
        }
        out += '"';
        for (const char c : item) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

// Trace for password "ab": s starts with r; each pass adds a filler c in 32..126. When c has bit 1
// set (for example 'C', 67), a password byte XOR r follows. Otherwise a second filler follows and
// j stays. The loop ends once both bytes are placed.
std::string PasswordTransform(std::string_view password, uint32_t key, const RandomInt& random) {
    const int r = random(0, 254);
    std::string s(1, char(r));
    size_t j = 0;
    // The do-while gives an empty password one pass. There j becomes 1 without appending, which
    // ends the loop.
    do {
        const int c = random(32, 126);
        s += char(c);
        if (c & 2) {
            // The XOR with r can yield any byte, including zero; the hexadecimal output carries it
            // unchanged.
            if (j < password.size()) s += char(static_cast<unsigned char>(password[j]) ^ r);
            ++j;
        } else {
            s += char(random(32, 126));
        }
    } while (j < password.size());
    std::string hex;
    hex.reserve(s.size() * 2);
    for (size_t k = 0; k < s.size(); ++k) {
        // Key bytes are taken lowest first. With key 0x01020304, s[0] is XORed with 0x04, s[1]
        // with 0x03, s[2] with 0x02, s[3] with 0x01, and s[4] with 0x04 again. Key 0 leaves the
        // bytes as they are.
        const uint8_t byte = static_cast<uint8_t>(s[k]) ^ static_cast<uint8_t>(key >> (8 * (k % 4)));
        hex += ByteToHex(byte);
    }
    return hex;
}

std::string PasswordTransform(std::string_view password, uint32_t key) {
    // Both statics are shared by every caller on every thread, so the generator is seeded once
    // from random_device and each draw sequence is taken under the lock.
    static std::mutex mutex;
    static std::mt19937 gen{std::random_device{}()};
    std::lock_guard<std::mutex> lock(mutex);
    return PasswordTransform(password, key,
                             [](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); });
}

bool IsDeviceListReply(std::string_view reply) { return reply.starts_with("P410") || reply.starts_with("P409"); }

bool IsConfigurationReply(std::string_view reply) { return reply.starts_with("P408") || reply.starts_with("P401"); }

std::optional<uint32_t> KeyOfReply(std::string_view reply) {
    // The number starts at index 36; the characters between "AES=" and there are not read.
    if (!reply.starts_with(kReplyKey) || reply.size() <= 36) return std::nullopt;
    std::string_view tail = TrimEnd(reply.substr(36));
    bool negative = false;
    if (!tail.empty() && (tail.front() == '-' || tail.front() == '+')) {
        negative = tail.front() == '-';
        tail.remove_prefix(1);
    }
    // Ten digits at most keep value below 10^10, so the uint64 accumulation below cannot overflow.
    if (tail.empty() || tail.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (const char c : tail) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
    }
    // A 32-bit number either way: the signed range below zero, the unsigned
    // one above it.
    if (negative) {
        // Example: "-1" gives 0xFFFFFFFF, and so does "4294967295". "-2147483648" gives
        // 0x80000000, while "-2147483649" and "4294967296" are rejected.
        if (value > 0x80000000ULL) return std::nullopt;
        return static_cast<uint32_t>(-static_cast<int64_t>(value));
    }
    if (value > 0xFFFFFFFFULL) return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<std::vector<uint8_t>> AnswerOfReply(std::string_view reply) {
    if (!reply.starts_with(kReplyAnswer)) return std::nullopt;
    // An empty byte list also counts as no answer, so a bare "P400", or one followed only by white
    // space, gives nullopt.
    std::optional<std::vector<uint8_t>> bytes = HexToBytes(TrimEnd(reply.substr(4)));
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

// Example: countdown 49 polls only when txCel is not 0, countdown 2 always polls, and countdowns
// such as 46 or 30 never do.
bool PollDue(int countdown, int txCel) {
    switch (countdown) {
    case 49: case 48: case 47: case 45: case 43: case 41: case 37: case 27:
        return txCel != 0;
    case 2:
        return true;
    default:
        return false;
    }
}

std::vector<AccountEntry> ScanAccountList(std::string_view reply) {
    static constexpr std::string_view kMacKey = "mac_addr\":\"";
    static constexpr std::string_view kPlaceKey = "mac_place\":\"";
    std::vector<AccountEntry> list;
    // The reply is scanned one position at a time. The scan ends after 512 entries even if more
    // MAC keys follow.
    for (size_t pos = 0; pos + kMacKey.size() <= reply.size() && list.size() < kAccountListMax; ++pos) {
        if (reply.compare(pos, kMacKey.size(), kMacKey) != 0) continue;
        AccountEntry entry;
        // The MAC stops at a double quote, the end of the reply or 33 characters; a longer MAC
        // keeps only its first 33.
        for (size_t k = pos + kMacKey.size(); k < reply.size() && reply[k] != '"' && entry.mac.size() < kAccountMacMax;
             ++k)
            entry.mac += reply[k];
        // The place key may start at most 51 positions after the MAC key. With the MAC key at 100,
        // a place key starting at 151 counts and one at 152 does not.
        const size_t last = std::min(reply.size(), pos + kAccountPlaceWindow + kPlaceKey.size());
        for (size_t q = pos; q + kPlaceKey.size() <= last; ++q) {
            if (reply.compare(q, kPlaceKey.size(), kPlaceKey) != 0) continue;
            // The first character is taken even beyond the end position; an
            // empty name (the closing quote at once) stays empty instead of
            // running on into the next entry.
            size_t k = q + kPlaceKey.size();
            if (k < reply.size() && reply[k] != '"') entry.place += reply[k++];
            else break;
            // The 1500 limit is a position in the whole reply, not in the entry. A place name
            // starting at 1600 keeps only its first character, taken above.
            for (; k < reply.size() && k < kAccountPlaceEnd && reply[k] != '"'; ++k) entry.place += reply[k];
            break;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

bool ExposesPassword(std::string_view url) {
    constexpr std::string_view kScheme = "http://";
    if (url.size() < kScheme.size()) return false;
    for (size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    std::string_view authority = url.substr(kScheme.size());
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // The last '@' ends any user part, so an '@' inside that part does not hide the host.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string host;
    if (authority.starts_with('[')) {
        const size_t end = authority.find(']');
        // A '[' without a closing ']' cannot be read as a host, so it counts as exposed.
        if (end == std::string_view::npos) return true;
        host = std::string(authority.substr(1, end - 1));
        // A zone such as "%eth0" is cut off before parsing, so "[fe80::1%eth0]" reads as fe80::1
        // and counts as exposed.
        if (const size_t zone = host.find('%'); zone != std::string::npos) host.resize(zone);
        in6_addr a6{};
        if (inet_pton(AF_INET6, host.c_str(), &a6) != 1) return true;
        if (IN6_IS_ADDR_LOOPBACK(&a6)) return false;
        return !(IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127);
    }
    host = std::string(authority.substr(0, authority.find(':')));
    for (char& c : host) c = char(std::tolower(static_cast<unsigned char>(c)));
    // One trailing dot is dropped, so "localhost." counts as this machine.
    if (host.ends_with('.')) host.pop_back();
    if (host == "localhost") return false;
    in_addr a4{};
    if (inet_pton(AF_INET, host.c_str(), &a4) == 1) return reinterpret_cast<const uint8_t*>(&a4.s_addr)[0] != 127;
    return true;
}

long MillisecondsSinceMidnight() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const long ms = long(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    // Example: 01:02:03.456 local time gives 456 + 3000 + 120000 + 3600000 = 3723456.
    return ms + 1000L * tm.tm_sec + 60000L * tm.tm_min + 3600000L * tm.tm_hour;
}

}  // namespace morvane
