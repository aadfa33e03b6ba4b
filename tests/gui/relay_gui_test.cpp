// The "Internet" connection in the Qt program, off-screen, against the local
// relay service over real HTTP: the account window's login, place list and
// stored choice, the launcher's detection and the configurator's read
// through the relay, and a user-interface thread that never waits for the
// network.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <iostream>

#include "app/account_login.h"
#include "foundation/settings_values.h"
#include "foundation/sim_process.h"
#include "foundation/startup.h"
#include "gui/program.h"
#include "gui/relay/account_window.h"
#include "gui_support.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::ScopedEnv;
using test::TempDir;
using test::WaitFor;

const std::string kEmail = "szerviz@morvane.example";
const std::string kPassword = "Tit0k-Jelsz0!";

class RelayGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A message box left open would wait for a person: take it down and remember it.
        QObject::connect(&dismisser_, &QTimer::timeout, [this] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal) return;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) dialogs_.push_back(box->text().toStdString());
            else dialogs_.push_back(modal->objectName().toStdString());
            modal->close();
        });
        dismisser_.start(100);
        test::WriteFile(dir_.File("LOGhttp.txt"), "");
    }
    void TearDown() override {
        program_.reset();
        dismisser_.stop();
        EXPECT_TRUE(dialogs_.empty()) << "unexpected dialog: " << dialogs_.front();
        EXPECT_EQ(test::ReadFile(dir_.File("LOGhttp.txt")).find(kPassword), std::string::npos);
    }
    std::string StartRelay(std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--email", kEmail, "--password", kPassword, "--seed", "5"});
        EXPECT_TRUE(relay_.Start(args, test::BinDir() + "/morvane-relaysim")) << relay_.Error();
        return relay_.PortPath();
    }
    Program& Make(const std::string& relayUrl) {
        LauncherEnv env;
        env.startup.StartDirectory = dir_.Path();
        env.startup.PortOverride = pty_.SlavePath();  // a port that opens and never answers
        env.startup.ComPortItems = MakeComPortItems();
        env.startup.RelayUrl = relayUrl;
        env.startup.InstanceNumber = 1234;
        program_ = std::make_unique<Program>(std::move(env));
        program_->Start();
        EXPECT_TRUE(WaitFor([&] { return program_->Core().LauncherState() == Launcher::kPoll; }, 10000));
        return *program_;
    }
    AccountWindow& Window() {
        return *static_cast<AccountWindow*>(program_->Windows().Window("Tuserpass"));
    }
    // Chooses "Internet"; `inWindow` runs while the account window is open.
    void ChooseInternet(const std::function<void(AccountWindow&)>& inWindow) {
        bool ran = false;
        QTimer::singleShot(100, [&] {
            AccountWindow& w = Window();
            EXPECT_TRUE(w.isVisible());
            inWindow(w);
            ran = true;
        });
        program_->Core().ChooseConnection(2);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(Window().isVisible());
    }
    static void Type(QWidget& window, const char* name, const std::string& text) {
        auto* edit = window.findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromStdString(text));
        emit edit->textEdited(edit->text());
    }

    TempDir dir_;
    ScopedEnv settings_{"MORVANE_SETTINGS", dir_.File("settings.ini")};
    ScopedEnv devDir_{"MORVANE_DEV_DIR", dir_.Path()};  // no system serial ports
    test::PtyPair pty_;
    SimProcess relay_;
    QTimer dismisser_;
    std::vector<std::string> dialogs_;
    std::unique_ptr<Program> program_;
};

