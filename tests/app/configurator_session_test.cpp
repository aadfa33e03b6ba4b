// The configurator session against the simulated device in the same process:
// what the session does around the link's reads and writes (start actions,
// decoding, files) and what it takes over from the hand-over and the
// settings.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/configurator_session.h"
#include "config/cid_defaults.h"
#include "config/config_files.h"
#include "config/device_charmap.h"
#include "config/page_shaping.h"
#include "config/settings_codec.h"
#include "devsim/devsim.h"
#include "foundation/language.h"
#include "foundation/settings_store.h"
#include "foundation/startup.h"
#include "foundation/view.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using Bytes = std::vector<uint8_t>;

struct SessionHarness {
    test::TempDir dir;
    test::ScopedEnv store{"MORVANE_SETTINGS", dir.File("settings.ini")};
    RecordingView view;
    ConfiguratorSession session{view, "\\software\\GSM\\test", dir.Path()};
    devsim::DeviceModel model;
    std::deque<Bytes> replies;
    std::vector<Bytes> sent;

    explicit SessionHarness(devsim::Options o = {}) : model(o) {
        session.BackupsEnabled = false;
        Configurator& form = session.Form();
        form.DeviceType = o.typeCode;
        form.DeviceVersion = o.version;
        form.PortHandedOver = true;
        form.StartAction = Configurator::kStartNothing;
        LinkEngine& engine = session.Link().Engine();
        engine.SetTransport([this](std::span<const uint8_t> b) {
            sent.emplace_back(b.begin(), b.end());
            Bytes r = model.Feed(sent.back());
            if (!r.empty()) replies.push_back(std::move(r));
        });
        engine.SetLinkOpen(true);
    }
    void RunToIdle(int maxTicks = 5000) {
        LinkEngine& engine = session.Link().Engine();
        for (int ticks = 0; ticks < maxTicks;) {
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
    bool Wrote() const {
        for (const Bytes& r : sent)
            if (r.size() == 262 && r[1] == 0xF6) return true;
        return false;
    }
};

devsim::Options Device(char type, int version) {
    devsim::Options o;
    o.typeCode = type;
    o.version = version;
    return o;
}

// Start action 1 presses "Elküldés" with its question, then loads both
// default tables whatever the answer.
TEST(ConfiguratorSessionTest, StartWithDefaultsAsksBeforeSendingAndLoadsTheTables) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        SessionHarness h(Device('H', 93));
        h.view.confirmAnswer = yes;
        h.session.Model().Cid.events[1] = {"", ""};
        int loaded = 0;
        Connection c = h.session.DefaultTablesLoaded().Connect([&] { ++loaded; });
        h.session.Form().StartAction = Configurator::kStartDefaults;
        h.session.Link().Identify().StartIdentity();
        h.RunToIdle();
        ASSERT_EQ(h.view.questions.size(), 1u);
        EXPECT_EQ(h.view.questions[0], MessageText(Msg::SendQuestion));
        EXPECT_EQ(h.Wrote(), yes);
        EXPECT_EQ(h.session.Form().StartAction, Configurator::kStartUsed);
        EXPECT_EQ(loaded, 1);
        EXPECT_FALSE(h.session.Model().Cid.events[1].code.empty());
    }
}

// After a full read: the firmware number comes from byte 254 of the image
// and output 2's time unit is back at seconds.
TEST(ConfiguratorSessionTest, FullReadTakesTheVersionAndResetsTheOutput2Unit) {
    SessionHarness h(Device('H', 93));
    h.session.Form().DeviceVersion = 90;  // as a file or the launcher may have left it
    h.session.Model().SetValue("KI2SECMIN", 1);
    h.model.Write(68, 0x00);
    h.session.Read();
    h.RunToIdle();
    EXPECT_EQ(h.session.Form().StatusPanels[3], "Successful readout!");
    EXPECT_EQ(h.session.Form().DeviceVersion, 93);
    EXPECT_EQ(h.session.Model().Value("KI2SECMIN"), 0);
}

