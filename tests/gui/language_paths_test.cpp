// Every window in the user's language, reached the user's way: the program
// runs against the simulated device, the language is chosen in the
// configurator's language menu (the Greek set in its developer menu), the
// status, firmware, event log and signal windows are opened through their
// menu items and closed again, and then no text the windows show (captions,
// buttons, menus, tabs, list items, tooltips, placeholders, titles, chart
// axes, the questions and dialogs the menus bring up) is still the
// Hungarian design text, unless the catalogues keep it on purpose.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QAbstractAxis>
#include <QAbstractSeries>
#include <QTabWidget>
#include <QTableView>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/launcher.h"
#include "app/log_windows.h"
#include "config/configurator.h"
#include "foundation/language.h"
#include "foundation/settings_store.h"
#include "foundation/sim_process.h"
#include "foundation/startup.h"
#include "gui/configurator/configurator_window.h"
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

std::string S8(const QString& s) { return s.toStdString(); }

bool HasLetter(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

// What the user sees of a window, by element: "<window>|<element>.<what>".
using Texts = std::map<std::string, std::string>;

void Add(Texts& out, const QString& at, const QString& text) {
    if (HasLetter(text)) out[S8(at)] = S8(text);
}

Texts ShownTexts(QWidget* window) {
    Texts out;
    const QString win = window->objectName() + QLatin1Char('|');
    Add(out, win + QStringLiteral("title"), window->windowTitle());
    int unnamed = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window) continue;
        const QString at = win + (w->objectName().isEmpty() ? QStringLiteral("~%1").arg(++unnamed) : w->objectName());
        Add(out, at + QStringLiteral(".tooltip"), w->toolTip());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) Add(out, at, b->text());
        else if (auto* l = qobject_cast<QLabel*>(w)) Add(out, at, l->text());
        else if (auto* g = qobject_cast<QGroupBox*>(w)) Add(out, at, g->title());
        else if (auto* e = qobject_cast<QLineEdit*>(w)) Add(out, at + QStringLiteral(".placeholder"), e->placeholderText());
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            Add(out, at + QStringLiteral(".placeholder"), c->placeholderText());
            for (int i = 0; i < c->count(); ++i) Add(out, at + QStringLiteral("#%1").arg(i), c->itemText(i));
        } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
            // A page set whose tab row is hidden (buttons choose its pages)
            // shows no captions.
            if (!t->tabBar()->isHidden())
                for (int i = 0; i < t->count(); ++i) Add(out, at + QStringLiteral(".tab%1").arg(i), t->tabText(i));
        } else if (auto* v = qobject_cast<QTableView*>(w); v && v->model()) {
            for (int i = 0; i < v->model()->columnCount(); ++i)
                Add(out, at + QStringLiteral(".column%1").arg(i), v->model()->headerData(i, Qt::Horizontal).toString());
        } else if (auto* chart = qobject_cast<QChartView*>(w); chart && chart->chart()) {
            int n = 0;
            for (QAbstractAxis* axis : chart->chart()->axes())
                Add(out, at + QStringLiteral(".axis%1").arg(++n), axis->titleText());
            for (QAbstractSeries* series : chart->chart()->series())
                Add(out, at + QStringLiteral(".series%1").arg(++n), series->name());
        }
    }
    int actions = 0;
    for (QAction* a : window->findChildren<QAction*>()) {
        const QString at = win + QStringLiteral("action:") +
                           (a->objectName().isEmpty() ? QString::number(++actions) : a->objectName());
        Add(out, at, a->text());
    }
    return out;
}

// English has no accented letter: an English text that has one is still
// Hungarian.
bool HasLetterOf(const std::string& text, std::initializer_list<const char*> letters) {
    for (const char* letter : letters)
        if (text.find(letter) != std::string::npos) return true;
    return false;
}
bool HasAccent(const std::string& text) {
    return HasLetterOf(text, {"á", "é", "í", "ó", "ö", "ő", "ú", "ü", "ű", "Á", "É", "Í", "Ó", "Ö", "Ő", "Ú", "Ü", "Ű"});
}

