// A language written into the windows by element name: what a catalogue
// names changes, what it does not name keeps its text, the design texts come
// back, the language menu stores and ticks the code, and every element of a
// window has a context of its own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "config/configurator.h"
#include "foundation/catalogue.h"
#include "foundation/language.h"
#include "foundation/settings_store.h"
#include "foundation/startup.h"
#include "gui/configurator/configurator_window.h"
#include "gui/configurator/window_size_window.h"
#include "app/launcher.h"
#include "gui/gui_support.h"
#include "gui/host/language_ui.h"
#include "gui/launcher/launcher_window.h"
#include "gui/program.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::ScopedEnv;
using test::TempDir;

class LanguageUi : public ::testing::Test {
protected:
    void SetUp() override {
        LauncherEnv env;
        env.startup.StartDirectory = dir_.Path();
        program_ = std::make_unique<Program>(std::move(env));
    }
    void TearDown() override {
        program_.reset();
        SetCurrentLanguage(kLanguageEnglish);
    }
    ConfiguratorWindow& Window() { return program_->Windows().ConfiguratorView(); }

    TempDir dir_;
    ScopedEnv settings_{"MORVANE_SETTINGS", dir_.File("settings.ini")};
    std::unique_ptr<Program> program_;
};

TEST_F(LanguageUi, NamedElementsChangeOthersKeepTheirTextAndTheDesignComesBack) {
    ConfiguratorWindow& w = Window();
    std::map<std::string, std::string> design;
    for (const ElementText& e : WindowTexts(&w)) design[e.context] = e.design;
    ASSERT_GT(design.size(), 300u);

    QAction* fileMenu = w.MenuAction("Fájlműveletek");
    ASSERT_NE(fileMenu, nullptr);
    const std::string fileCtx = "TQ7Form1|" + fileMenu->objectName().toStdString();
    ASSERT_TRUE(design.count(fileCtx)) << fileCtx;
    // A list item and a window title.
    const std::string itemCtx = "TQ7Form1|ComboBox6#0";
    ASSERT_EQ(design[itemCtx], "00/ Nem használt");

    Catalogue english;
    english.Set(fileCtx, "File");
    english.Set(itemCtx, "00/ Not used");
    english.Set("TQ7Form1|", "Configurator");
    ApplyCatalogue(&w, english);
    EXPECT_EQ(fileMenu->text().toStdString(), "File");
    auto* combo = w.findChild<QComboBox*>(QStringLiteral("ComboBox6"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->itemText(0).toStdString(), "00/ Not used");
    EXPECT_EQ(w.windowTitle().toStdString(), "Configurator");
    // Not named: unchanged.
    EXPECT_EQ(combo->itemText(1).toStdString(), design["TQ7Form1|ComboBox6#1"]);

    // A catalogue that names nothing changes nothing; applying one twice
    // gives the same texts.
    ApplyCatalogue(&w, Catalogue());
    ApplyCatalogue(&w, english);
    EXPECT_EQ(fileMenu->text().toStdString(), "File");

    // The design texts as a catalogue bring every element back, and the
    // contexts are still those of the design.
    Catalogue hungarian;
    for (const auto& [ctx, text] : design) hungarian.Set(ctx, text);
    ApplyCatalogue(&w, hungarian);
    EXPECT_EQ(fileMenu->text().toStdString(), "Fájlműveletek");
    EXPECT_EQ(combo->itemText(0).toStdString(), "00/ Nem használt");
    std::map<std::string, std::string> again;
    for (const ElementText& e : WindowTexts(&w)) again[e.context] = e.design;
    EXPECT_EQ(again, design);
}

// Two elements with one context would read the same in every language.
TEST_F(LanguageUi, EveryElementHasAContextOfItsOwn) {
    for (QWidget* window : {static_cast<QWidget*>(&Window()),
                            static_cast<QWidget*>(&program_->Windows().LauncherView())}) {
        std::map<std::string, int> seen;
        for (const ElementText& e : WindowTexts(window)) ++seen[e.context];
        for (const auto& [ctx, n] : seen) EXPECT_EQ(n, 1) << ctx;
    }
}

TEST_F(LanguageUi, TheLanguageMenuStoresTicksAndApplies) {
    ConfiguratorWindow& w = Window();
    auto item = [&w](const char* name) { return w.findChild<QAction*>(QString::fromUtf8(name)); };
    ASSERT_NE(item("German1"), nullptr);
    ASSERT_NE(item("Sloven1"), nullptr);
    item("Sloven1")->trigger();
    EXPECT_EQ(SettingsStore::Read(RegistryKey(), "Language"), "5");
    EXPECT_EQ(program_->ConfiguratorCore().LanguageCode, "5");
    EXPECT_EQ(CurrentLanguage(), 5);
    w.Refresh();
    EXPECT_TRUE(item("Sloven1")->isChecked());
    EXPECT_FALSE(item("angol1")->isChecked());
    EXPECT_EQ(MessageText(Msg::SuccessfulReadout), MessageIn(5, Msg::SuccessfulReadout));

    // The Greek set: advanced mode only; it leaves the stored code alone.
    ASSERT_NE(item("Gorogkarakter1"), nullptr);
    EXPECT_FALSE(item("Gorogkarakter1")->isVisible());
    item("Gorogkarakter1")->trigger();
    EXPECT_EQ(CurrentLanguage(), kLanguageGreek);
    EXPECT_EQ(SettingsStore::Read(RegistryKey(), "Language"), "5");
    EXPECT_EQ(MessageText(Msg::SuccessfulReadout), MessageIn(kLanguageGreek, Msg::SuccessfulReadout));

    item("Slovensk1")->trigger();
    EXPECT_EQ(SettingsStore::Read(RegistryKey(), "Language"), "3");
    w.Refresh();
    EXPECT_TRUE(item("Slovensk1")->isChecked());
    EXPECT_FALSE(item("Sloven1")->isChecked());

    // The launcher's list and the menu agree: each item of the list, once
    // applied by the language timer, ticks the menu item of its code.
    Configurator& form = program_->ConfiguratorCore();
    for (int code = 0; code < kLanguageCodes; ++code) {
        program_->Core().ChooseLanguage(code);
        form.LanguageTimer().Fire();
        w.Refresh();
        for (int other = 0; other < kLanguageCodes; ++other)
            EXPECT_EQ(item(Configurator::kLanguageMenuItems[size_t(other)])->isChecked(), other == code)
                << "list item " << code << ", menu item " << other;
    }
}

// A design text the program writes again follows the window's language; a
// text of the program's own (a value, a choice it blanked) stays through a
// language switch.
TEST_F(LanguageUi, TheProgramsOwnTextsStayAndItsDesignTextsFollowTheLanguage) {
    QWidget& launcher = program_->Windows().LauncherView();
    auto* start = launcher.findChild<QPushButton*>(QStringLiteral("Button5"));
    auto* internet = launcher.findChild<QAbstractButton*>(QStringLiteral("RadioGroup1_2"));
    ASSERT_NE(start, nullptr);
    ASSERT_NE(internet, nullptr);
    ControlSet& controls = program_->Core().Controls();
    controls.Change("RadioGroup1", [](ControlState& c) { c.items[2] = ""; });
    ApplyLanguageToWindows(kLanguageEnglish);
    EXPECT_EQ(start->text().toStdString(), "Start");
    EXPECT_EQ(internet->text().toStdString(), "");
    controls.SetText("Button5", "Indít");
    EXPECT_EQ(start->text().toStdString(), "Start");
    controls.SetText("Button5", "Tarvex 9.3");
    ApplyLanguageToWindows(2);
    EXPECT_EQ(start->text().toStdString(), "Tarvex 9.3");
    EXPECT_EQ(internet->text().toStdString(), "");
    controls.SetText("Button5", "Indít");
    controls.Change("RadioGroup1", [](ControlState& c) { c.items[2] = "Internet"; });
    EXPECT_EQ(start->text().toStdString(), "Start");
    EXPECT_EQ(internet->text().toStdString(), "Internet");
    ApplyLanguageToWindows(kLanguageHungarian);
    EXPECT_EQ(start->text().toStdString(), "Indít");
}

// The language menu of the open configurator switches every window's texts
// at once: the menu item, the texts written, the layouts settled.
TEST_F(LanguageUi, SwitchingTheOpenConfiguratorIsQuick) {
    ConfiguratorWindow& w = Window();
    w.setAttribute(Qt::WA_DontShowOnScreen, true);
    w.show();
    QApplication::processEvents();
    QAction* fileMenu = w.MenuAction("Fájlműveletek");
    ASSERT_NE(fileMenu, nullptr);
    const char* items[] = {"German1", "angol1", "Finn1", "Sloven1", "German1"};
    qint64 slowest = 0;
    for (const char* name : items) {
        auto* item = w.findChild<QAction*>(QString::fromUtf8(name));
        ASSERT_NE(item, nullptr) << name;
        QElapsedTimer clock;
        clock.start();
        item->trigger();
        QApplication::processEvents();
        slowest = std::max(slowest, clock.elapsed());
    }
    EXPECT_EQ(fileMenu->text().toStdString(), TrIn(2, "TQ7Form1|" + fileMenu->objectName().toStdString(), ""));
    std::printf("slowest language switch of the open configurator: %lld ms\n", static_cast<long long>(slowest));
    // Under 200 ms on a normal build; the sanitizer build runs several times
    // slower.
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(slowest, 1500);
#else
    EXPECT_LT(slowest, 200);
#endif
    w.hide();
}

// The window size item of edition 50 and its window: an empty setting reads
// as "1" (and is stored), "Beállít" stores the choice.
TEST_F(LanguageUi, TheWindowSizeItemAndWindow) {
    ApplyLanguageToWindows(kLanguageHungarian);
    QAction* item = Window().MenuAction(ConfiguratorWindow::kWindowSizeMenu);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdString(), "Ablak méret beállítása");
    ApplyLanguageToWindows(kLanguageEnglish);
    EXPECT_EQ(item->text().toStdString(), "Window size");

    auto* window = qobject_cast<WindowSizeWindow*>(program_->Shell().Window("TQ7Form7"));
    ASSERT_NE(window, nullptr);
    window->setAttribute(Qt::WA_DontShowOnScreen, true);
    window->show();
    EXPECT_EQ(window->Choice(), 1);
    EXPECT_EQ(SettingsStore::Read(RegistryKey(), "monitor"), "1");
    window->Choose(4);
    EXPECT_TRUE(window->Apply());
    EXPECT_EQ(SettingsStore::Read(RegistryKey(), "monitor"), "4");
    window->hide();
    window->show();
    EXPECT_EQ(window->Choice(), 4);
    window->hide();
}

