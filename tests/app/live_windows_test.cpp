// The module status window's and the monitor window's cores on a
// configurator session, against the simulated device in the same process:
// opening, the display after each block, the one-second timer, closing, the
// identity's shaping of the status window, "Tesztelés END"; the monitor's
// two forms, its text, time stamps, saving and typed commands.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/configurator_session.h"
#include "app/live_windows.h"
#include "config/feature_table.h"
#include "devsim/devsim.h"
#include "foundation/settings_store.h"
#include "foundation/startup.h"
#include "foundation/view.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies each character of s into one byte each, with no terminator added. The frames built with
// it hold ASCII only, apart from the note in the code-page test.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Sets only the type code and the version. Every other simulator option keeps its default.
devsim::Options LiveDevice(int type, int version) {
    devsim::Options o;
    o.typeCode = type;
    o.version = version;
    return o;
}

// Members are built in declaration order. store calls dir.File, and status and monitor take
// session, so each of these must stay below the member it uses.
struct Harness {
    test::TempDir dir;
    // Sets MORVANE_SETTINGS to a settings.ini inside the temporary directory, so
    // SettingsStore::Write in the tests writes there.
    test::ScopedEnv store{"MORVANE_SETTINGS", dir.File("settings.ini")};
    RecordingView view;
    ConfiguratorSession session{view, "\\software\\GSM\\test", dir.Path()};
    devsim::DeviceModel model;
    // When false, the transport still records each frame in sent but feeds nothing to the model.
    // This lets a test inspect exactly what was sent without the device reacting.
    bool answer = true;
    // Every frame the engine handed to the transport, in sending order.
    std::vector<Bytes> sent;
    // Model answers are queued here instead of being handed straight back. A reply therefore
    // reaches the engine only from RunUntil, after the send call has returned.
    std::deque<Bytes> replies;
    StatusWindowCore status{session};
    MonitorWindowCore monitor{session, view};

    // The form is given the same type and version as the model, so the session's texts and shaping
    // agree with the simulated device.
    explicit Harness(int type = 'H', int version = 93) : model(LiveDevice(type, version)) {
        session.BackupsEnabled = false;
        Configurator& form = session.Form();
        form.DeviceType = type;
        form.DeviceVersion = version;
        form.PortHandedOver = true;
        form.StartAction = Configurator::kStartNothing;
        // The transport is synchronous. It copies the frame, feeds it to the model when answer is
        // set, and queues any non-empty reply.
        engine().SetTransport([this](std::span<const uint8_t> b) {
            sent.emplace_back(b.begin(), b.end());
            if (!answer) return;
            Bytes r = model.Feed(sent.back());
            if (!r.empty()) replies.push_back(std::move(r));
        });
        engine().SetLinkOpen(true);
    }
    LinkEngine& engine() { return session.Link().Engine(); }
    template <typename Done>
    bool RunUntil(Done done, int maxSteps = 5000) {
        for (int i = 0; i < maxSteps; ++i) {
            if (done()) return true;
            if (!replies.empty()) {
                Bytes r = std::move(replies.front());
                replies.pop_front();
                engine().ReplyBytes(r);
            } else {
                engine().LinkTick();
            }
        }
        return done();
    }
};

// ---------------------------------------------------------------- status window

