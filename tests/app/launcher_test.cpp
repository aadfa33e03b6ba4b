/*
 * Drives the launcher's tick-driven state machine, receive handler and buttons against a
 * pseudo-terminal pair whose master side the test reads and writes as the device side. Each test
 * builds a configurator and a launcher on recording view and shell objects, with the settings file
 * and device directory pointed at fresh temporary directories through environment variables. It
 * then checks controls, stored settings, shell events and message boxes. Make builds and creates a
 * launcher, MakeOn also stores the slave path as the port and activates it, Tick advances
 * PollTick, and Detect waits for the next probe, answers it with a type letter and pumps the reply
 * into the port. Answer builds well-formed six-byte replies, and FakeRelay answers relay calls at
 * once from queued bodies.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "config/configurator.h"
#include "config/firmware_images.h"
#include "app/launcher.h"
#include "foundation/language.h"
#include "foundation/settings_store.h"
#include "foundation/text_io.h"
#include "foundation/startup.h"
#include "support/test_support.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::PtyPair;
using test::ScopedEnv;
using test::TempDir;

// The explicit length keeps the leading zero bytes. These bytes equal Answer(0):
// (0+0+255+0-1)&0xFF is 0xFE, and 255-0xFE is 0x01, so the probe has the same layout and check
// bytes as an answer.
const std::string kProbe("\x00\x00\xFF\x00\x01\xFE", 6);
// Key of a configurator page, matched exactly, accents included; an 'O' answer must hide it.
const std::string kSimPage = "page:SIM kártya számok (kompatibilitás régi modulokkal)";

// A six-byte answer with valid check bytes and the given type letter.
std::string Answer(int letter) {
    // Bytes 0 to 2 are a fixed prefix and byte 3 carries the letter.
    uint8_t b[6] = {0x00, 0x00, 0xFF, static_cast<uint8_t>(letter), 0, 0};
    // Byte 5 is the eight-bit sum of bytes 0 to 3 minus one. For 'H' (72): 0+0+255+72-1 = 326, and
    // 326 & 0xFF = 70.
    b[5] = static_cast<uint8_t>((b[0] + b[1] + b[2] + b[3] - 1) & 0xFF);
    // Byte 4 is byte 5's complement to 255, so 'H' gives 185. The receive test corrupts each of
    // the two bytes separately and expects different error counts.
    b[4] = static_cast<uint8_t>(255 - b[5]);
    // Passing the length keeps the zero bytes that a C-string constructor would stop at.
    return std::string(reinterpret_cast<char*>(b), 6);
}

// Hands what the device side wrote to the port's receive event: waits up to
// timeoutMs for the first bytes, then briefly for the rest.
void Pump(TAsynComm32& port, int timeoutMs = 3000) {
    // The first wait is long so a slow reply still arrives; later rounds shrink it.
    int wait = timeoutMs;
    for (;;) {
        // The handle is fetched again each round because HandleIo can close the port on a hangup;
        // the negative handle then ends the loop.
        const int fd = port.NativeHandle();
        if (fd < 0) return;
        pollfd p{fd, POLLIN, 0};
        // A timeout (0) or a poll error ends the pump, so it never blocks past the wait.
        if (poll(&p, 1, wait) <= 0) return;
        // A hangup or error is passed on as its own flag, which lets the port notice an unplugged
        // device, as the lost-port test expects.
        port.HandleIo((p.revents & POLLIN) != 0, false, (p.revents & (POLLHUP | POLLERR)) != 0);
        // After the first bytes, only 30 ms are allowed for more. An answer split over several
        // reads is still delivered whole, and the pump returns soon after the device side goes
        // quiet.
        wait = 30;
    }
}

// Answers at once.
class FakeRelay : public RelayClient {
public:
    // Each call is recorded in order as "read", "send <hex>" or "login", so tests can compare the
    // whole sequence.
    std::vector<std::string> calls;
    std::vector<std::string> readReplies;  // consumed from the front; empty: ""
    std::string sendReply;
    // While set, every reply is not ok, has an empty body and carries the error text that the
    // relay test counts among the message boxes.
    bool fail = false;
    // The last key handed to SetKey; the relay test expects the number that follows the AES text
    // in the first read reply.
    uint32_t key = 0;
    // Shared by all calls, so one flag switches every reply to failure.
    HttpReply Reply(const std::string& body) const {
        HttpReply r;
        r.ok = !fail;
        r.body = fail ? std::string() : body;
        if (fail) r.error = "relay unreachable";
        return r;
    }
    // A failing read leaves the queue untouched. The callback runs before ReadRx returns, so the
    // launcher sees the reply within the same tick.
    void ReadRx(RelayDone done) override {
        calls.push_back("read");
        std::string body;
        if (!fail && !readReplies.empty()) {
            body = readReplies.front();
            readReplies.erase(readReplies.begin());
        }
        done(Reply(body));
    }
    // Every send gets the same fixed reply; only the hex payload is recorded.
    void SendData(const std::string& hex, RelayDone done) override {
        calls.push_back("send " + hex);
        done(Reply(sendReply));
    }
    // The login reply carries no body, only success or failure.
    void Login(RelayDone done) override {
        calls.push_back("login");
        done(Reply({}));
    }
    void SetKey(uint32_t k) override { key = k; }
};

// Members are built in declaration order, so dir and devDir exist before the ScopedEnv
// initializers read their paths.
class LauncherTest : public ::testing::Test {
protected:
    TempDir dir;
    TempDir devDir;  // empty: COM names resolve to nothing
    // Points the settings store at a file inside dir for this test. WritePermissionProbe overrides
    // it with an unwritable path.
    ScopedEnv settingsEnv{"MORVANE_SETTINGS", dir.File("settings.ini")};
    // Tests that need a COM name to resolve create ttyUSB<n> symlinks in here.
    ScopedEnv devEnv{"MORVANE_DEV_DIR", devDir.Path()};
    RecordingView view;
    RecordingShell shell;
    // Declared before launcher, so the launcher, which holds a reference to it, is destroyed
    // first.
    std::unique_ptr<Configurator> cfg;
    std::unique_ptr<Launcher> launcher;

    // Set and Get use the same key the configurator is built with, so values written before Make
    // are what Activate reads.
    void Set(const std::string& name, const std::string& value) { SettingsStore::Write(RegistryKey(), name, value); }
    std::string Get(const std::string& name) { return SettingsStore::Read(RegistryKey(), name); }

    // Each call replaces both objects and clears the recordings, so a table row sees only its own
    // messages and shell events.
    Launcher& Make(std::vector<std::string> args = {}, std::string portOverride = {}, RelayClient* relay = nullptr) {
        launcher.reset();
        view.messages.clear();
        shell.events.clear();
        cfg = std::make_unique<Configurator>(RegistryKey());
        LauncherEnv env;
        env.args = std::move(args);
        env.startup.StartDirectory = dir.Path();
        env.startup.PortOverride = std::move(portOverride);
        launcher = std::make_unique<Launcher>(view, shell, *cfg, std::move(env), relay);
        // Only Create runs here; tests call Activate themselves when they want the settings read
        // and the port opened.
        launcher->Create();
        return *launcher;
    }
    // A launcher polling the pseudo-terminal.
    Launcher& MakeOn(PtyPair& pty, std::vector<std::string> args = {}) {
        // The stored port is the slave side, so Activate opens the pseudo-terminal.
        Set("comport", pty.SlavePath());
        Make(std::move(args));
        launcher->Activate();
        // A non-fatal check, because the function must still return the launcher; a failure prints
        // the port's own error text.
        EXPECT_TRUE(launcher->Port().IsOpen()) << launcher->Port().LastErrorText();
        return *launcher;
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) launcher->PollTick();
    }
    // One poll round: the launcher probes, the device answers.
    void Detect(PtyPair& pty, int letter) {
        // Skip the ticks that send nothing: waits and the baud toggle.
        for (int i = 0; i < 50; ++i) {
            // A probe goes out on the next tick only in kPoll with fewer than four probes in the
            // cycle, no answer delay and no relay wait. After a detection the delay is 3, so the
            // loop skips those quiet ticks before the next probe.
            Launcher& l = *launcher;
            if (l.LauncherState() == Launcher::kPoll && l.ProbeCount() < 4 && l.AnswerDelay() == 0 &&
                l.RelayWait() == 0)
                break;
            Tick();
        }
        // This tick sends the probe that the master side then reads.
        Tick();
        // ASSERT ends this helper only; the caller's test goes on unless it checks for the
        // failure.
        ASSERT_EQ(pty.ReadMaster(3000), kProbe);
        pty.WriteMaster(Answer(letter));
        // The reply is handed to the receive event here, so the detection is visible as soon as
        // Detect returns.
        Pump(launcher->Port());
    }
    const ControlState& C(const std::string& name) { return launcher->Controls()[name]; }
};

// The cycle runs four probes at 9600, one quiet toggle tick, then four at 4800, and so on; three
// cycles cover 9600, 4800 and 9600.
TEST_F(LauncherTest, PollAlternatesBaudRateEveryFourProbes) {
    PtyPair pty;
    Launcher& l = MakeOn(pty);
    EXPECT_EQ(l.LauncherState(), Launcher::kPoll);
    for (int cycle = 0; cycle < 3; ++cycle) {
        const bool gps = cycle % 2 == 1;
        SCOPED_TRACE(cycle);
        for (int probe = 0; probe < 4; ++probe) {
            Tick();
            EXPECT_EQ(pty.ReadMaster(3000), kProbe);
            EXPECT_EQ(l.Port().BaudRate(), gps ? TBaudRate::cbr4800 : TBaudRate::cbr9600);
            EXPECT_EQ(l.Port().ActualBaud(), gps ? 4800 : 9600);
        }
        // The fifth tick moves to the toggle state and writes nothing, so ReadMaster with a short
        // wait returns empty.
        Tick();  // fifth count: to the baud toggle, nothing sent
        EXPECT_EQ(l.LauncherState(), Launcher::kBaudToggle);
        EXPECT_EQ(pty.ReadMaster(100), "");
        Tick();
        EXPECT_EQ(l.LauncherState(), Launcher::kPoll);
        // After the toggle, the checkbox and the configurator flag describe the coming cycle:
        // cycle 0 ran at 9600, so both are true for the 4800 cycle that follows.
        EXPECT_EQ(C("CheckBox21").checked, !gps);
        EXPECT_EQ(cfg->Use4800Baud, !gps);
        EXPECT_TRUE(l.Port().IsOpen());
    }
    // Fifteen ticks of polling leave the timer interval at 150 and show no message box.
    EXPECT_EQ(l.Adas().Interval(), 150);
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(LauncherTest, DetectionOfEachTypeLetter) {
    struct Row {
        int letter;
        std::vector<std::string> args;
        const char* label;
        bool start;
        int deviceType;
    } rows[] = {
        {'H', {}, "Tarvex GSM", true, 'H'},        {'N', {}, "Tarvex GSM 4G", true, 'N'},
        {'I', {}, "Zelbrin GSM", true, 'I'},       {'J', {}, "Quendor GSM", true, 'J'},
        {'Q', {}, "Quendor GSM_4G", true, 'Q'},    {'K', {}, "Halvoret GSM", true, 'K'},
        {'O', {}, "Halvoret GSM 4G", true, 'O'},   {'L', {}, "Tessaly GPS", true, 'L'},
        {'P', {}, "Pomerand 4G", true, 'P'},       {'>', {}, "VUZ-AD8", true, '>'},
        {'d', {}, "WiFi-Gate-1", false, 'd'},      {'e', {}, "WiFi-Gate-2", false, 'd'},
        {'G', {"OSTREL"}, "Ostrel", true, 'H'},    {'G', {}, "???", false, 'G'},
        {'Z', {}, "???", false, 'Z'},
    };
    // Each row gets a fresh pseudo-terminal and launcher, so nothing of the previous row's answer
    // carries over.
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string("letter ") + static_cast<char>(r.letter));
        PtyPair pty;
        Launcher& l = MakeOn(pty, r.args);
        std::vector<std::string> labelTexts;
        // Records every change of Label10, which lets the 'G' row see the temporary text shown
        // before the final label.
        Connection watch = l.Controls().Changed.Connect([&](const std::string& name) {
            if (name == "Label10") labelTexts.push_back(l.Controls()["Label10"].text);
        });
        Detect(pty, r.letter);
        // The reported type can differ from the letter: 'e' reports 'd', and 'G' with the OSTREL
        // argument reports 'H'.
        EXPECT_EQ(l.DeviceType(), r.deviceType);
        // Any valid answer sets the delay to 3, including letters the launcher does not know, such
        // as 'Z'.
        EXPECT_EQ(l.AnswerDelay(), 3);
        EXPECT_EQ(C("Label10").text, r.label);
        EXPECT_EQ(C("Button5").enabled, r.start);
        EXPECT_EQ(C("Panel2").enabled, r.start);
        // The panel turns green only for types that can be started, and red otherwise.
        EXPECT_EQ(C("Panel2").color, r.start ? Rgb(0, 0x80, 0) : Rgb(0xFF, 0, 0));
        EXPECT_EQ(C("Button9").enabled, r.start);
        EXPECT_EQ(C("Button4").enabled, !r.start);  // try buttons of the four main families
        EXPECT_EQ(C("Button8").enabled, !r.start);
        // Any valid answer hides the try rows and offers "WiFi set".
        EXPECT_FALSE(C("GroupBox2").visible);
        EXPECT_TRUE(C("Button12").visible);
        // Only the OSTREL 'G' row shows two label texts in order; without the argument, 'G' is
        // treated like an unknown letter.
        if (r.letter == 'G' && r.start) {
            EXPECT_EQ(labelTexts, (std::vector<std::string>{"Ostrel module!", "Ostrel"}));
        }
    }
}

// A repeated answer for the same type must not append its label again, and later answers of other
// types replace it.
TEST_F(LauncherTest, RepeatedAnswersFollowTheDeviceAndKeepTheSuffixSingle) {
    PtyPair pty;
    Launcher& l = MakeOn(pty);
    Detect(pty, 'N');
    Detect(pty, 'N');
    EXPECT_EQ(C("Label10").text, "Tarvex GSM 4G");
    // After two 'N' answers the configurator list shows "8", index 7, once.
    EXPECT_EQ(cfg->Controls()["ComboBox17"].text, "8");
    EXPECT_EQ(cfg->Controls()["ComboBox17"].itemIndex, 7);
    Detect(pty, 'H');
    EXPECT_EQ(l.DeviceType(), 'H');
    EXPECT_EQ(C("Label10").text, "Tarvex GSM");
    // "O" takes away the SIM phonebook page, "P" the door box and "Internet".
    Detect(pty, 'O');
    EXPECT_FALSE(cfg->Controls()[kSimPage].visible);
    EXPECT_FALSE(cfg->Controls()["Panel63"].visible);
    Detect(pty, 'P');
    EXPECT_FALSE(C("doorstart").visible);
    // A 'P' answer blanks the third connection item rather than removing it, so the list keeps
    // three entries.
    EXPECT_EQ(C("RadioGroup1").items, (std::vector<std::string>{"USB", "Bluetooth", ""}));
}

// The answers repeat while the launcher polls: after the device is swapped,
// the start controls, the product, the door box and "Internet" follow the
// device now connected, not the one before.
TEST_F(LauncherTest, SwappedDeviceLeavesNothingOfThePreviousOne) {
    // The door box shows only with the ADMIN argument and a second answer of a type that offers
    // it; a 'P' second answer blanks the third connection item.
    struct Row {
        int first, second;
        std::vector<std::string> args;
        const char* label;
        bool start;
        const char* internet;
        bool door;
    } rows[] = {
        {'H', 'd', {}, "WiFi-Gate-1", false, "Internet", false},
        {'Q', 'Z', {}, "???", false, "Internet", false},
        {'P', 'H', {}, "Tarvex GSM", true, "Internet", false},
        {'P', 'J', {"ADMIN"}, "Quendor GSM", true, "Internet", true},
        {'H', 'P', {"ADMIN"}, "Pomerand 4G", true, "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(1, static_cast<char>(r.first)) + " then " + static_cast<char>(r.second));
        PtyPair pty;
        Launcher& l = MakeOn(pty, r.args);
        Detect(pty, r.first);
        Detect(pty, r.second);
        EXPECT_EQ(C("Label10").text, r.label);
        EXPECT_EQ(C("Button5").enabled, r.start);
        EXPECT_EQ(C("Panel2").enabled, r.start);
        EXPECT_EQ(C("Panel2").color, r.start ? Rgb(0, 0x80, 0) : Rgb(0xFF, 0, 0));
        EXPECT_EQ(C("Button9").enabled, r.start);
        // ASSERT first, so a shrunken list stops the row before items[2] is read out of range.
        ASSERT_EQ(C("RadioGroup1").items.size(), 3u);
        EXPECT_EQ(C("RadioGroup1").items[2], r.internet);
        EXPECT_EQ(C("doorstart").visible, r.door);
        // A start that opens nothing stays quiet.
        l.StartDevice();
        EXPECT_EQ(l.AblakStart().Enabled(), r.start);
    }
}

// The stored language selects its item; a number the list has no item for
// shows the default language (the configurator's choice for it), never an
// empty list.
TEST_F(LauncherTest, LanguageListAlwaysShowsALanguage) {
    // Stored values 0 to 10 select their own item and stay. Out-of-range numbers such as "11",
    // "-1" or "99" select item 1 but are kept as stored, while empty or non-numeric text is
    // rewritten to "1".
    struct Row {
        const char* stored;
        int item;
        const char* after;  // the stored value after activation
    } rows[] = {{"0", 0, "0"}, {"10", 10, "10"}, {"4", 4, "4"}, {"11", 1, "11"},
                {"-1", 1, "-1"}, {"99", 1, "99"}, {"", 1, "1"}, {"hu", 1, "1"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored);
        // The value is written before MakeOn so activation reads it.
        Set("Language", r.stored);
        PtyPair pty;
        Launcher& l = MakeOn(pty);
        EXPECT_EQ(C("ComboBox4").items.size(), 11u);
        EXPECT_EQ(C("ComboBox4").itemIndex, r.item);
        EXPECT_EQ(Get("Language"), r.after);
        Detect(pty, 'Q');
        // A device answer must not change the language selection.
        EXPECT_EQ(C("ComboBox4").itemIndex, r.item);
        EXPECT_EQ(l.DeviceType(), 'Q');
    }
}

TEST_F(LauncherTest, ReceiveHandlerDropsBadFrames) {
    // errors counts rejected answers and rxCount the bytes pending in the receive buffer after the
    // call.
    struct Row {
        const char* what;
        std::string bytes;
        int deviceType;
        int errors;
        int rxCount;
    };
    std::string badSum = Answer('H');
    // Only byte 5 is off by one, so byte 4 no longer complements it; this row expects no error
    // count.
    badSum[5] = static_cast<char>(badSum[5] + 1);
    std::string badComplement = Answer('H');
    // Only byte 4 is off by one; unlike the byte-5 row, this one raises the error count to 1.
    badComplement[4] = static_cast<char>(badComplement[4] + 1);
    const Row rows[] = {
        {"valid", Answer('H'), 'H', 0, 6},
        {"byte 5 wrong", badSum, 0, 0, 0},
        {"byte 4 wrong", badComplement, 0, 1, 0},
        {"seven bytes", Answer('H') + "x", 0, 0, 0},
        {"partial", Answer('H').substr(0, 4), 0, 0, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Make();
        launcher->Activate();
        launcher->ReceiveBytes(AsBytes(r.bytes));
        EXPECT_EQ(launcher->DeviceType(), r.deviceType);
        EXPECT_EQ(launcher->AnswerErrors(), r.errors);
        EXPECT_EQ(launcher->RxCount(), r.rxCount);
        // The delay of 3 starts only when an answer is accepted.
        EXPECT_EQ(launcher->AnswerDelay(), r.deviceType ? 3 : 0);
    }
    // An answer in two pieces counts as one; bytes beyond six drop everything.
    Make().Activate();
    const std::string a = Answer('J');
    // Two pieces of 2 and 4 bytes fill the buffer to six and are checked as one answer.
    launcher->ReceiveBytes(AsBytes(a).first(2));
    launcher->ReceiveBytes(AsBytes(a).subspan(2, 4));
    EXPECT_EQ(launcher->DeviceType(), 'J');
    // One more byte after a complete answer leaves the count at 0, not 1.
    launcher->ReceiveBytes(AsBytes(a).first(1));
    EXPECT_EQ(launcher->RxCount(), 0);
}

TEST_F(LauncherTest, SearchTriesCom1ToCom64AndWraps) {
    Launcher& l = Make();
    l.Activate();
    const size_t messagesBefore = view.messages.size();
    l.SearchPorts();
    EXPECT_FALSE(C("Button2").enabled);
    std::vector<std::string> tried;
    // Each port takes three ticks: the first reaches kSearchProbe with that port's name, and the
    // next two finish the attempt. 66 rounds pass all 64 ports and wrap to COM1 and COM2.
    for (int i = 0; i < 66; ++i) {
        Tick();
        ASSERT_EQ(l.LauncherState(), Launcher::kSearchProbe);
        tried.push_back(l.Port().DeviceName());
        Tick(2);
    }
    ASSERT_EQ(tried.size(), 66u);
    EXPECT_EQ(tried[0], "COM1");
    EXPECT_EQ(tried[8], "COM9");
    // From port 10 upward the name takes the "\\.\" prefix; ports 1 to 9 use the plain name.
    EXPECT_EQ(tried[9], "\\\\.\\COM10");
    EXPECT_EQ(tried[63], "\\\\.\\COM64");
    EXPECT_EQ(tried[64], "COM1");
    EXPECT_EQ(tried[65], "COM2");
    EXPECT_EQ(l.LauncherState(), Launcher::kSearchOpen);
    // Ports that do not exist are expected while searching: no message boxes.
    EXPECT_EQ(view.messages.size(), messagesBefore);
    // Search failures appear only in the PortError label.
    EXPECT_NE(C("PortError").text, "");
}

TEST_F(LauncherTest, SearchStoresTheFoundPortAndReopensIt) {
    struct Row {
        int port;
        const char* stored;
    } rows[] = {{3, "COM3"}, {12, "\\\\.\\COM12"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored);
        TempDir devs;
        ScopedEnv env("MORVANE_DEV_DIR", devs.Path());
        PtyPair pty;
        // ttyUSB0.. are COM1..; only the one of the wanted port leads somewhere.
        for (int i = 0; i < r.port; ++i) {
            fs::create_symlink(i == r.port - 1 ? pty.SlavePath() : devs.File("gone"),
                               devs.File("ttyUSB" + std::to_string(i)));
        }
        Launcher& l = Make();
        l.Activate();
        l.SearchPorts();
        // Three ticks per port plus ten spare ticks are enough to reach the wanted port: for port
        // 12 that is 46 ticks at most.
        for (int i = 0; i < 3 * r.port + 10 && l.LauncherState() != Launcher::kClosePort; ++i) {
            Tick();
            // Answer only once, while the launcher evaluates an open port it has not yet found.
            if (l.LauncherState() == Launcher::kSearchEvaluate && l.Port().IsOpen() && !l.Found()) {
                ASSERT_EQ(pty.ReadMaster(3000), kProbe);
                pty.WriteMaster(Answer('H'));
                Pump(l.Port());
            }
        }
        ASSERT_EQ(l.LauncherState(), Launcher::kClosePort);
        EXPECT_TRUE(l.Found());
        EXPECT_EQ(l.SearchPort(), r.port);
        // Port 3 is stored as "COM3" and port 12 as "\\.\COM12", matching the search's naming.
        EXPECT_EQ(Get("comport"), r.stored);
        EXPECT_EQ(C("ComboBox3").itemIndex, r.port - 1);
        EXPECT_TRUE(C("Button2").enabled);
        // The search only finds the port; detection of a type comes later, from normal polling.
        EXPECT_EQ(l.DeviceType(), 0);  // the search only finds the port
        // 32 ticks cover closing, the reopen countdown and the reopen, after which polling resumes
        // on the stored name.
        Tick(32);                      // close, count down, reopen
        EXPECT_EQ(l.LauncherState(), Launcher::kPoll);
        EXPECT_EQ(l.Port().DeviceName(), r.stored);
        EXPECT_TRUE(l.Port().IsOpen());
        // The launcher is released while this row's pseudo-terminal and link directory still
        // exist, so its port closes before they go.
        launcher.reset();
    }
}

// An override that is a COM name or a path wins. "xyz" is ignored and the stored port used, and an
// empty store gives COM1. The list index is the COM number minus one; paths, unknown names and
// COM999 give -1.
TEST_F(LauncherTest, ActivationChoosesThePortName) {
    struct Row {
        const char* override;
        const char* comport;
        const char* name;
        int item;
    } rows[] = {
        {"", "", "COM1", 0},
        {"", "COM3", "COM3", 2},
        {"", "\\\\.\\COM12", "\\\\.\\COM12", 11},
        {"", "COM12", "COM12", 11},
        {"", "/dev/ttyUSB0", "/dev/ttyUSB0", -1},
        {"", "PORTX", "PORTX", -1},
        {"", "COM999", "COM999", -1},
        {"COM5", "COM3", "COM5", 4},
        {"/dev/ttyACM1", "COM3", "/dev/ttyACM1", -1},
        {"/run/serial-link", "COM3", "/run/serial-link", -1},
        {"xyz", "COM3", "COM3", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.override) + " / " + r.comport);
        Set("comport", r.comport);
        Launcher& l = Make({}, r.override);
        l.Activate();
        EXPECT_EQ(l.Port().DeviceName(), r.name);
        EXPECT_EQ(C("ComboBox3").itemIndex, r.item);
        EXPECT_EQ(l.LauncherState(), Launcher::kPoll);
    }
    // The port list holds 512 entries; COM999 still finds no item in it.
    EXPECT_EQ(C("ComboBox3").items.size(), 512u);
}

TEST_F(LauncherTest, ActivationReadsTheSettings) {
    // Settings written before Make are read by Activate below.
    Set("mode", "5830614");
    Set("Language", "x");
    Set("USB_BLUE", "2");
    Launcher& l = Make();
    l.Activate();
    // The non-numeric language is rewritten to "1"; activation also writes Device and StartDir.
    EXPECT_EQ(Get("Language"), "1");
    EXPECT_EQ(C("ComboBox4").itemIndex, 1);
    EXPECT_EQ(Get("Device"), "0");
    EXPECT_EQ(Get("StartDir"), dir.Path());
    // USB_BLUE 2 is stored, but activation starts with connection type 0.
    EXPECT_EQ(l.ConnectionType(), 0);  // "Internet" is not restored
    EXPECT_EQ(cfg->ModeCode, "5830614");
    for (const char* name : {"CheckBox21", "Button10", "doorstart", "Label17"}) EXPECT_TRUE(C(name).visible) << name;
    EXPECT_TRUE(cfg->Controls()["menu:GSM test"].visible);
    EXPECT_TRUE(cfg->Controls()["menu:Export memory"].visible);
    EXPECT_FALSE(cfg->Controls()["menu:TOP MENU ON/OFF"].visible);
    EXPECT_TRUE(cfg->LanguageTimer().Enabled());
    EXPECT_EQ(C("Label6").text, "version: 2024.11.22");
    EXPECT_EQ(C("TryName3").text, "Quendor GSM");
    EXPECT_EQ(C("Panel1").color, Rgb(0x45, 0xB8, 0x5F));

    // The second launcher starts with a different stored mode, language and connection type.
    Set("mode", "ZARIR");
    Set("Language", "4");
    Set("USB_BLUE", "1");
    Launcher& z = Make({"ADMIN"});
    z.Activate();
    // With the ADMIN argument the mode code is replaced by the one the first launcher read,
    // whatever is stored.
    EXPECT_EQ(z.ModeCode(), "5830614");  // "ADMIN" wins over the stored mode
    EXPECT_TRUE(cfg->Controls()["menu:TOP MENU ON/OFF"].visible);
    EXPECT_EQ(C("ComboBox4").itemIndex, 4);
    EXPECT_EQ(z.ConnectionType(), 1);
    EXPECT_EQ(C("RadioGroup1_1").fontColor, Rgb(0x45, 0xB8, 0x5F));

    // Without ADMIN, the stored "ZARIR" mode starts polling at 4800 and hides CheckBox21 and the
    // GSM test menu.
    Set("mode", "ZARIR");
    Launcher& n = Make();
    n.Activate();
    EXPECT_EQ(n.Port().BaudRate(), TBaudRate::cbr4800);
    EXPECT_FALSE(C("CheckBox21").visible);
    EXPECT_FALSE(cfg->Controls()["menu:GSM test"].visible);
}

// The Tarvex, Zelbrin, Quendor and Halvoret rows name the version of the
// firmware image installed for their family; a row whose image is not
// installed, and the rows without images, name none.
TEST_F(LauncherTest, TryRowsShowTheVersionsOfTheInstalledImages) {
    TempDir images;
    ScopedEnv firmware("MORVANE_FIRMWARE_DIR", images.Path());
    // Image files exist for slots 1, 3 and 5 only, and the manifest names a version for the fourth
    // row's family.
    for (int slot : {1, 3, 5}) test::WriteFile(images.File(FirmwareSlotFileName(slot)), "FF");
    test::WriteFile(images.File(kFirmwareManifestName), "Halvoret;9.6.2;96\n");
    Make().Activate();
    // Row 3 has no installed image and rows 5 and 6 have no images at all, so their version labels
    // stay empty.
    const char* expected[] = {"9.5.10", "9.1.8", "", "9.6.2", "", ""};  // Quendor's slot 4 is missing
    for (int row = 1; row <= 6; ++row)
        EXPECT_EQ(C("TryVersion" + std::to_string(row)).text, expected[row - 1]) << row;
}

TEST_F(LauncherTest, WritePermissionProbe) {
    const std::string warning = "No write permission! Please run as administrator!";
    Make().Activate();
    // With a writable settings path no warning appears.
    EXPECT_EQ(std::count(view.messages.begin(), view.messages.end(), warning), 0);

    std::ofstream(dir.File("plain")) << "not a folder";
    // The settings path lies under a regular file, so it cannot be created or written.
    ScopedEnv unwritable("MORVANE_SETTINGS", dir.File("plain") + "/settings.ini");
    Launcher& l = Make();
    l.Activate();
    EXPECT_EQ(std::count(view.messages.begin(), view.messages.end(), warning), 1);
    // The warning appears once and does not stop activation: polling still starts.
    EXPECT_EQ(l.LauncherState(), Launcher::kPoll);  // start goes on
}

TEST_F(LauncherTest, PortFailuresAreShownOncePerReason) {
    Set("comport", "/nonexistent/ttyX");
    Launcher& l = Make();
    l.Activate();
    ASSERT_EQ(view.messages.size(), 1u);
    // The message names the port that failed to open, and the PortError label mirrors it.
    EXPECT_NE(view.messages[0].find("/nonexistent/ttyX"), std::string::npos);
    EXPECT_EQ(C("PortError").text, view.messages[0]);
    // Thirty ticks pass several baud toggles that reopen the port; each failure has the same
    // reason, so no second box appears.
    Tick(30);  // the baud toggles reopen the port several times
    EXPECT_EQ(view.messages.size(), 1u);
}

TEST_F(LauncherTest, LostPortIsReportedAndReopenedOnTheNextTick) {
    auto first = std::make_unique<PtyPair>();
    // COM1 resolves through the device directory to the first pseudo-terminal.
    fs::create_symlink(first->SlavePath(), devDir.File("ttyUSB0"));
    Set("comport", "COM1");
    Launcher& l = Make();
    l.Activate();
    ASSERT_TRUE(l.Port().IsOpen());
    // Destroying the pair closes the master side, so the open slave sees a hangup.
    first.reset();  // unplugged
    // Pump delivers the hangup to HandleIo, which closes the port and reports it.
    Pump(l.Port());
    EXPECT_FALSE(l.Port().IsOpen());
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_NE(view.messages[0].find("disconnected"), std::string::npos);
    EXPECT_EQ(C("PortError").text, view.messages[0]);

    PtyPair second;  // plugged in again
    // The link is replaced so that COM1 now resolves to the second pair.
    fs::remove(devDir.File("ttyUSB0"));
    fs::create_symlink(second.SlavePath(), devDir.File("ttyUSB0"));
    // A single tick both reopens the port, clearing PortError, and sends a probe.
    Tick();  // reopens, then polls
    EXPECT_TRUE(l.Port().IsOpen());
    EXPECT_EQ(C("PortError").text, "");
    EXPECT_EQ(second.ReadMaster(3000), kProbe);
}

TEST_F(LauncherTest, PortChoice) {
    struct Row {
        const char* text;
        const char* stored;  // nullptr: refused
    } rows[] = {
        {"COM3", "COM3"}, {"COM12", "\\\\.\\COM12"}, {"/dev/ttyUSB1", "/dev/ttyUSB1"}, {"xyz", nullptr}, {"COM", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        Set("comport", "COM7");
        Launcher& l = Make();
        l.Activate();
        view.messages.clear();
        l.ChoosePort(r.text);
        if (!r.stored) {
            // A refused choice shows one "ERROR" box, keeps the stored port and stays in kPoll.
            EXPECT_EQ(view.messages, std::vector<std::string>{"ERROR"});
            EXPECT_EQ(Get("comport"), "COM7");
            EXPECT_EQ(l.LauncherState(), Launcher::kPoll);
            continue;
        }
        EXPECT_EQ(Get("comport"), r.stored);
        // An accepted choice closes the port and re-enables Button2; the reopen follows in later
        // ticks.
        EXPECT_EQ(l.LauncherState(), Launcher::kClosePort);
        EXPECT_TRUE(l.Kereso().Enabled());
        EXPECT_TRUE(C("Button2").enabled);
    }

    // After the reopen countdown the chosen port is polled.
    PtyPair pty;
    Launcher& l = Make();
    l.Activate();
    l.ChoosePort(pty.SlavePath());
    // The 31st tick after the choice reaches kReopen, the 32nd opens the port in kPoll, and the
    // 33rd sends the first probe.
    Tick(31);
    EXPECT_EQ(l.LauncherState(), Launcher::kReopen);
    Tick();
    EXPECT_EQ(l.LauncherState(), Launcher::kPoll);
    ASSERT_TRUE(l.Port().IsOpen());
    Tick();
    EXPECT_EQ(pty.ReadMaster(3000), kProbe);
}

TEST_F(LauncherTest, StartOpensTheWindowOfTheType) {
    struct Row {
        int letter;
        bool door;
        const char* window;  // nullptr: start does nothing
        const char* product;
    } rows[] = {
        {'H', false, "TQ7Form1", "Tarvex GSM"},  {'H', true, "Tdoor", "Tarvex GSM"},
        {'N', true, "Tdoor", "Tarvex GSM 4G"},   {'I', false, "TQ7Form1", "Zelbrin GSM"},
        {'J', true, "TQ7Form1", "Quendor GSM"},  {'K', false, "TDPhone1", "Halvoret GSM"},
        {'O', true, "TDPhone1", "Halvoret GSM 4G"}, {'>', false, "TQ7IO8", "VUZ-AD8"},
        {'d', false, nullptr, nullptr},          {'Z', false, nullptr, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(1, static_cast<char>(r.letter)) + (r.door ? " door" : ""));
        PtyPair pty;
        Launcher& l = MakeOn(pty);
        Detect(pty, r.letter);
        l.Controls().SetChecked("doorstart", r.door);
        l.StartDevice();
        // When nothing starts, the port stays open, no timer is armed and the shell sees no event.
        if (!r.window) {
            EXPECT_FALSE(l.AblakStart().Enabled());
            EXPECT_TRUE(l.Port().IsOpen());
            EXPECT_TRUE(shell.events.empty());
            continue;
        }
        EXPECT_TRUE(l.AblakStart().Enabled());
        EXPECT_FALSE(C("Button5").enabled);
        EXPECT_EQ(C("Panel2").color, Rgb(0xFF, 0, 0));
        // Starting closes the launcher's port before the configurator's window opens.
        EXPECT_FALSE(l.Port().IsOpen());
        EXPECT_TRUE(shell.events.empty());  // the window opens when the timer fires
        // The window opens when the start timer fires: the launcher hides its own form, then shows
        // the type's window.
        l.AblakStart().Fire();
        EXPECT_FALSE(l.AblakStart().Enabled());
        EXPECT_EQ(shell.events, (std::vector<std::string>{"hide TForm1", std::string("show ") + r.window}));
        EXPECT_EQ(cfg->DeviceType, r.letter);
        EXPECT_FALSE(cfg->DemoMode);
        // The configurator gets the real type with demo mode off and takes over the port.
        EXPECT_TRUE(cfg->PortHandedOver);
        EXPECT_EQ(cfg->ProductText(), r.product);
        EXPECT_EQ(cfg->StatusPanels[1], r.product);
        EXPECT_EQ(C("Label3").text, r.product);
        EXPECT_EQ(l.LauncherState(), Launcher::kIdle);
        // In kIdle, ticks send no probes and leave the port closed, so the configurator can use
        // the device.
        Tick(10);  // idle: the launcher's port stays closed for the configurator
        EXPECT_FALSE(l.Port().IsOpen());
        EXPECT_EQ(pty.ReadMaster(100), "");
    }
}

TEST_F(LauncherTest, OstrelModuleOpensTheConfiguratorAsG) {
    PtyPair pty;
    Launcher& l = MakeOn(pty, {"OSTREL"});
    // With OSTREL, a 'G' answer is reported as 'H' while polling, yet the configurator opens as
    // 'G'.
    Detect(pty, 'G');
    l.StartDevice();
    l.AblakStart().Fire();
    EXPECT_EQ(shell.events.back(), "show TQ7Form1");
    EXPECT_EQ(cfg->DeviceType, 'G');
    EXPECT_EQ(cfg->ProductText(), "Ostrel");
    EXPECT_EQ(cfg->DeviceFilter, "ALL");
    // The configurator's pages are shaped like those of an 'H' device, so the GPS page stays
    // hidden.
    EXPECT_TRUE(cfg->Controls()["page:Bemenet 3."].visible);  // shaped as a Tarvex
    EXPECT_FALSE(cfg->Controls()["page:GPS"].visible);
}

TEST_F(LauncherTest, StartActions) {
    struct Row {
        const char* how;
        int action;
    } rows[] = {{"Button5", 0}, {"CheckBox22", 1}, {"Button9", 1}, {"Button10", 2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.how);
        PtyPair pty;
        Launcher& l = MakeOn(pty);
        Detect(pty, 'J');
        const std::string how = r.how;
        if (how == "CheckBox22") l.Controls().SetChecked("CheckBox22", true);
        if (how == "Button9") l.StartWithDefaults();
        else if (how == "Button10") l.FastStart();
        else l.StartDevice();
        EXPECT_TRUE(l.AblakStart().Enabled());
        EXPECT_EQ(cfg->StartAction, r.action);
        // The GSM test menu is enabled for every action except 0.
        EXPECT_EQ(cfg->Controls()["menu:GSM test"].enabled, r.action != 0);
    }
}

TEST_F(LauncherTest, TryButtonsOpenInDemoMode) {
    struct Row {
        const char* button;
        int type;
        const char* window;
        int version;
    } rows[] = {
        {"Button4", 'N', "TQ7Form1", 0}, {"Button6", 'Q', "TQ7Form1", 90}, {"Button7", 'I', "TQ7Form1", 0},
        {"Button8", 'K', "TDPhone1", 0}, {"Button11", 'L', "TQ7Form1", 0}, {"Button15", 'P', "TQ7Form1", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.button);
        // Make builds a new configurator for each row, so the check after the loop sees the last
        // row's, the 'P' one.
        Launcher& l = Make();
        l.Activate();
        // Trying skips polling: the window opens at once and the launcher goes idle with its port
        // closed.
        ASSERT_TRUE(l.TryDevice(r.button));
        EXPECT_EQ(shell.events, (std::vector<std::string>{"hide TForm1", std::string("show ") + r.window}));
        EXPECT_EQ(cfg->DeviceType, r.type);
        EXPECT_TRUE(cfg->DemoMode);
        EXPECT_EQ(cfg->DeviceVersion, r.version);
        EXPECT_EQ(l.LauncherState(), Launcher::kIdle);
        EXPECT_FALSE(l.Port().IsOpen());
    }
    EXPECT_FALSE(cfg->Controls()["menu:Firmware Download"].visible);  // 'P' shaping applied
    // A start button that is not a try button returns false.
    EXPECT_FALSE(launcher->TryDevice("Button5"));
}

TEST_F(LauncherTest, AdvancedStartByNumber) {
    Launcher& l = Make();
    l.Activate();
    view.messages.clear();
    // Non-numeric input shows one message box and opens nothing.
    view.promptAnswer = "abc";
    l.StartTypeByNumber();
    EXPECT_EQ(view.questions.back(), "spec start: Hardwer number:");
    EXPECT_EQ(view.messages.size(), 1u);
    EXPECT_TRUE(shell.events.empty());

    // A cancelled prompt opens nothing.
    view.promptAnswer = std::nullopt;
    l.StartTypeByNumber();
    EXPECT_TRUE(shell.events.empty());

    view.promptAnswer = "70";
    // The number 70 opens type 'F' in demo mode.
    l.StartTypeByNumber();
    EXPECT_EQ(cfg->DeviceType, 'F');
    EXPECT_TRUE(cfg->DemoMode);
    EXPECT_EQ(shell.events.back(), "show TQ7Form1");
}

TEST_F(LauncherTest, ConnectionTypeChoice) {
    PtyPair pty;
    Launcher& l = MakeOn(pty);
    l.ChooseConnection(1);
    EXPECT_EQ(Get("USB_BLUE"), "1");
    EXPECT_EQ(cfg->ConnectionType, 1);
    EXPECT_EQ(C("Label10").text, "???");
    EXPECT_EQ(C("RadioGroup1_1").fontColor, Rgb(0x45, 0xB8, 0x5F));
    EXPECT_EQ(C("RadioGroup1_0").fontColor, Rgb(0, 0, 0));

    l.ChooseConnection(2);
    // Choosing 2 opens the credentials dialog modally and stores the choice at once.
    EXPECT_EQ(shell.events, std::vector<std::string>{"modal Tuserpass"});
    EXPECT_EQ(Get("USB_BLUE"), "2");
    // The next tick gives up the serial port; choosing 0 reopens it one tick later.
    Tick();  // Internet: the serial port is given up
    EXPECT_FALSE(l.Port().IsOpen());
    l.ChooseConnection(0);
    Tick();
    EXPECT_TRUE(l.Port().IsOpen());

    // A "P" device cannot be reached over the Internet.
    Detect(pty, 'P');
    EXPECT_TRUE(C("Button5").enabled);
    shell.events.clear();
    // After a 'P' detection, choosing 2 is refused without a dialog: the stored value, the
    // launcher's type and the radio index return to 0, and the start button is disabled.
    l.ChooseConnection(2);
    EXPECT_TRUE(shell.events.empty());
    EXPECT_EQ(Get("USB_BLUE"), "0");
    EXPECT_EQ(l.ConnectionType(), 0);
    EXPECT_EQ(C("RadioGroup1").itemIndex, 0);
    EXPECT_FALSE(C("Button5").enabled);
}

TEST_F(LauncherTest, DetectionThroughTheRelay) {
    FakeRelay relay;
    relay.sendReply = "P401";
    std::string hex;
    // The answer is encoded as uppercase hex, two digits per byte, as the relay body expects.
    for (unsigned char c : Answer('J')) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[c >> 4];
        hex += digits[c & 0xF];
    }
    // The first read reply carries 32 characters and then the key number; the second carries the
    // hex answer after its prefix.
    relay.readReplies = {"AES=" + std::string(32, 'x') + "12345", "P400" + hex};
    Set("User_MAC", "00:11:22:33");
    Set("User_Place", "Warehouse");
    Launcher& l = Make({}, {}, &relay);
    l.Activate();
    // Login is requested at once when the Internet connection is chosen, before any tick.
    l.ChooseConnection(2);
    EXPECT_EQ(relay.calls, std::vector<std::string>{"login"});
    Tick();  // probe through the relay
    // The probe goes to the relay as the uppercase hex of kProbe, and the radio group shows the
    // stored place.
    EXPECT_EQ(relay.calls.back(), "send 0000FF0001FE");
    EXPECT_EQ(C("RadioGroup1").text, "Warehouse");
    Tick();  // countdown 20: first poll, the key
    EXPECT_EQ(relay.key, 12345u);
    Tick();  // countdown 19: the answer
    EXPECT_EQ(l.DeviceType(), 'J');
    EXPECT_EQ(C("Label10").text, "Quendor GSM");

    relay.fail = true;
    // Forty ticks of failing relay calls show the relay's error text only once.
    Tick(40);
    EXPECT_EQ(std::count(view.messages.begin(), view.messages.end(), "relay unreachable"), 1);
}

TEST_F(LauncherTest, LanguageChoice) {
    Launcher& l = Make();
    l.Activate();
    int applied = -1;
    cfg->OnApplyLanguage = [&](int code) { applied = code; };
    // Activation armed the language timer; firing it applies the stored code, here 1, and disarms
    // it.
    cfg->LanguageTimer().Fire();
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(cfg->LanguageTimer().Enabled());

    l.Controls().SetText("Label10", "Tarvex GSM");
    // Choosing a language stores it, clears Label10 and arms the timer again to apply it.
    l.ChooseLanguage(5);
    EXPECT_EQ(Get("Language"), "5");
    EXPECT_EQ(C("Label10").text, "");
    ASSERT_TRUE(cfg->LanguageTimer().Enabled());
    cfg->LanguageTimer().Fire();
    EXPECT_EQ(applied, 5);

    // Applying a language also sets the process-wide current language.
    EXPECT_EQ(CurrentLanguage(), 5);

    // Any other text applies nothing; the default tables take it as English.
    for (const char* stored : {"12", "x", ""}) {
        SCOPED_TRACE(stored);
        Set("Language", stored);
        applied = -1;
        cfg->LanguageTimer().SetEnabled(true);
        cfg->LanguageTimer().Fire();
        EXPECT_EQ(applied, -1);
        EXPECT_EQ(CurrentLanguage(), 5);
        EXPECT_EQ(cfg->LanguageCode, "1");
    }
    // The configurator's activation applies English for them.
    Set("Language", "12");
    applied = -1;
    // Activation applies English for "12" but leaves the stored value as it is.
    cfg->Activate(dir.Path());
    EXPECT_EQ(applied, kLanguageEnglish);
    EXPECT_EQ(CurrentLanguage(), kLanguageEnglish);
    EXPECT_EQ(cfg->LanguageCode, "1");
    EXPECT_EQ(Get("Language"), "12");

    // The list's items and the stored codes: "Slovenský SI" is 5,
    // "Slovenčina SK" 3.
    EXPECT_EQ(C("ComboBox4").items[5], "Slovenský SI");
    // The item positions are the stored codes, so choosing item 3 stores "3".
    EXPECT_EQ(C("ComboBox4").items[3], "Slovenčina SK");
    l.ChooseLanguage(3);
    EXPECT_EQ(Get("Language"), "3");
    // The current language is process-wide, so it is set back to English for the tests that
    // follow.
    SetCurrentLanguage(kLanguageEnglish);
}

TEST_F(LauncherTest, SearchAnimation) {
    Launcher& l = Make();
    l.Activate();
    l.SearchTick();
    EXPECT_EQ(C("Label10").text, "???");  // waits for a text
    l.Controls().SetText("Label10", "Searching");
    // Each tick appends one more dot up to five, then starts again at one.
    const char* expected[] = {"Searching.", "Searching..", "Searching...", "Searching....", "Searching.....",
                              "Searching."};
    for (const char* e : expected) {
        l.SearchTick();
        EXPECT_EQ(C("Label10").text, e);
    }
    l.SearchPorts();
    Tick();
    // During a search the label names the port being tried, here port 1.
    l.SearchTick();
    EXPECT_EQ(C("Label10").text, "Searching 1..");
}

TEST_F(LauncherTest, UsbChooserAndOtherButtons) {
    Launcher& l = Make();
    l.Activate();
    // With no device file in the directory the USB chooser button stays disabled; a ttyACM0 file
    // there enables it.
    l.CheckUsbPorts();
    EXPECT_FALSE(C("Button13").enabled);
    std::ofstream(devDir.File("ttyACM0")).put('x');
    l.CheckUsbPorts();
    EXPECT_TRUE(C("Button13").enabled);
    EXPECT_EQ(Launcher::VirtualComPorts(), std::vector<std::string>{"COM1"});

    shell.onModal = [&](const std::string& window) {
        if (window == "TUSBset") {
            // The chooser's save refuses "ttyS0" and accepts "COM4".
            EXPECT_FALSE(l.UsbSetSave("ttyS0"));
            EXPECT_TRUE(l.UsbSetSave("COM4"));
        }
    };
    l.OpenUsbChooser();
    // A port saved from the chooser is stored in the "\\.\" form even below 10, unlike ChoosePort,
    // which stores "COM3" plainly.
    EXPECT_EQ(Get("comport"), "\\\\.\\COM4");
    EXPECT_EQ(C("ComboBox3").text, "COM4");
    EXPECT_EQ(l.LauncherState(), Launcher::kClosePort);

    // The launcher is idle while the WiFi dialog is open and returns to polling when it closes.
    shell.onModal = [&](const std::string&) { EXPECT_EQ(l.LauncherState(), Launcher::kIdle); };
    l.OpenWifiSetup();
    EXPECT_EQ(l.LauncherState(), Launcher::kPoll);

    l.ShowPortInfo();
    l.OpenHelpVideo();
    // Port info, the help video and closing each add one shell event in order, and closing also
    // stops the timer.
    l.Close();
    EXPECT_EQ(shell.events[shell.events.size() - 3], "devmgr");
    EXPECT_EQ(shell.events[shell.events.size() - 2].rfind("url http", 0), 0u);
    EXPECT_EQ(shell.events.back(), "quit");
    EXPECT_FALSE(l.Adas().Enabled());
}

}  // namespace
}  // namespace morvane
