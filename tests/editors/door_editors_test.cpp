// The door-phone and door controller editors over the configurator: what
// they copy into it before a write, what they take back after a read, and
// what reaches the simulated device's memory.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/configurator_session.h"
#include "config/door_editor.h"
#include "config/door_phone.h"
#include "config/memory_map.h"
#include "config/settings_codec.h"
#include "devsim/devsim.h"
#include "foundation/strings.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using Bytes = std::vector<uint8_t>;

// A session whose link talks to a simulated device in the same process.
struct Harness {
    test::TempDir dir;
    test::ScopedEnv store{"MORVANE_SETTINGS", dir.File("settings.ini")};
    RecordingView view;
    ConfiguratorSession session{view, "\\software\\GSM\\test", dir.Path()};
    devsim::DeviceModel device;
    std::deque<Bytes> replies;

    Harness(char type, int version) : device(Options(type, version)) {
        session.BackupsEnabled = false;
        Configurator& form = session.Form();
        form.DeviceType = type;
        form.DeviceVersion = version;
        form.PortHandedOver = true;
        form.StartAction = Configurator::kStartNothing;
        view.confirmAnswer = true;
        LinkEngine& engine = session.Link().Engine();
        engine.SetTransport([this](std::span<const uint8_t> b) {
            Bytes r = device.Feed(Bytes(b.begin(), b.end()));
            if (!r.empty()) replies.push_back(std::move(r));
        });
        engine.SetLinkOpen(true);
    }
    static devsim::Options Options(char type, int version) {
        devsim::Options o;
        o.typeCode = type;
        o.version = version;
        return o;
    }
    void RunToIdle() {
        LinkEngine& engine = session.Link().Engine();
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
        ADD_FAILURE() << "link still busy in state " << engine.TxCel();
    }
    SettingsModel& Model() { return session.Model(); }
    void Send() {
        ASSERT_TRUE(session.Send());
        RunToIdle();
    }
};

// Fills every recipient list of inputs 1..4 so that the send has to clear them.
void DirtyConfigurator(SettingsModel& m) {
    for (int k = 1; k <= 4; ++k) {
        m.SetMask(NumberedName("VOICEst", k), 0xFF);
        m.SetMask(NumberedName("SMSst", k), 0xFF);
        m.SetChecked("best" + std::to_string(k) + "3", true);
        m.SetValue("BE" + std::to_string(k) + "inv", 0);
    }
    m.SetValue("ComboBox12", 4);
    m.SetValue("SpinEdit5", 50);
}

// Sending with "Lakás1:" and "Lakás 3 tartalék:" filled writes what the
// configurator writes when its own pages hold those numbers, the preset and
// the two voice recipients; a read brings the values back into the editor.
TEST(DoorPhoneEditor, SendWritesTheConfiguratorsImageAndAReadFillsTheEditor) {
    Harness editor('K', 95);
    SettingsModel& m = editor.Model();
    DirtyConfigurator(m);
    m.SetText(doorphone::Key("MaskEdit1"), "+36301112222");
    m.SetText(doorphone::Key("MaskEdit6"), "06209998888");
    m.SetValue(doorphone::Key("SpinEdit18"), 45);
    m.SetValue(doorphone::Key("SpinKI1"), 300);
    m.SetChecked(doorphone::Key("CheckBox3KI2"), true);
    doorphone::CopyIntoConfigurator(m);
    editor.Send();

    // The configurator by hand, on a device of its own.
    Harness byHand('K', 95);
    SettingsModel& c = byHand.Model();
    DirtyConfigurator(c);
    c.SetText("MaskEdit1", "+36301112222");
    c.SetText("MaskEdit6", "06209998888");
    c.SetValue("SpinEdit4", 30);
    c.SetValue("SpinEdit18", 45);
    c.SetOutputTimeValue(1, 300);
    c.SetChecked("CheckBox3KI2", true);
    c.SetChecked("CheckBox1KI1", false);
    c.SetChecked("CheckBox3KI1", false);  // the editor's boxes as they stand
    c.SetValue("SpinEdit5", 4);
    c.SetChecked("CheckEgyeb6", true);
    c.SetValue("ComboBox12", 1);
    for (int k = 1; k <= 4; ++k) {
        c.SetChecked("best" + std::to_string(k) + "3", false);
        c.SetValue("BE" + std::to_string(k) + "inv", 1);
        c.SetMask(NumberedName("VOICEst", k), 0);
        c.SetMask(NumberedName("SMSst", k), 0);
    }
    c.SetMask("VOICEst1", 0x01);
    c.SetMask("VOICEst3", 0x20);
    byHand.Send();

    for (uint32_t i = 0; i < 0x800; ++i)
        EXPECT_EQ(editor.device.Read(i), byHand.device.Read(i)) << "configuration byte " << i;
    EXPECT_EQ(editor.device.Memory(), byHand.device.Memory());
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const uint32_t ch = mm::ChannelOffset(k - 1);
        EXPECT_EQ(editor.device.Read(ch + 2), k == 1 ? 0x01 : k == 3 ? 0x20 : 0x00);  // voice
        EXPECT_EQ(editor.device.Read(ch + 1), 0x00);                                 // SMS
    }
    EXPECT_EQ(editor.device.Read(mm::kCallRepeat), 4);

    // The device changes; a read shows it in the editor.
    editor.device.WriteRange(mm::PhoneOffset(2), Bytes{'0', '6', '3', '0', '5', '5', '5', '1', '2', '3', '4', 0xFF});
    editor.session.Read();
    editor.RunToIdle();
    EXPECT_EQ(TrimRight(m.Text(doorphone::Key("MaskEdit2")), " "), "06305551234");
    EXPECT_EQ(TrimRight(m.Text(doorphone::Key("MaskEdit1")), " "), "+36301112222");
    EXPECT_EQ(m.Value(doorphone::Key("SpinEdit18")), 45);
    EXPECT_EQ(m.Value(doorphone::Key("SpinKI1")), 300);
    EXPECT_TRUE(m.Checked(doorphone::Key("CheckBox3KI2")));
}

