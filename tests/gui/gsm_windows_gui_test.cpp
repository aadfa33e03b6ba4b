// The SMS centre and balance windows of the GSM menu, opened through their
// menu items as a user opens them: every way of closing them (Esc, the
// "Kilépés" button, the window's close box, reject()) switches the monitor
// off (state 81), which takes the device out of GSM modem mode. The
// simulated device's request log shows what reached it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/sim_process.h"
#include "foundation/startup.h"
#include "gui/configurator/configurator_window.h"
#include "gui/gsm/gsm_windows.h"
#include "gui/gui_support.h"
#include "gui/launcher/launcher_window.h"
#include "gui/program.h"
#include "link/device_link.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::ScopedEnv;
using test::TempDir;
using test::WaitFor;

class GsmWindowsGui : public ::testing::Test {
protected:
    void SetUp() override {
        // Questions are answered "Yes"; any other dialog is unexpected and
        // closed, but for the window under test.
        test::AnswerDialogs(dismisser_, dialogs_, [](const QDialog& d) {
            return d.objectName() == "TSMSk" || d.objectName() == "TMESS1";
        });
        ASSERT_TRUE(sim_.Start({"--type", "H", "--version", "93", "--log", Log()}, test::BinDir() + "/morvane-devsim"))
            << sim_.Error();
        LauncherEnv env;
        env.startup.StartDirectory = dir_.Path();
        env.startup.PortOverride = sim_.PortPath();
        env.startup.ComPortItems = MakeComPortItems();
        program_ = std::make_unique<Program>(std::move(env));
        program_->Start();
        auto* start = program_->Windows().LauncherView().findChild<QAbstractButton*>(QStringLiteral("Button5"));
        ASSERT_TRUE(WaitFor([&] { return start->isEnabled(); }, 15000)) << "the launcher found no device";
        start->click();
        ASSERT_TRUE(WaitFor([&] { return program_->Windows().ConfiguratorView().isVisible(); }, 10000));
        // The automatic read after the identity.
        WaitFor([&] { return Link().TxCel() != 0; }, 5000);
        ASSERT_TRUE(WaitFor([&] { return Link().TxCel() == 0 && !Link().Engine().Port().IsOpen(); }, 120000));
    }
    void TearDown() override {
        program_.reset();
        dismisser_.stop();
        sim_.Stop();
        EXPECT_TRUE(dialogs_.empty()) << "unexpected dialog: " << dialogs_.front();
    }

    std::string Log() const { return dir_.File("device.log"); }
    DeviceLink& Link() { return program_->Session().Link(); }

    // The monitor-off requests (00 FB 00 00) that reached the device.
    int MonitorOffs() const {
        std::istringstream lines(test::ReadFile(Log()));
        int n = 0;
        for (std::string line; std::getline(lines, line);)
            n += line.find("\tmonitor\t00 FB 00 00 ") != std::string::npos;
        return n;
    }

    // Opens the window through its menu item and, once `ready` holds, closes
    // it with `close`; the menu item returns when the window has closed.
    void OpenAndClose(const char* menu, const char* window, const std::function<bool()>& ready,
                      const std::function<void(QDialog&)>& close) {
        QAction* item = program_->Windows().ConfiguratorView().MenuAction(menu);
        ASSERT_NE(item, nullptr) << menu;
        ASSERT_TRUE(item->isEnabled()) << menu;
        auto* dialog = qobject_cast<QDialog*>(program_->Windows().Window(window));
        ASSERT_NE(dialog, nullptr) << window;
        bool closed = false;
        int polls = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            ++polls;
            if (closed || !dialog->isVisible()) return;
            // A window that never gets ready is taken down after a minute.
            if (!ready() && polls < 3000) return;
            closed = true;
            close(*dialog);
        });
        poll.start(20);
        item->trigger();
        poll.stop();
        EXPECT_TRUE(closed) << window << " did not show";
        EXPECT_LT(polls, 3000) << window << " was not ready";
        EXPECT_FALSE(dialog->isVisible());
    }

    TempDir dir_;
    ScopedEnv settings_{"MORVANE_SETTINGS", dir_.File("settings.ini")};
    ScopedEnv devDir_{"MORVANE_DEV_DIR", dir_.Path()};  // no system serial ports
    SimProcess sim_;
    QTimer dismisser_;
    std::vector<std::string> dialogs_;
    std::unique_ptr<Program> program_;
};

struct Way {
    const char* name;
    std::function<void(QDialog&, const char* exitButton)> close;
};

const std::vector<Way>& Ways() {
    static const std::vector<Way> ways = {
        {"Esc",
         [](QDialog& d, const char*) {
             // To the focused field, as the keyboard gives it; the dialog
             // takes it when the field does not.
             QWidget* target = d.focusWidget() ? d.focusWidget() : &d;
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(target, &esc);
         }},
        {"exit button",
         [](QDialog& d, const char* exitButton) {
             d.findChild<QAbstractButton*>(QString::fromLatin1(exitButton))->click();
         }},
        {"close box", [](QDialog& d, const char*) { d.close(); }},
        {"reject()", [](QDialog& d, const char*) { d.reject(); }},
    };
    return ways;
}

TEST_F(GsmWindowsGui, EveryWayOutOfTheSmsCentreWindowSwitchesTheMonitorOff) {
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        const int before = MonitorOffs();
        OpenAndClose("SMS service number", "TSMSk", [] { return true; },
                     [&](QDialog& d) { way.close(d, "Button2"); });
        EXPECT_TRUE(WaitFor([&] { return MonitorOffs() > before && Link().TxCel() == 0; }, 20000));
        // Once: the close steps run once whatever the way.
        EXPECT_EQ(MonitorOffs(), before + 1);
    }
}

TEST_F(GsmWindowsGui, EveryWayOutOfTheBalanceWindowSwitchesTheMonitorOff) {
    auto* balance = qobject_cast<BalanceWindow*>(program_->Windows().Window("TMESS1"));
    ASSERT_NE(balance, nullptr);
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        // The query ends by switching the monitor off itself; the window's
        // way out sends it once more.
        int answered = -1;
        OpenAndClose(
            "Kártya egyenleg lekérdezése", "TMESS1",
            [&] {
                if (balance->Text().isEmpty() || Link().TxCel() != 0) return false;
                answered = MonitorOffs();
                return true;
            },
            [&](QDialog& d) { way.close(d, "Button1"); });
        ASSERT_GE(answered, 1);
        EXPECT_TRUE(WaitFor([&] { return MonitorOffs() > answered && Link().TxCel() == 0; }, 20000));
        EXPECT_EQ(MonitorOffs(), answered + 1);
    }
}

}  // namespace
}  // namespace morvane
