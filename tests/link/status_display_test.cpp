// What the module status window shows for a status block: the texts of the
// codes, the signal bar, the type rules for the indicators and captions, the
// temperature, the GSM clock and the last Contact ID; the one-second timer;
// the values the command line prints.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "link/status_display.h"

namespace morvane {
namespace {

using Cells = std::vector<std::pair<int, uint8_t>>;  // index, value

// Builds an all-zero status block and sets each listed index in order, so a later entry for the
// same index wins; Plus relies on this when it appends an override such as {16, 0} after Cid.
StatusBlock StatusFrom(const Cells& bytes) {
    StatusBlock s{};
    for (const auto& [i, v] : bytes) s[size_t(i)] = v;
    return s;
}

// Redraws a freshly made display once, so every field starts from its default and no earlier
// redraw can carry over; the language is English unless the case names another.
StatusDisplay Redraw(int type, int version, const Cells& bytes, int language = kLanguageEnglish) {
    StatusDisplay d;
    RedrawStatus(d, StatusFrom(bytes), type, version, language);
    return d;
}

// The last Contact ID message 2715 18 1 130 01 005 7 as digit values.
Cells Cid(uint8_t qualifier) {
    // The digits go to bytes 16 to 31 with the qualifier at byte 22; the expectations below show
    // each 10 printed as 0, so bytes 25 and 26 give the "00" of "2715181130010057".
    const uint8_t v[16] = {2, 7, 1, 5, 1, 8, qualifier, 1, 3, 10, 10, 1, 10, 10, 5, 7};
    Cells b;
    // Because the record ends at byte 31, a report that reads only 16 bytes never sees it, as the
    // command-line test checks.
    for (int i = 0; i < 16; ++i) b.emplace_back(16 + i, v[i]);
    return b;
}

// Appends b after a; since StatusFrom applies entries in order, the values in b override those of
// a.
Cells Plus(Cells a, const Cells& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(StatusDisplayTest, TextsOfTheFields) {
    using Field = std::string StatusDisplay::*;
    struct Case {
        const char* name;
        int type;
        int version;
        Cells bytes;
        Field field;
        std::string expected;
        int language = kLanguageEnglish;
    };
    // Bit 7 of byte 4 set: the 'H' cases below carry it so that the memory fault, which otherwise
    // overrides the state, stays away; the fault cases leave it out.
    const Cells memoryGood = {{4, 0x80}};
    const std::vector<Case> cases = {
        // Module state, and the activity when there is no error.
        {"no error, activity without text", 'H', 93, Plus(memoryGood, {{2, 0}, {11, 7}}), &StatusDisplay::moduleState, "No error."},
        {"no error, SMS activity", 'H', 93, Plus(memoryGood, {{2, 0}, {11, 16}}), &StatusDisplay::moduleState, "SMS sending..."},
        {"Contact ID activity", 'H', 93, Plus(memoryGood, {{11, 3}}), &StatusDisplay::moduleState, "CID: handshake várása"},
        {"activity only without error", 'H', 93, Plus(memoryGood, {{2, 4}, {11, 16}}), &StatusDisplay::moduleState, "SIM card locked with PIN Code"},
        {"unknown state", 'H', 93, Plus(memoryGood, {{2, 5}}), &StatusDisplay::moduleState, "Ismeretlen hiba: 5"},
        {"monitor mode", 'H', 93, Plus(memoryGood, {{2, 12}}), &StatusDisplay::moduleState, "GSM monitor mode"},
        {"modem mode, Hungarian", 'H', 93, Plus(memoryGood, {{2, 10}}), &StatusDisplay::moduleState, "GSM modem módban van", kLanguageHungarian},
        {"no module, Hungarian", 'H', 93, Plus(memoryGood, {{2, 2}}), &StatusDisplay::moduleState, "GSM modul nem látható!", kLanguageHungarian},
        // The memory of 'H' and 'N' overrides everything.
        {"memory fault H", 'H', 93, {{2, 0}, {11, 16}}, &StatusDisplay::moduleState, "MEMORY FAULT"},
        {"memory fault N", 'N', 93, {{2, 3}}, &StatusDisplay::moduleState, "MEMORY FAULT"},
        {"no memory bit for Q", 'Q', 90, {{2, 0}}, &StatusDisplay::moduleState, "No error."},
        // 'J': SLIC state over the module state, 255 leaves it.
        {"SLIC none", 'J', 90, {{2, 3}, {14, 255}}, &StatusDisplay::moduleState, "SIM card is not inserted"},
        {"SLIC without text", 'J', 90, {{2, 3}, {14, 3}}, &StatusDisplay::moduleState, "SLIC statusz:3"},
        {"SLIC with text", 'J', 90, {{14, 16}}, &StatusDisplay::moduleState, "SLIC:  calib1 ok, start calib2 (16)"},
        {"SLIC zero", 'J', 90, {{14, 0}}, &StatusDisplay::moduleState, "SLIC: Nincs kommunikáció (0)"},
        {"line voltage", 'J', 90, {{12, 33}, {14, 255}}, &StatusDisplay::lineVoltageLabel, "Vonali feszültség: 49"},
        {"line voltage caption elsewhere", 'H', 93, {{12, 33}}, &StatusDisplay::lineVoltageLabel, "Vonali feszültség:"},
        // Registration.
        {"home network", 'H', 93, {{1, 1}}, &StatusDisplay::registration, "Registered on home network"},
        {"previously roaming", 'H', 93, {{1, 2}}, &StatusDisplay::registration, "Not registered on network, previously was roaming"},
        {"roaming, Hungarian", 'H', 93, {{1, 3}}, &StatusDisplay::registration, "Roaming hálózatra feljelentkezve", kLanguageHungarian},
        {"unknown registration", 'H', 93, {{1, 5}}, &StatusDisplay::registration, "Ismeretlen állapot: 5"},
        // Temperature: bit 7 below zero.
        {"minus five", 'H', 93, {{9, 0x85}}, &StatusDisplay::temperature, "-5"},
        {"five", 'H', 93, {{9, 0x05}}, &StatusDisplay::temperature, "5"},
        {"minus zero", 'H', 93, {{9, 0x80}}, &StatusDisplay::temperature, "0"},
        // The GSM clock in the status bar; none for 'd'.
        {"clock", 'H', 93, {{5, '0'}, {6, '9'}, {7, '4'}, {8, '5'}}, &StatusDisplay::gsmTime, "GSM Time:09:45"},
        {"clock, Hungarian", 'H', 93, {{5, '0'}, {6, '9'}, {7, '4'}, {8, '5'}}, &StatusDisplay::gsmTime, "GSM idő: 09:45", kLanguageHungarian},
        {"clock not told yet", 'H', 93, {}, &StatusDisplay::gsmTime, "GSM Time:??:??"},
        {"no clock for d", 'd', 25, {{5, '0'}, {6, '9'}}, &StatusDisplay::gsmTime, ""},
        // The last Contact ID of 'd' from firmware 25.
        {"last CID digits", 'd', 25, Cid(1), &StatusDisplay::lastCid, "2715181130010057"},
        {"last CID account", 'd', 25, Cid(1), &StatusDisplay::account, "2715"},
        {"last CID partition and zone", 'd', 25, Cid(1), &StatusDisplay::partitionZone, "01005"},
        {"last CID new event", 'd', 25, Cid(1), &StatusDisplay::event, "E130"},
        {"last CID restore", 'd', 25, Cid(3), &StatusDisplay::event, "R130"},
        {"last CID other qualifier", 'd', 25, Cid(5), &StatusDisplay::event, ""},
        {"no last CID", 'd', 25, {}, &StatusDisplay::lastCid, "Not"},
        {"no last CID: account", 'd', 25, Plus(Cid(1), {{16, 0}}), &StatusDisplay::account, ""},
        {"value outside the coding", 'd', 25, Plus(Cid(1), {{16, 64}}), &StatusDisplay::lastCid, "Not"},
        {"question mark", 'd', 26, Plus(Cid(1), {{31, 63}}), &StatusDisplay::lastCid, "271518113001005?"},
    };
    // Each case gets its own fresh redraw and checks a single field through the member pointer,
    // with the case name in any failure message.
    for (const Case& c : cases) {
        const StatusDisplay d = Redraw(c.type, c.version, c.bytes, c.language);
        EXPECT_EQ(d.*c.field, c.expected) << c.name;
    }
}

// The bar follows the strength up to 31 and stays at 31 above it, as 99 and 255 show; the colour
// changes at 6, 11, 16 and 21.
TEST(StatusDisplayTest, SignalBar) {
    struct Case {
        uint8_t strength;
        int bar;
        uint32_t color;
    };
    const std::vector<Case> cases = {
        {0, 0, kSignalRed},      {5, 5, kSignalRed},       {6, 6, kSignalYellow}, {10, 10, kSignalYellow},
        {11, 11, kSignalBlue},   {15, 15, kSignalBlue},    {16, 16, kSignalGreen}, {20, 20, kSignalGreen},
        {21, 21, kSignalLime},   {31, 31, kSignalLime},    {99, 31, kSignalLime},  {255, 31, kSignalLime},
    };
    for (const Case& c : cases) {
        // The strength is byte 3 of the block.
        const StatusDisplay d = Redraw('H', 93, {{3, c.strength}});
        EXPECT_EQ(d.gauge, c.bar) << int(c.strength);
        EXPECT_EQ(d.gaugeColor, c.color) << int(c.strength);
    }
}

// Pictures in indicator order (inputs 1..4, outputs 1..4, tamper, power,
// arming, line voltage, external line): K "KI", B "BE", - empty. Captions:
// input 3, input 4, tamper and arming enabled, the "BE" of inputs 3 and 4,
// the line voltage label shown.
std::string Pictures(const StatusDisplay& d) {
    // One letter per picture: K for KI, B for BE, - for empty.
    std::string s;
    for (Picture p : d.pictures) s += p == Picture::Ki ? 'K' : p == Picture::Be ? 'B' : '-';
    return s;
}
std::string Captions(const StatusDisplay& d) {
    std::string s;
    // One digit per caption flag, in the order the comment above names, 1 for enabled or shown.
    for (bool b : {d.input3CaptionEnabled, d.input4CaptionEnabled, d.tamperCaptionEnabled, d.armingCaptionEnabled,
                   d.input3BeShown, d.input4BeShown, d.lineVoltageLabelShown})
        s += b ? '1' : '0';
    return s;
}

TEST(StatusDisplayTest, IndicatorsAndCaptionsByType) {
    struct Case {
        const char* name;
        int type;
        Cells bytes;
        std::string pictures;
        std::string captions;
    };
    // With these bits set, 'H' and 'd' show KI on every picture they have, while 'H' all clear
    // shows BE on each, so a set bit reads KI.
    const Cells allSet = {{0, 0x0F}, {4, 0xFF}, {13, 0x05}};
    // 'I' shows only inputs 1 and 2, output 1, tamper and power; 'J' drops inputs 3 and 4 and
    // arming but adds the line voltage and external line pictures, and of the captions it keeps
    // only tamper and the line voltage label.
    const std::vector<Case> cases = {
        {"H all set", 'H', allSet, "KKKKKKKKKKK--", "1111111"},
        {"H all clear", 'H', {}, "BBBBBBBBBBB--", "1111111"},
        {"H mixed", 'H', {{0, 0x05}, {4, 0x24}}, "KBKBKBKBBBB--", "1111111"},
        {"I", 'I', allSet, "KK--K----KK--", "0001000"},
        {"J", 'J', allSet, "KK--KKKKKK-KK", "0010001"},
        {"J clear", 'J', {}, "BB--BBBBBB-BB", "0010001"},
        {"d", 'd', allSet, "KKKKKKKKKKK--", "1111111"},
    };
    for (const Case& c : cases) {
        // All at firmware 93, so only the type decides.
        const StatusDisplay d = Redraw(c.type, 93, c.bytes);
        EXPECT_EQ(Pictures(d), c.pictures) << c.name;
        EXPECT_EQ(Captions(d), c.captions) << c.name;
    }
}

// 'P' leaves the indicators of inputs 3 and 4 as an earlier redraw left them.
TEST(StatusDisplayTest, PomerandKeepsInputsThreeAndFour) {
    StatusDisplay d;
    // Byte 0 = 0x04 sets only input 3, giving BBKB under 'H'.
    RedrawStatus(d, StatusFrom({{0, 0x04}}), 'H', 93, kLanguageEnglish);
    ASSERT_EQ(Pictures(d).substr(0, 4), "BBKB");
    // Under 'P', byte 0 = 0x0B turns inputs 1 and 2 to KI, while inputs 3 and 4 keep the K and B
    // of the 'H' redraw even though bit 3 is now set.
    RedrawStatus(d, StatusFrom({{0, 0x0B}}), 'P', 93, kLanguageEnglish);
    EXPECT_EQ(Pictures(d).substr(0, 4), "KKKB");
    // On a display never redrawn under another type, 'P' leaves inputs 3 and 4 at their empty
    // default.
    StatusDisplay fresh;
    RedrawStatus(fresh, StatusFrom({{0, 0x0F}}), 'P', 93, kLanguageEnglish);
    EXPECT_EQ(Pictures(fresh).substr(0, 4), "KK--");
}

// The temperature shows from firmware 18 on ('H' 17 hides it), while the last Contact ID needs
// type 'd' at 25; 'd' 24 and 'H' 93 lack it.
TEST(StatusDisplayTest, FieldsShownByFirmware) {
    struct Case {
        int type;
        int version;
        bool temperature;
        bool lastCid;
    };
    const std::vector<Case> cases = {
        {'H', 17, false, false}, {'H', 18, true, false}, {'d', 24, true, false}, {'d', 25, true, true}, {'H', 93, true, false},
    };
    for (const Case& c : cases) {
        // Byte 9 holds a temperature, so only the type and version decide the two flags.
        const StatusDisplay d = Redraw(c.type, c.version, {{9, 0x17}});
        EXPECT_EQ(d.temperatureShown, c.temperature) << char(c.type) << c.version;
        EXPECT_EQ(d.lastCidShown, c.lastCid) << char(c.type) << c.version;
    }
}

TEST(StatusDisplayTest, TimerCountsDownToComError) {
    // The alive counter starts at 3; each tick with the flag clear uses one up while the panel
    // stays "COM OK" and not red.
    int alive = 3;
    for (int i = 0; i < 3; ++i) {
        const StatusTimerView t = StatusTimerTick(alive, false, "Próba");
        EXPECT_EQ(t.panel1, "COM OK");
        EXPECT_FALSE(t.red);
    }
    EXPECT_EQ(alive, 0);
    // With the counter at zero the panel turns red and reads "COM ERROR".
    StatusTimerView t = StatusTimerTick(alive, false, "Próba");
    EXPECT_EQ(t.panel1, "COM ERROR");
    EXPECT_TRUE(t.red);
    // With the flag set, the given text replaces the panel text, the panel stays red and the
    // counter is still 0.
    t = StatusTimerTick(alive, true, "Próba");
    EXPECT_EQ(t.panel1, "Próba");
    EXPECT_TRUE(t.red);
    EXPECT_EQ(alive, 0);
}

TEST(StatusDisplayTest, ReportForTheCommandLine) {
    // 0x83 in byte 9 reports -3: bit 7 marks below zero and the low bits give 3; bytes 5 to 8 give
    // the clock "12:34".
    const StatusBlock h = StatusFrom({{0, 0x09}, {1, 1}, {2, 0}, {3, 17}, {4, 0xF7}, {5, '1'}, {6, '2'}, {7, '3'},
                                 {8, '4'}, {9, 0x83}, {11, 18}});
    // The second argument is how many bytes were read, and the report keeps exactly that many.
    StatusReport r = ReportStatus(h, 16, 'H', 93);
    EXPECT_EQ(r.block.size(), 16u);
    EXPECT_EQ(r.block[0], 0x09);
    EXPECT_EQ(r.inputs, (std::array<int, 4>{1, 0, 0, 1}));
    EXPECT_EQ(r.outputs, (std::array<int, 4>{1, 0, 1, 1}));
    EXPECT_EQ(r.tamper, 1);
    EXPECT_EQ(r.power, 1);
    EXPECT_EQ(r.armed, 1);
    EXPECT_EQ(r.signal, 17);
    EXPECT_EQ(r.registration, "Registered on home network");
    EXPECT_EQ(r.state, "Incoming SMS...");
    EXPECT_EQ(r.temperature, -3);
    EXPECT_EQ(r.gsmTime, "12:34");
    // 'H' has no line voltage, and at 16 bytes there is no last Contact ID.
    EXPECT_FALSE(r.lineVoltage);
    EXPECT_FALSE(r.lastCid);

    // The whole redraw decides the state: the memory bit of 'H'.
    r = ReportStatus(StatusFrom({{4, 0x00}, {11, 18}}), 16, 'H', 93);
    EXPECT_EQ(r.state, "MEMORY FAULT");
    // For 'J', byte 12 = 100 reports a line voltage of 150 (the display showed 49 for 33), and
    // SLIC byte 14 = 9 sets the state.
    r = ReportStatus(StatusFrom({{12, 100}, {14, 9}}), 16, 'J', 90);
    EXPECT_EQ(r.lineVoltage, 150);
    EXPECT_EQ(r.state, "SLIC: Check type, check voltage (9)");
    // At 'H' 17 the temperature is left out, as the display hides it there.
    r = ReportStatus(StatusFrom({{9, 5}}), 16, 'H', 17);
    EXPECT_FALSE(r.temperature);

    // 'd' 25: the last Contact ID once a cycle read it; no clock.
    const StatusBlock d = StatusFrom(Cid(3));
    // Sixteen bytes stop short of the record at bytes 16 to 31, so there is no last Contact ID,
    // and 'd' never gets a clock.
    r = ReportStatus(d, 16, 'd', 25);
    EXPECT_FALSE(r.lastCid);
    EXPECT_FALSE(r.gsmTime);
    // Thirty-two bytes include the record, and qualifier 3 makes the event "R130".
    r = ReportStatus(d, 32, 'd', 25);
    EXPECT_EQ(r.block.size(), 32u);
    ASSERT_TRUE(r.lastCid);
    EXPECT_EQ(r.lastCid->digits, "2715183130010057");
    EXPECT_EQ(r.lastCid->account, "2715");
    EXPECT_EQ(r.lastCid->partitionZone, "01005");
    EXPECT_EQ(r.lastCid->event, "R130");
    // An all-zero block still yields a record, with the digits "Not" and no event.
    r = ReportStatus(StatusBlock{}, 32, 'd', 25);
    ASSERT_TRUE(r.lastCid);
    EXPECT_EQ(r.lastCid->digits, "Not");
    EXPECT_EQ(r.lastCid->event, "");
}

}  // namespace
}  // namespace morvane