TEST(StatusWindowCoreTest, OpensPollsShowsAndCloses) {
    Harness h;
    // A stored "monitor" value under the registry key. With it, the first Activate returns the 4/3
    // scale checked below.
    ASSERT_TRUE(SettingsStore::Write(RegistryKey(), "monitor", "3"));
    // Status bytes that the simulator returns in every block. The display checks after the first
    // block depend on them.
    h.model.SetStatus(0, 0x01);
    h.model.SetStatus(3, 25);
    h.model.SetStatus(4, 0x82);
    h.model.SetStatus(9, 0x85);
    int blocks = 0;
    // Counts completed status blocks. c keeps the connection for the rest of the test.
    Connection c = h.session.Link().Status().BlockComplete().Connect([&](int) { ++blocks; });

    // PrepareOpen comes before Activate, as when the window opens. Activate returns a scale only
    // on the first opening; the second opening below returns nothing.
    h.status.PrepareOpen();
    const std::optional<Scale> scale = h.status.Activate();
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->num, 4);
    EXPECT_EQ(scale->den, 3);
    // After activation the engine is in state 5 with the status read flag set, Alive is 0, and the
    // bar stays red until a block arrives.
    EXPECT_EQ(h.engine().TxCel(), 5);
    EXPECT_TRUE(h.engine().StatusReadFlag());
    EXPECT_EQ(h.session.Link().Status().Alive(), 0);
    EXPECT_TRUE(h.status.View().barRed);
    EXPECT_TRUE(h.sent.empty()) << "the link timer sends the first read";

    ASSERT_TRUE(h.RunUntil([&] { return blocks == 1; }));
    StatusWindowView v = h.status.View();
    EXPECT_EQ(v.display.registration, "Registered on home network");
    EXPECT_EQ(v.display.moduleState, "No error.");
    EXPECT_EQ(v.display.gauge, 25);
    EXPECT_EQ(v.display.gaugeColor, kSignalLime);
    EXPECT_EQ(v.display.temperature, "-5");
    EXPECT_EQ(v.display.pictures[kInput1], Picture::Ki);
    EXPECT_EQ(v.display.pictures[kPower], Picture::Ki);
    // rfind with position 0 tests for a prefix, because the time that follows varies.
    EXPECT_EQ(v.panel0.rfind("GSM Time:", 0), 0u) << v.panel0;
    // Height 0 for 'H' 9.3. In the table test below, only 'd' 2.5 gets the tall height.
    EXPECT_EQ(v.height, 0);

    // "COM OK" while blocks arrive, "COM ERROR" three ticks after the last.
    for (int i = 0; i < 3; ++i) {
        // No RunUntil runs between these ticks, so no new block arrives while they count.
        h.status.TimerTick();
        EXPECT_EQ(h.status.View().panel1, "COM OK");
        EXPECT_FALSE(h.status.View().barRed);
    }
    h.status.TimerTick();
    EXPECT_EQ(h.status.View().panel1, "COM ERROR");
    EXPECT_TRUE(h.status.View().barRed);

    // The Hungarian texts from the next block on.
    SetCurrentLanguage(kLanguageHungarian);
    // The language is switched before block 2. The registration text changes only when that block
    // redraws the display.
    ASSERT_TRUE(h.RunUntil([&] { return blocks == 2; }));
    EXPECT_EQ(h.status.View().display.registration, "Saját hálózatra feljelentkezve");
    // The current language is process-wide, so it is set back for the tests that follow.
    SetCurrentLanguage(kLanguageEnglish);

    // Close: idle, byte reads back to command 0; an answer still on its way
    // is taken as an idle frame.
    ASSERT_TRUE(h.RunUntil([&] { return h.engine().TransferIndex() == 3; }));
    ASSERT_EQ(h.replies.size(), 1u) << "the answer for byte 3 is on its way";
    // Close puts the engine back to state 0 and clears the status read flag.
    h.status.Close();
    EXPECT_EQ(h.engine().TxCel(), 0);
    EXPECT_FALSE(h.engine().StatusReadFlag());
    const StatusBlock before = h.session.Link().Status().Block();
    // The late answer then arrives. RxCount stays 0 and the stored block is unchanged, so the
    // stale reply alters nothing shown.
    h.engine().ReplyBytes(h.replies.front());
    EXPECT_EQ(h.engine().RxCount(), 0);
    EXPECT_EQ(h.session.Link().Status().Block(), before);

    // Opening again starts at byte 0 and does not scale again; until the
    // first new block it shows the last one in the user's language of now.
    SetCurrentLanguage(2);
    h.status.PrepareOpen();
    EXPECT_FALSE(h.status.Activate());
    EXPECT_EQ(h.status.View().display.registration, MessageIn(2, Msg::RegisteredHome));
    EXPECT_EQ(h.status.View().panel0.rfind(MessageIn(2, Msg::GsmTime), 0), 0u) << h.status.View().panel0;
    SetCurrentLanguage(kLanguageEnglish);
    // The read restarts at address 0x200 with 16 bytes left and transfer index 0.
    EXPECT_EQ(h.session.Link().Status().ByteAddress(), 0x200);
    EXPECT_EQ(h.session.Link().Status().BytesLeft(), 16);
    EXPECT_EQ(h.engine().TransferIndex(), 0);
}

