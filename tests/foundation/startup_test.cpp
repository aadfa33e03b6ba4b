/*
 * Checks how the program gathers what it needs at start: the registry key text, the relay and
 * account service URLs, the 512-name COM port list, the random instance number, the start folder,
 * the --start-dir option and the window table. ScopedEnv points the settings file and the folder
 * variables at a TempDir, so each test sees only what it sets. ComputeStartupValues is checked to
 * combine the start folder with the specfunc.txt and serverIP.txt found there, with the side file
 * ahead of the stored setting.
 */
#include "foundation/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "foundation/settings_values.h"
#include "foundation/window_set.h"
#include "morvane/build_info.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;

TEST(Startup, RegistryKey) { EXPECT_EQ(RegistryKey(), "\\software\\GSM\\Morvane"); }

// The relay's address: the setting before the build's; the account service
// by its own setting, else beside the relay.
TEST(Startup, RelayAndAccountAddresses) {
    TempDir dir;
    // Settings go to a fresh file in the temp folder, so nothing stored before can change the
    // default.
    ScopedEnv settings("MORVANE_SETTINGS", dir.File("settings.ini"));
    EXPECT_EQ(DefaultRelayUrl(), BuiltInRelayUrl);
    Settings::Set(setting::RelayUrl, "https://relay.example:8443/prog/control_prog.php/");
    EXPECT_EQ(DefaultRelayUrl(), "https://relay.example:8443/prog/control_prog.php/");

    // The account address is derived from the relay only in this branch, so the cases are checked
    // only when the build's own account URL is empty.
    if (std::string(kBuiltInAccountUrl).empty()) {
        const std::pair<const char*, const char*> cases[] = {
            {"https://relay.example:8443/prog/control_prog.php/", "https://relay.example:8443/prog/control_prog.php"},
            {"http://127.0.0.1:5000", "http://127.0.0.1:5000/prog/control_prog.php"},
            {"http://10.0.0.5/x?y=/z", "http://10.0.0.5/prog/control_prog.php"},
            {"", ""},
            {"relay.example/prog/", ""},
            {"http:///prog/", ""},
        };
        for (const auto& [relay, account] : cases) EXPECT_EQ(AccountServiceUrl(relay), account) << relay;
    }
    // Once the account setting is stored, it is returned whatever relay is passed.
    Settings::Set(setting::AccountUrl, "https://accounts.example/prog/control_prog.php");
    EXPECT_EQ(AccountServiceUrl("http://127.0.0.1:5000/"), "https://accounts.example/prog/control_prog.php");
}

TEST(Startup, ComPortListHolds512Names) {
    auto items = MakeComPortItems();
    // The names run from COM1 to COM512 with no zero padding, so index 9 is COM10.
    ASSERT_EQ(items.size(), 512u);
    EXPECT_EQ(items.front(), "COM1");
    EXPECT_EQ(items[9], "COM10");
    EXPECT_EQ(items.back(), "COM512");
}

TEST(Startup, InstanceNumberStaysInRange) {
    std::set<int32_t> seen;
    // Each of the 200 draws must lie in [0, InstanceNumberLimit), and more than 150 distinct
    // values must appear.
    for (int i = 0; i < 200; ++i) {
        int32_t n = DrawInstanceNumber();
        ASSERT_GE(n, 0);
        ASSERT_LT(n, InstanceNumberLimit);
        seen.insert(n);
    }
    EXPECT_GT(seen.size(), 150u);  // a fresh seed per start, not one fixed number
}