// Design texts with an accented letter that the catalogues keep as they are
// on purpose: the names of the languages, each in its own.
bool KeptOnPurpose(const std::string& text) {
    static const std::set<std::string> kept = {"Slovenčina SK", "Slovenský SK", "Slovenský SI", "Český"};
    return kept.count(text) > 0;
}

// Design texts that are also the right words in one language.
bool KeptIn(int code, const std::string& text) {
    static const std::map<std::string, std::set<std::string>> kept = {
        // English descriptions of the older siblings' windows quoting a caption.
        {"en",
         {"chooser of older sibling products (8-input GPRS module with line simulator, monitoring-receiver converter, "
          "jet-ski program, rally setter) with a \"Program inditás\" panel",
          "progress gauge titled \"Olvasás\" (reading)"}},
        {"de", {"Mikrofon ", "Konverter", "Protokoll:"}},
        {"sl", {"Mikrofon "}},
        {"cs", {"Mikrofon ", "Kód", "Zóna"}},
        {"sk", {"Kód", "Zóna", "DÁTUM"}},
    };
    const auto it = kept.find(std::string(LanguageStem(code)));
    return it != kept.end() && it->second.count(text) > 0;
}

class LanguagePaths : public ::testing::Test {
protected:
    void SetUp() override {
        // Dialogs are looked at and closed; questions answered "No".
        QObject::connect(&dismisser_, &QTimer::timeout, [this] { Dismiss(); });
        dismisser_.start(30);
    }
    void TearDown() override {
        dismisser_.stop();
        program_.reset();
        sim_.Stop();
        SetCurrentLanguage(kLanguageEnglish);
    }

