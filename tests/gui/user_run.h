#pragma once
// The program as a user runs it: a simulated device of one type letter on a
// pseudo-terminal, found by the launcher's poll, started with "Indít",
// identified and read; modal windows that come up afterwards are closed
// at once and noted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devsim/devsim.h"
#include "gui/configurator/configurator_controller.h"
#include "gui/configurator/configurator_window.h"
#include "gui/launcher/launcher_window.h"
#include "gui/program.h"
#include "link/device_link.h"
#include "support/test_support.h"
#include "gui_support.h"

namespace morvane::test {

// Closes every modal window as soon as it is up (a dialog as its Esc key
// does) and notes its name: the class name of a window of the set, the
// toolkit's class of a message, input or file box.
class ModalCloser : public QObject {
public:
    ModalCloser() {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_.start();
    }
    std::vector<std::string> seen;
    // Answers a window as the user would (true when it did); the others
    // are closed.
    std::function<bool(QWidget*)> answer;

private:
    void Tick() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        seen.push_back(w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                                 : w->objectName().toStdString());
        if (answer && answer(w)) return;
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        else w->close();
    }
    QTimer timer_;
};

struct RunSetup {
    int letter;
    bool advanced = false;  // "ADMIN" on the command line
    bool special = false;   // "specfunc.txt" offers the special commands menu
    bool door = false;      // the launcher's "door" box ticked
    int version = 95;       // the device's firmware
};

// The program as a user runs it against a simulated device of one type
// letter (firmware 9.5 unless said): found by the launcher's poll, started
// with "Indít", identified and read. The firmware folder is "fw" in the
// run's folder (empty unless the test fills it).
class UserRun {
public:
    explicit UserRun(const RunSetup& s) : setup_(s) {
        devsim::Options o;
        o.typeCode = s.letter;
        o.version = s.version;
        model_ = std::make_unique<devsim::DeviceModel>(o);
        device_ = std::make_unique<devsim::PtyDevice>(*model_);
        started_ = device_->Start(&error_);
        if (s.special) WriteFile(dir_.File("specfunc.txt"), "KRVSTQ\n" + device_->SlavePath() + "\n");
        LauncherEnv env;
        env.startup.StartDirectory = dir_.Path();
        env.startup.PortOverride = device_->SlavePath();
        env.startup.ComPortItems = MakeComPortItems();
        if (s.advanced) env.args = {"ADMIN"};
        program_ = std::make_unique<morvane::Program>(std::move(env));
        closer_ = std::make_unique<ModalCloser>();
    }
    ~UserRun() {
        closer_.reset();
        program_.reset();
        device_->Stop();
    }

    ::testing::AssertionResult Start() {
        if (!started_) return ::testing::AssertionFailure() << "simulated device: " << error_;
        program_->Start();
        Launcher& launcher = program_->Core();
        if (!WaitFor([&] { return launcher.Controls()["Button5"].enabled; }, 20000))
            return ::testing::AssertionFailure() << "the launcher found no device";
        LauncherWindow& lw = program_->Windows().LauncherView();
        if (setup_.door) {
            auto* door = lw.findChild<QCheckBox*>(QStringLiteral("doorstart"));
            if (!door || !door->isVisible()) return ::testing::AssertionFailure() << "no \"door\" box";
            door->click();
        }
        bool read = false;
        Connection c = program_->Session().Link().Transfer().ReadFinished().Connect([&](bool) { read = true; });
        lw.findChild<QPushButton*>(QStringLiteral("Button5"))->click();
        if (!WaitFor([&] { return read && Engine().TxCel() == 0; }, 60000))
            return ::testing::AssertionFailure() << "no start read, TxCel " << Engine().TxCel();
        if (!program_->Controller().Identified()) return ::testing::AssertionFailure() << "not identified";
        return ::testing::AssertionSuccess();
    }

    // The modal windows that came up (and were closed) while `action` ran.
    std::vector<std::string> Opened(const std::function<void()>& action) {
        Settle();
        closer_->seen.clear();
        action();
        WaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000);
        return closer_->seen;
    }
    // The link left idle and the window usable again after a command.
    void Settle() {
        WaitFor([] { return false; }, 20);
        Engine().SetTxCel(0);
        Engine().SetSequencerWait(0);
        program_->Session().Form().Controls().SetEnabled(linkctl::Window, true);
    }

    morvane::Program& P() { return *program_; }
    ConfiguratorWindow& Configurator() {
        return *qobject_cast<ConfiguratorWindow*>(program_->Windows().Window("TQ7Form1"));
    }
    QWidget& Window(const char* className) { return *program_->Shell().Window(className); }
    LinkEngine& Engine() { return program_->Session().Link().Engine(); }
    const std::string& Folder() const { return dir_.Path(); }
    ModalCloser& Closer() { return *closer_; }
    // The simulated device, while its server is held still.
    template <typename F>
    auto WithDevice(F f) {
        auto lock = device_->Lock();
        return f(*model_);
    }
    std::string FirmwareFolder() const { return dir_.File("fw"); }
    std::string SettingsFile() const { return dir_.File("settings.ini"); }

private:
    RunSetup setup_;
    TempDir dir_;
    ScopedEnv settings_{"MORVANE_SETTINGS", dir_.File("settings.ini")};
    ScopedEnv devDir_{"MORVANE_DEV_DIR", dir_.Path()};  // no system serial ports
    ScopedEnv firmware_{"MORVANE_FIRMWARE_DIR", dir_.File("fw")};
    std::unique_ptr<devsim::DeviceModel> model_;
    std::unique_ptr<devsim::PtyDevice> device_;
    bool started_ = false;
    std::string error_;
    std::unique_ptr<morvane::Program> program_;
    std::unique_ptr<ModalCloser> closer_;
};

}  // namespace morvane::test