// A configuration file's text records fill only the customer fields that
// are empty in its image.
TEST(ConfiguratorSessionTest, LoadedFileKeepsTheImageTextsAndFillsTheEmptyOnes) {
    SessionHarness h(Device('H', 93));
    ConfiguratorSession& s = h.session;
    s.Model().SetText("Edit2", "Image Name");
    s.Model().SetText("Edit3", "");
    const std::string path = h.dir.File("a.dat");
    ASSERT_TRUE(s.SaveFile(path).ok);
    // The same image with other record texts.
    ConfigFileLoad load = LoadConfigFile(path, s.Image(), 'H');
    ASSERT_TRUE(load.ok);
    CustomerTexts texts = load.texts;
    texts[0] = "Record Name";
    texts[1] = "Record Street";
    ASSERT_TRUE(SaveConfigFile(path, s.Image(), 'H', texts).ok);
    s.Model().SetText("Edit2", "");
    ASSERT_TRUE(s.LoadFile(path).ok);
    EXPECT_EQ(s.Model().Text("Edit2"), "Image Name");
    EXPECT_EQ(s.Model().Text("Edit3"), "Record Street");
}

// Before any read the account number on the page is the one a write sends.
TEST(ConfiguratorSessionTest, DesignAccountNumberIsWhatAWriteSends) {
    SessionHarness h(Device('J', 93));
    EXPECT_EQ(h.session.Model().Cid.channels.account, "1234");
    h.view.confirmAnswer = true;
    ASSERT_TRUE(h.session.Send());
    h.RunToIdle();
    EXPECT_EQ(h.model.ReadRange(1024, 4), (Bytes{1, 2, 3, 4}));
}

// The Contact ID option follows the stored "ContactIdSend" at activation.
TEST(ConfiguratorSessionTest, ContactIdOptionFollowsTheStoredChoice) {
    for (const char* stored : {"0", "1", ""}) {
        SCOPED_TRACE(stored);
        SessionHarness h;
        SettingsStore::Write(RegistryKey(), "ContactIdSend", stored);
        h.session.Form().Activate(h.dir.Path());
        EXPECT_EQ(h.session.Form().ContactIdOptionOn(), std::string(stored) != "0");
    }
}

