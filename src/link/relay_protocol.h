#pragma once
// The words of the Internet relay and the account service, without any
// network: the request fields and their form encoding, the comma text of the
// request log, the password transform, the reply codes and the scan of the
// account's device list. Everything here is a pure function of its inputs
// (the transform takes its random numbers from the caller).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// One field of a relay request ("email" and its value).
struct FormField {
    std::string name;
    std::string value;
};
using FormFields = std::vector<FormField>;

// The fields as an HTML form body (application/x-www-form-urlencoded), in
// their order.
std::string FormBody(const FormFields& fields);

// What the request log writes instead of the transformed password: the
// transform is undone by anyone who saw the key, so the log never holds it.
inline constexpr const char* kPasswordMask = "********";

// The fields as "name=value" texts joined by commas, for the request log; a
// field holding a blank, a comma or a double quote is put in double quotes
// with its inner double quotes doubled. The "password" field shows
// kPasswordMask.
std::string CommaText(const FormFields& fields);

// A random integer in [lo, hi].
using RandomInt = std::function<int(int lo, int hi)>;

// PasswordTransform: r (0..254) first, then for each password character
// printable filler characters until one has bit 1 (value 2) of its code set,
// followed by that password character XOR r (a filler without the bit is
// followed by a second filler); every character of the result XOR key byte
// (k mod 4) of the key, as two upper-case hexadecimal digits. An empty
// password gets one pass: one filler, and a second one when the first lacks
// the bit. Fresh random numbers every call.
std::string PasswordTransform(std::string_view password, uint32_t key, const RandomInt& random);
// The same with the program's own random generator.
std::string PasswordTransform(std::string_view password, uint32_t key);

// Reply codes, tested on the first four characters.
inline constexpr std::string_view kReplyKey = "AES=";        // a new key from the 37th character on
inline constexpr std::string_view kReplyAnswer = "P400";     // the device's answer as hexadecimal pairs
inline constexpr std::string_view kReplyWrongUser = "P505";  // wrong password or user
// The account service's device list follows a P410 or P409 reply.
bool IsDeviceListReply(std::string_view reply);
// P408 or P401: to a login, the account's configuration is wrong; to the
// launcher's probe, the relay holds it for the device (the launcher polls).
bool IsConfigurationReply(std::string_view reply);

// The key of an "AES=" reply: the decimal number from the 37th character on
// (white space after it allowed). Nullopt for another reply, or when the
// tail is not a number that fits 32 bits: such a reply counts as empty.
std::optional<uint32_t> KeyOfReply(std::string_view reply);

// The device's bytes of a "P400" reply: hexadecimal pairs from the 5th
// character on (white space after them allowed). Nullopt for another reply,
// and for a P400 without whole pairs of digits or without any: such a reply
// counts as empty.
std::optional<std::vector<uint8_t>> AnswerOfReply(std::string_view reply);

// The poll schedule of HTTPrx: after a device-data request the countdown is
// 50 and the poll timer counts it down every 100 ms; a poll goes out when the
// counted-down value is one of these, and while the link is idle (TxCel 0)
// only at 2.
inline constexpr int kPollCountdownAfterSend = 50;
inline constexpr int kPollReloadOpen = 26;     // the link is open: every 2.6 s
inline constexpr int kPollReloadClosed = 300;  // the link is closed: every 30 s
bool PollDue(int countdown, int txCel);

// One device of the account's list.
struct AccountEntry {
    std::string mac;    // at most kAccountMacMax characters
    std::string place;  // UTF-8 as received
};
inline constexpr size_t kAccountListMax = 512;
inline constexpr size_t kAccountMacMax = 33;
inline constexpr size_t kAccountPlaceEnd = 1500;   // place names end at this position of the reply
inline constexpr size_t kAccountPlaceWindow = 51;  // the place key follows the MAC key within this

// Scans the account service's reply for `mac_addr":"` and, within the next
// 51 positions, `mac_place":"`: the MAC is the text up to the next double
// quote (at most 33 characters), the place the text after its key up to the
// next double quote, ending at position 1500 of the reply at the latest (its
// first character is taken also beyond that position). An empty name, or an
// entry whose place key is missing, gives an empty place. At most 512
// entries.
std::vector<AccountEntry> ScanAccountList(std::string_view reply);

// True for a plain "http://" address whose host is not this machine (this
// machine: "localhost", 127.0.0.0/8, ::1). Whoever sees such requests on the
// way can recover the password from them: the transform's key is 0 until
// the relay gives one, and the relay's key reply travels in the clear too.
// Other schemes and unreadable addresses: false for "https://", true for an
// "http://" address whose host cannot be read.
bool ExposesPassword(std::string_view url);

// The relay's milliseconds since local midnight (LastSendTime and the ping).
long MillisecondsSinceMidnight();

}  // namespace morvane
