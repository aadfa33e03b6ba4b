// The GSM module commands of the service menus against the simulated device
// in the same process: the requests on the line, the rules that read the
// module's answers, and the ends of each sequence.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/service_commands.h"
#include "foundation/language.h"
#include "support/model_link.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using Bytes = std::vector<uint8_t>;
using Link = test::ModelLink;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

const std::vector<std::string> kModemEntry = {"00 FD 00 00 03 FC", "AT\r"};

std::vector<std::string> WithEntry(std::vector<std::string> tail) {
    std::vector<std::string> all = kModemEntry;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
}

// Runs the link until the state is reached with the model answering, then
// stops the model's answers.
void RunTo(Link& h, int state) {
    h.RunUntil([&] { return h.link.TxCel() == state; });
    ASSERT_EQ(h.link.TxCel(), state);
}

TEST(SimCommandsTest, PhonebookWriteSendsOnlyFilledRowsAtTheirIndex) {
    Link h;
    std::array<SimCommands::Entry, SimCommands::kEntries + 1> rows{};
    rows[1] = {"+36301111111", "Twenty characters!!!"};
    rows[7] = {"06302222222", ""};
    rows[250] = {"123", "Last"};
    int progress = 0;
    bool ended = false;
    std::string status;
    Connection p = h.link.Sim().PhonebookProgress().Connect([&] { ++progress; });
    Connection d = h.link.Sim().PhonebookDone().Connect([&](bool read) { ended = !read; });
    Connection s = h.link.Engine().Status().Connect([&](const std::string& t) { status = t; });
    h.link.Sim().StartPhonebookWrite(rows);
    h.RunToIdle();
    EXPECT_EQ(h.Requests(), WithEntry({"AT+CPBS=\"SM\"\r\n",
                                       "AT+CPBW=001,\"+36301111111\",129,\"Twenty character\"\r",
                                       "AT+CPBW=007,\"06302222222\",129,\"SIM7\"\r",
                                       "AT+CPBW=250,\"123\",129,\"Last\"\r"}));
    EXPECT_TRUE(ended);
    EXPECT_EQ(status, "GSM Phonebook write OK");
    EXPECT_EQ(progress, 250);  // every index once, written or skipped
}

TEST(SimCommandsTest, PhonebookReadTakesEntriesAndEndsAfterTwentyEmptyOnes) {
    Link h;
    std::vector<std::vector<std::string>> entries;
    Connection e = h.link.Sim().EntryRead().Connect(
        [&](int row, const std::string& index, const std::string& number, const std::string& name) {
            entries.push_back({std::to_string(row), index, number, name});
        });
    h.link.Sim().StartPhonebookRead();
    RunTo(h, SimCommands::kPhonebookRead);
    h.answer = false;
    h.replies.clear();
    h.RunUntil([&] { return h.sent.size() == 4; });  // "AT+CPBR=001" is out
    ASSERT_EQ(h.Requests().back(), "AT+CPBR=001\r");
    // Entry 1 in two pieces: nothing is taken before the third line end.
    h.Feed(B("AT+CPBR=001\r\r\n+CPBR: 1,\"+3630123\",145,\"Kov"));
    EXPECT_TRUE(entries.empty());
    h.Feed(B("acs Bela\"\r\n\r\nOK\r\n"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], (std::vector<std::string>{"1", "1", "+3630123", "Kovacs Bela"}));
    EXPECT_EQ(h.Requests().back(), "AT+CPBR=002\r");  // the next request at once
    // Empty entries (OK or ERROR after the echo) are skipped while the next
    // index is 20 or below; the empty entry 20 ends the read.
    for (int i = 2; i < 20; ++i) {
        const std::string echo = "AT+CPBR=" + PhonebookIndexText(i) + "\r";
        h.Feed(B(echo + (i % 2 ? "\r\nERROR\r\n" : "\r\nOK\r\n")));
        ASSERT_EQ(h.Requests().back(), "AT+CPBR=" + PhonebookIndexText(i + 1) + "\r") << i;
    }
    h.Feed(B("AT+CPBR=020\r\r\nOK\r\n"));
    EXPECT_EQ(h.link.TxCel(), 0);
    EXPECT_EQ(h.Requests().back(), "AT+CPBR=020\r");
    EXPECT_EQ(entries.size(), 1u);
}