    void Dismiss() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || busy_) return;
        busy_ = true;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (HoldMessage && HoldMessage(box)) {
                busy_ = false;
                return;
            }
            dialogs_.push_back({S8(box->windowTitle()), S8(box->text())});
            QAbstractButton* no = box->button(QMessageBox::No);
            if (no) no->click();
            else box->reject();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            dialogs_.push_back({S8(files->windowTitle()), ""});
            if (fileAnswer_.empty()) {
                files->reject();
            } else {
                files->selectFile(QString::fromStdString(fileAnswer_));
                QMetaObject::invokeMethod(files, "accept");
            }
        } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
            dialogs_.push_back({S8(input->windowTitle()), S8(input->labelText())});
            input->reject();
        } else if (OnWindow && OnWindow(modal)) {
            opened_.push_back(S8(modal->objectName()));
            modal->close();
        }
        busy_ = false;
    }

    // The program with the launcher on the simulated device's port, started
    // into the configurator with "Indít".
    // advanced: the advanced mode's menus and boxes (the developer menu with
    // the Greek set, the launcher's "door" box); door: started into the door
    // controller; language: chosen in the launcher's list before the start.
    Program& OpenConfigurator(char type, bool advanced, bool door = false, int language = -1) {
        if (advanced) SettingsStore::Write(RegistryKey(), "mode", AdvancedModeCode);
        EXPECT_TRUE(sim_.Start({"--type", std::string(1, type), "--version", "93"},
                               test::BinDir() + "/morvane-devsim"))
            << sim_.Error();
        LauncherEnv env;
        env.startup.StartDirectory = dir_.Path();
        env.startup.PortOverride = sim_.PortPath();
        env.startup.ComPortItems = MakeComPortItems();
        program_ = std::make_unique<Program>(std::move(env));
        Program& p = *program_;
        p.Start();
        QWidget& launcher = p.Windows().LauncherView();
        auto* start = launcher.findChild<QAbstractButton*>(QStringLiteral("Button5"));
        EXPECT_TRUE(WaitFor([&] { return start->isEnabled(); }, 15000)) << "the launcher found no device";
        if (language >= 0) {
            auto* list = launcher.findChild<QComboBox*>(QStringLiteral("ComboBox4"));
            list->setCurrentIndex(language);
            emit list->activated(language);
            WaitFor([&] { return CurrentLanguage() == language; }, 3000);
        }
        if (door) {
            auto* box = launcher.findChild<QAbstractButton*>(QStringLiteral("doorstart"));
            EXPECT_TRUE(box->isVisible());
            box->click();
        }
        start->click();
        if (door) {
            EXPECT_TRUE(WaitFor([&] { return p.Shell().Window("Tdoor")->isVisible(); }, 10000));
            return p;
        }
        EXPECT_TRUE(WaitFor([&] { return Window().isVisible(); }, 10000));
        // The identity read has ended: the menus are as the device's type shapes them.
        EXPECT_TRUE(WaitFor([&] { return p.Session().Link().TxCel() == 0 && Window().isActiveWindow(); }, 10000));
        return p;
    }
    ConfiguratorWindow& Window() { return program_->Windows().ConfiguratorView(); }

    // Triggers the configurator's menu item (its design caption) and waits
    // until the window it opens has been shown and closed again; the window's
    // texts are taken while it is open.
    void OpenAndClose(const char* caption, const char* windowClass, Texts& texts,
                      const std::function<bool(QWidget*)>& ready = nullptr) {
        SCOPED_TRACE(caption);
        QAction* item = Window().MenuAction(caption);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled() && item->isVisible()) << "the menu item cannot be chosen";
        QElapsedTimer waited;
        waited.start();
        OnWindow = [&](QWidget* w) {
            if (w->objectName() != QLatin1String(windowClass)) return false;
            // The window has become the active one (the configurator is left
            // as the user leaves it), and shows what it is to show.
            if (QApplication::activeWindow() != w && waited.elapsed() < 5000) return false;
            if (ready && !ready(w) && waited.elapsed() < 5000) return false;
            const Texts shown = ShownTexts(w);
            texts.insert(shown.begin(), shown.end());
            return true;
        };
        const size_t before = opened_.size();
        item->trigger();  // a modal window: returns once it has been closed
        WaitFor([&] { return opened_.size() > before; }, 8000);
        OnWindow = nullptr;
        EXPECT_EQ(opened_.size(), before + 1) << windowClass << " was not opened";
        // The configurator is the active window again, as the window manager
        // (or the user's click) makes it: its activation runs.
        if (!Window().isActiveWindow()) Window().activateWindow();
        EXPECT_TRUE(WaitFor([&] { return Window().isActiveWindow(); }, 3000));
        QApplication::processEvents();
    }

    // Everything the user sees in the language: the configurator with a modal
    // window opened and closed before, the windows the maintenance menu
    // opens, and every other window of the program.
    Texts Pass(int code) {
        SCOPED_TRACE(std::string(LanguageStem(code)));
        QAction* item = Window().findChild<QAction*>(QString::fromLatin1(
            code == kLanguageGreek ? "Gorogkarakter1" : Configurator::kLanguageMenuItems[size_t(code)]));
        EXPECT_NE(item, nullptr);
        if (item) item->trigger();
        QApplication::processEvents();
        Texts texts;
        OpenAndClose("Modul állapot megjelenítése", "TQ7Form2", texts);
        OpenAndClose("Firmware Download", "TQ7Form9", texts, [](QWidget* w) {
            auto* processor = w->findChild<QLabel*>(QStringLiteral("Label2"));
            return processor && processor->text() != QLatin1String("?");
        });
        OpenAndClose("Naplo kiolvasása", "Tq7Form5", texts);
        OpenAndClose("Térerő", "TQ7Form6", texts);
        EXPECT_EQ(CurrentLanguage(), code);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName().isEmpty() || qobject_cast<QMessageBox*>(w)) continue;
            const Texts shown = ShownTexts(w);
            for (const auto& [at, text] : shown) texts.emplace(at, text);
        }
        return texts;
    }

    TempDir dir_;
    ScopedEnv settings_{"MORVANE_SETTINGS", dir_.File("settings.ini")};
    ScopedEnv devDir_{"MORVANE_DEV_DIR", dir_.Path()};  // no system serial ports
    ScopedEnv firmware_{"MORVANE_FIRMWARE_DIR", dir_.File("firmware")};
    SimProcess sim_;
    QTimer dismisser_;
    bool busy_ = false;
    std::function<bool(QWidget*)> OnWindow;
    std::function<bool(QMessageBox*)> HoldMessage;  // true: the message stays open a while longer
    std::vector<std::string> opened_;
    std::vector<std::pair<std::string, std::string>> dialogs_;  // title, text
    std::string fileAnswer_;  // the file chosen in a file dialog (none: cancelled)
    std::unique_ptr<Program> program_;
};

