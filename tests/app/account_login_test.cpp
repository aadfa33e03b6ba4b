// The relay account window without its widgets, and the program's relay
// wiring: the login's replies and attempts, the choice of a device and what
// is stored, the account in effect and the request log file.
#include "app/account_login.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>

#include "app/relay_wiring.h"
#include "foundation/settings_values.h"
#include "foundation/startup.h"
#include "morvane/build_info.h"
#include "relaysim/relaysim.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::ReadFile;
using test::ScopedEnv;
using test::TempDir;

// Answers from a list, at once.
class ScriptedPoster : public HttpPoster {
public:
    // Replies are used in order, one per Post; once the queue is empty, Post answers with a
    // default-constructed HttpReply.
    std::deque<HttpReply> replies;
    // Every posted body, parsed into its fields, so a test can check what each attempt sent.
    std::vector<relaysim::Form> forms;
    // The URL argument is ignored, and done runs before Post returns, so a whole login, with all
    // its attempts, finishes inside one BeginLogin call.
    void Post(const std::string&, const std::string& body, std::function<void(const HttpReply&)> done) override {
        forms.push_back(relaysim::ParseForm(body));
        HttpReply r;
        if (!replies.empty()) {
            r = replies.front();
            replies.pop_front();
        }
        done(r);
    }
    // Queues a successful reply (ok set, status 200) that carries the given body.
    void Add(const std::string& body) {
        HttpReply r;
        r.ok = true;
        r.status = 200;
        r.body = body;
        replies.push_back(r);
    }
};

// A device list reply with two devices, so a listing fills ComboBox1 with two items; its first
// four characters are the status prefix, which the P409 case swaps out through substr(4).
const std::string kList =
    "P410{\"devices\":[{\"mac_addr\":\"00:1A:2B:3C:4D:5E\",\"mac_place\":\"Kapu – Székesfehérvár\"},"
    "{\"mac_addr\":\"00:1A:2B:3C:4D:5F\",\"mac_place\":\"Garázs\"}]}";

// Builds a key reply of "AES=", 32 'f' characters and then the key in decimal, so KeyReply(99)
// ends in "99".
std::string KeyReply(uint32_t key) { return "AES=" + std::string(32, 'f') + std::to_string(key); }

class AccountLoginTest : public ::testing::Test {
protected:
    TempDir dir;
    // Points the settings file into this test's temporary folder, so Settings::Set and Raw here
    // touch no other file.
    ScopedEnv settings{"MORVANE_SETTINGS", dir.File("settings.ini")};
    ScriptedPoster poster;
    // Members are built in declaration order, and each of poster, line and view is passed by
    // reference to the next, so this order has to stay.
    RelayLine line{poster};
    RecordingView view;
    AccountLogin login{view, line};
    std::vector<std::string> events;
    // The last account given to OnAccount; nullopt after the stored settings are chosen.
    std::optional<RelayAccount> chosen;

    void SetUp() override {
        line.SetRelayUrl("http://relay.test/prog/control_prog.php/");
        line.SetAccountUrl("http://relay.test/prog/control_prog.php");
        // Each callback appends a string to events, so a test can compare the order of account,
        // exit and close.
        login.OnAccount = [this](std::optional<RelayAccount> a) {
            events.push_back(a ? "account " + a->mac : "account stored");
            chosen = a;
        };
        login.OnExit = [this] { events.push_back("exit"); };
        login.OnClose = [this] { events.push_back("close"); };
    }
    // Edit1 holds the e-mail and Edit2 the password, as the form checks in LoginReplies confirm.
    void Type(const std::string& user, const std::string& password) {
        login.Controls()["Edit1"].text = user;
        login.Controls()["Edit2"].text = password;
    }
    const ControlState& C(const std::string& name) { return login.Controls()[name]; }
};

