/*
 * Checks the small text helpers: trimming by a given set of characters, number parsing over a
 * whole text, numbered names, local time formatting and UTF-8 checking and repair. Most tests run
 * a table of inputs against expected results and print the quoted input when one fails.
 */
#include "foundation/strings.h"

#include <gtest/gtest.h>

#include <ctime>

namespace morvane {
namespace {

TEST(Strings, TrimTakesOnlyTheGivenCharacters) {
    struct Case { const char* text; const char* chars; const char* right; const char* both; };
    // Only the listed characters are removed: a tab stays when only a space is given. With _. as
    // the set, any mix of those characters goes, so _Bemenet_1._ trims to Bemenet_1 on both sides,
    // and to _Bemenet_1 when only the right side is trimmed.
    const Case cases[] = {
        {"  a b  ", " ", "  a b", "a b"},
        {"", " ", "", ""},
        {"   ", " ", "", ""},
        {"COM3 \t", " \t", "COM3", "COM3"},
        {"\tCOM3 ", " ", "\tCOM3", "\tCOM3"},
        {"_Bemenet_1._", "_.", "_Bemenet_1", "Bemenet_1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimRight(c.text, c.chars), c.right) << '"' << c.text << '"';
        EXPECT_EQ(Trim(c.text, c.chars), c.both) << '"' << c.text << '"';
    }
}

TEST(Strings, NumbersReadFromAWholeText) {
    struct Case { const char* text; std::optional<int> decimal; std::optional<long> whole; };
    // ParseDecimal takes one to nine plain digits with no sign or space, which always fits in an
    // int. ParseLong allows leading space and a sign but nothing after the number, and it refuses
    // a value too large for long.
    const Case cases[] = {
        {"0", 0, 0},
        {"007", 7, 7},
        {"123456789", 123456789, 123456789},
        {"1234567890", std::nullopt, 1234567890},  // more than nine digits
        {"", std::nullopt, std::nullopt},
        {" ", std::nullopt, std::nullopt},
        {" 5", std::nullopt, 5},
        {"+5", std::nullopt, 5},
        {"-3", std::nullopt, -3},
        {"5 ", std::nullopt, std::nullopt},
        {"5x", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"99999999999999999999", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseDecimal(c.text), c.decimal) << '"' << c.text << '"';
        EXPECT_EQ(ParseLong(c.text), c.whole) << '"' << c.text << '"';
    }
}

TEST(Strings, NumberedNamesRunFromFirstToLast) {
    // Both ends are inclusive, so 2 to 4 gives three names, and the suffix follows each number. A
    // first value above the last gives an empty list.
    EXPECT_EQ(NumberedNames("page:Bemenet ", 2, 4, "."),
              (std::vector<std::string>{"page:Bemenet 2.", "page:Bemenet 3.", "page:Bemenet 4."}));
    EXPECT_TRUE(NumberedNames("OUT", 3, 2).empty());
    EXPECT_EQ(NumberedName("SpinKI", 12), "SpinKI12");
}

TEST(Strings, LocalTimeIsFormatted) {
    std::tm t{};
    // Both the parse and the formatting use local time, so the expected text holds in any time
    // zone.
    ASSERT_TRUE(strptime("2024-11-02 07:05:09", "%Y-%m-%d %H:%M:%S", &t));
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    EXPECT_EQ(FormatLocalTime(when, "%Y.%m.%d %H:%M:%S"), "2024.11.02 07:05:09");
    EXPECT_EQ(FormatLocalTime(when, "%Y%m%d-%H%M%S"), "20241102-070509");
    // A result longer than the formatter can hold comes back empty rather than cut short.
    EXPECT_EQ(FormatLocalTime(when, std::string(64, 'x').c_str()), "");  // too long
}

// Files are read as UTF-8 only when they are UTF-8 throughout; a name from
// elsewhere shows with its broken sequences replaced.
TEST(Utf8, CheckAndRepair) {
    // The rejected texts include a sequence cut off at the end and an overlong encoding.
    const std::pair<const char*, bool> texts[] = {
        {"", true},           {"Győr", true},   {"\xCE\xB1\xCE\xB2", true},  {"\xF0\x9F\x98\x80", true},
        {"Gy\xC5", false},   {"\xF5", false},  {"a\xC0\xAF" "b", false},    {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false}};
    for (const auto& [text, utf8] : texts) EXPECT_EQ(IsUtf8(text), utf8) << text;
    EXPECT_EQ(ValidUtf8("Győr"), "Győr");
    EXPECT_EQ(ValidUtf8("Gy\xC5"), "Gy\xEF\xBF\xBD");                                 // cut inside a character
    // Each byte of the overlong pair is replaced on its own, giving two replacement sequences,
    // while the cut sequence above gives one.
    EXPECT_EQ(ValidUtf8("a\xC0\xAF" "b"), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");  // overlong
}

}  // namespace
}  // namespace morvane