TEST_F(LanguagePaths, NoHungarianDesignTextIsLeftInAnyLanguage) {
    OpenConfigurator('H', true);
    const Texts hungarian = Pass(kLanguageHungarian);
    const Texts english = Pass(kLanguageEnglish);
    ASSERT_GT(hungarian.size(), 2000u);
    // A Hungarian design text: one that English shows otherwise (the design
    // texts that are English already stay in English and in the languages
    // that write them alike), or one with an accented letter, which no English
    // text has.
    auto isHungarian = [&](int code, const std::string& at, const std::string& design) {
        if (KeptOnPurpose(design) || KeptIn(code, design)) return false;
        if (HasAccent(design)) return true;
        const auto e = english.find(at);
        return code != kLanguageEnglish && e != english.end() && e->second != design;
    };
    std::string left;
    int count = 0;
    auto check = [&](int code, const Texts& shown) {
        for (const auto& [at, text] : shown) {
            const auto h = hungarian.find(at);
            if (h == hungarian.end() || h->second != text || !isHungarian(code, at, text)) continue;
            if (++count <= 400) left += "  " + std::string(LanguageStem(code)) + " " + at + ": \"" + text + "\"\n";
        }
    };
    check(kLanguageEnglish, english);
    for (int code = 2; code <= kLanguageGreek; ++code) check(code, Pass(code));
    EXPECT_EQ(count, 0) << "Hungarian design texts left:\n" << left;
}

// The questions, messages and file dialogs the configurator's menus and
// buttons bring up, in German: each is the catalogue's German text, none the
// Hungarian design text.
TEST_F(LanguagePaths, QuestionsAndDialogsFollowTheLanguage) {
    OpenConfigurator('H', false);
    Window().findChild<QAction*>(QStringLiteral("German1"))->trigger();
    QApplication::processEvents();
    ASSERT_EQ(CurrentLanguage(), 2);
    const std::string bad = dir_.File("bad.dat");
    test::WriteFile(bad, "not a configuration");
    auto menu = [this](const char* caption) {
        return [this, caption] {
            QAction* item = Window().MenuAction(caption);
            ASSERT_NE(item, nullptr) << caption;
            item->trigger();
        };
    };
    auto german = [](const char* caption) { return TrIn(2, std::string("TQ7Form1|menu:") + caption, caption); };
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string file;   // chosen in the file dialog
        std::string title;  // the first dialog's title (empty: not looked at)
        std::string text;   // the last dialog's text begins with it
    };
    const Case cases[] = {
        {"send question",
         [this] { Window().findChild<QAbstractButton*>(QString::fromLatin1(linkctl::SendButton))->click(); }, "", "",
         MessageIn(2, Msg::SendQuestion)},
        {"exit question", [this] { Window().close(); }, "", "", MessageIn(2, Msg::ExitQuestion)},
        {"erase question", [this] { Window().findChild<QAction*>(QStringLiteral("EventDelete"))->trigger(); }, "", "",
         EraseQuestionText()},
        {"save dialog", menu("Mentés fájlba"), "", german("Mentés fájlba"), ""},
        {"open error", menu("Megnyitás fájlból"), bad, german("Megnyitás fájlból"), german("Megnyitás fájlból") + ": "},
        {"SMS test box", menu("SMS test"), "", german("SMS test"), MessageIn(2, Msg::PhoneNumber)},
        {"IMEI message", menu("IMEI number"), "", "", MessageIn(2, Msg::ImeiNumber)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs_.clear();
        fileAnswer_ = c.file;
        c.act();
        WaitFor([&] { return !dialogs_.empty() && !QApplication::activeModalWidget(); }, 15000);
        WaitFor([&] { return !QApplication::activeModalWidget(); }, 2000);
        ASSERT_FALSE(dialogs_.empty());
        if (!c.title.empty()) {
            EXPECT_EQ(dialogs_.front().first, c.title);
        }
        if (!c.text.empty()) {
            EXPECT_TRUE(dialogs_.back().second.starts_with(c.text)) << dialogs_.back().second;
        }
    }
    fileAnswer_.clear();
    EXPECT_TRUE(Window().isVisible());  // "No" to the exit question
}

