// The relay account window as a user works it, against the local relay
// service: entering the place list logs in once; a place chosen in the
// list's drop-down stays chosen when the focus comes back from the
// drop-down, and "Open" takes it.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "app/account_login.h"
#include "foundation/settings_values.h"
#include "foundation/sim_process.h"
#include "foundation/startup.h"
#include "gui/gui_support.h"
#include "gui/program.h"
#include "gui/relay/account_window.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::ScopedEnv;
using test::TempDir;
using test::WaitFor;

const std::string kEmail = "szerviz@morvane.example";
const std::string kPassword = "Tit0k-Jelsz0!";

TEST(AccountWindowGui, APlaceChosenInTheDropDownStaysAndOpens) {
    TempDir dir;
    const ScopedEnv settings("MORVANE_SETTINGS", dir.File("settings.ini"));
    const ScopedEnv devDir("MORVANE_DEV_DIR", dir.Path());
    test::PtyPair pty;  // the launcher's port: opens and never answers
    SimProcess relay;
    ASSERT_TRUE(relay.Start({"--email", kEmail, "--password", kPassword, "--seed", "5"},
                            test::BinDir() + "/morvane-relaysim"))
        << relay.Error();
    std::vector<std::string> dialogs;
    QTimer dismisser;
    QObject::connect(&dismisser, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal) return;
        auto* box = qobject_cast<QMessageBox*>(modal);
        dialogs.push_back(box ? box->text().toStdString() : modal->objectName().toStdString());
        modal->close();
    });
    dismisser.start(100);

    LauncherEnv env;
    env.startup.StartDirectory = dir.Path();
    env.startup.PortOverride = pty.SlavePath();
    env.startup.ComPortItems = MakeComPortItems();
    env.startup.RelayUrl = relay.PortPath();
    env.startup.InstanceNumber = 1234;
    Program p(std::move(env));
    p.Start();
    ASSERT_TRUE(WaitFor([&] { return p.Core().LauncherState() == Launcher::kPoll; }, 10000));

    int logins = 0;
    bool ran = false;
    auto& w = *static_cast<AccountWindow*>(p.Windows().Window("Tuserpass"));
    const auto work = [&] {
        ASSERT_TRUE(w.isVisible());
        AccountLogin& core = w.Core();
        QComboBox* places = w.PlaceList();
        for (auto [name, text] : {std::pair<const char*, std::string>{"Edit1", kEmail}, {"Edit2", kPassword}}) {
            auto* edit = w.findChild<QLineEdit*>(QString::fromLatin1(name));
            edit->setText(QString::fromStdString(text));
            emit edit->textEdited(edit->text());
        }
        // Counts the logins that start from here on.
        QTimer counter;
        bool was = false;
        QObject::connect(&counter, &QTimer::timeout, [&] {
            if (core.LoggingIn() && !was) ++logins;
            was = core.LoggingIn();
        });
        counter.start(1);

        // The user clicks into the place list: the login fills it.
        QFocusEvent enter(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(places, &enter);
        ASSERT_TRUE(WaitFor([&] { return places->count() == 3 && !core.LoggingIn(); }, 10000));

        // Opens the drop-down and chooses the second place with the keys.
        places->showPopup();
        ASSERT_TRUE(WaitFor([&] { return places->view()->isVisible(); }, 5000));
        places->view()->setCurrentIndex(places->model()->index(1, 0));
        QKeyEvent choose(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(places->view(), &choose);
        WaitFor([&] { return !places->view()->isVisible(); }, 5000);
        // The focus the list gets back when its drop-down has closed (the
        // list and its text field each get one).
        for (QWidget* target : {static_cast<QWidget*>(places), static_cast<QWidget*>(places->lineEdit())}) {
            QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
            QApplication::sendEvent(target, &back);
        }
        // Time for a login's reply, had one started.
        WaitFor([] { return false; }, 1500);
        counter.stop();
        EXPECT_EQ(places->currentIndex(), 1);
        EXPECT_EQ(places->currentText(), QString::fromUtf8("Garázs, Győr"));
        auto* open = w.findChild<QPushButton*>(QStringLiteral("Button1"));
        ASSERT_TRUE(open->isEnabled());
        open->click();
        ran = true;
    };
    QTimer::singleShot(100, [&] {
        work();
        if (w.isVisible()) w.close();  // a failed step leaves no window waiting
    });
    p.Core().ChooseConnection(2);
    dismisser.stop();
    ASSERT_TRUE(ran);
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(p.Windows().Window("Tuserpass")->isVisible());
    EXPECT_EQ(Settings::Raw(setting::UserPlace), "Garázs, Győr");
    EXPECT_EQ(Settings::Raw(setting::UserMac), p.Account().AccountList().at(1).mac);
    EXPECT_TRUE(dialogs.empty()) << "unexpected dialog: " << dialogs.front();
}

// A login refused for an empty password shows its message once: the focus
// the list gets back when the message closes is no new entering (it would
// show the message again, and again, for ever).
TEST(AccountWindowGui, TheFocusBackFromAMessageStartsNoSecondLogin) {
    TempDir dir;
    const ScopedEnv settings("MORVANE_SETTINGS", dir.File("settings.ini"));
    const ScopedEnv devDir("MORVANE_DEV_DIR", dir.Path());
    test::PtyPair pty;
    std::vector<std::string> dialogs;
    QTimer dismisser;
    QObject::connect(&dismisser, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        dialogs.push_back(box->text().toStdString());
        box->close();
    });
    dismisser.start(50);
    LauncherEnv env;
    env.startup.StartDirectory = dir.Path();
    env.startup.PortOverride = pty.SlavePath();
    env.startup.ComPortItems = MakeComPortItems();
    env.startup.RelayUrl = "http://127.0.0.1:9/prog/control_prog.php/";  // never asked
    Program p(std::move(env));
    p.Start();
    ASSERT_TRUE(WaitFor([&] { return p.Core().LauncherState() == Launcher::kPoll; }, 10000));
    auto& w = *static_cast<AccountWindow*>(p.Windows().Window("Tuserpass"));
    QTimer::singleShot(100, [&] {
        // The user field only; the message shows while the event is handled.
        auto* user = w.findChild<QLineEdit*>(QStringLiteral("Edit1"));
        user->setText(QString::fromStdString(kEmail));
        emit user->textEdited(user->text());
        QFocusEvent enter(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(w.PlaceList(), &enter);
        // The message closed: the window is active again and the list has
        // the focus back.
        for (QWidget* target : {static_cast<QWidget*>(w.PlaceList()), static_cast<QWidget*>(w.PlaceList()->lineEdit())}) {
            QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(target, &back);
        }
        WaitFor([] { return false; }, 500);
        w.close();
    });
    p.Core().ChooseConnection(2);
    dismisser.stop();
    EXPECT_EQ(dialogs, std::vector<std::string>{"Incomplete data (user or Password)"});
}

}  // namespace
}  // namespace morvane