// In demo mode, one timer tick shows TryCaption's text and a red bar. The lambda gives the caption
// a fixed value.
TEST(StatusWindowCoreTest, NoDeviceShowsTheTryButtonsCaption) {
    Harness h;
    h.session.Form().DemoMode = true;
    h.status.TryCaption = [] { return std::string("Try"); };
    h.status.TimerTick();
    EXPECT_EQ(h.status.View().panel1, "Try");
    EXPECT_TRUE(h.status.View().barRed);
}

// Outside advanced mode the button is hidden and TestEnd changes nothing: the engine stays in
// state 5.
TEST(StatusWindowCoreTest, TestEndOnlyInAdvancedMode) {
    Harness h;
    h.status.PrepareOpen();
    h.status.Activate();
    EXPECT_FALSE(h.status.View().testEndShown);
    h.status.TestEnd();
    EXPECT_EQ(h.engine().TxCel(), 5);

    // View reflects the form's mode code on the next call, without reopening the window.
    h.session.Form().ModeCode = AdvancedModeCode;
    EXPECT_TRUE(h.status.View().testEndShown);
    h.status.TestEnd();
    EXPECT_EQ(h.engine().TxCel(), StatusPoll::kRegisterWrite);
    // Once the register write has finished, the panel shows "REG ok", the engine has gone on to
    // TestBench::kErase, and the model holds 0xBB at 0x004B.
    ASSERT_TRUE(h.RunUntil([&] { return h.engine().TxCel() != StatusPoll::kRegisterWrite; }));
    EXPECT_EQ(h.status.View().panel1, "REG ok");
    EXPECT_EQ(h.engine().TxCel(), TestBench::kErase);
    EXPECT_EQ(h.model.Read(0x004B), 0xBB);
}