TEST(DoorPhoneEditor, ForwardingListAndHourWrap) {
    SettingsModel m;
    std::vector<std::string> items = doorphone::ForwardingItems(m);
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[1], "Phone2");
    m.SetText(doorphone::Key("MaskEdit2"), "+36201234567");
    m.SetValue(doorphone::Key("ComboBox11"), 5);
    doorphone::RefreshForwardingList(m);
    EXPECT_EQ(m.At(doorphone::Key("ComboBox11")).items[1], "+36201234567");
    EXPECT_EQ(m.At(doorphone::Key("ComboBox11")).items[0], "Phone1");
    EXPECT_EQ(m.Value(doorphone::Key("ComboBox11")), 5);

    for (const auto& [in, out] : {std::pair{-1, 23}, {24, 0}, {0, 0}, {23, 23}, {12, 12}}) {
        doorphone::SetNightHour(m, "SpinEdit2", in);
        EXPECT_EQ(m.Value(doorphone::Key("SpinEdit2")), out) << in;
    }
    doorphone::SetForwarding(m, true);
    EXPECT_TRUE(m.Enabled(doorphone::Key("ComboBox11")));
    doorphone::SetForwarding(m, false);
    EXPECT_FALSE(m.Enabled(doorphone::Key("ComboBox11")));
}

// A read shows the forwarding target enabled with its box, and a blank
// device's night hours (255) with the wrap applied: 0, not 24.
TEST(DoorPhoneEditor, ReadEnablesTheForwardingTargetAndWrapsBlankHours) {
    Harness h('K', 95);
    SettingsModel& m = h.Model();
    doorphone::SetForwarding(m, true);
    m.SetValue(doorphone::Key("ComboBox11"), 2);
    doorphone::CopyIntoConfigurator(m);
    h.Send();
    ASSERT_EQ(h.device.Read(mm::kForwarding), 2);
    h.device.WriteRange(mm::kNightStart, Bytes{0xFF, 0xFF});
    m.ResetToDesign();
    ASSERT_FALSE(m.Enabled(doorphone::Key("ComboBox11")));
    h.session.Read();
    h.RunToIdle();
    EXPECT_TRUE(m.Checked(doorphone::Key("CheckEgyeb2")));
    EXPECT_TRUE(m.Enabled(doorphone::Key("ComboBox11")));
    EXPECT_EQ(m.Value(doorphone::Key("ComboBox11")), 2);
    EXPECT_EQ(m.Value(doorphone::Key("SpinEdit2")), 0);
    EXPECT_EQ(m.Value(doorphone::Key("SpinEdit3")), 0);

    // Hours the device holds are shown as they are; forwarding off disables the list.
    doorphone::SetForwarding(m, false);
    doorphone::CopyIntoConfigurator(m);
    h.Send();
    h.device.WriteRange(mm::kNightStart, Bytes{22, 5});
    doorphone::SetForwarding(m, true);
    h.session.Read();
    h.RunToIdle();
    EXPECT_FALSE(m.Enabled(doorphone::Key("ComboBox11")));
    EXPECT_EQ(m.Value(doorphone::Key("SpinEdit2")), 22);
    EXPECT_EQ(m.Value(doorphone::Key("SpinEdit3")), 5);
}