TEST(SimCommandsTest, PinRemoval) {
    {
        SCOPED_TRACE("taken");
        Link h;
        int done = -1;
        Connection c = h.link.Sim().PinDone().Connect([&](bool ok) { done = ok; });
        h.link.Sim().StartPinOff("1234");
        h.RunUntil([&] { return done >= 0; });
        EXPECT_EQ(h.Requests(), WithEntry({"AT+CPIN=\"1234\"\r", "AT+CLCK=\"SC\",0,\"1234\"\r", "00 FF AA 00 57 A8"}));
        EXPECT_EQ(done, 1);
    }
    {
        SCOPED_TRACE("no answer");
        Link h;
        h.link.Sim().StartPinOff("1234");
        RunTo(h, SimCommands::kPinEnter);
        h.answer = false;
        h.replies.clear();
        h.RunToIdle(100000);
        EXPECT_EQ(h.Requests().back(), "AT+CPIN=\"1234\"\r");  // the wait sends nothing more
        EXPECT_EQ(h.view.messages, std::vector<std::string>{"PIN CODE ERROR"});
        EXPECT_EQ(h.link.TxCel(), 0);
    }
    for (const char* pin : {"123", "12345", "", "12a4", "12\r4", "\"12\""}) {
        SCOPED_TRACE(pin);
        Link h;
        ServiceCommands service(h.link, h.form, h.image, h.view);
        EXPECT_FALSE(service.SimPinOff(pin));
        EXPECT_TRUE(h.sent.empty());
        EXPECT_EQ(h.view.messages, std::vector<std::string>{"Invalid PIN code"});
    }
}

TEST(SimCommandsTest, ServiceCentreAndTestMessages) {
    Link h;
    std::string notice;
    Connection c = h.link.Sim().ServiceCentreNotice().Connect([&](const std::string& t) { notice = t; });
    h.link.Sim().StartServiceCentre("12345");
    h.RunToIdle();
    ASSERT_EQ(h.sent.size(), 3u);
    EXPECT_EQ(h.sent.back().size(), 21u);
    EXPECT_EQ(h.Requests().back(), "AT+CSCA=\"12345\",145\r\n");
    EXPECT_EQ(notice, "Sikeres bejegyzés");

    Link t;
    t.link.Sim().StartSms("06301234567", "Test SMS");
    t.RunToIdle();
    ASSERT_EQ(t.sent.size(), 4u);
    EXPECT_EQ(t.Requests()[2], "AT+CMGS=\"06301234567\"\r");
    EXPECT_EQ(t.sent[3], B("Test SMS\x1A"));
    Link v;
    v.link.Sim().StartVoiceCall("1234");
    v.RunToIdle();
    EXPECT_EQ(v.Requests(), WithEntry({"ATD1234;\r"}));
}

// "SMS test" in German: its input box is titled as the menu item reads (an
// accelerator mark taken off, no letter lost) and the SMS carries the
// message slot's German text.
TEST(SimCommandsTest, TheSmsTestFollowsTheLanguage) {
    SetCurrentLanguage(2);
    for (const char* caption : {"SMS-Test", "&SMS-Test"}) {
        SCOPED_TRACE(caption);
        Link h;
        ServiceCommands service(h.link, h.form, h.image, h.view);
        h.view.promptAnswer = "06301234567";
        EXPECT_TRUE(service.SmsTest(caption));
        h.RunToIdle();
        EXPECT_EQ(h.view.questions, std::vector<std::string>{"SMS-Test: " + MessageIn(2, Msg::PhoneNumber)});
        ASSERT_FALSE(h.sent.empty());
        EXPECT_EQ(h.sent.back(), B(MessageIn(2, Msg::SmsTest) + "\x1A"));
    }
    SetCurrentLanguage(kLanguageEnglish);
}