TEST_F(AccountLoginTest, LoginReplies) {
    struct Case {
        const char* what;
        uint32_t keyBefore;
        std::vector<std::string> replies;
        int attempts;
        std::vector<std::string> messages;
        bool listed;
        uint32_t keyAfter;
    };
    // For "a new key, then the list", the first reply carries key 99 while 0 is in force, so the
    // login takes 99 and posts again, and the list then arrives: 2 attempts, key 99. When 99 is
    // already in force the same reply ends the login with a message after 1 attempt. In the last
    // case four replies are queued but only three are posted.
    const std::vector<Case> cases = {
        {"refused", 0, {"P505"}, 1, {"Wrong password/user / P505"}, false, 0},
        {"configuration", 0, {"P408"}, 1, {"Incorrect configuration / P408 or 401"}, false, 0},
        {"configuration 401", 0, {"P401"}, 1, {"Incorrect configuration / P408 or 401"}, false, 0},
        {"a new key, then the list", 0, {KeyReply(99), kList}, 2, {}, true, 99},
        {"the key in force again", 99, {KeyReply(99)}, 1, {"Wrong password/user"}, false, 99},
        {"P409 lists too", 0, {"P409" + kList.substr(4)}, 1, {}, true, 0},
        {"three answers of no use", 0, {"P204", KeyReply(5) + "x", "?", "P410"}, 3, {}, false, 0},
    };
    // The same login serves every case, so the messages, the reply queue, the forms and the key
    // are reset each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.messages.clear();
        poster.replies.clear();
        poster.forms.clear();
        line.SetKey(c.keyBefore);
        for (const std::string& r : c.replies) poster.Add(r);
        Type("user@example.com", "pw");
        login.BeginLogin();
        // The poster answers at once, so the login is already over when BeginLogin returns.
        EXPECT_FALSE(login.LoggingIn());
        EXPECT_EQ(login.Attempt(), c.attempts);
        // One form is posted per attempt.
        EXPECT_EQ(int(poster.forms.size()), c.attempts);
        EXPECT_EQ(view.messages, c.messages);
        EXPECT_EQ(C("Button1").enabled, c.listed);
        EXPECT_EQ(C("ComboBox1").items.size(), c.listed ? 2u : 0u);
        EXPECT_EQ(line.Key(), c.keyAfter);
        // Every attempt carries the typed account, under the key in force.
        for (const relaysim::Form& f : poster.forms) {
            EXPECT_EQ(f.at("email"), "user@example.com");
            // No device is chosen yet, so each form carries "?" as the MAC.
            EXPECT_EQ(f.at("macaddr"), "?");
        }
        if (c.attempts == 2) {
            // The second attempt is posted after key 99 was taken, so undoing its password with 99
            // gives back the typed "pw".
            EXPECT_EQ(relaysim::UndoPasswordTransform(poster.forms[1].at("password"), 99), "pw");
        }
    }
    // A failed request shows its reason; an empty field asks for both.
    poster.replies.clear();
    view.messages.clear();
    HttpReply down;
    // A failed request carries only its error text, which the view shows unchanged.
    down.error = "http://relay.test/prog/control_prog.php: Connection refused";
    poster.replies.push_back(down);
    login.BeginLogin();
    EXPECT_EQ(view.messages, std::vector<std::string>{down.error});
    // With the password empty the login stops before posting, so no form goes out.
    Type("user@example.com", "");
    poster.forms.clear();
    login.BeginLogin();
    EXPECT_EQ(view.messages.back(), "Incomplete data (user or Password)");
    EXPECT_TRUE(poster.forms.empty());
}

// The window warns while the relay or the account service is a plain
// http:// address on another machine.
TEST_F(AccountLoginTest, WarnsOfAPlainHttpRelayElsewhere) {
    // Label4 is the warning label; it is hidden until Activate decides.
    EXPECT_FALSE(C("Label4").visible);  // before the window is shown
    const struct {
        const char* relay;
        const char* account;
        bool warned;
    } cases[] = {
        {"http://relay.test/prog/control_prog.php/", "http://relay.test/prog/control_prog.php", true},
        {"https://relay.test/prog/control_prog.php/", "http://relay.test/prog/control_prog.php", true},
        {"http://relay.test/prog/control_prog.php/", "https://relay.test/prog/control_prog.php", true},
        {"https://relay.test/prog/control_prog.php/", "https://relay.test/prog/control_prog.php", false},
        {"http://127.0.0.1:8080/prog/control_prog.php/", "http://localhost:8080/prog/control_prog.php", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.relay) + " " + c.account);
        line.SetRelayUrl(c.relay);
        line.SetAccountUrl(c.account);
        // Each Activate decides the warning again from the current URLs, and the label text stays
        // kExposedWarning whether shown or not.
        login.Activate();
        EXPECT_EQ(C("Label4").visible, c.warned);
        EXPECT_EQ(C("Label4").text, AccountLogin::kExposedWarning);
    }
}