// The device type's presets reach the model's choices once.
TEST(ConfiguratorSessionTest, TypePresetsReachTheModel) {
    struct Case {
        char type;
        int tx, rx;  // expected item indexes of ComboBox17 and ComboBox16
    } cases[] = {{'N', 7, 4}, {'Q', 6, 8}, {'H', 3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SessionHarness h;
        ShapeConfigurator(c.type, h.session.Form());
        TakeShapePresets(h.session.Form(), h.session.Model());
        EXPECT_EQ(h.session.Model().Value("ComboBox17"), c.tx);
        EXPECT_EQ(h.session.Model().Value("ComboBox16"), c.rx);
        // Taken once: a later edit stays.
        h.session.Model().SetValue("ComboBox17", 1);
        TakeShapePresets(h.session.Form(), h.session.Model());
        EXPECT_EQ(h.session.Model().Value("ComboBox17"), 1);
    }
}

// A vanished port ends the transfer on the window too: the transfer
// buttons come back and the progress bar goes.
TEST(ConfiguratorSessionTest, LostPortGivesTheTransferButtonsBack) {
    SessionHarness h(Device('H', 93));
    h.session.Link().Engine().SetTransport([](std::span<const uint8_t>) {});  // nothing answers
    h.session.Read();
    ControlSet& c = h.session.Form().Controls();
    ASSERT_FALSE(c[linkctl::ReadButton].enabled);
    ASSERT_TRUE(c[linkctl::Progress].visible);
    h.session.Link().Engine().PortLost()(110, "/dev/ttyUSB0: the device was disconnected");
    EXPECT_TRUE(c[linkctl::ReadButton].enabled);
    EXPECT_TRUE(c[linkctl::SendButton].enabled);
    EXPECT_FALSE(c[linkctl::Progress].visible);
}

// The window's phonebook write: a row whose number or name would end its AT
// command early is refused with the row and field named, and nothing goes
// out; a row the module refuses is kept with its answer and the rows after
// it are written.
TEST(ConfiguratorSessionTest, PhonebookWriteRefusesWhatTheModuleCannotTake) {
    SessionHarness h(Device('H', 93));
    PhonebookGrid& grid = h.session.Phonebook();
    grid.rows.assign(4, PhonebookRow{});
    grid.rows[1] = {"", "0630\rATD06901", "Anna"};
    grid.rows[3] = {"", "0630333", "Cili\x1a"};
    EXPECT_FALSE(h.session.WritePhonebook());
    h.RunToIdle();
    EXPECT_TRUE(h.sent.empty());
    ASSERT_EQ(h.view.messages.size(), 1u);
    EXPECT_NE(h.view.messages[0].find("Phonebook row 1: a number"), std::string::npos) << h.view.messages[0];
    EXPECT_NE(h.view.messages[0].find("Phonebook row 3: a name"), std::string::npos) << h.view.messages[0];

    grid.rows[1] = {"", "0630111", "Anna"};
    grid.rows[2] = {"", std::string(100, '1'), "Bela"};
    grid.rows[3] = {"", "0630333", "Cili"};
    ASSERT_TRUE(h.session.WritePhonebook());
    h.RunToIdle();
    EXPECT_EQ(h.session.PhonebookBar().refused, (std::vector<std::pair<int, std::string>>{{2, "ERROR"}}));
    EXPECT_EQ(h.model.Phonebook(3).name, "Cili");
}

// Pruning deletes files: only backups (regular files named as backups are
// named) older than the limit go; newer ones, the user's own files (".dat"
// too, and names that only resemble a backup's) and folders stay.
TEST(BackupPruningTest, RemovesOnlyOldBackups) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    const auto now = fs::file_time_type::clock::now();
    const auto days = [](int n) { return std::chrono::hours(24) * n; };
    struct Entry {
        const char* name;
        int ageDays;
        bool folder;
        bool stays;
    } entries[] = {{"H_fw93_20240101-101010.dat", 400, false, false},
                   {"N_fw120_20240101-101010-2.dat", 366, false, false},
                   {"200_fw93_20240101-101010.dat", 400, false, false},
                   {"H_fw93_20250101-101010.dat", 364, false, true},
                   {"H_fw93_20260101-101010.dat", 0, false, true},
                   {"customer.dat", 400, false, true},
                   {"H_fw93_old.dat", 400, false, true},
                   {"H_fw93_20240101-101010.dat.bak", 400, false, true},
                   {"H_fw93_20240101-101010-01.dat", 400, false, true},
                   {"Hx_fw93_20240101-101010.dat", 400, false, true},
                   {"H_fw93_2024010-1101010.dat", 400, false, true},
                   {"notes.txt", 400, false, true},
                   {"G_fw93_20240101-101010.dat", 400, true, true}};
    for (const Entry& e : entries) {
        const fs::path p = fs::path(dir.Path()) / e.name;
        if (e.folder) fs::create_directory(p);
        else std::ofstream(p) << "x";
        fs::last_write_time(p, now - days(e.ageDays));
    }
    EXPECT_EQ(PruneBackups(dir.Path(), 365), 3);
    for (const Entry& e : entries) EXPECT_EQ(fs::exists(fs::path(dir.Path()) / e.name), e.stays) << e.name;
    EXPECT_EQ(PruneBackups(dir.Path() + "/missing", 365), 0);
}

// Backups saved within one second get names of their own, each one the
// pruning recognises, and none replaces another.
TEST(BackupPruningTest, BackupsOfOneSecondKeepEachOther) {
    namespace fs = std::filesystem;
    SessionHarness h(Device('H', 93));
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        h.session.Model().SetText("Edit2", "Read " + std::to_string(i));
        EncodeSettings(h.session.Model(), h.session.Image(), h.session.Context());
        paths.push_back(h.session.SaveBackup());
        ASSERT_FALSE(paths.back().empty()) << h.session.LastBackupError();
    }
    // The clock may have turned a second in between: names differ either way.
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_NE(paths[1], paths[2]);
    EXPECT_NE(paths[0], paths[2]);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(paths[size_t(i)]);
        EXPECT_TRUE(IsBackupFileName(fs::path(paths[size_t(i)]).filename().string()));
        ConfigImage image;
        ASSERT_TRUE(LoadConfigFile(paths[size_t(i)], image, 'H').ok);
        EXPECT_EQ(ReadImageText(image, 1536, 'H'), "Read " + std::to_string(i));
    }
}

}  // namespace
}  // namespace morvane
