/*
 * Tests message catalogues and language selection. A helper builds compiled catalogue bytes in
 * either byte order, so Catalogue::Parse can be fed both well-formed and damaged input, and
 * lookups go by the context written before the \x04 separator. Further tests check stored language
 * codes and their file stems, and that every built-in catalogue covers all message slots and
 * agrees with the program's English texts. Others check that no translation is left equal to the
 * Hungarian source text, and that switching the current language changes MessageText only for
 * accepted codes.
 */
#include "foundation/language.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace morvane {
namespace {

// A compiled catalogue of the given entries ("context\x04source", text), in
// little-endian or big-endian order.
std::string MoFile(const std::vector<std::pair<std::string, std::string>>& entries, bool bigEndian = false) {
    // Appends v as four bytes, least significant first, or most significant first when bigEndian
    // is set. For example, 28 becomes 1C 00 00 00, or 00 00 00 1C.
    auto word = [bigEndian](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 24 - 8 * i : 8 * i;
            out += char((v >> shift) & 0xFF);
        }
    };
    const uint32_t n = uint32_t(entries.size());
    // The header is seven 4-byte words, 28 bytes, so the originals table starts at 28. Each table
    // holds n pairs of length and offset, 8 bytes per pair, so with n = 5 the translations start
    // at 68 and the string data at 108.
    const uint32_t originals = 28, translations = originals + 8 * n;
    uint32_t strings = translations + 8 * n;
    std::string head, tables, data;
    // The MO magic word, then revision 0, the entry count, both table offsets, and a zero
    // hash-table size and offset.
    word(head, 0x950412de);
    word(head, 0);
    word(head, n);
    word(head, originals);
    word(head, translations);
    word(head, 0);
    word(head, 0);
    std::string orig, trans;
    // All originals are written before all translations, each followed by a NUL. The stored length
    // excludes the NUL, and the offset counts from the start of the file into data that follows
    // both tables.
    for (const auto& [key, text] : entries) {
        word(orig, uint32_t(key.size()));
        word(orig, strings + uint32_t(data.size()));
        data += key + '\0';
    }
    // Translations go after the originals in the same data block, so their offsets continue from
    // where the keys ended.
    for (const auto& [key, text] : entries) {
        word(trans, uint32_t(text.size()));
        word(trans, strings + uint32_t(data.size()));
        data += text + '\0';
    }
    return head + orig + trans + data;
}

TEST(Catalogue, ReadsEntriesByContextInBothByteOrders) {
    // Only two of these five entries count. The empty-key header, the entry without \x04 and the
    // empty translation are all left out, which is why Size() is 2.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"", "Project-Id-Version: x\n"},         // header: left out
        {"TQ7Form1|Label1\x04" "Bemenet", "Input"},  // two elements, same design text
        {"TQ7Form1|Label2\x04" "Bemenet", "Entry"},
        {"TQ7Form1|Label3\x04" "Kimenet", ""},       // not translated yet
        {"no context", "kept out"},
    };
    // The same entries are parsed in both byte orders, so Parse must accept either one.
    for (bool big : {false, true}) {
        std::string error;
        const std::optional<Catalogue> c = Catalogue::Parse(MoFile(entries, big), &error);
        ASSERT_TRUE(c) << error;
        EXPECT_EQ(c->Size(), 2u);
        // Find takes only the context before \x04. Label1 and Label2 share the source text
        // "Bemenet" yet stay apart because their contexts differ.
        ASSERT_NE(c->Find("TQ7Form1|Label1"), nullptr);
        EXPECT_EQ(*c->Find("TQ7Form1|Label1"), "Input");
        EXPECT_EQ(*c->Find("TQ7Form1|Label2"), "Entry");
        EXPECT_EQ(c->Find("TQ7Form1|Label3"), nullptr);
        EXPECT_EQ(c->Find("no context"), nullptr);
    }
}