TEST(Startup, StartDirectoryChoice) {
    TempDir dir;
    ScopedEnv home("HOME", dir.File("home"));
    {
        // The environment variable wins over the folder passed in. Its trailing slashes are
        // removed and the folder is created.
        ScopedEnv env("MORVANE_START_DIR", dir.File("env") + "//");
        EXPECT_EQ(ResolveStartDirectory(dir.File("opt")), dir.File("env"));
        EXPECT_TRUE(std::filesystem::is_directory(dir.File("env")));
    }
    ScopedEnv noEnv("MORVANE_START_DIR", std::nullopt);
    // Without the variable, the folder passed in is used, with its trailing slash removed.
    EXPECT_EQ(ResolveStartDirectory(dir.File("opt/")), dir.File("opt"));
    {
        ScopedEnv data("XDG_DATA_HOME", dir.File("data"));
        // With no folder passed, morvane under the data home is used; without a data home, the
        // result is HOME/.local/share/morvane, which is created.
        EXPECT_EQ(ResolveStartDirectory(), dir.File("data/morvane"));
    }
    ScopedEnv noData("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(ResolveStartDirectory(), dir.File("home/.local/share/morvane"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("home/.local/share/morvane")));
}

TEST(Startup, CommandLineStartDirOption) {
    // --start-dir takes either the next argument or the text after =, and it is removed from args,
    // so the remaining arguments keep their order.
    auto a = ParseCommandLine({"ADMIN", "--start-dir", "/srv/m"});
    EXPECT_EQ(a.startDir, "/srv/m");
    EXPECT_EQ(a.args, std::vector<std::string>{"ADMIN"});
    auto b = ParseCommandLine({"--start-dir=/x", "OSTREL"});
    EXPECT_EQ(b.startDir, "/x");
    EXPECT_EQ(b.args, std::vector<std::string>{"OSTREL"});
    auto c = ParseCommandLine({"OSTREL"});
    // Without the option, startDir stays an empty optional.
    EXPECT_FALSE(c.startDir);
}

TEST(Startup, ValuesReadTheSideFiles) {
    TempDir dir;
    ScopedEnv env("MORVANE_START_DIR", dir.Path());
    ScopedEnv settings("MORVANE_SETTINGS", dir.File("settings.ini"));
    StartupValues plain = ComputeStartupValues();
    EXPECT_EQ(plain.StartDirectory, dir.Path());
    EXPECT_EQ(plain.PortOverride, "");
    EXPECT_EQ(plain.RelayUrl, BuiltInRelayUrl);
    EXPECT_EQ(plain.RelayMessage, "");
    EXPECT_EQ(plain.ComPortItems.size(), 512u);

    WriteFile(dir.File("specfunc.txt"), "KRVSTQ\r\nCOM4\r\n");
    // An address without a scheme is rejected: the built-in URL stays in place, and the message
    // quotes the line.
    WriteFile(dir.File("serverIP.txt"), "relay.example/\r\n");
    StartupValues v = ComputeStartupValues();
    EXPECT_EQ(v.PortOverride, "COM4");
    EXPECT_EQ(v.RelayUrl, BuiltInRelayUrl);
    EXPECT_EQ(v.RelayMessage, "BAD IP: relay.example/");
    // The side file comes before the setting.
    Settings::Set(setting::RelayUrl, "http://10.1.1.1/prog/control_prog.php/");
    WriteFile(dir.File("serverIP.txt"), "https://relay.example/prog/control_prog.php/\r\n");
    EXPECT_EQ(ComputeStartupValues().RelayUrl, "https://relay.example/prog/control_prog.php/");
}

TEST(WindowSet, CreationOrder) {
    const auto& w = WindowSet();
    // There are 37 windows, numbered 1 to 37 in creation order with each class name appearing
    // once, so a lookup by name has exactly one answer; an unknown name gives nullptr.
    ASSERT_EQ(w.size(), 37u);
    EXPECT_EQ(w.front().className, "TForm1");
    EXPECT_EQ(w.front().caption, "GSM read");
    EXPECT_EQ(w[10].className, "TQ7Form1");
    EXPECT_EQ(w[10].caption, "Morvane Firmware:");
    EXPECT_EQ(w.back().className, "THELPweb");
    std::set<std::string_view> names;
    for (size_t i = 0; i < w.size(); ++i) {
        EXPECT_EQ(w[i].index, static_cast<int>(i) + 1);
        EXPECT_TRUE(names.insert(w[i].className).second) << w[i].className;
    }
    const WindowInfo* usb = FindWindowInfo("TUSBset");
    ASSERT_NE(usb, nullptr);
    EXPECT_EQ(usb->index, 35);
    EXPECT_EQ(FindWindowInfo("TNoSuch"), nullptr);
}

}  // namespace
}  // namespace morvane