// The windows of the program, the configurator first.
std::vector<QWidget*> ProgramWindows() {
    std::vector<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->objectName().isEmpty()) out.push_back(w);
    return out;
}

// Every language names every element that has a text, and no text on a
// window is out of a catalogue's reach (an element without a name; the
// program's own values are marked as such).
TEST_F(LanguageUi, EveryCatalogueNamesEveryElementOfEveryWindow) {
    std::vector<ElementText> elements;
    std::set<std::string> seen;
    std::string unnamed;
    for (QWidget* window : ProgramWindows()) {
        for (const ElementText& e : WindowTexts(window))
            if (seen.insert(e.context).second) elements.push_back(e);
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->objectName().isEmpty() || w->property("morvaneNoCatalogue").toBool()) continue;
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
            else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
            else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
            if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
                unnamed += "  " + window->objectName().toStdString() + ": \"" + text.toStdString() + "\"\n";
        }
    }
    for (const ElementText& e : CoreTexts())
        if (seen.insert(e.context).second) elements.push_back(e);
    EXPECT_TRUE(unnamed.empty()) << "texts without an element name:\n" << unnamed;
    ASSERT_GT(elements.size(), 1000u);
    for (int code = 0; code <= kLanguageGreek; ++code) {
        const Catalogue& catalogue = BuiltInCatalogue(code);
        std::string missing;
        int count = 0;
        for (const ElementText& e : elements) {
            const std::string* text = catalogue.Find(e.context);
            if (text && !text->empty()) continue;
            ++count;
            missing += "  " + e.context + " \"" + e.design + "\"\n";
        }
        EXPECT_TRUE(missing.empty()) << LanguageStem(code) << ".po lacks " << count << " elements:\n" << missing;
    }
}

}  // namespace
}  // namespace morvane
