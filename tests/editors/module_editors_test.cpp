// The eight-output module, the BUS windows' data and the WiFi/Bluetooth
// module: frames and shown values against the simulated modules over
// pseudo-terminals.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "app/configurator_session.h"
#include "app/wifi_controller.h"
#include "config/bus_channels.h"
#include "config/memory_map.h"
#include "devsim/devsim.h"
#include "foundation/language.h"
#include "foundation/settings_store.h"
#include "link/output_module.h"
#include "link/poll_loop.h"
#include "link/wifi_module.h"
#include "support/link_support.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// ---- eight-output module

TEST(OutputModule, BlockBytesForATableOfSettings) {
    // Each case pairs eight output settings with the block bytes that differ from the pattern
    // every block shares; the loop below builds that pattern and lays the case's bytes over it.
    struct Case {
        const char* what;
        std::array<OutputModule::Output, 8> outputs;
        // Pairs of an absolute offset in the 256-byte block and the byte expected there.
        std::vector<std::pair<int, uint8_t>> bytes;  // block offset, value
    };
    // Value-initialised outputs: the expected block is the shared pattern alone, so a zero time
    // still leaves 3 in each output's third byte.
    std::array<OutputModule::Output, 8> design{};
    std::array<OutputModule::Output, 8> mixed{};
    // Each output takes three bytes from 0x40: the mode, then the time with its high byte first.
    // Here 300 = 0x012C gives 0x40=0, 0x41=0x01, 0x42=0x2C, and output 2's 65535 puts 0xFF in 0x44
    // and 0x45.
    mixed[0] = {0, 300};
    mixed[1] = {1, 65535};
    // Type 3 is written with mode byte 0 at 0x46, while its time of 3 lands at 0x48.
    mixed[2] = {3, 3};  // "GSM hiba" sends mode 0
    mixed[7] = {1, 1};
    const Case cases[] = {
        {"design", design, {}},
        {"mixed", mixed, {{0x40, 0}, {0x41, 0x01}, {0x42, 0x2C}, {0x43, 1}, {0x44, 0xFF}, {0x45, 0xFF},
                          {0x46, 0}, {0x47, 0}, {0x48, 3}, {0x55, 1}, {0x56, 0}, {0x57, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<uint8_t, 256> block{};
        OutputModule::FillBlock(block, c.outputs);
        std::array<uint8_t, 256> expected{};
        // Shared pattern: byte 3 at each output's third byte (0x42, 0x45 … 0x57) and 0x3E in the
        // last byte. The case's bytes then overwrite it.
        for (int k = 0; k < 8; ++k) expected[size_t(0x42 + 3 * k)] = 3;
        for (const auto& [at, v] : c.bytes) expected[size_t(at)] = v;
        expected[0xFF] = 0x3E;
        EXPECT_EQ(block, expected);
        // The frame is a six-byte header followed by the block. For the design block the sum is
        // 8*3 + 0x3E = 86 = 0x56, so frame[0] is 0x56, frame[5] is (0x56 + 0xF6 - 1) mod 256 =
        // 0x4B, and frame[4] is 255 - 0x4B = 0xB4.
        const std::vector<uint8_t> frame = OutputModule::BlockFrame(block);
        ASSERT_EQ(frame.size(), 262u);
        unsigned sum = 0;
        for (uint8_t b : block) sum += b;
        EXPECT_EQ(frame[0], uint8_t(sum));
        EXPECT_EQ(frame[1], 0xF6);
        EXPECT_EQ(frame[2], 0);
        EXPECT_EQ(frame[3], 0);
        EXPECT_EQ(frame[5], uint8_t(frame[0] + 0xF6 - 1));
        EXPECT_EQ(frame[4], uint8_t(255 - frame[5]));
        EXPECT_TRUE(std::equal(block.begin(), block.end(), frame.begin() + 6));
    }
}

// The window turns red on a send and back to the button face on the
// module's one-byte acknowledgement; without one it stays red.
TEST(OutputModule, WindowColourFollowsTheAcknowledgementOverAPty) {
    // The simulated module either answers each block or, with outputNoAck set, stays silent.
    for (const bool ack : {true, false}) {
        SCOPED_TRACE(ack);
        devsim::Options o;
        o.typeCode = '>';
        o.outputNoAck = !ack;
        devsim::DeviceModel model(o);
        // Serves the model on a pseudo-terminal, and the module opens its slave side by path.
        devsim::PtyDevice device(model);
        std::string error;
        ASSERT_TRUE(device.Start(&error)) << error;
        OutputModule module;
        PollLoop loop;
        // The loop reads the port, so an acknowledgement reaches the module only while RunUntil is
        // running.
        loop.AddPort(module.Port());
        module.Activate(device.SlavePath());
        ASSERT_TRUE(module.Port().IsOpen());
        module.Outputs[0] = {1, 300};
        module.Send();
        EXPECT_EQ(module.WindowColor(), OutputModule::kSentColor);
        // Without an acknowledgement the colour cannot change, so the shorter wait only shows that
        // it stays red.
        loop.RunUntil([&] { return module.WindowColor() == kNoColor; }, ack ? 3000ms : 500ms);
        EXPECT_EQ(module.WindowColor(), ack ? kNoColor : OutputModule::kSentColor);
        {
            // The model's record of received blocks is read under the device's lock.
            auto lock = device.Lock();
            // Exactly one block arrived, and it matches byte for byte what the module built.
            EXPECT_EQ(model.OutputBlocks(), 1);
            EXPECT_TRUE(std::equal(model.OutputBlock().begin(), model.OutputBlock().end(), module.Block().begin()));
        }
        // The port leaves the loop before it is closed, and the device stops last.
        loop.RemovePort(module.Port());
        module.Close();
        device.Stop();
    }
}

TEST(OutputModule, OnlyAOneByteMatchingAnswerAcknowledges) {
    OutputModule module;  // no port: the frame is built, the write goes nowhere
    module.Send();
    // The frame's first byte, the block's sum, is the only answer that acknowledges.
    const uint8_t a = module.LastFrame()[0];
    const uint8_t two[] = {a, a};
    // Two bytes leave the window red, even when both of them match.
    module.Receive(two, 2);
    EXPECT_EQ(module.WindowColor(), OutputModule::kSentColor);
    module.Send();  // starts over
    const uint8_t other = uint8_t(a + 1);
    module.Receive(&other, 1);
    EXPECT_EQ(module.WindowColor(), OutputModule::kSentColor);
    module.Send();
    module.Receive(&a, 1);
    EXPECT_EQ(module.WindowColor(), kNoColor);
}

// ---- BUS

TEST(BusPanel, ScanShowsTheChosenModulesInTheirSlots) {
    devsim::DeviceModel model;
    std::vector<uint8_t> rec;
    size_t slot = 0;
    std::string error;
    // All sixteen 16-byte slots start as 0xFF, so the slots no spec fills describe as an empty
    // kind.
    for (int s = 0; s < 16; ++s) model.SetBusSlot(size_t(s), Bytes(16, 0xFF));
    // Specs number slots from 1: slot 3 shows at index 2 and slot 16 at index 15. The io8 values 5
    // and 130 read back as the bits 00000101 and 10000010.
    for (const char* spec : {"3:io8:5:130", "9:temp:-3.25", "16:temp:21.5"}) {
        ASSERT_TRUE(devsim::ParseBusModule(spec, &slot, &rec, &error)) << error;
        model.SetBusSlot(slot, rec);
    }
    // Both of these specs must fail to parse; 17 is beyond the sixteen slots.
    EXPECT_FALSE(devsim::ParseBusModule("17:io8:1:1", &slot, &rec, &error));
    EXPECT_FALSE(devsim::ParseBusModule("2:temp:1.1", &slot, &rec, &error));

    test::PtyLinkForm pty(model, 'H', 93);
    ASSERT_TRUE(pty.started) << pty.error;
    std::array<uint8_t, 256> slots{};
    int scans = 0;
    // The subscription lives as long as c. Each reported 256-byte image is copied and counted.
    Connection c = pty.f.link.Commands().BusSlots().Connect([&](const std::array<uint8_t, 256>& b) {
        slots = b;
        ++scans;
    });
    pty.f.link.Commands().Start(DeviceCommands::kBusScan, false);
    ASSERT_TRUE(pty.loop.RunUntil([&] { return scans > 0; }, 5000ms));
    // Setting the transmit state to 0, the state the run loops treat as idle, ends the repeating
    // scan.
    pty.f.link.Engine().SetTxCel(0);  // "Kilépés"
    std::vector<bus::SlotView> shown;
    // Each slot is described from its own 16 bytes of the scanned image.
    for (int s = 0; s < 16; ++s) shown.push_back(bus::DescribeSlot(slots.data() + 16 * s));
    EXPECT_EQ(shown[2].kind, "IO8");
    EXPECT_EQ(shown[2].in, "00000101");
    EXPECT_EQ(shown[2].out, "10000010");
    EXPECT_EQ(shown[8].kind, "TEMP");
    EXPECT_EQ(shown[8].in, "-3.25 C");
    EXPECT_EQ(shown[15].in, "21.5 C");
    for (int s : {0, 1, 3, 10, 14}) EXPECT_EQ(shown[size_t(s)].kind, "") << s;
}

TEST(BusModuleWindow, ChannelChangeStoresAndLoadsRecords) {
    ConfigImage image;
    bus::ChannelEditor editor(image, 'H');
    editor.ChangeChannel(3);
    editor.Activate();
    EXPECT_EQ(editor.ShownChannel(), 3);
    EXPECT_EQ(editor.Controls().threshold[0], 22);  // the configurator's default
    editor.Controls().threshold[0] = 31;
    editor.Controls().name = std::string(40, 'x');
    editor.Controls().alarmText[7] = "hot";
    editor.Controls().alarmMask[7] = 0x81;
    editor.Controls().endMask[0] = 0x02;
    // Leaving channel 3 stores the controls into its record and loads channel 5's record.
    editor.ChangeChannel(5);
    const uint32_t rec3 = 0x354200;
    EXPECT_EQ(image[rec3], 31);
    // The name field starts 32 bytes into the record and holds 32 characters; the extra eight of
    // the 40 are dropped.
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(image[rec3 + 32 + i], 'x');
    EXPECT_NE(image[rec3 + 64], 0xFF);  // no terminator after 32 characters: the next field follows
    // The control arrays count from 0, while the offset helpers count from 1: alarmMask[7] is
    // alarm 8, and endMask[0] is back mask 1.
    EXPECT_EQ(image[rec3 + mm::BusAlarmMaskOffset(8)], 0x81);
    EXPECT_EQ(image[rec3 + mm::BusBackMaskOffset(1)], 0x02);
    EXPECT_EQ(editor.Controls().threshold[0], 22);  // channel 5's record
    editor.ChangeChannel(3);
    EXPECT_EQ(editor.Controls().alarmText[7], "hot");
    // Coming back reloads the record, so the name is the 32 characters that were stored.
    EXPECT_EQ(editor.Controls().name, std::string(32, 'x'));

    SettingsModel m;
    // Three steps up on set point 1 show 25, and forty steps down on set point 2 show -18. Whole
    // values print without a decimal part.
    for (int i = 0; i < 3; ++i) bus::StepSetPoint(m, 1, +1);
    EXPECT_EQ(bus::FormatSetPoint(m.SetPoint[0]), "25");
    for (int i = 0; i < 40; ++i) bus::StepSetPoint(m, 2, -1);
    EXPECT_EQ(bus::FormatSetPoint(m.SetPoint[1]), "-18");
    EXPECT_EQ(bus::FormatSetPoint(22.5), "22.5");
}

// A channel record edited in the BUS module window goes out with the full
// write and comes back with the full read unchanged.
TEST(BusModuleWindow, ChannelRecordTravelsThroughAFullWriteAndRead) {
    test::TempDir dir;
    test::ScopedEnv store("MORVANE_SETTINGS", dir.File("settings.ini"));
    RecordingView view;
    view.confirmAnswer = true;
    ConfiguratorSession session(view, "\\software\\GSM\\test", dir.Path());
    session.BackupsEnabled = false;
    devsim::Options o;
    o.typeCode = 'H';
    o.version = 93;
    devsim::DeviceModel model(o);
    Configurator& form = session.Form();
    form.DeviceType = 'H';
    form.DeviceVersion = 93;
    form.PortHandedOver = true;
    std::deque<Bytes> replies;
    LinkEngine& engine = session.Link().Engine();
    // The model answers inside the transport call, but its replies are queued and handed to the
    // engine later by run.
    engine.SetTransport([&](std::span<const uint8_t> b) {
        Bytes r = model.Feed(Bytes(b.begin(), b.end()));
        if (!r.empty()) replies.push_back(std::move(r));
    });
    engine.SetLinkOpen(true);
    // Queued replies are always drained before a tick. The run ends once the engine is idle, or it
    // fails after 5000 ticks.
    auto run = [&] {
        for (int ticks = 0; ticks < 5000;) {
            if (!replies.empty()) {
                Bytes r = std::move(replies.front());
                replies.pop_front();
                engine.ReplyBytes(r);
                continue;
            }
            if (engine.TxCel() == 0) return;
            engine.LinkTick();
            ++ticks;
        }
        ADD_FAILURE() << "busy in " << engine.TxCel();
    };

    // The editor works on the session's own image, so its records go out with the session's send.
    bus::ChannelEditor editor(session.Image(), 'H');
    editor.ChangeChannel(7);
    editor.Activate();
    bus::ChannelControls c = editor.Controls();
    c.name = "Kazanhaz";
    c.threshold = {10, 20, 30, 40, 50, 60, 70, 99};
    c.alarmText[2] = "Tul meleg";
    c.endText[2] = "Rendben";
    c.alarmMask[2] = 0x05;
    c.endMask[6] = 0xF0;
    editor.Controls() = c;
    // Leave writes the edited controls into channel 7's record before the send reads the image.
    editor.Leave();
    session.Model().SetPoint[6] = 25.0;
    ASSERT_TRUE(session.Send());
    run();
    const uint32_t rec7 = mm::BusChannelOffset(7);
    EXPECT_EQ(model.ReadRange(rec7, 8), Bytes({10, 20, 30, 40, 50, 60, 70, 99}));
    EXPECT_EQ(model.Read(mm::kBusSetPoints + 6), 25);

    // Another PC image, filled by a read.
    session.Image().WriteBusChannelDefaults();
    session.Read();
    run();
    // Switching away and back makes the editor reload channel 7 from the image that the read
    // filled.
    editor.ChangeChannel(1);
    editor.ChangeChannel(7);
    const bus::ChannelControls back = editor.Controls();
    EXPECT_EQ(back.name, c.name);
    EXPECT_EQ(back.threshold, c.threshold);
    EXPECT_EQ(back.alarmText, c.alarmText);
    EXPECT_EQ(back.endText, c.endText);
    EXPECT_EQ(back.alarmMask, c.alarmMask);
    EXPECT_EQ(back.endMask, c.endMask);
    EXPECT_EQ(session.Model().SetPoint[6], 25.0);
}

// ---- WiFi/Bluetooth module

// The controller against the simulated module on a pseudo-terminal. The
// step timer is driven by hand: each Tick() is one 2-second step, with the
// line given time to carry the answer.
struct WifiHarness {
    test::TempDir dir;
    test::ScopedEnv store{"MORVANE_SETTINGS", dir.File("settings.ini")};
    RecordingView view;
    devsim::DeviceModel model;
    devsim::PtyDevice device;
    std::string error;
    // Set from device.Start in the initialiser list; the tests that use the line check it first.
    bool started;
    WifiController wifi{view, "\\software\\GSM\\test"};
    PollLoop loop;

    // Members are initialised in declaration order: the model comes before the device that serves
    // it, then error, then started. This order lets Start run on a fully built device.
    explicit WifiHarness(devsim::WifiOptions w = {}) : model(Options(std::move(w))), device(model), started(device.Start(&error)) {
        loop.AddPort(wifi.Module().Port());
        wifi.Activate();
        wifi.ChoosePort(device.SlavePath());
    }
    // Tears down in the reverse of the constructor: the port leaves the loop, the controller
    // closes, and the device stops.
    ~WifiHarness() {
        loop.RemovePort(wifi.Module().Port());
        wifi.Close();
        device.Stop();
    }
    static devsim::Options Options(devsim::WifiOptions w) {
        devsim::Options o;
        o.wifiModule = true;
        o.wifi = std::move(w);
        return o;
    }
    // Runs one step of the module's exchange, then polls for 60 ms so the answer is read before
    // the next step.
    void Tick() {
        wifi.Module().Step();
        loop.RunFor(60ms);
    }
    // Ticks until the exchange ends (the timer stopped); the ticks taken.
    int RunToEnd(int maxTicks = 80) {
        for (int t = 1; t <= maxTicks; ++t) {
            Tick();
            if (!wifi.Module().StepTimer().Enabled()) return t;
        }
        ADD_FAILURE() << "still in state " << wifi.Module().State();
        return maxTicks;
    }
    // Copied under the device lock; these are the commands the simulated module recorded, in the
    // order received.
    std::vector<std::string> Commands() {
        auto lock = device.Lock();
        return model.Wifi()->Commands();
    }
};

TEST(WifiController, SendWithOnlyTheNetwork) {
    WifiHarness h;
    ASSERT_TRUE(h.started) << h.error;
    h.wifi.Fields().ssid = "Iroda_5G";
    h.wifi.Fields().password = "office99";
    h.wifi.Fields().wifiDisabled = true;
    ASSERT_TRUE(h.wifi.Send());
    h.RunToEnd();
    const std::string web = std::string("+++setweb=") + WifiModule::kWebHost + ";80;http://" + WifiModule::kWebHost +
                            "/prog/client_prog.php;";
    EXPECT_EQ(h.Commands(), (std::vector<std::string>{"+++setwifi=Iroda_5G;office99;", web, "+++setwifion=0;"}));
    EXPECT_EQ(h.view.messages, std::vector<std::string>{"OK."});
    EXPECT_EQ(h.wifi.Module().Out.panel0, "COM Close;");
    // The SSID is also saved in the settings store under the session's key.
    EXPECT_EQ(SettingsStore::Read("\\software\\GSM\\test", "WiFi_SSID"), "Iroda_5G");
    auto lock = h.device.Lock();
    EXPECT_FALSE(h.model.Wifi()->WifiOn());
}

// With the account the module registers while the port is closed; the
// stored values then tell the result. The place goes out in UTF-8.
TEST(WifiController, SendWithTheAccountWaitsForTheRegistration) {
    for (const bool server : {true, false}) {
        SCOPED_TRACE(server);
        devsim::WifiOptions w;
        // Without a server the simulated registration fails, and the stored values report that
        // failure.
        w.noServer = !server;
        WifiHarness h(w);
        ASSERT_TRUE(h.started) << h.error;
        auto& f = h.wifi.Fields();
        f.ssid = "Morva-Home";
        f.password = "titok1234";
        f.user = "kovacs@example.org";
        f.userPassword = "jelszo";
        f.place = "Győr, Fő tér";
        ASSERT_TRUE(h.wifi.Send());
        const int ticks = h.RunToEnd();
        // At least 18 two-second steps pass while the module registers.
        EXPECT_GE(ticks, 18);
        const std::vector<std::string> cmds = h.Commands();
        ASSERT_GE(cmds.size(), 6u);
        EXPECT_EQ(cmds[1], "+++setwebuser=kovacs@example.org;jelszo;");
        EXPECT_EQ(cmds[3], "+++setplace=Gy\xC5\x91r, F\xC5\x91 t\xC3\xA9r;");
        EXPECT_EQ(cmds[4], "+++setwifion=1;");
        // The exchange ends by reading the stored values that decide the message.
        EXPECT_EQ(cmds.back(), "+++getstore=?;");
        ASSERT_EQ(h.view.messages.size(), 1u);
        EXPECT_EQ(h.view.messages[0], server ? "Successful registration"
                                             : "Unsuccessful Registration: /No server access /MQTT error ");
        EXPECT_FALSE(h.wifi.Module().Out.gauge1Visible);
    }
}

// The missing fields are named in the user's language (German here).
TEST(WifiController, AnIncompleteAccountStopsTheSend) {
    WifiHarness h;
    h.wifi.Fields().user = "kovacs@example.org";
    // German is switched back before the checks, so later tests run in English whatever these
    // checks find.
    SetCurrentLanguage(2);
    EXPECT_FALSE(h.wifi.Send());
    SetCurrentLanguage(kLanguageEnglish);
    EXPECT_EQ(h.view.messages, (std::vector<std::string>{"Kein Benutzerpasswort!", "Kein User_place!"}));
    // Missing holds the keys of the empty fields, and the step timer never starts.
    EXPECT_EQ(h.wifi.Missing, (std::set<std::string>{"WEBpsw", "WEBplace"}));
    EXPECT_FALSE(h.wifi.Module().StepTimer().Enabled());
}

TEST(WifiController, ReadShowsTheStoredValues) {
    struct Case {
        bool wifiOn;
        std::string ssid, password;
        std::string status;
        uint32_t color;
    };
    // The five-character status and its colour come from the stored values; a wrong password turns
    // the status red.
    const Case cases[] = {
        {true, "Morva-Home", "titok1234", "Wifi Status: 11000", WifiModule::kSilver},
        {true, "Morva-Home", "rossz", "Wifi Status: 10000", WifiModule::kRed},
        {false, "Morva-Home", "titok1234", "Wifi Status: 00000", WifiModule::kSilver},
    };
    for (const Case& c : cases) {
        devsim::WifiOptions w;
        w.wifiOn = c.wifiOn;
        w.ssid = c.ssid;
        w.password = c.password;
        WifiHarness h(w);
        ASSERT_TRUE(h.started) << h.error;
        h.wifi.Read();
        h.RunToEnd();
        const auto& out = h.wifi.Module().Out;
        EXPECT_EQ(h.Commands(), std::vector<std::string>{"+++getstore=?;"});
        EXPECT_EQ(out.ssidText, c.ssid);
        EXPECT_EQ(out.mac, "24:6F:28:A1:B2:C3");
        EXPECT_EQ(out.wifiDisabled, !c.wifiOn);
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.statusColor, c.color);
        EXPECT_FALSE(out.gauge1Visible);
    }
    // StatusText and StatusColor map a status string directly, without the module.
    EXPECT_EQ(WifiModule::StatusText("11110"), "Wifi_OK");
    EXPECT_EQ(WifiModule::StatusColor("11110"), WifiModule::kLightGreen);
    EXPECT_EQ(WifiModule::StatusColor("01110"), WifiModule::kDarkGreen);
    EXPECT_EQ(WifiModule::StatusColor("01100"), WifiModule::kYellow);
}

TEST(WifiController, RefreshListsTheNetworksWithTheirSignals) {
    WifiHarness h;
    ASSERT_TRUE(h.started) << h.error;
    // Refresh runs its first step at once, so the 60 ms wait lets that answer arrive before
    // ticking starts.
    h.wifi.Refresh();  // the first step runs at once
    EXPECT_EQ(h.wifi.Module().Out.ssidText, "Refresh");
    h.loop.RunFor(60ms);
    h.RunToEnd();
    EXPECT_EQ(h.Commands(), std::vector<std::string>{"+++getssid=?;"});
    const auto& nets = h.wifi.Module().Out.networks;
    ASSERT_EQ(nets.size(), 3u);
    EXPECT_EQ(nets[0].name, "Morva-Home");
    EXPECT_EQ(nets[1].name, "Iroda_5G");
    EXPECT_EQ(nets[1].signal, "-71");
    EXPECT_EQ(h.wifi.Module().Out.ssidText, "Please Select");
    h.wifi.ChooseNetwork(0);
    // The gauge is 135 plus the signal in dBm: -60 gives 75, and the first network's -52 gives 83.
    EXPECT_EQ(h.wifi.Module().Out.gauge2, 135 - 52);
    EXPECT_EQ(WifiModule::SignalGauge("-60"), 75);
}

TEST(WifiController, PinChange) {
    struct Case {
        const char* what;
        std::string pin;
        bool keepPin;
        std::string message;
        std::string after;
    };
    const Case cases[] = {
        {"new PIN", "4321", false, "succesfull PIN change", "4321"},
        {"same PIN", "1234", false, "NO PIN change", "1234"},
        {"module keeps its PIN", "4321", true, "ERROR PIN change", "1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        devsim::WifiOptions w;
        w.keepPin = c.keepPin;
        WifiHarness h(w);
        ASSERT_TRUE(h.started) << h.error;
        h.wifi.Fields().pin = c.pin;
        // The PIN box is disabled while the exchange runs and enabled again when it ends.
        ASSERT_TRUE(h.wifi.ChangePin());
        EXPECT_FALSE(h.wifi.Module().Out.pinEnabled);
        h.RunToEnd();
        EXPECT_EQ(h.view.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(h.wifi.Module().Out.pinEnabled);
        const std::vector<std::string> cmds = h.Commands();
        EXPECT_EQ(cmds.front(), "+++getsecurity=?;");
        // A PIN equal to the module's current 1234 ends after the first security read, so only one
        // command is sent. Any other PIN is set and then read back.
        if (c.pin != "1234") {
            EXPECT_EQ(cmds[1], "+++setbtp=" + c.pin + ";");
            EXPECT_EQ(cmds.back(), "+++getsecurity=?;");
        } else {
            EXPECT_EQ(cmds.size(), 1u);
        }
        if (c.message == "succesfull PIN change") {
            EXPECT_EQ(h.wifi.Module().Out.progress, 32);
        }
        auto lock = h.device.Lock();
        EXPECT_EQ(h.model.Wifi()->Pin(), c.after);
    }
    // ChangePin returns false for a letter, three digits or five digits, adding one "PIN error!"
    // message for each.
    WifiHarness bad;
    for (const char* pin : {"12a4", "123", "12345"}) {
        bad.wifi.Fields().pin = pin;
        EXPECT_FALSE(bad.wifi.ChangePin());
    }
    EXPECT_EQ(bad.view.messages, std::vector<std::string>(3, "PIN error!"));
}

TEST(WifiController, PassThroughCommandShowsTheAnswer) {
    WifiHarness h;
    ASSERT_TRUE(h.started) << h.error;
    // The prompt's answer is sent as the command, and the module's raw reply is shown with its
    // line ending.
    h.view.promptAnswer = "+++getsecurity=?;";
    ASSERT_TRUE(h.wifi.Command());
    h.RunToEnd();
    EXPECT_EQ(h.view.questions, std::vector<std::string>{"Commmand: Please Write"});
    EXPECT_EQ(h.view.messages, std::vector<std::string>{"BT_SECURE=1234;\r\n"});
}

// Five silent ticks end the exchange with the error state.
TEST(WifiController, ASilentModuleEndsInTheTimeOutState) {
    devsim::WifiOptions w;
    w.silent = true;
    WifiHarness h(w);
    ASSERT_TRUE(h.started) << h.error;
    h.wifi.Read();
    // Five ticks without an answer end the exchange: the state is 0, the port is closed, the error
    // is shown, and the timeout count is 5.
    EXPECT_EQ(h.RunToEnd(), 5);
    EXPECT_EQ(h.wifi.Module().State(), 0);
    EXPECT_EQ(h.wifi.Module().Out.panel0, "COM Close /ERROR/;");
    EXPECT_EQ(h.view.messages, std::vector<std::string>{"Error"});
    EXPECT_FALSE(h.wifi.Module().Port().IsOpen());
    EXPECT_EQ(h.wifi.Module().Timeout(), 5);
}

}  // namespace
}  // namespace morvane
