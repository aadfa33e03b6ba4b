// The program's start and end: --help and --version answer without a
// display, and SIGTERM ends a run whose configurator is reading a device
// without asking anything, with its port closed and the simulated device
// ended.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/startup.h"
#include "gui/configurator/configurator_window.h"
#include "gui/gui_support.h"
#include "gui/launcher/launcher_window.h"
#include "gui/program.h"
#include "link/device_link.h"
#include "morvane/build_info.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::ScopedEnv;
using test::TempDir;

// --help and --version with no window system at all: no display, no
// platform chosen.
TEST(ProgramStart, HelpAndVersionNeedNoDisplay) {
    TempDir dir;
    const ScopedEnv display("DISPLAY", std::nullopt);
    const ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    const ScopedEnv platform("QT_QPA_PLATFORM", std::nullopt);
    const std::string program = test::BinDir() + "/morvane";
    const test::ProgramResult help = test::RunProgram({program, "--help"}, test::ProgramEnv(dir), 20000);
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: morvane ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--firmware-version N"), std::string::npos) << help.out;
    const test::ProgramResult version = test::RunProgram({program, "--version"}, test::ProgramEnv(dir), 20000);
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, std::string("morvane ") + kProgramVersion + "\n");
    // A number after it is the images' firmware number, in both spellings.
    for (const char* spelling : {"--version", "--firmware-version"}) {
        const test::ProgramResult bad = test::RunProgram(
            {program, "--screenshot", dir.File("shots"), spelling, "300"}, test::ProgramEnv(dir), 60000);
        EXPECT_EQ(bad.status, 2) << spelling;
        EXPECT_NE(bad.err.find("--firmware-version a number 0..255"), std::string::npos) << bad.err;
    }
}

// The processes whose parent is this one and whose name is `name`.
std::vector<pid_t> Children(const std::string& name) {
    std::vector<pid_t> found;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = test::ReadFile(e.path().string() + "/stat");
        // pid (comm) state ppid ...
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        if (stat.substr(open + 1, close - open - 1) != name) continue;
        if (std::stol(stat.substr(close + 4)) == long(getpid())) found.push_back(pid_t(std::stol(pid)));
    }
    return found;
}

// Whether this process holds a descriptor on the path.
bool HoldsOpen(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        if (std::filesystem::read_symlink(e.path(), ec) == target) return true;
    }
    return false;
}

TEST(ProgramRun, SigtermEndsAReadingConfiguratorWithoutAQuestion) {
    TempDir dir;
    const ScopedEnv settings("MORVANE_SETTINGS", dir.File("settings.ini"));
    const ScopedEnv devDir("MORVANE_DEV_DIR", dir.Path());  // no system serial ports
    LauncherEnv env;
    env.startup.StartDirectory = dir.Path();
    env.startup.ComPortItems = MakeComPortItems();

    // Every dialog is remembered and answered "Yes" (so that a question
    // cannot hold the test).
    std::vector<std::string> dialogs;
    QTimer dismisser;
    test::AnswerDialogs(dismisser, dialogs);

    std::vector<pid_t> devices;
    std::string port;
    bool clicked = false;
    bool signalled = false;
    QElapsedTimer sinceSignal;
    QTimer script;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    const int rc = Program::Run(env, RunOptions{"H", false}, [&](Program& p) {
        watchdog.start(90000);
        // "Indít" once the launcher found the device; SIGTERM once the
        // configurator is reading it.
        QObject::connect(&script, &QTimer::timeout, [&] {
            auto* start = p.Windows().LauncherView().findChild<QAbstractButton*>(QStringLiteral("Button5"));
            if (!clicked && start && start->isEnabled()) {
                start->click();
                clicked = true;
            }
            LinkEngine& link = p.Session().Link().Engine();
            if (signalled || !p.Windows().ConfiguratorView().isVisible() || link.TxCel() == 0 ||
                !link.Port().IsOpen())
                return;
            devices = Children("morvane-devsim");
            port = link.Port().OpenedPath();
            signalled = true;
            sinceSignal.start();
            ::kill(getpid(), SIGTERM);
        });
        script.start(20);
    });
    const qint64 took = sinceSignal.isValid() ? sinceSignal.elapsed() : -1;
    script.stop();
    dismisser.stop();
    watchdog.stop();
    ASSERT_TRUE(signalled) << "the configurator never read the device";
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(dialogs.empty()) << "a question on SIGTERM: " << dialogs.front();
    EXPECT_LT(took, 3000);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(::kill(devices[0], 0), -1);
    EXPECT_EQ(errno, ESRCH) << "the simulated device still runs";
    EXPECT_FALSE(HoldsOpen(port)) << port;
}

}  // namespace
}  // namespace morvane