// The door controller, opened in German from the launcher in advanced mode:
// its mode lists and its wiring diagram are German.
TEST_F(LanguagePaths, TheDoorControllerFollowsTheLanguage) {
    Program& p = OpenConfigurator('H', true, true, 2);
    QWidget* door = p.Shell().Window("Tdoor");
    ASSERT_NE(door, nullptr);
    auto* mode = door->findChild<QComboBox*>(QStringLiteral("ComboKi1"));
    ASSERT_NE(mode, nullptr);
    ASSERT_GT(mode->count(), 0);
    for (int i = 0; i < mode->count(); ++i)
        EXPECT_EQ(S8(mode->itemText(i)), TrIn(2, "Tdoor|ComboKi1#" + std::to_string(i), "")) << i;
    dialogs_.clear();
    auto* wiring = door->findChild<QAbstractButton*>(QStringLiteral("Bekotes"));
    ASSERT_NE(wiring, nullptr);
    wiring->click();
    WaitFor([&] { return !dialogs_.empty(); }, 3000);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0].first, TrIn(2, "Tdoor|Bekotes", ""));
    EXPECT_EQ(dialogs_[0].second, TrIn(2, "Tdoor|WiringText", ""));
    EXPECT_FALSE(dialogs_[0].second.empty());
}

// The first start without a device: the launcher says at once that its port
// cannot be opened, and behind that message it is already in the user's
// language (English, the default), not in its design texts.
TEST_F(LanguagePaths, TheLauncherFollowsTheLanguageWhileItsFirstMessageShows) {
    LauncherEnv env;
    env.startup.StartDirectory = dir_.Path();
    env.startup.ComPortItems = MakeComPortItems();
    program_ = std::make_unique<Program>(std::move(env));
    QWidget& launcher = program_->Windows().LauncherView();
    auto* start = launcher.findChild<QAbstractButton*>(QStringLiteral("Button5"));
    ASSERT_NE(start, nullptr);
    std::string shown;
    QElapsedTimer open;
    HoldMessage = [&](QMessageBox*) {
        if (!open.isValid()) open.start();
        if (open.elapsed() < 800) return true;  // the language timer's 300 ms and more
        shown = S8(start->text());
        return false;
    };
    program_->Start();
    ASSERT_TRUE(WaitFor([&] { return !dialogs_.empty(); }, 5000)) << "no message about the port";
    EXPECT_EQ(shown, TrIn(kLanguageEnglish, "TForm1|Button5", ""));
    EXPECT_EQ(CurrentLanguage(), kLanguageEnglish);
}

}  // namespace
}  // namespace morvane