TEST(Catalogue, RefusesWhatIsNotACatalogueOrPointsOutsideIt) {
    const std::string good = MoFile({{"A|b\x04x", "y"}});
    std::string badOffset = good;
    // With one entry the translation table starts at 28 + 8 = 36, so its offset word starts at
    // byte 40. Its low byte becomes 0xF0 = 240, while the whole file is only 52 bytes.
    badOffset[28 + 8 * 1 + 4] = char(0xF0);  // the text's offset, far beyond the end
    std::string hugeCount = good;
    // Bytes 8 and 9 are the low bytes of the entry count, which raises it from 1 to 65535, so the
    // tables would run far past the end.
    hugeCount[8] = char(0xFF);
    hugeCount[9] = char(0xFF);
    // The cases are empty input, three bytes, a zeroed 28-byte header without the magic, a header
    // cut at 20 bytes, a file cut at 40 bytes inside the translation table, and the two damaged
    // copies. Each must fail and set an error message.
    const std::string cases[] = {"", "abc", std::string(28, '\0'), good.substr(0, 20), good.substr(0, 40),
                                 badOffset, hugeCount};
    for (const std::string& bytes : cases) {
        std::string error;
        EXPECT_FALSE(Catalogue::Parse(bytes, &error)) << bytes.size();
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(Catalogue::Parse(good));
}

TEST(Language, StoredCodes) {
    // Only plain decimals from 0 to 10 are codes. A leading zero, a space, a sign, trailing
    // characters, empty text and anything above 10 all give -1.
    const std::pair<const char*, int> cases[] = {{"0", 0},   {"1", 1},   {"5", 5},  {"10", 10}, {"11", -1},
                                                 {"12", -1}, {"", -1},   {"01", -1}, {" 1", -1}, {"1x", -1},
                                                 {"-1", -1}, {"100", -1}};
    for (const auto& [stored, code] : cases) EXPECT_EQ(LanguageCodeOf(stored), code) << stored;
    EXPECT_EQ(LanguageStem(5), "sl");
    EXPECT_EQ(LanguageStem(3), "sk");
    EXPECT_EQ(LanguageStem(kLanguageGreek), "el");
    // Code 12 is outside the known languages and has an empty stem.
    EXPECT_EQ(LanguageStem(12), "");
}

// Every catalogue built into the program names all 64 message slots.
TEST(Language, EveryCatalogueNamesEveryMessage) {
    // Every code from 0 up to kLanguageGreek has a built-in catalogue, and message slots are
    // numbered from 1 to kMessageSlots.
    for (int code = 0; code <= kLanguageGreek; ++code) {
        const Catalogue& c = BuiltInCatalogue(code);
        for (int slot = 1; slot <= kMessageSlots; ++slot)
            EXPECT_NE(c.Find(MessageContext(Msg(slot))), nullptr) << LanguageStem(code) << " slot " << slot;
    }
    // English is taken from the program itself without its catalogue: the
    // two must agree.
    const Catalogue& english = BuiltInCatalogue(kLanguageEnglish);
    for (int slot = 1; slot <= kMessageSlots; ++slot) {
        const std::string* text = english.Find(MessageContext(Msg(slot)));
        ASSERT_NE(text, nullptr) << "slot " << slot;
        // Each English catalogue text must equal the program's own English text for that slot.
        EXPECT_EQ(*text, EnglishMessage(Msg(slot))) << "slot " << slot;
    }
}

// Any byte of 0x80 or above counts as a letter, so a text with any UTF-8 multibyte character is
// checked. Texts made only of digits and signs are skipped.
bool HasLetter(const std::string& s) {
    for (unsigned char c : s)
        if (std::isalpha(c) || c >= 0x80) return true;
    return false;
}

// Searches for the multi-byte UTF-8 sequence of each accented letter rather than single bytes.
bool HasHungarianLetter(const std::string& s) {
    for (const char* letter : {"á", "é", "í", "ó", "ö", "ő", "ú", "ü", "ű", "Á", "É", "Í", "Ó", "Ö", "Ő", "Ú", "Ü", "Ű"})
        if (s.find(letter) != std::string::npos) return true;
    return false;
}

// A text that reads as the Hungarian one in another language is a text
// nobody translated. Kept on purpose: names, protocol and switch keywords,
// units, identifiers and the placeholders the program itself generates, the
// same in every language, and the words a language spells as Hungarian does.
// English shares most design texts that are English already; there a
// Hungarian letter tells.
TEST(Language, NoTextIsLeftInHungarian) {
    // These are texts allowed to stay identical in every language. The loops below add the
    // numbered channel, phone, output and power labels and the voltage choices.
    std::set<std::string> everywhere = {
        "Magyar", "English", "Deutsch", "Slovenský SK", "Italiano", "Slovenský SI", "Dutch", "Český",
        "Morvane", "Tarvex GSM", "Zelbrin GSM", "Quendor GSM", "Halvoret GSM", "Tessaly GPS", "Pomerand 4G",
        "Q7IO8", "VUZ-AD8", "A7672", "USB", "Bluetooth", "Internet", "internet", "net", "GPS", "GPRS", "GSM",
        "LAN", "LED", "SIM", "TCP", "UDP", "ENIGMA", "SIA-IP", "VoLTE", "CID/SMS", "APN:", "DNS 1:", "DNS 2:",
        "Host:", "AUTO", "OFF", "GSM OFF", "REG ok", "RX", "RX: 0", "TxCel: 0", "TXcel: 0", "TX_re_semd: 0",
        "TXrepeat=10", "Send_256", "Read_256", "FPGA_VER2", "FPGA_OSTREL", "CMD+++", "SOUNDall", "GSM 0-31",
        "°C", "C", "Admin", "Anti-Jammer", "CLOUD", "Server1", "Server2", "TabSheet42", "Form2", "Form3",
        "Form6", "Form11", "comprt", "rajzGPS14", "BAT<3.6", "BAT<3.9", "BAT<4.0", "BAT>4.0", "SMS:",
        "WiFi SSID:", "WiFi MACaddr:", "Firmware", "Morvane Firmware:", "Sec", "Min"};
    // Adds CH1 to CH16, Phone1 to Phone8, and OUT1 to OUT4 together with PWR1 to PWR4.
    for (int n = 1; n <= 16; ++n) {
        const std::string i = std::to_string(n);
        everywhere.insert("CH" + i);
        if (n <= 8) everywhere.insert("Phone" + i);
        if (n <= 4) everywhere.insert({"OUT" + i, "PWR" + i});
    }
    for (const char* volts : {"7V", "8V", "9V", "9,5V", "10V", "10,5V", "11V", "11,5V", "12V", "12,5V", "13V"})
        everywhere.insert(volts);
    // Extra allowed texts per language, keyed by stem. at() throws for a stem that is not listed
    // here, so each non-English language reaching that lookup needs an entry, even an empty one.
    const std::map<std::string, std::set<std::string>> alike = {
        {"de", {"Cyan", "Konverter", "Max [°C]:", "Min [°C]:", "Mikrofon ", "Monitor", "Monitor+AT", "Port:",
                "Protokoll:", "Roaming", "Status: ?", "Test"}},
        {"nl", {"Max [°C]:", "Min [°C]:", "Monitor", "Monitor+AT", "Roaming", "Status: ?", "Test", "alarm"}},
        {"cs", {"Bluetooth PIN:", "COM info", "Export CSV", "Kód", "Zóna", "Mikrofon ", "Monitor", "Monitor+AT",
                "PIN KÓD OK", "Port:", "Reset GSM", "Roaming", "Test"}},
        {"sk", {"Bluetooth PIN:", "COM info", "DÁTUM", "Export CSV", "Kód", "Zóna", "Monitor", "Monitor+AT",
                "PIN KÓD OK", "Port:", "Reset GSM", "Roaming", "Test"}},
        {"sl", {"Bluetooth PIN:", "COM info", "Mikrofon ", "Monitor", "Monitor+AT", "Reset GSM", "Test", "alarm"}},
        {"it", {"Bluetooth PIN:", "COM info", "Monitor", "Monitor+AT", "Password:", "Reset GSM", "Roaming", "Stop",
                "Test"}},
        {"fr", {"Cyan", "Descriptions", "Test"}},
        {"es", {"Monitor", "Monitor+AT"}},
        {"fi", {"Bluetooth PIN:", "Max [°C]:", "Min [°C]:"}},
        {"el", {}},
    };
    const Catalogue& hungarian = BuiltInCatalogue(kLanguageHungarian);
    // Hungarian itself is not compared. The loop starts at English and runs through every other
    // built-in language.
    for (int code = kLanguageEnglish; code <= kLanguageGreek; ++code) {
        const std::string stem(LanguageStem(code));
        const Catalogue& c = BuiltInCatalogue(code);
        // Walks every Hungarian entry. Only a translation that exists, equals the Hungarian source
        // byte for byte and contains a letter can fail.
        hungarian.ForEach([&](const std::string& context, const std::string& source) {
            const std::string* text = c.Find(context);
            if (!text || *text != source || !HasLetter(source)) return;
            if (code == kLanguageEnglish) {
                // The descriptions of the windows never shown quote their design captions.
                const bool quotes = context.size() > 9 && context.compare(context.size() - 9, 9, "|RoleText") == 0;
                // English fails only when the identical text carries a Hungarian accented letter
                // and is not a RoleText description.
                if (!HasHungarianLetter(source) || quotes) return;
            } else if (everywhere.count(source) || alike.at(stem).count(source)) {
                return;
            }
            ADD_FAILURE() << stem << " leaves " << context << " as \"" << source << "\"";
        });
    }
}

TEST(Language, SwitchingFollowsTheCatalogueAndUnknownCodesChangeNothing) {
    // Assumes the process starts in English. The test switches back to English at its end, so
    // later tests see the same start.
    ASSERT_EQ(CurrentLanguage(), kLanguageEnglish);
    EXPECT_EQ(MessageText(Msg::SuccessfulReadout), "Successful readout!");
    EXPECT_EQ(MessageText(Msg::EnterSecurityCode), "Please enter the security code");

    ASSERT_TRUE(SetCurrentLanguage(2));
    const std::string german = MessageText(Msg::SuccessfulReadout);
    // MessageIn reads a language's text without switching, and must match what MessageText gives
    // after the switch.
    EXPECT_EQ(german, MessageIn(2, Msg::SuccessfulReadout));
    EXPECT_NE(german, "Successful readout!");
    // Selecting the already current language succeeds and leaves the texts as they were.
    ASSERT_TRUE(SetCurrentLanguage(2));  // again: the same texts
    EXPECT_EQ(MessageText(Msg::SuccessfulReadout), german);

    // Codes 12 and -1 are refused and change neither the current language nor its texts.
    EXPECT_FALSE(SetCurrentLanguage(12));
    EXPECT_FALSE(SetCurrentLanguage(-1));
    EXPECT_EQ(CurrentLanguage(), 2);
    EXPECT_EQ(MessageText(Msg::SuccessfulReadout), german);

    ASSERT_TRUE(SetCurrentLanguage(kLanguageEnglish));
    EXPECT_EQ(MessageText(Msg::SuccessfulReadout), "Successful readout!");
}

}  // namespace
}  // namespace morvane