TEST_F(RelayGuiTest, AccountWindowLogsInAndTheConfiguratorReadsThroughTheRelay) {
    Program& p = Make(StartRelay());
    ChooseInternet([&](AccountWindow& w) {
        Type(w, "Edit1", kEmail);
        Type(w, "Edit2", kPassword);
        // Entering the place list logs in; the list fills from the reply.
        QFocusEvent focus(QEvent::FocusIn);
        QApplication::sendEvent(w.PlaceList(), &focus);
        ASSERT_TRUE(WaitFor([&] { return w.PlaceList()->count() == 3; }, 10000));
        EXPECT_EQ(w.PlaceList()->itemText(0), QString::fromUtf8("Kapu – Székesfehérvár"));
        EXPECT_EQ(w.PlaceList()->itemText(1), QString::fromUtf8("Garázs, Győr"));
        auto* open = w.findChild<QPushButton*>(QStringLiteral("Button1"));
        ASSERT_TRUE(open && open->isEnabled());
        w.PlaceList()->setCurrentIndex(0);
        open->click();
    });
    EXPECT_EQ(Settings::Raw(setting::UserEmail), kEmail);
    EXPECT_EQ(Settings::Raw(setting::UserPsw), kPassword);
    EXPECT_EQ(Settings::Raw(setting::UserMac), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(Settings::Raw(setting::UserPlace), "Kapu – Székesfehérvár");
    EXPECT_EQ(Settings::Raw(setting::UsbBlue), "2");

    // The launcher finds the device through the relay and shows its place.
    Launcher& launcher = p.Core();
    ASSERT_TRUE(WaitFor([&] { return launcher.Controls()["Button5"].enabled; }, 20000));
    EXPECT_EQ(launcher.DeviceType(), 'H');
    EXPECT_EQ(launcher.Controls()["RadioGroup1"].text, "Kapu – Székesfehérvár");

    // "Indít": the configurator identifies the device and reads it, all
    // through the relay.
    bool read = false;
    Connection c = p.Session().Link().Transfer().ReadFinished().Connect([&](bool) { read = true; });
    launcher.StartDevice();
    ASSERT_TRUE(WaitFor([&] { return read; }, 60000));
    EXPECT_EQ(p.ConfiguratorCore().DeviceVersion, 93);
    EXPECT_EQ(p.ConfiguratorCore().ConnectionType, DeviceContext::kInternet);
    EXPECT_FALSE(p.Session().Link().Engine().Port().IsOpen());  // no serial port over the relay
    EXPECT_NE(test::ReadFile(dir_.File("LOGhttp.txt")).find(" TXcel:110"), std::string::npos);
}

TEST_F(RelayGuiTest, ExitGoesBackToUsbAndAWrongPasswordIsShown) {
    Program& p = Make(StartRelay());
    ChooseInternet([&](AccountWindow& w) {
        Type(w, "Edit1", kEmail);
        Type(w, "Edit2", "wrong");
        w.Core().BeginLogin();
        ASSERT_TRUE(WaitFor([&] { return !dialogs_.empty(); }, 10000));
        EXPECT_EQ(dialogs_, std::vector<std::string>{"Wrong password/user / P505"});
        dialogs_.clear();
        w.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
    });
    EXPECT_EQ(p.Core().ConnectionType(), 0);
    EXPECT_EQ(Settings::Raw(setting::UsbBlue), "0");
    EXPECT_EQ(Settings::Raw(setting::UserPsw), "");
}

// The account window warns of a plain http:// relay on another machine, and
// of no relay on this machine.
TEST_F(RelayGuiTest, AccountWindowWarnsOfAPlainHttpRelayElsewhere) {
    for (const bool elsewhere : {true, false}) {
        SCOPED_TRACE(elsewhere);
        Make(elsewhere ? "http://192.0.2.1:9/prog/control_prog.php/" : StartRelay());
        ChooseInternet([&](AccountWindow& w) {
            auto* warning = w.findChild<QLabel*>(QStringLiteral("Label4"));
            ASSERT_NE(warning, nullptr);
            EXPECT_EQ(warning->isVisible(), elsewhere);
            EXPECT_TRUE(warning->text().contains(QStringLiteral("https://"))) << warning->text().toStdString();
            w.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
        });
        program_.reset();
    }
}

// Every request waits 1 s at the relay; the user-interface thread keeps
// turning meanwhile.
TEST_F(RelayGuiTest, StaysResponsiveWhileRequestsWaitAtASlowRelay) {
    Settings::Set(setting::UserEmail, kEmail);
    Settings::Set(setting::UserPsw, kPassword);
    Settings::Set(setting::UserMac, "00:1A:2B:3C:4D:5E");
    Program& p = Make(StartRelay({"--slow", "1000"}));

    // The configurator's link over the relay (its window stays hidden: what
    // is measured is the relay, not the first layout of the pages).
    Configurator& form = p.ConfiguratorCore();
    form.ConnectionType = DeviceContext::kInternet;
    form.DeviceType = 'H';
    form.PortHandedOver = true;
    form.StartAction = DeviceContext::kStartNothing;
    DeviceLink& link = p.Session().Link();
    link.Internet().Activated();
    link.Identify().StartIdentity();

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    int busySamples = 0, samples = 0, over100 = 0;
    QTimer frame;
    QObject::connect(&frame, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        if (now - last > 100) ++over100;
        last = now;
        ++samples;
        if (!p.RelayLink().Line().Idle()) ++busySamples;
    });
    frame.start(5);
    WaitFor([] { return false; }, 5000);
    frame.stop();
    std::cout << "longest user-interface frame with a slow relay: " << longest << " ms (" << samples
              << " frames, " << busySamples << " with a request on its way)\n";
    // A request that held the thread would stop it for the relay's whole
    // second. On a quiet machine the longest frame is 13-17 ms; a machine
    // busy with other work can hold the thread back for about 100 ms now and
    // then, which is not the program's doing.
    EXPECT_LT(longest, 500);
    EXPECT_LE(over100, samples / 100);
    EXPECT_GT(busySamples, samples / 2);
    // The requests did get through meanwhile: the device answered the identity.
    EXPECT_TRUE(WaitFor([&] { return form.DeviceVersion == 93; }, 30000));
}

}  // namespace
}  // namespace morvane
