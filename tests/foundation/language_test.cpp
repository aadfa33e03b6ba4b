#include "foundation/language.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace morvane {
namespace {

// A compiled catalogue of the given entries ("context\x04source", text), in
// little-endian or big-endian order.
std::string MoFile(const std::vector<std::pair<std::string, std::string>>& entries, bool bigEndian = false) {
    auto word = [bigEndian](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 24 - 8 * i : 8 * i;
            out += char((v >> shift) & 0xFF);
        }
    };
    const uint32_t n = uint32_t(entries.size());
    const uint32_t originals = 28, translations = originals + 8 * n;
    uint32_t strings = translations + 8 * n;
    std::string head, tables, data;
    word(head, 0x950412de);
    word(head, 0);
    word(head, n);
    word(head, originals);
    word(head, translations);
    word(head, 0);
    word(head, 0);
    std::string orig, trans;
    for (const auto& [key, text] : entries) {
        word(orig, uint32_t(key.size()));
        word(orig, strings + uint32_t(data.size()));
        data += key + '\0';
    }
    for (const auto& [key, text] : entries) {
        word(trans, uint32_t(text.size()));
        word(trans, strings + uint32_t(data.size()));
        data += text + '\0';
    }
    return head + orig + trans + data;
}

TEST(Catalogue, ReadsEntriesByContextInBothByteOrders) {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"", "Project-Id-Version: x\n"},         // header: left out
        {"TQ7Form1|Label1\x04" "Bemenet", "Input"},  // two elements, same design text
        {"TQ7Form1|Label2\x04" "Bemenet", "Entry"},
        {"TQ7Form1|Label3\x04" "Kimenet", ""},       // not translated yet
        {"no context", "kept out"},
    };
    for (bool big : {false, true}) {
        std::string error;
        const std::optional<Catalogue> c = Catalogue::Parse(MoFile(entries, big), &error);
        ASSERT_TRUE(c) << error;
        EXPECT_EQ(c->Size(), 2u);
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
    badOffset[28 + 8 * 1 + 4] = char(0xF0);  // the text's offset, far beyond the end
    std::string hugeCount = good;
    hugeCount[8] = char(0xFF);
    hugeCount[9] = char(0xFF);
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
    const std::pair<const char*, int> cases[] = {{"0", 0},   {"1", 1},   {"5", 5},  {"10", 10}, {"11", -1},
                                                 {"12", -1}, {"", -1},   {"01", -1}, {" 1", -1}, {"1x", -1},
                                                 {"-1", -1}, {"100", -1}};
    for (const auto& [stored, code] : cases) EXPECT_EQ(LanguageCodeOf(stored), code) << stored;
    EXPECT_EQ(LanguageStem(5), "sl");
    EXPECT_EQ(LanguageStem(3), "sk");
    EXPECT_EQ(LanguageStem(kLanguageGreek), "el");
    EXPECT_EQ(LanguageStem(12), "");
}

// Every catalogue built into the program names all 64 message slots.
TEST(Language, EveryCatalogueNamesEveryMessage) {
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
        EXPECT_EQ(*text, EnglishMessage(Msg(slot))) << "slot " << slot;
    }
}

TEST(Language, SwitchingFollowsTheCatalogueAndUnknownCodesChangeNothing) {
    ASSERT_EQ(CurrentLanguage(), kLanguageEnglish);
    EXPECT_EQ(MessageText(Msg::SuccessfulReadout), "Successful readout!");
    EXPECT_EQ(MessageText(Msg::EnterSecurityCode), "Please enter the security code");

    ASSERT_TRUE(SetCurrentLanguage(2));
    const std::string german = MessageText(Msg::SuccessfulReadout);
    EXPECT_EQ(german, MessageIn(2, Msg::SuccessfulReadout));
    EXPECT_NE(german, "Successful readout!");
    ASSERT_TRUE(SetCurrentLanguage(2));  // again: the same texts
    EXPECT_EQ(MessageText(Msg::SuccessfulReadout), german);

    EXPECT_FALSE(SetCurrentLanguage(12));
    EXPECT_FALSE(SetCurrentLanguage(-1));
    EXPECT_EQ(CurrentLanguage(), 2);
    EXPECT_EQ(MessageText(Msg::SuccessfulReadout), german);

    ASSERT_TRUE(SetCurrentLanguage(kLanguageEnglish));
    EXPECT_EQ(MessageText(Msg::SuccessfulReadout), "Successful readout!");
}

}  // namespace
}  // namespace morvane