// The identity answer's feature table shapes the window; the redraw's own
// hiding comes on top.
TEST(StatusWindowCoreTest, ShapedByTheIdentityAnswer) {
    // Expected visibility for one type and version. tall selects StatusDisplay::kTallHeight,
    // otherwise 0.
    struct Case {
        const char* name;
        int type;
        int version;
        bool lineVoltageLabel;
        bool lineVoltageIndicator;
        bool celsius;
        bool temperature;
        bool output2;
        bool outputCaptions234;
        bool tall;
    };
    // For example, 'I' 9.3 hides the line voltage label, output 2 and captions 2 to 4, but keeps
    // the line voltage indicator.
    const std::vector<Case> cases = {
        {"H 9.3", 'H', 93, true, true, true, true, true, true, false},
        {"H 7.7", 'H', 77, false, false, false, true, true, true, false},
        {"J 7.7", 'J', 77, true, true, true, true, true, true, false},
        {"I 9.3", 'I', 93, false, true, true, true, false, false, false},
        {"P 9.3", 'P', 93, true, true, true, false, true, true, false},
        {"d 2.5", 'd', 25, false, false, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        ControlSet shaping;
        // ApplyFeatureTable takes version before type, while RedrawStatus takes type before
        // version. RedrawStatus on an empty block adds the redraw's own hiding, and
        // ComposeStatusView joins both.
        ApplyFeatureTable(shaping, c.version, c.type);
        StatusDisplay d;
        RedrawStatus(d, StatusBlock{}, c.type, c.version, kLanguageEnglish);
        const StatusWindowView v = ComposeStatusView(d, shaping);
        EXPECT_EQ(v.lineVoltageLabelShown, c.lineVoltageLabel) << c.name;
        EXPECT_EQ(v.lineVoltageIndicatorShown, c.lineVoltageIndicator) << c.name;
        EXPECT_EQ(v.celsiusShown, c.celsius) << c.name;
        EXPECT_EQ(v.temperatureShown, c.temperature) << c.name;
        EXPECT_EQ(v.output2Shown, c.output2) << c.name;
        // The first output caption is shown in every case.
        EXPECT_TRUE(v.outputCaptionShown[0]) << c.name;
        for (int i = 1; i < 4; ++i) EXPECT_EQ(v.outputCaptionShown[i], c.outputCaptions234) << c.name;
        EXPECT_EQ(v.height, c.tall ? StatusDisplay::kTallHeight : 0) << c.name;
    }
}

// ---------------------------------------------------------------- monitor window

TEST(MonitorWindowCoreTest, BothFormsSwitchTheMonitorOnAndOff) {
    // Runs once per form, each with a fresh Harness, so no state carries over between them.
    for (const bool withAt : {false, true}) {
        SCOPED_TRACE(withAt ? "Monitor+AT" : "Monitor");
        Harness h;
        h.monitor.SetWithAt(withAt);
        // The interval is set to kStampMs beforehand, so the check after Activate shows that
        // Activate itself switches it to kFirstStampMs.
        h.monitor.Timer().SetInterval(MonitorWindowCore::kStampMs);
        h.monitor.Activate();
        EXPECT_EQ(h.monitor.Timer().Interval(), MonitorWindowCore::kFirstStampMs);
        // Monitor+AT starts in state 20 with return state 82, and the plain form starts in 80.
        // Nothing is sent until the link ticks.
        EXPECT_EQ(h.engine().TxCel(), withAt ? 20 : 80);
        if (withAt) {
            EXPECT_EQ(h.engine().ReturnState(), 82);
        }
        EXPECT_TRUE(h.sent.empty());
        ASSERT_TRUE(h.RunUntil([&] { return h.engine().TxCel() == Monitor::kRunning && h.replies.empty(); }));
        // The plain form turns the model's monitor on, and the AT form turns on its modem mode.
        // Each flag is set only by its own form.
        EXPECT_EQ(h.model.MonitorOn(), !withAt);
        EXPECT_EQ(h.model.ModemMode(), withAt);

        // Received text in the device's code page.
        h.engine().ReplyBytes(Bytes{0xE1, 'r', 'v', 0x00, '\r', '\n'});
        EXPECT_EQ(h.monitor.Text(), "árv\r\n");

        // Close moves to Monitor::kOff. The link's last frame is then (0x02, 0x02, 0x00, 0x00), it
        // returns to state 0, and both model flags end up off.
        h.monitor.Close();
        EXPECT_EQ(h.engine().TxCel(), Monitor::kOff);
        ASSERT_TRUE(h.RunUntil([&] { return h.engine().TxCel() == 0; }));
        EXPECT_EQ(h.sent.back(), devsim::Frame(0x02, 0x02, 0x00, 0x00));
        EXPECT_FALSE(h.model.MonitorOn());
        EXPECT_FALSE(h.model.ModemMode());
        // The text stays for the next opening.
        EXPECT_EQ(h.monitor.Text(), "árv\r\n");
    }
}

TEST(MonitorWindowCoreTest, TimeStampsClearAndTypedCommands) {
    Harness h;
    // A fixed stamp keeps the expected text exact.
    h.monitor.StampText = [] { return std::string("2025.01.02. 10:11:12"); };
    std::string appended;
    Connection c = h.monitor.Appended().Connect([&](const std::string& t) { appended += t; });
    // A tick with empty text writes ten '#', the stamp and CRLF. It also sets the interval to
    // kStampMs.
    h.monitor.TimerTick();
    EXPECT_EQ(h.monitor.Text(), "##########2025.01.02. 10:11:12\r\n");
    EXPECT_EQ(h.monitor.Timer().Interval(), MonitorWindowCore::kStampMs);
    // Traffic without a line end: the stamp starts a new line.
    h.monitor.SetWithAt(true);
    h.monitor.Activate();
    ASSERT_TRUE(h.RunUntil([&] { return h.engine().TxCel() == Monitor::kRunning && h.replies.empty(); }));
    h.engine().ReplyBytes(Text("> "));
    h.monitor.TimerTick();
    EXPECT_EQ(h.monitor.Text(),
              "##########2025.01.02. 10:11:12\r\n> \r\n##########2025.01.02. 10:11:12\r\n");
    // Appended carries every piece added to the text, so their concatenation equals Text().
    EXPECT_EQ(appended, h.monitor.Text());

    // "Send AT" and "SMS end" in the device's code page; an empty entry sends nothing.
    h.sent.clear();
    // With answer false, sent holds only the typed frames and the engine receives no reply.
    h.answer = false;
    EXPECT_TRUE(h.monitor.SendAt("AT+CGSN"));
    EXPECT_TRUE(h.monitor.SmsEnd("Szép"));
    EXPECT_FALSE(h.monitor.SendAt(""));
    ASSERT_EQ(h.sent.size(), 2u);
    // SendAt adds a CR. SmsEnd writes "é" as 0xE9 and ends with 0x1A. Neither changes the running
    // state.
    EXPECT_EQ(h.sent[0], Text("AT+CGSN\r"));
    EXPECT_EQ(h.sent[1], (Bytes{'S', 'z', 0xE9, 'p', 0x1A}));
    EXPECT_EQ(h.engine().TxCel(), Monitor::kRunning);

    int cleared = 0;
    Connection cc = h.monitor.Cleared().Connect([&] { ++cleared; });
    // Clear empties the text and fires Cleared once.
    h.monitor.Clear();
    EXPECT_EQ(h.monitor.Text(), "");
    EXPECT_EQ(cleared, 1);
}

// "Mentés fájlba" writes the text and one line end; the window closes
// whether the dialog was confirmed, cancelled, or the file failed.
TEST(MonitorWindowCoreTest, SaveWritesTheTextAndClosesEitherWay) {
    Harness h;
    h.monitor.SetWithAt(false);
    h.monitor.Activate();
    ASSERT_TRUE(h.RunUntil([&] { return h.engine().TxCel() == Monitor::kRunning && h.replies.empty(); }));
    h.engine().ReplyBytes(Text("+CSQ: 20,0\r\n\r\nOK"));
    int closes = 0;
    // The handler calls Close, as the window would. SaveAndClose raises CloseWindow in all three
    // cases below.
    Connection c = h.monitor.CloseWindow().Connect([&] {
        ++closes;
        h.monitor.Close();
    });

    const std::string file = h.dir.File("monitor.TXT");
    h.monitor.SaveAndClose(file);
    // The file holds the text plus one CRLF, even though the text itself ends without one.
    EXPECT_EQ(test::ReadFile(file), "+CSQ: 20,0\r\n\r\nOK\r\n");
    EXPECT_EQ(h.monitor.SaveError(), "");
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(h.engine().TxCel(), Monitor::kOff);

    // An empty path counts as a cancelled dialog: nothing is written, but the window still closes.
    h.monitor.SaveAndClose("");  // cancelled
    EXPECT_EQ(closes, 2);

    // A missing folder makes SaveError carry the system's message. That message is also shown once
    // through the view, and the monitor text stays unchanged.
    h.monitor.SaveAndClose(h.dir.File("no/such/folder/m.TXT"));
    EXPECT_EQ(closes, 3);
    EXPECT_NE(h.monitor.SaveError().find("No such file or directory"), std::string::npos) << h.monitor.SaveError();
    ASSERT_EQ(h.view.messages.size(), 1u);
    EXPECT_NE(h.view.messages[0].find("No such file or directory"), std::string::npos);
    EXPECT_EQ(h.monitor.Text(), "+CSQ: 20,0\r\n\r\nOK");
}

TEST(MonitorWindowCoreTest, PlainLineEnds) {
    // pendingCr carries a CR that ended one piece into the next call.
    struct Case {
        std::vector<std::string> pieces;
        std::string shown;
    };
    // CRLF becomes LF. CR CR LF becomes two LFs. A CR split from its LF across pieces gives one
    // LF, a CR followed by other text gives LF, and bare LFs stay.
    const std::vector<Case> cases = {
        {{"a\r\nb"}, "a\nb"},
        {{"AT\r\r\nOK\r\n"}, "AT\n\nOK\n"},
        {{"a\r", "\nb"}, "a\nb"},
        {{"a\r", "b"}, "a\nb"},
        {{"\n\n"}, "\n\n"},
    };
    for (const Case& c : cases) {
        bool pendingCr = false;
        std::string shown;
        for (const std::string& p : c.pieces) shown += PlainLineEnds(p, pendingCr);
        EXPECT_EQ(shown, c.shown);
    }
}

}  // namespace
}  // namespace morvane