// While a login holds the typed password the process cannot be dumped (a
// core file would hold the password). Run in a child process, whose flag
// starts dumpable whatever earlier tests did to this one's.
TEST(AccountLoginDump, ProcessIsNotDumpableWhileALoginHoldsThePassword) {
    class HoldingPoster : public HttpPoster {
    public:
        // done is never called, so the login stays in progress and keeps holding the password.
        void Post(const std::string&, const std::string&, std::function<void(const HttpReply&)>) override {}
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failed = 0;
        // Sets the flag to dumpable first; bit 1 records whether that took.
        prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
        if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 1) failed |= 1;
        HoldingPoster poster;
        RelayLine line(poster);
        line.SetAccountUrl("https://relay.test/prog/control_prog.php");
        RecordingView view;
        AccountLogin login(view, line);
        login.Controls()["Edit1"].text = "user@example.com";
        login.Controls()["Edit2"].text = "pw";
        login.BeginLogin();
        if (!login.LoggingIn()) failed |= 2;
        // Bit 2 means the login had already ended; bit 4 means the process was still dumpable
        // during it.
        if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) failed |= 4;
        ::_exit(failed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not dumpable at start, 2: no login, 4: dumpable during the login";
}

TEST_F(AccountLoginTest, OpenStoresTheChosenDevice) {
    // The stored e-mail fills Edit1 at activation; Button1 stays disabled until a list arrives.
    Settings::Set(setting::UserEmail, "old@example.com");
    login.Activate();
    EXPECT_EQ(C("Edit1").text, "old@example.com");
    EXPECT_FALSE(C("Button1").enabled);
    Type("user@example.com", "s3cret");
    poster.Add(kList);
    login.BeginLogin();
    ASSERT_EQ(C("ComboBox1").items, (std::vector<std::string>{"Kapu – Székesfehérvár", "Garázs"}));
    EXPECT_EQ(C("ComboBox1").text, "Please select..");

    // Nothing chosen: "Open" does nothing.
    login.OpenChosen();
    // With no item chosen and the placeholder text still shown, no callback runs.
    EXPECT_TRUE(events.empty());

    // The first item gives its mac_addr as the account, then the window closes; the e-mail,
    // password, place and MAC are stored.
    login.Controls()["ComboBox1"].itemIndex = 0;
    login.Controls()["ComboBox1"].text = "Kapu – Székesfehérvár";
    login.OpenChosen();
    EXPECT_EQ(events, (std::vector<std::string>{"account 00:1A:2B:3C:4D:5E", "close"}));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->email, "user@example.com");
    EXPECT_EQ(chosen->password, "s3cret");
    EXPECT_EQ(Settings::Raw(setting::UserEmail), "user@example.com");
    EXPECT_EQ(Settings::Raw(setting::UserPsw), "s3cret");
    EXPECT_EQ(Settings::Raw(setting::UserPlace), "Kapu – Székesfehérvár");
    EXPECT_EQ(Settings::Raw(setting::UserMac), "00:1A:2B:3C:4D:5E");

    // A MAC typed by hand serves the run and stores nothing.
    events.clear();
    login.Controls()["ComboBox1"].itemIndex = -1;
    // With no item index, text after "mac:" becomes the MAC; the settings keep the earlier device
    // and e-mail.
    login.Controls()["ComboBox1"].text = "mac:AA:BB:CC";
    Type("other@example.com", "pw2");
    login.OpenChosen();
    EXPECT_EQ(events, (std::vector<std::string>{"account AA:BB:CC", "close"}));
    EXPECT_EQ(chosen->email, "other@example.com");
    EXPECT_EQ(Settings::Raw(setting::UserMac), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(Settings::Raw(setting::UserEmail), "user@example.com");

    events.clear();
    login.LeaveToUsb();
    login.UseStoredSettings();
    // LeaveToUsb gives exit then close; UseStoredSettings gives an account of nullopt then close.
    EXPECT_EQ(events, (std::vector<std::string>{"exit", "close", "account stored", "close"}));
}