// A number the module cannot take as it is (a CR or Ctrl-Z would end its
// command early, a quote its argument) never reaches the line; the message
// names the field.
TEST(SimCommandsTest, NumbersTheModuleCannotTakeAreRefused) {
    struct Case {
        const char* what;
        std::function<bool(ServiceCommands&)> start;
        const char* field;
    };
    const Case cases[] = {
        {"data call", [](ServiceCommands& s) { return s.Call("06901\rATD06902", false); }, "Phone number"},
        {"voice call", [](ServiceCommands& s) { return s.Call("", true); }, "Phone number"},
        {"sms", [](ServiceCommands& s) { return s.Sms("069\"01"); }, "Phone number"},
        {"sms dial text", [](ServiceCommands& s) { return s.Sms("06901\x1a"); }, "Phone number"},
        {"centre", [](ServiceCommands& s) { return s.ServiceCentre("+36 20"); }, "SMS service number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Link h;
        ServiceCommands service(h.link, h.form, h.image, h.view);
        EXPECT_FALSE(c.start(service));
        h.RunToIdle();
        EXPECT_TRUE(h.sent.empty());
        ASSERT_EQ(h.view.messages.size(), 1u);
        EXPECT_TRUE(h.view.messages[0].starts_with(std::string(c.field) + ": ")) << h.view.messages[0];
    }
    // Dial characters and a leading "+" are numbers.
    Link h;
    ServiceCommands service(h.link, h.form, h.image, h.view);
    EXPECT_TRUE(service.Call("+3630*31#p1w2", true));
    h.RunToIdle();
    EXPECT_EQ(h.Requests(), WithEntry({"ATD+3630*31#p1w2;\r"}));
}

TEST(SimCommandsTest, BalanceTextFromOffset29) {
    struct Case {
        std::string reply;
        std::string text;
    } cases[] = {
        {"ATD*102#;\r\n\r\nOK\r\n\r\n+CUSD: 0,\"Egyenleg: 99 Ft\"\r\n", "Egyenleg: 99 Ft\"\r\n"},
        {"ATD*102#;\r\n\r\nOK\r\n\r\n+CUSD: 0,\"" + std::string("\xE0\xE8\xF2\xEC"), "áéóí"},
        {"ATD*102#;\r\n\r\nOK\r\n\r\n+CUSD: 0,\"", ""},  // 29 bytes: nothing after them
    };
    for (const Case& c : cases) {
        Link h;
        std::vector<GsmCommands::BalanceView> shown;
        Connection k = h.link.Gsm().Balance().Connect([&](const GsmCommands::BalanceView& v) { shown.push_back(v); });
        h.link.Gsm().StartBalance();
        RunTo(h, GsmCommands::kBalance);
        h.answer = false;
        h.RunUntil([&] { return h.Requests().back() == "ATD*102#;\r\n"; });
        h.Feed(B(c.reply));
        h.RunUntil([&] { return h.link.TxCel() != GsmCommands::kBalance; });
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].banner, "Lekérés folyamatban, kérem várjon");
        EXPECT_EQ(shown[1].banner, "Sikeresen végrehajtva...");
        EXPECT_EQ(shown[1].bannerColor, 0x008000u);
        EXPECT_EQ(shown[1].text, c.text);
        EXPECT_EQ(h.link.TxCel(), Monitor::kOff);
    }
}