// ---- door controller

TEST(DoorEditor, SendWritesTheGatesNoticesAndCodes) {
    Harness h('H', 93);
    SettingsModel& m = h.Model();
    m.SetMask("SMSst11", 0xFE);  // heartbeat recipients the send must clear
    m.SetValue("ComboBox11", 3);
    m.SetValue(door::Key("ComboKi2"), 1);                       // BI
    m.SetValue(door::Key("ComboKi3"), 0);
    door::SetGateUnit(m, 3, 1);                                 // minutes
    m.SetValue(door::Key("SpinKI3"), 5);
    m.SetValue(door::Key("SpinKI1"), 700);
    m.SetChecked(door::Key("CheckBox1KI4"), true);
    m.SetChecked(door::Key("CheckBox5KI1"), true);
    m.SetChecked(door::Key2("door_powerSMS"), true);
    m.SetValue(door::Key2("ComboBox20"), 2);                    // "9V"
    m.SetText(door::Key2("riasztas10"), "Aramszunet");
    m.SetChecked(door::Key2("door_SMSforward"), true);
    m.SetText(door::Key2("MaskEdit1"), "+36701234567");
    m.SetText(door::Key("Edit1"), "1111");
    door::CopyIntoConfigurator(m, 'H');
    h.Send();

    const auto& d = h.device;
    auto be16 = [&](uint32_t off) { return unsigned(d.Read(off) << 8 | d.Read(off + 1)); };
    EXPECT_EQ(d.Read(mm::OutputModeOffset(2)) & mm::kModeBistable, mm::kModeBistable);
    EXPECT_EQ(d.Read(mm::OutputModeOffset(4)) & mm::kModeOnCall, mm::kModeOnCall);
    EXPECT_EQ(d.Read(mm::OutputModeOffset(1)) & mm::kModeSmsOnChange, mm::kModeSmsOnChange);
    EXPECT_EQ(be16(mm::OutputTimeOffset(3)), 300u);
    EXPECT_EQ(be16(mm::OutputTimeOffset(1)), 700u);
    EXPECT_EQ(d.Read(mm::ChannelOffset(mm::kPower) + 1) & 1, 1);   // power failure SMS to number 1
    EXPECT_EQ(d.Read(mm::kHeartbeatDays), 0);                     // no heartbeat
    EXPECT_EQ(m.Mask("SMSst11"), 0);
    EXPECT_EQ(d.Read(mm::kForwarding), 0);                        // forwarding to "Phone1"
    EXPECT_EQ(d.ReadRange(mm::kSmsCode, 4), Bytes({'1', '1', '1', '1'}));
    EXPECT_EQ(d.ReadRange(mm::PhoneOffset(1), 13), Bytes({'+', '3', '6', '7', '0', '1', '2', '3', '4', '5', '6', '7', 0xFF}));

    // With the heartbeat: its recipient is number 1, its values go along.
    door::SetHeartbeat(m, true);
    m.SetValue(door::Key2("SpinEdit1"), 3);
    door::CopyIntoConfigurator(m, 'H');
    h.Send();
    EXPECT_EQ(h.device.Read(mm::kHeartbeatDays), 3);
    EXPECT_EQ(m.Mask("SMSst11") & 1, 1);
}