TEST(ProgramRelay, AccountInForceAndTheRequestLog) {
    TempDir dir;
    ScopedEnv settings("MORVANE_SETTINGS", dir.File("settings.ini"));
    Settings::Set(setting::UserEmail, "stored@example.com");
    Settings::Set(setting::UserPsw, "stored-pw");
    Settings::Set(setting::UserMac, "00:11");
    StartupValues startup;
    startup.StartDirectory = dir.Path();
    // A loopback relay URL that ends in a slash, as in the expected account URL below.
    startup.RelayUrl = "http://127.0.0.1:9/prog/control_prog.php/";
    startup.InstanceNumber = 77;
    ScriptedPoster poster;
    ProgramRelay relay(poster, startup);
    // With neither a stored nor a built-in account URL, the relay URL without its trailing slash
    // is used; otherwise it is whatever AccountServiceUrl gives for the relay URL.
    EXPECT_EQ(relay.Line().AccountUrl(), Settings::Raw(setting::AccountUrl).empty() && !*kBuiltInAccountUrl
                                             ? "http://127.0.0.1:9/prog/control_prog.php"
                                             : AccountServiceUrl(startup.RelayUrl));
    // The settings are read at every request until an account is chosen.
    EXPECT_EQ(relay.Account().email, "stored@example.com");
    // Changed after the relay was built and still seen, because the settings are read at each
    // Account call.
    Settings::Set(setting::UserMac, "00:22");
    EXPECT_EQ(relay.Account().mac, "00:22");
    // A chosen account overrides the settings and is handed to the launcher client.
    relay.UseAccount(RelayAccount{"chosen@example.com", "pw", "AA:BB:CC"});
    EXPECT_EQ(relay.Account().mac, "AA:BB:CC");
    EXPECT_EQ(relay.LauncherClient().Mac(), "AA:BB:CC");  // the launcher probes with it
    // nullopt goes back to the settings, whose MAC is now "00:22", and the launcher is left with
    // no MAC.
    relay.UseAccount(std::nullopt);
    EXPECT_EQ(relay.Account().mac, "00:22");
    EXPECT_EQ(relay.LauncherClient().Mac(), std::nullopt);

    // The log is written only into an existing "LOGhttp.txt".
    poster.Add("P401");
    // No LOGhttp.txt exists in the start directory yet, so this request leaves no file behind.
    relay.LauncherClient().SendData("0000FF0001FE", [](const HttpReply&) {});
    EXPECT_FALSE(std::filesystem::exists(dir.File("LOGhttp.txt")));
    test::WriteFile(dir.File("LOGhttp.txt"), "");
    poster.Add("P401");
    relay.LauncherClient().SendData("0000FF0001FE", [](const HttpReply&) {});
    const std::string log = ReadFile(dir.File("LOGhttp.txt"));
    // The request line lists the form fields with the password masked as eight asterisks, myown
    // set to instance 77, then the data.
    EXPECT_NE(log.find("//HTTPv=3,email=stored@example.com,password=********,macaddr=00:22,c=0000FF0001FE,"
                       "myown=77 data:0000FF0001FE\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("//SEND Ok./RX:P401\r\n"), std::string::npos) << log;
    // The stored password appears nowhere in the log, yet the form still carries it, transformed
    // under key 0.
    EXPECT_EQ(log.find("stored-pw"), std::string::npos);
    EXPECT_EQ(relaysim::UndoPasswordTransform(poster.forms.back().at("password"), 0), "stored-pw");
}

}  // namespace
}  // namespace morvane