TEST(SimCommandsTest, VolteIsGuardedByFirmwareAndPassword) {
    struct Case {
        int version, sub;
        bool allowed;
    } cases[] = {{94, 8, false}, {94, 9, true}, {93, 20, false}, {95, 0, true}};
    for (const Case& c : cases) EXPECT_EQ(VolteAllowed(c.version, c.sub), c.allowed) << c.version << "." << c.sub;
    EXPECT_EQ(VolteRefusal("2"), "VoLTE Update nur möglich mit FW 9.4.9 oder höher.");
    EXPECT_EQ(VolteRefusal("1"), "VoLTE update only possible with FW 9.4.9 or higher.");

    devsim::Options o;
    o.version = 95;
    Link h(o);
    ServiceCommands service(h.link, h.form, h.image, h.view);
    h.view.promptAnswer = "0000";
    EXPECT_FALSE(service.Volte());
    EXPECT_TRUE(h.sent.empty());
    h.view.promptAnswer = kVolteServicePassword;
    h.view.confirmAnswer = true;
    // "Yes" asks for the file in the open dialog.
    test::TempDir dir;
    test::WriteFile(dir.File("volte.cfg"), std::string(23456, 'Z'));
    int asked = 0;
    service.AskVolteFile = [&] {
        ++asked;
        return dir.File("volte.cfg");
    };
    h.link.Engine().SetLinkOpen(true);
    EXPECT_TRUE(service.Volte());
    h.RunUntil([&] { return h.link.TxCel() == GsmCommands::kVolteBaudWait; });
    const std::vector<std::string> r = h.Requests();
    ASSERT_GE(r.size(), 5u);
    EXPECT_EQ(r[0], "00 FD AA 00 59 A6");
    EXPECT_EQ(r[1], "AT+IPR=115200\r");
    EXPECT_EQ(r[2], "AT+CMCFG=\"LIST\"\r");
    EXPECT_EQ(r[3], "AT+CMCFG=\"LOAD\",23456\r");
    EXPECT_EQ(h.sent[4], Bytes(23456, 'Z'));
    EXPECT_EQ(asked, 1);
    // The wrong password, the right one, then the list with its question.
    ASSERT_EQ(h.view.questions.size(), 3u);
    EXPECT_TRUE(h.view.questions[2].ends_with("SEND VoLTE Config?"));
}

// A file the module cannot take is refused before anything of it is sent:
// its size goes as five decimal characters, an empty one loads nothing.
// Like a dialog left without a file, the load is then declined.
TEST(SimCommandsTest, VolteFileIsRefusedUnlessTheModuleCanTakeIt) {
    struct Case {
        const char* name;
        long size;  // -1: no such file; -2: the dialog gives no file
        const char* message;  // what the refusal says, empty for none
    } cases[] = {
        {"empty", 0, "1 to 99999"},
        {"too large", 100000, "1 to 99999"},
        {"missing", -1, "No such file"},
        {"no file chosen", -2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devsim::Options o;
        o.version = 95;
        Link h(o);
        ServiceCommands service(h.link, h.form, h.image, h.view);
        h.view.promptAnswer = kVolteServicePassword;
        h.view.confirmAnswer = true;
        test::TempDir dir;
        const std::string path = dir.File("volte.cfg");
        if (c.size >= 0) test::WriteFile(path, std::string(size_t(c.size), 'Z'));
        service.AskVolteFile = [&] { return c.size == -2 ? std::string() : path; };
        h.link.Engine().SetLinkOpen(true);
        ASSERT_TRUE(service.Volte());
        RunTo(h, GsmCommands::kVolteDeclined);
        for (int i = 0; i < 20; ++i) h.link.Engine().LinkTick();
        for (const std::string& r : h.Requests()) EXPECT_FALSE(r.starts_with("AT+CMCFG=\"LOAD\"")) << r;
        if (*c.message) {
            ASSERT_GE(h.view.messages.size(), 1u);
            EXPECT_NE(h.view.messages.front().find(path), std::string::npos) << h.view.messages.front();
            EXPECT_NE(h.view.messages.front().find(c.message), std::string::npos) << h.view.messages.front();
        }
        // The declined load's notice ends it.
        ASSERT_FALSE(h.view.messages.empty());
        EXPECT_EQ(h.view.messages.back(), h.link.Gsm().VolteDeclinedNotice);
        EXPECT_EQ(h.view.messages.size(), *c.message ? 2u : 1u);
    }
}

}  // namespace
}  // namespace morvane