// A read shows the configurator's values in both windows, every gate in seconds.
TEST(DoorEditor, RefreshAfterAReadMirrorsTheConfigurator) {
    Harness h('H', 93);
    SettingsModel& m = h.Model();
    m.SetOutputUnit(2, 1);
    m.SetOutputTimeValue(2, 4);   // 240 s
    m.SetOutputType(3, 1, 'H');
    m.SetText("MaskEdit1", "+36301234567");
    m.SetMask("SMSst11", 0x01);
    m.SetValue("SpinEdit2", 9);
    m.SetChecked("CheckEgyeb2", true);
    m.SetText("Edit30", "PCKOD");
    h.Send();
    m.ResetToDesign();
    h.session.Read();
    h.RunToIdle();
    door::SetGateUnit(m, 2, 1);  // the editor showed minutes before
    door::RefreshFromConfigurator(m);
    EXPECT_EQ(m.Value(door::Key("KI2SECMIN")), 0);
    EXPECT_EQ(m.Value(door::Key("SpinKI2")), 240);
    EXPECT_EQ(m.Value(door::Key("ComboKi3")), 1);
    EXPECT_TRUE(m.Checked(door::Key2("door_life")));
    EXPECT_TRUE(m.Enabled(door::Key2("SpinEdit2")));
    EXPECT_EQ(m.Value(door::Key2("SpinEdit2")), 9);
    EXPECT_TRUE(m.Checked(door::Key2("door_SMSforward")));
    EXPECT_EQ(m.Text(door::Key("Edit30")), "PCKOD");
}

// The editor's mode lists hold three of the six output functions. A function
// they cannot show stays as the device has it through a read and a send; a
// gate the user sets is written as set.
TEST(DoorEditor, OutputFunctionTheEditorCannotShowIsKept) {
    Harness h('H', 93);
    SettingsModel& m = h.Model();
    const int types[] = {3, 4, 5, 1};  // "GSM hiba", "Sikertelen SMS", "PSTN Hiba", BI
    for (int n = 1; n <= 4; ++n) m.SetOutputType(n, types[n - 1], 'H');
    h.Send();
    const Bytes extended = h.device.ReadRange(mm::OutputExtendedOffset(1), 4);
    ASSERT_EQ(extended, Bytes({1, 2, 3, mm::kExtendedNone}));
    m.ResetToDesign();
    h.session.Read();
    h.RunToIdle();
    door::RefreshFromConfigurator(m);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(m.Value(door::Key(NumberedName("ComboKi", n))), -1) << n;
    EXPECT_EQ(m.Value(door::Key("ComboKi4")), 1);

    door::CopyIntoConfigurator(m, 'H');
    h.Send();
    EXPECT_EQ(h.device.ReadRange(mm::OutputExtendedOffset(1), 4), extended);
    EXPECT_EQ(h.device.Read(mm::OutputModeOffset(4)) & mm::kModeBistable, mm::kModeBistable);

    m.SetValue(door::Key("ComboKi2"), 1);  // the user picks BI for gate 2
    door::CopyIntoConfigurator(m, 'H');
    h.Send();
    EXPECT_EQ(h.device.ReadRange(mm::OutputExtendedOffset(1), 4), Bytes({1, mm::kExtendedNone, 3, mm::kExtendedNone}));
    EXPECT_EQ(h.device.Read(mm::OutputModeOffset(2)) & mm::kModeBistable, mm::kModeBistable);
}

TEST(DoorEditor, UserListRightsMirrorAndSearch) {
    Harness h('H', 93);
    NumberListPage& list = h.session.NumberList();
    list.Grid().rows[3].number = "+36301230123";
    list.Grid().rows[7].number = "0612399";
    door::DoorUserList users(list, h.session.Form().Controls());
    users.CopyFromConfigurator();
    EXPECT_EQ(users.Grid().rows[3].number, "+36301230123");

    EXPECT_EQ(users.Search("0123"), 3);
    EXPECT_EQ(users.Search("nincs"), 0);
    EXPECT_EQ(users.SelectedRow(), 3);
    EXPECT_EQ(users.Search("123"), 3);

    const std::string dtmf = door::DoorUserList::BoxName(door::kDtmfBit);
    users.BoxClicked(0, false);
    EXPECT_FALSE(users.Boxes()[dtmf].enabled);
    users.BoxClicked(1, true);  // "2. kapu vezérlése"
    EXPECT_TRUE(users.Boxes()[dtmf].enabled);
    users.BoxClicked(door::kDtmfBit, true);
    EXPECT_EQ(list.StoredRights(3), 0x42);
    users.BoxClicked(1, false);  // the last gate box
    EXPECT_FALSE(users.Boxes()[dtmf].enabled);
    EXPECT_FALSE(users.Boxes()[dtmf].checked);
    EXPECT_EQ(list.StoredRights(3), 0x00);

    // A row edited in the editor goes back to the configurator.
    users.Grid().rows[9].number = "+3620555";
    users.CopyToConfigurator();
    EXPECT_EQ(list.Grid().rows[9].number, "+3620555");
    users.SelectRow(7);
    EXPECT_EQ(list.Grid().currentRow, 7);
}

}  // namespace
}  // namespace morvane
