// The configurator window on the off-screen platform: its pages and their key
// controls, navigation, page shaping by device type, the tab toggle, the
// binding to the settings model and the screen images.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QScrollArea>
#include <QStyle>
#include <QGroupBox>
#include <QAbstractSpinBox>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/configurator.h"
#include "foundation/startup.h"
#include "gui/configurator/configurator_window.h"
#include "gui/launcher/launcher_window.h"
#include "gui/program.h"
#include "config/feature_table.h"
#include "config/page_shaping.h"
#include "config/settings_model.h"
#include "gui/screenshots.h"
#include "app/link_wiring.h"
#include "link/device_link.h"
#include "gui/fit_check.h"
#include "gui/gui_support.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::ScopedEnv;
using test::TempDir;
using test::ExpectNothingClippedOrOverlapping;

// Counts the emissions of a signal and keeps the last text argument.
struct Spy {
    // Incremented once per emission, so a test compares it with the number of clicks or triggers
    // it caused since the Spy was built.
    int count = 0;
    // Holds the text built from the arguments of the most recent emission; it stays empty for a
    // signal that carries no arguments.
    QString last;
    template <typename Sender, typename Signal>
    Spy(Sender* sender, Signal signal) {
        // The lambda captures this, so the Spy must stay alive and in place while the sender can
        // still emit; using the sender as context object drops the connection once the sender is
        // destroyed.
        QObject::connect(sender, signal, sender, [this](auto... args) {
            ++count;
            // Compiled only for signals with arguments, which must build one QString, as with a
            // single caption argument of PageShown or MenuTriggered.
            if constexpr (sizeof...(args) > 0) last = QString(args...);
        });
    }
};

// Gives each test a new Configurator and window, with settings written to a settings.ini in a
// private temporary directory through the MORVANE_SETTINGS variable.
class ConfiguratorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window is built on a reference to this Configurator, so cfg_ has to exist before
        // window_ and outlive it.
        cfg_ = std::make_unique<Configurator>("Software\\MorvaneTest");
        window_ = std::make_unique<ConfiguratorWindow>(*cfg_);
        // show() then lays out and marks widgets visible without putting a window on the display,
        // so the visibility and geometry checks run off-screen.
        window_->setAttribute(Qt::WA_DontShowOnScreen, true);
    }
    // The window goes first because it refers to *cfg_. Tests that loop over device types also
    // call TearDown and SetUp by hand to get a new window; the framework's final TearDown then
    // resets the last one.
    void TearDown() override {
        window_.reset();
        cfg_.reset();
    }

    // findChild searches the whole widget tree by object name and yields nullptr when the name is
    // absent or the object is not a W, so a type mismatch also fails the ASSERT_NE checks.
    template <typename W = QWidget>
    W* Child(const std::string& name) {
        return window_->findChild<W*>(QString::fromStdString(name));
    }
    // Shown on screen (the window is shown and nothing above is hidden).
    bool Shown(const std::string& name) {
        // A name with no widget counts as not shown rather than crashing the test.
        QWidget* w = Child(name);
        return w && w->isVisibleTo(window_.get());
    }

    // Declared before settings_ because settings_ is built from a path inside it; members are
    // destroyed in reverse order, so the variable is restored before the directory goes.
    TempDir dir_;
    ScopedEnv settings_{"MORVANE_SETTINGS", dir_.File("settings.ini")};
    std::unique_ptr<Configurator> cfg_;
    std::unique_ptr<ConfiguratorWindow> window_;
};

// Every page of the page control exists, each with the controls that the
// conversion and the rules refer to by name.
TEST_F(ConfiguratorWindowTest, EveryPageExistsWithItsKeyControls) {
    // A page caption, the caption of the page that holds it (empty for a main page), and the
    // object names that must lie below that page's widget.
    struct PageControls {
        const char* page;
        const char* parent;
        std::vector<std::string> controls;
    };
    // "More settings" appears under both "Bemenetek" and "Kimenet", which is why every lookup
    // passes the parent as well as the caption.
    const PageControls pages[] = {
        {"Admin", "", {"AdminSave", "AdminOpen", "MemoryLoad", "EraseChip", "CheckBox14", "Edit10", "Edit11"}},
        {"Alapadatok", "", {"Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7"}},
        {"Telefonszámok", "", {"MaskEdit1", "MaskEdit4", "MaskEdit8"}},
        {"Saját memóriás", "Bejövő telefoszámok",
         {"NumberGrid", "CONTR1", "CONTR7", "CONTR20", "CONTR22", "CONTR23", "ListRead", "ListWrite"}},
        {"SIM kártya számok (kompatibilitás régi modulokkal)", "Bejövő telefoszámok",
         {"SimGrid", "ButtonAddRow", "ButtonSimRead", "ButtonSimWrite"}},
        {"Time Zona", "Bejövő telefoszámok", {"Tzona1hour", "Tzona2min", "Tzona3hour2", "Tzona3min2"}},
        {"Bemenet 1.", "Bemenetek", {"ComboBox1", "BE1inv", "riasztas", "SMSst1", "VOICEst1", "best11", "best17",
                                     "CheckEgyeb2_0"}},
        {"Bemenet 4.", "Bemenetek", {"ComboBox4", "riasztas4", "SMSst4", "VOICEst4", "best43"}},
        {"Tamper", "Bemenetek", {"ComboBox9", "BE9inv", "riasztas9", "SMSst9", "VOICEst9", "best93"}},
        {"More settings", "Bemenetek", {"SpinEdit15", "SpinEdit16", "Edit8", "SpinEdit4", "SpinEdit5", "SpinEdit18",
                                        "CheckEgyeb1", "SpinEdit21", "SpinEdit22"}},
        {"OUT1", "Kimenet", {"ComboKi1", "SpinKI1", "KI1SECMIN", "CheckBox1KI1", "CheckBox3KI1", "CheckBox5KI1",
                             "TestKI1"}},
        {"OUT4", "Kimenet", {"ComboKi4", "SpinKI4", "KI4SECMIN", "CheckBox2KI4"}},
        {"More settings", "Kimenet", {"ComboBox15", "CheckBox12", "CheckBox2"}},
        {"Be5", "", {"Be5Type"}},
        {"Hangok", "", {"Edit16", "Edit9", "Edit13", "Edit14", "Edit15", "Edit20", "Edit19", "CheckEgyeb7",
                        "SoundProgress"}},
        {"Tápmonitor", "", {"ComboBox10", "riasztas10", "SMSst10", "VOICEst10", "ComboBox20"}},
        {"Életjel", "", {"SpinEdit1", "SpinEdit2", "SpinEdit3", "riasztas11", "SMSst11", "CheckBox11"}},
        {"Kódok, jelszintek", "Egyéb", {"Edit30", "ComboBox17", "ComboBox16", "checkegyeb2_3"}},
        {"SMS beállítások", "Egyéb", {"Edit12", "Edit1", "CheckEgyeb2", "ComboBox11", "SMSnap", "SMSmax",
                                      "ComboBox12"}},
        {"Jammer", "Egyéb", {"riasztas15", "SMSst15", "VOICEst15", "best153", "JammerKI1", "jammerKI2"}},
        {"Hőméséklet", "", {"ComboBox13", "hkompmax", "SpinEdit6", "hkompmin", "SpinEdit7", "SMSst13"}},
        {"BAT<3.6", "GPS", {"ENERGIA0p1", "ENERGIA0p2", "ENERGIA4p12"}},
        {"PWR4", "GPS", {"ENERGIA11p6", "ENERGIA15p10"}},
        {"Sebesség", "", {"ComboBox5", "riasztas5", "SpinEdit8", "SMSst5", "BEst51"}},
        {"Emelés", "", {"ComboBox6", "riasztas6", "SpinEdit9", "SMSst6"}},
        {"CID/SMS", "", {"StringGrid2", "StringGrid3", "SMSst7", "Button20", "BitBtn16", "BitBtn17"}},
        {"Eseménykódok", "Távfelügyelet", {"CIDbe1", "ZONAbe4", "CIDtamper", "CIDtap", "CIDelet", "CIDnyit",
                                            "SpinEdit17"}},
        {"Állomás", "Távfelügyelet", {"TAV1", "TAV2", "CIDUGYFEL"}},
        {"Server1", "Szerverek", {"APNNAME1", "IPCIM1", "IPPORT1", "PROT1", "UDPTCP1", "S1LAN", "S1GPRS"}},
        {"Server2_tart", "Szerverek", {"APNNAME4", "KULCS4", "S4GPRS"}},
        {"CLOUD", "Távfelügyelet", {"Edit29", "Edit31"}},
        {"Vonalszimulátor", "", {"ComboBox18", "VFESZ", "SpinEdit11", "SpinEdit14", "ButtonPstnSend"}},
        {"Anti-Jammer", "", {}},
        {"Nyitás/zárás", "", {"Edit17", "Edit18", "SMSst16", "SMSst17", "AUTOOPEN", "SpinEdit19", "CheckBox19"}},
    };
    for (const PageControls& p : pages) {
        SCOPED_TRACE(p.page);
        // A null page fails the assertion and ends the test, since the following checks would
        // dereference it.
        PageRegistry::Page* page = window_->Registry().FindPage(p.page, p.parent);
        ASSERT_NE(page, nullptr);
        for (const std::string& name : p.controls) {
            QWidget* w = Child(name);
            ASSERT_NE(w, nullptr) << name;
            // isAncestorOf walks the whole parent chain, so controls inside group boxes or scroll
            // areas on the page also pass.
            EXPECT_TRUE(page->page->isAncestorOf(w)) << name << " is not on its page";
        }
    }
    // The window's own controls.
    for (const char* name : {linkctl::ReadButton, linkctl::SendButton, linkctl::Progress, linkctl::StateLabel,
                             linkctl::ResendLabel, "StatusPanel0", "StatusPanel3"})
        EXPECT_NE(Child(name), nullptr) << name;
    // All fourteen menu buttons must exist, including those hidden in the default window (7 and 11
    // are checked below).
    for (int i = 1; i <= 14; ++i) EXPECT_NE(Child("MENUSEL" + std::to_string(i)), nullptr) << i;
    // The selector panels Panel51 to Panel71, twenty-one names.
    for (int i = 51; i <= 71; ++i) EXPECT_NE(Child("Panel" + std::to_string(i)), nullptr) << i;
    // Before any transfer the counter labels read zero.
    EXPECT_EQ(Child<QLabel>(linkctl::StateLabel)->text(), "TxCel: 0");
    EXPECT_EQ(Child<QLabel>(linkctl::ResendLabel)->text(), "TX_re_semd: 0");
    EXPECT_EQ(Child<QPushButton>(linkctl::ReadButton)->text(), QString::fromUtf8("Olvasás"));
    EXPECT_EQ(Child<QPushButton>(linkctl::SendButton)->text(), QString::fromUtf8("Elküldés"));
    EXPECT_EQ(Child<QPushButton>("MENUSEL12")->text(), QString::fromUtf8("Élesit / Hatástalanit -12"));
    // isVisibleTo works before the window is shown, so these buttons are hidden by the window's
    // own setup.
    EXPECT_FALSE(Child("MENUSEL7")->isVisibleTo(window_.get()));
    EXPECT_FALSE(Child("MENUSEL11")->isVisibleTo(window_.get()));
}

// Design values, ranges and masks of a sample of controls.
TEST_F(ConfiguratorWindowTest, ControlsHoldTheirDesignValuesAndRanges) {
    struct SpinCase {
        const char* name;
        int value, min, max, step;
    };
    // Each row gives name, initial value, minimum, maximum and single step; VFESZ steps by 3 and
    // Tzona1min2 by 5.
    const SpinCase spins[] = {
        {"SpinEdit15", 30, 2, 255, 1}, {"SpinEdit4", 30, 3, 180, 1},    {"SpinKI1", 3, 1, 65000, 1},
        {"SpinKI2", 3, 1, 65535, 1},   {"SpinEdit1", 7, 1, 255, 1},     {"SpinEdit17", 1440, 1, 65000, 1},
        {"VFESZ", 48, 30, 72, 3},      {"SpinEdit14", 35, 1, 80, 1},    {"Tzona1min2", 5, 0, 55, 5},
        {"Tzona2hour2", 16, 0, 23, 1}, {"ENERGIA0p2", 240, 0, 256, 1},  {"ENERGIA1p2", 60, 0, 255, 1},
        {"ENERGIA7p10", 4, 2, 255, 1}, {"SMSmax", 4, 2, 250, 1},        {"SpinEdit8", 120, 10, 250, 1},
    };
    for (const SpinCase& c : spins) {
        SCOPED_TRACE(c.name);
        // A control of another type yields null here, so the ASSERT_NE also catches a spin box
        // turned into a different widget.
        auto* s = Child<QSpinBox>(c.name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->value(), c.value);
        EXPECT_EQ(s->minimum(), c.min);
        EXPECT_EQ(s->maximum(), c.max);
        EXPECT_EQ(s->singleStep(), c.step);
    }
    EXPECT_EQ(Child<QComboBox>("ComboKi1")->currentText(), QString::fromUtf8("Élesítés a kimeneten"));
    EXPECT_EQ(Child<QComboBox>("ComboBox12")->currentText(), QString::fromUtf8("Normál"));
    EXPECT_EQ(Child<QComboBox>("ComboBox17")->currentText(), QStringLiteral("4"));
    EXPECT_EQ(Child<QComboBox>("ComboBox16")->currentText(), QStringLiteral("5"));
    EXPECT_EQ(Child<QComboBox>("ComboBox20")->currentText(), QStringLiteral("11V"));
    // Index -1 means ComboBox15 starts with no item selected.
    EXPECT_EQ(Child<QComboBox>("ComboBox15")->currentIndex(), -1);
    EXPECT_FALSE(Child("CheckBox12")->isEnabled());
    EXPECT_FALSE(Child("ComboBox11")->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>("best13")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>("best11")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>("best101")->isChecked());
    EXPECT_EQ(Child<QLineEdit>("riasztas9")->text(), QString::fromUtf8("Belső szabotázs riasztás"));
    EXPECT_EQ(Child<QLineEdit>("Edit1")->text(), QStringLiteral("5382"));
    EXPECT_EQ(Child<QLineEdit>("Edit12")->maxLength(), 120);
    EXPECT_EQ(Child<QLineEdit>("Edit2")->maxLength(), 128);
    // The grids are pinned by their sizes: 1000 rows in NumberGrid, 3 columns in SimGrid, 256 rows
    // in StringGrid3.
    EXPECT_EQ(Child<QTableWidget>("NumberGrid")->rowCount(), 1000);
    EXPECT_EQ(Child<QTableWidget>("SimGrid")->columnCount(), 3);
    EXPECT_EQ(Child<QTableWidget>("StringGrid3")->rowCount(), 256);
    EXPECT_FALSE(Child("ButtonSimWrite")->isEnabled());

    // A recipient list: eight check items "Phone1".."Phone8".
    auto* list = Child<QListWidget>("SMSst16");
    // Asserted before item(7) is used, since item() returns null for a row that does not exist.
    ASSERT_EQ(list->count(), 8);
    EXPECT_EQ(list->item(7)->text(), QStringLiteral("Phone8"));
    EXPECT_TRUE(list->item(0)->flags() & Qt::ItemIsUserCheckable);

    // Phone numbers: one optional digit or sign, then fifteen optional digits.
    auto* phone = Child<QLineEdit>("MaskEdit1");
    phone->setFocus();
    phone->setText(QString());
    // home(false) moves the cursor to the start without selecting, so insert fills the mask
    // positions from the first one.
    phone->home(false);
    // Eighteen characters go in, but the mask has sixteen positions (one sign or digit plus
    // fifteen digits), so "+363012345678901" is kept and the trailing "23" is dropped.
    phone->insert(QStringLiteral("+36301234567890123"));
    EXPECT_EQ(phone->displayText(), QStringLiteral("+363012345678901"));
    phone->setText(QString());
    phone->home(false);
    // The letter is refused in the first position; the check accepts either "12" surrounded by
    // blanks or a blank first slot followed by "12".
    phone->insert(QStringLiteral("a12"));
    EXPECT_TRUE(phone->displayText().trimmed() == QStringLiteral("12") ||
                phone->displayText().startsWith(QStringLiteral(" 12")))
        << phone->displayText().toStdString();
}

// A menu button shows its page and takes the selected colour; the others go
// back to normal; hovering paints the button under the mouse; a selector
// panel shows its sub-page.
TEST_F(ConfiguratorWindowTest, NavigationShowsThePageAndPaintsTheButtons) {
    // Shown so that palettes and visibility reflect what the user would see.
    window_->show();
    // The ControlSet keeps the colour state of each control apart from the widgets; the test
    // checks both the state and the painted palette.
    const ControlSet& set = cfg_->Controls();
    struct Case {
        const char* button;
        const char* page;
    };
    // The list ends with MENUSEL1, so the hover checks below can rely on MENUSEL1 being the
    // selected button.
    const Case cases[] = {{"MENUSEL4", "Bemenetek"}, {"MENUSEL10", "Távfelügyelet"}, {"MENUSEL12", "Nyitás/zárás"},
                          {"MENUSEL3", "Bejövő telefoszámok"}, {"MENUSEL1", "Alapadatok"}};
    Spy shown(window_.get(), &ConfiguratorWindow::PageShown);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Child<QPushButton>(c.button)->click();
        EXPECT_EQ(window_->CurrentPage(), c.page);
        // The state holds kSelectedColor, and the widget's Button role must be painted with
        // exactly this RGB.
        EXPECT_EQ(set.Find(c.button)->color, ConfiguratorWindow::kSelectedColor);
        EXPECT_EQ(Child(c.button)->palette().color(QPalette::Button), QColor(69, 184, 95));
        // Every other menu button is back at kNoColor, so at most one button carries the selected
        // colour.
        for (int i = 1; i <= 14; ++i) {
            const std::string other = "MENUSEL" + std::to_string(i);
            if (other != c.button) {
                EXPECT_EQ(set.Find(other)->color, kNoColor) << other;
            }
        }
        // The count is cumulative over the cases, so it only proves some emission; the caption of
        // the last one is what ties the signal to this click.
        ASSERT_GT(shown.count, 0);
        EXPECT_EQ(shown.last, QString::fromUtf8(c.page));
    }

    // Hover: the button under the mouse, never the selected one.
    QEvent enter(QEvent::Enter);
    // sendEvent delivers the Enter synchronously, so the colour can be checked on the next line.
    QApplication::sendEvent(Child("MENUSEL5"), &enter);
    EXPECT_EQ(set.Find("MENUSEL5")->color, ConfiguratorWindow::kHoverColor);
    QApplication::sendEvent(Child("MENUSEL6"), &enter);
    // Entering another button clears the hover colour of the previous one.
    EXPECT_EQ(set.Find("MENUSEL5")->color, kNoColor);
    EXPECT_EQ(set.Find("MENUSEL6")->color, ConfiguratorWindow::kHoverColor);
    // Hovering the selected button keeps the selected colour, while the earlier hover still gets
    // cleared.
    QApplication::sendEvent(Child("MENUSEL1"), &enter);
    EXPECT_EQ(set.Find("MENUSEL1")->color, ConfiguratorWindow::kSelectedColor);
    EXPECT_EQ(set.Find("MENUSEL6")->color, kNoColor);

    // Selector panels of the inputs page.
    Child<QPushButton>("MENUSEL4")->click();
    // Panel60 is the selector panel for the Tamper sub-page of the inputs page.
    Child<QPushButton>("Panel60")->click();
    EXPECT_EQ(window_->CurrentSubPage("Bemenetek"), "Tamper");
    EXPECT_TRUE(Shown("ComboBox9"));
    // Only the current sub-page's controls are shown; input 1's combo box sits on a sub-page that
    // is now behind Tamper.
    EXPECT_FALSE(Shown("ComboBox1"));
    EXPECT_EQ(set.Find("Panel60")->color, ConfiguratorWindow::kSelectedColor);
    EXPECT_EQ(set.Find("Panel56")->color, kNoColor);
    // PageShown also fires for sub-pages, carrying the sub-page caption.
    EXPECT_EQ(shown.last, QStringLiteral("Tamper"));

    // A speaker picture leads to its voice slot, painted red.
    Child<QPushButton>("Speaker9")->click();
    EXPECT_EQ(window_->CurrentPage(), "Hangok");
    EXPECT_EQ(set.Find("VoiceLabel7")->fontColor, Rgb(255, 0, 0));
    EXPECT_EQ(Child("VoiceLabel7")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    Child<QPushButton>("MENUSEL4")->click();
    Child<QPushButton>("Speaker1")->click();
    // Following another speaker clears the red of the label marked before.
    EXPECT_EQ(set.Find("VoiceLabel7")->fontColor, kNoColor);
    EXPECT_EQ(set.Find("VoiceLabel2")->fontColor, Rgb(255, 0, 0));
    Child<QPushButton>("MENUSEL6")->click();
    // A plain menu click clears the red mark as well.
    EXPECT_EQ(set.Find("VoiceLabel2")->fontColor, kNoColor);

    // A sub-page reached directly brings its page along.
    ASSERT_TRUE(window_->ShowSubPage("Server2", "Szerverek"));
    EXPECT_EQ(window_->CurrentPage(), "Távfelügyelet");
    EXPECT_EQ(window_->CurrentSubPage("Távfelügyelet"), "Szerverek");
    EXPECT_TRUE(Shown("APNNAME2"));
    EXPECT_EQ(set.Find("MENUSEL10")->color, ConfiguratorWindow::kSelectedColor);
}

// "TOP MENU ON/OFF" toggles the tabs between one pixel and their normal size.
TEST_F(ConfiguratorWindowTest, TopMenuTogglesTheTabs) {
    window_->show();
    // The tab bar of the page control whose tabs the toggle resizes.
    QTabBar* bar = window_->MainPages()->tabBar();
    const int current = bar->currentIndex();
    EXPECT_TRUE(window_->TabsShrunk());
    // Shrunk tabs are at most two pixels high, so they cannot be seen or clicked.
    EXPECT_LE(bar->tabRect(current).height(), 2);
    QAction* top = window_->MenuAction("TOP MENU ON/OFF");
    ASSERT_NE(top, nullptr);
    EXPECT_FALSE(top->isVisible());  // shown in advanced mode only
    // The "menu:" prefix addresses a menu action by its caption instead of a control.
    cfg_->Controls().SetVisible("menu:TOP MENU ON/OFF", true);
    EXPECT_TRUE(top->isVisible());
    // The action is checkable: checked means full-size tabs, and a second trigger shrinks them
    // again.
    top->trigger();
    EXPECT_FALSE(window_->TabsShrunk());
    EXPECT_TRUE(top->isChecked());
    EXPECT_GT(bar->tabRect(current).height(), 10);
    top->trigger();
    EXPECT_TRUE(window_->TabsShrunk());
    EXPECT_FALSE(top->isChecked());
    EXPECT_LE(bar->tabRect(current).height(), 2);
}

// The page shaping of the launcher hides and shows pages, sub-pages with
// their selector panels, menu buttons, controls and menu items.
TEST_F(ConfiguratorWindowTest, PageShapingHidesAndShowsPagesControlsAndMenus) {
    window_->show();
    // Shaping works on the ControlSet; the window follows its changes without a separate call.
    ASSERT_TRUE(ApplyPageShape('Q', cfg_->Controls()));
    EXPECT_FALSE(window_->PageOffered("Bemenet 2.", "Bemenetek"));
    // Hiding a sub-page hides its selector panel too, here Panel57.
    EXPECT_FALSE(Shown("Panel57"));
    EXPECT_TRUE(window_->PageOffered("Bemenet 1.", "Bemenetek"));
    EXPECT_TRUE(window_->PageOffered("Tápmonitor"));
    EXPECT_TRUE(Shown("MENUSEL8"));
    EXPECT_TRUE(window_->PageOffered("Tamper", "Bemenetek"));
    EXPECT_FALSE(window_->PageOffered("OUT2", "Kimenet"));
    EXPECT_FALSE(window_->PageOffered("Time Zona", "Bejövő telefoszámok"));
    EXPECT_FALSE(window_->PageOffered("More settings", "Kimenet"));  // TabSheet26
    EXPECT_FALSE(window_->PageOffered("Be5"));
    // The voice slots 4 to 7 and the menu items the family does not offer.
    Child<QPushButton>("MENUSEL6")->click();
    EXPECT_TRUE(Shown("Edit13"));
    EXPECT_FALSE(Shown("Edit14"));
    EXPECT_FALSE(Shown("VoicePlay7"));
    EXPECT_FALSE(window_->MenuAction("SMS test")->isVisible());
    EXPECT_TRUE(window_->MenuAction("IMEI number")->isVisible());
    // Shaping also sets values: for 'Q' these combo boxes read 9 and 7 instead of the design
    // values 5 and 4.
    EXPECT_EQ(Child<QComboBox>("ComboBox16")->currentText(), QStringLiteral("9"));
    EXPECT_EQ(Child<QComboBox>("ComboBox17")->currentText(), QStringLiteral("7"));
    // A hidden sub-page is not current any more; its row selects the page shown.
    Child<QPushButton>("MENUSEL4")->click();
    EXPECT_NE(window_->CurrentSubPage("Bemenetek"), "Bemenet 2.");

    // The Tarvex family: inputs 3 and 4 and the reporting fields back, the
    // Contact ID page and its button gone; an 'O' hides the SIM phonebook and
    // its selector panel.
    ASSERT_TRUE(ApplyPageShape('H', cfg_->Controls()));
    EXPECT_TRUE(window_->PageOffered("Bemenet 3.", "Bemenetek"));
    EXPECT_FALSE(window_->PageOffered("CID/SMS"));
    EXPECT_FALSE(Shown("MENUSEL7"));
    ASSERT_TRUE(ApplyPageShape('J', cfg_->Controls()));
    EXPECT_TRUE(window_->PageOffered("CID/SMS"));
    EXPECT_TRUE(Shown("MENUSEL7"));
    ASSERT_TRUE(ApplyPageShape('O', cfg_->Controls()));
    EXPECT_FALSE(window_->PageOffered("SIM kártya számok (kompatibilitás régi modulokkal)", "Bejövő telefoszámok"));
    EXPECT_FALSE(Shown("Panel63"));
    // The Time Zona panel may stay shown only if its sub-page is still offered after 'O'.
    EXPECT_TRUE(Shown("Panel64") || !window_->PageOffered("Time Zona", "Bejövő telefoszámok"));
    // A page known by its control name: showing it again offers it without
    // laying it over the current sub-page.
    Child<QPushButton>("MENUSEL5")->click();
    // These two clicks make OUT1 the current sub-page of "Kimenet", as checked further down.
    Child<QPushButton>("Panel51")->click();
    // A plain control name hides the page, and the "page:" prefix with the same name offers it
    // again; afterwards the control's state reads visible once more.
    cfg_->Controls().SetVisible("TabSheet26", false);
    EXPECT_FALSE(window_->PageOffered("More settings", "Kimenet"));
    cfg_->Controls().SetVisible("page:TabSheet26", true);
    EXPECT_TRUE(window_->PageOffered("More settings", "Kimenet"));
    EXPECT_TRUE(cfg_->Controls().Find("TabSheet26")->visible);
    EXPECT_TRUE(Shown("Panel55"));
    EXPECT_EQ(window_->CurrentSubPage("Kimenet"), "OUT1");
    // Offered again but not current: the restored page's widget stays behind OUT1.
    EXPECT_FALSE(Shown("TabSheet26"));
    EXPECT_TRUE(Shown("ComboKi1"));
    // Keys by caption reach their controls.
    cfg_->Controls().SetVisible("Híváskor nem kell felvenni! 6", false);
    EXPECT_TRUE(Child("best106")->isHidden());
    // RemoteNumber1 is a key that reaches the TAV1 field.
    cfg_->Controls().SetText("RemoteNumber1", "");
    cfg_->Controls().SetEnabled("RemoteNumber1", false);
    EXPECT_FALSE(Child("TAV1")->isEnabled());
    // With "page:" a sub-page caption also works as key, and its selector panel Panel62 is hidden
    // with it.
    cfg_->Controls().SetVisible("page:Saját memóriás", false);
    EXPECT_FALSE(window_->PageOffered("Saját memóriás", "Bejövő telefoszámok"));
    EXPECT_FALSE(Shown("Panel62"));
}

// "Eseménykódok" offers the codes of the channels a device has: inputs 1
// and 2 and the GPRS heartbeat always, inputs 3 and 4, tamper and power
// with the types that have them.
TEST_F(ConfiguratorWindowTest, EventCodePageFollowsTheDeviceType) {
    struct Case {
        char type;
        bool more;  // inputs 3 and 4, tamper and power offered
    } cases[] = {{'Q', false}, {'H', true}, {'J', false}, {'K', true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A new window per type, because shapes applied one after another would carry hidden
        // controls over from the type before.
        TearDown();  // a fresh window for each type
        SetUp();
        ASSERT_TRUE(ApplyPageShape(c.type, cfg_->Controls()));
        for (const char* always : {"CIDbe1", "ZONAbe1", "CIDbe2", "ZONAbe2", "GPRSelet"})
            EXPECT_FALSE(Child(always)->isHidden()) << always;
        for (const char* more : {"CIDbe3", "ZONAbe3", "CIDbe4", "ZONAbe4", "CIDtamper", "ZONAtamper", "CIDtap"})
            EXPECT_EQ(Child(more)->isHidden(), !c.more) << more;
        // The "CIDelet" code field is hidden for all four types.
        EXPECT_TRUE(Child("CIDelet")->isHidden());
    }
}

// The pop-up menu of the phone number fields and the SMS header counter.
TEST_F(ConfiguratorWindowTest, PhoneMenuAndHeaderCounter) {
    auto* phone = Child<QLineEdit>("MaskEdit3");
    phone->setText(QStringLiteral("06201234567"));
    // The prefix item replaces the whole field; the mask shows the remaining eleven of the sixteen
    // positions as blanks.
    EXPECT_TRUE(ConfiguratorWindow::ApplyPhoneMenuItem(phone, QStringLiteral("+3630")));
    EXPECT_EQ(phone->displayText(), QStringLiteral("+3630           "));
    EXPECT_TRUE(ConfiguratorWindow::ApplyPhoneMenuItem(phone, QStringLiteral("Delete")));
    // "Delete" empties the field, leaving sixteen blank mask positions.
    EXPECT_EQ(phone->displayText(), QString(16, QLatin1Char(' ')));
    // An item the method does not handle returns false.
    EXPECT_FALSE(ConfiguratorWindow::ApplyPhoneMenuItem(phone, QStringLiteral("Copy")));
    // The custom policy lets the window show its own menu instead of the standard edit menu.
    EXPECT_EQ(phone->contextMenuPolicy(), Qt::CustomContextMenu);

    auto* left = Child<QLabel>("LabelHeaderLeft");
    // The counter starts at Edit12's maximum length of 120.
    EXPECT_EQ(left->text(), QStringLiteral("120"));
    Child<QLineEdit>("Edit12")->setText(QString::fromUtf8("Riasztó: "));
    // "Riasztó: " is nine characters, with "ó" counted once, so 120 − 9 = 111 remain.
    EXPECT_EQ(left->text(), QStringLiteral("111"));
}

// Menu items emit their commands.
TEST_F(ConfiguratorWindowTest, FileMenuItemsAndTransferButtonsEmitTheirSignals) {
    Spy save(window_.get(), &ConfiguratorWindow::SaveToFileRequested);
    Spy open(window_.get(), &ConfiguratorWindow::OpenFromFileRequested);
    Spy exportMemory(window_.get(), &ConfiguratorWindow::ExportMemoryRequested);
    Spy read(window_.get(), &ConfiguratorWindow::ReadRequested);
    Spy send(window_.get(), &ConfiguratorWindow::SendRequested);
    // Every menu action also emits MenuTriggered with its caption; the transfer buttons do not.
    Spy any(window_.get(), &ConfiguratorWindow::MenuTriggered);
    window_->MenuAction("Mentés fájlba")->trigger();
    window_->MenuAction("Megnyitás fájlból")->trigger();
    // Export memory and the Admin page are hidden until the menu item is made visible, which
    // switches both on.
    EXPECT_FALSE(window_->MenuAction("Export memory")->isVisible());
    EXPECT_FALSE(window_->PageOffered("Admin"));
    cfg_->Controls().SetVisible("menu:Export memory", true);
    EXPECT_TRUE(window_->MenuAction("Export memory")->isVisible());
    EXPECT_TRUE(window_->PageOffered("Admin"));  // advanced mode
    window_->MenuAction("Export memory")->trigger();
    // This item has no signal of its own and shows up only through MenuTriggered.
    window_->MenuAction("GSM információk")->trigger();
    Child<QPushButton>(linkctl::ReadButton)->click();
    Child<QPushButton>(linkctl::SendButton)->click();
    EXPECT_EQ(save.count, 1);
    EXPECT_EQ(open.count, 1);
    EXPECT_EQ(exportMemory.count, 1);
    EXPECT_EQ(read.count, 1);
    EXPECT_EQ(send.count, 1);
    // Four menu triggers (save, open, export, GSM) make four MenuTriggered emissions; the two
    // button clicks add none.
    ASSERT_EQ(any.count, 4);
    EXPECT_EQ(any.last, QString::fromUtf8("GSM információk"));
}

// The settings model fills the widgets and takes the user's edits back.
TEST_F(ConfiguratorWindowTest, SettingsModelBindsEveryControlByName) {
    SettingsModel model;
    // The returned names are model keys for which no widget with that name was found.
    const std::vector<std::string> missing = window_->BindSettings(model);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // vector.
    EXPECT_TRUE(missing.empty()) << "first without a widget: " << missing.front() << " (" << missing.size() << ")";
    // Model to widgets.
    model.SetValue("SpinEdit15", 77);
    model.SetText("riasztas2", "ajto nyitva");
    model.SetMask("SMSst3", 0x05);
    // Values set in the model reach the widgets only after ShowSettings.
    window_->ShowSettings();
    EXPECT_EQ(Child<QSpinBox>("SpinEdit15")->value(), 77);
    EXPECT_EQ(Child<QLineEdit>("riasztas2")->text(), QStringLiteral("ajto nyitva"));
    auto* list = Child<QListWidget>("SMSst3");
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    // Mask 0x05 has bits 0 and 2 set, so items 0 and 2 are checked and item 1 is not.
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
    // Widgets to model.
    Child<QSpinBox>("SpinEdit16")->setValue(100);
    Child<QCheckBox>("CheckEgyeb1")->setChecked(true);
    Child<QComboBox>("ComboKi3")->setCurrentIndex(5);
    list->item(7)->setCheckState(Qt::Checked);
    Child<QLineEdit>("Edit5")->setText(QStringLiteral("panel"));
    EXPECT_EQ(model.Value("SpinEdit16"), 100);
    EXPECT_TRUE(model.Checked("CheckEgyeb1"));
    EXPECT_EQ(model.Value("ComboKi3"), 5);
    // Checking item 7 adds bit 7: 0x05 | 0x80 = 0x85.
    EXPECT_EQ(model.Mask("SMSst3"), 0x85);
    EXPECT_EQ(model.Text("Edit5"), "panel");
}

// WCAG contrast ratio of two colours.
double Contrast(const QColor& a, const QColor& b) {
    // Relative luminance: each channel is linearised (below 0.03928 by division, above by the
    // power curve), then weighted by 0.2126, 0.7152 and 0.0722.
    auto lum = [](const QColor& c) {
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    // The ratio runs from 1 for equal colours to 21 for black on white, since (1 + 0.05) / (0 +
    // 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every page a device offers has a way in that the user can see and click,
// and every page fits a 1366x768 laptop screen (the window's size plus a
// title bar and a task bar) with nothing cut or overlapping.
TEST_F(ConfiguratorWindowTest, EveryOfferedPageHasAWayInAndFitsALaptopScreen) {
    const QSize size = ConfiguratorWindow::DefaultSize();
    EXPECT_LE(size.width(), 1366);
    // 32 pixels of title bar and 48 of task bar leave at most 688 pixels for the window's height.
    EXPECT_LE(size.height() + 32 + 48, 768);  // title bar and task bar
    struct Row {
        int type;
        int version;
        // An empty parent names a main page; the other pages are sub-pages of the named parent.
        std::vector<std::pair<std::string, std::string>> offered;  // pages that must be among the offered ones
    } rows[] = {
        {'H', 93, {{"", "Bejövő telefoszámok"}, {"Bemenetek", "Bemenet 3."}, {"Kimenet", "More settings"}}},
        {'H', 85, {{"Kimenet", "OUT2"}, {"Kimenet", "More settings"}}},  // no row of output panels
        {'L', 93, {{"", "GPS"}, {"GPS", "PWR4"}}},
        {'Q', 90, {{"", "Hőméséklet"}, {"", "Sebesség"}, {"", "Emelés"}, {"", "CID/SMS"}}},
        {'P', 93, {{"", "Sebesség"}, {"", "Emelés"}, {"", "CID/SMS"}}},
        {'Z', 93, {{"", "Be5"}, {"", "Be8"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(1, static_cast<char>(r.type)) + " " + std::to_string(r.version));
        TearDown();  // a new window for each device
        // A new window per row, so shapes and feature tables of earlier rows leave nothing behind.
        SetUp();
        ApplyPageShape(r.type, cfg_->Controls());
        // The feature table for this version is applied after the shape of the type.
        ApplyFeatureTable(cfg_->Controls(), r.version, r.type);
        window_->show();
        // Processing events lets the show and the layouts settle before sizes are compared.
        QApplication::processEvents();
        EXPECT_EQ(window_->size(), size);
        // The layouts must not ask for more room than the default size gives.
        EXPECT_LE(window_->minimumSizeHint().width(), size.width());
        EXPECT_LE(window_->minimumSizeHint().height(), size.height());
        EXPECT_FALSE(window_->PageOffered("Anti-Jammer"));  // nothing on it
        // Each entry is a pair of parent caption and page caption, with an empty parent for a main
        // page.
        const auto views = window_->OfferedViews();
        for (const auto& want : r.offered) {
            const bool main = want.first.empty();
            EXPECT_TRUE(main ? window_->PageOffered(want.second) : window_->PageOffered(want.second, want.first))
                << want.second;
        }
        for (const auto& [parent, caption] : views) {
            SCOPED_TRACE(parent + " / " + caption);
            // From the main page down, each step through what the user sees.
            std::vector<std::pair<std::string, std::string>> chain = {{parent, caption}};
            // Climbs from the page to its main page, putting each holder in front. For
            // ("Szerverek", "Server2") it adds ("Távfelügyelet", "Szerverek"), then ("",
            // "Távfelügyelet"), then stops at the empty parent.
            for (std::string up = parent; !up.empty();) {
                PageRegistry::Page* holder = window_->Registry().FindPage(up);
                ASSERT_NE(holder, nullptr);
                chain.insert(chain.begin(), {holder->parent, holder->caption});
                up = holder->parent;
            }
            // Each chain starts from the same known main page, so no way in is made easy by the
            // page shown before.
            window_->ShowPage("Alapadatok");
            for (const auto& [holder, page] : chain) {
                // The way in is either a button (menu button or selector panel) or the tab bar of
                // the holder's page control.
                QWidget* way = window_->WayIn(page, holder);
                ASSERT_NE(way, nullptr) << page << " has no way in";
                ASSERT_TRUE(way->isVisibleTo(window_.get())) << page;
                if (auto* b = qobject_cast<QAbstractButton*>(way)) {
                    b->click();
                } else {
                    auto* bar = qobject_cast<QTabBar*>(way);
                    ASSERT_NE(bar, nullptr);
                    // A tab bar only counts as a way in when its tabs are not shrunk to a pixel or
                    // two.
                    ASSERT_GT(bar->height(), 2) << page;
                    PageRegistry::Page* p = window_->Registry().FindPage(page, holder);
                    // Switches to the tab that holds this page's widget in its page control.
                    bar->setCurrentIndex(p->tabs->indexOf(p->page));
                }
                QApplication::processEvents();
                if (holder.empty()) {
                    EXPECT_EQ(window_->CurrentPage(), page);
                } else {
                    EXPECT_EQ(window_->CurrentSubPage(holder), page);
                }
            }
            // Only the main page now current is checked, with whichever sub-pages the chain left
            // current.
            ExpectNothingClippedOrOverlapping(window_.get(), window_->MainPages()->currentWidget());
        }
    }
}

// A unit stands beside its value, and a caption that ends a phrase comes
// after its value ("7 naponként").
TEST_F(ConfiguratorWindowTest, CaptionsAndUnitsSitWhereTheyAreRead) {
    window_->show();
    // All points are mapped into window coordinates, so widgets in different parents can be
    // compared.
    auto centerY = [](QWidget* w) { return w->mapTo(w->window(), w->rect().center()).y(); };
    auto left = [](QWidget* w) { return w->mapTo(w->window(), QPoint(0, 0)).x(); };
    auto right = [](QWidget* w) { return w->mapTo(w->window(), QPoint(w->width(), 0)).x(); };
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(window_->ShowSubPage("OUT" + std::to_string(n), "Kimenet"));
        QApplication::processEvents();
        QWidget* value = Child("SpinKI" + std::to_string(n));
        QWidget* unit = Child("KI" + std::to_string(n) + "SECMIN");
        // Centres within four pixels count as one row; the unit must start right of the value's
        // edge.
        EXPECT_NEAR(centerY(unit), centerY(value), 4);
        EXPECT_GT(left(unit), right(value));
    }
    window_->ShowPage("Életjel");
    QApplication::processEvents();
    for (const char* name : {"SpinEdit1", "SpinEdit2", "SpinEdit3"}) {
        SCOPED_TRACE(name);
        QWidget* value = Child(name);
        // The caption of each spin box is named after it, with "Label" appended.
        QWidget* caption = Child(std::string(name) + "Label");
        ASSERT_NE(caption, nullptr);
        EXPECT_NEAR(centerY(caption), centerY(value), 4);
        EXPECT_GT(left(caption), right(value));
    }
}

// Recipient lists: rows with room around their check boxes, a disabled text
// that can be read, and no item shown without a caption.
TEST_F(ConfiguratorWindowTest, RecipientListsAreReadable) {
    window_->show();
    Child<QPushButton>("MENUSEL4")->click();
    auto* list = Child<QListWidget>("SMSst1");
    ASSERT_NE(list, nullptr);
    const int indicator = list->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, list);
    for (int i = 0; i < list->count(); ++i) {
        const QRect row = list->visualItemRect(list->item(i));
        // Each row needs room for the check indicator plus 8 pixels and for a line of text plus 6,
        // whichever is taller.
        EXPECT_GE(row.height(), std::max(indicator + 8, list->fontMetrics().height() + 6)) << i;
        // A row reaching past the visible area would be cut.
        EXPECT_TRUE(list->viewport()->rect().contains(row)) << "row " << i << " is cut";
    }
    const QPalette pal = list->palette();
    const QColor disabledText = pal.color(QPalette::Disabled, QPalette::Text);
    // 4.5 is the bar the test sets for disabled text against both an enabled and a disabled list
    // background.
    EXPECT_GE(Contrast(disabledText, pal.color(QPalette::Active, QPalette::Base)), 4.5);    // an item of an enabled list
    EXPECT_GE(Contrast(disabledText, pal.color(QPalette::Disabled, QPalette::Base)), 4.5);  // a disabled list
    // What the device does not offer on a list comes without a caption: the
    // item is left out; a caption brings it back.
    cfg_->Controls().SetItems("SMSst1", {"+36301234567", "Phone2", "Phone3", "Phone4", "", "", "", ""});
    for (int i = 0; i < 8; ++i) EXPECT_EQ(list->item(i)->isHidden(), i >= 4) << i;
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("+36301234567"));
    // Restoring all eight captions shows every item again.
    cfg_->Controls().SetItems("SMSst1",
                              {"Phone1", "Phone2", "Phone3", "Phone4", "Phone5", "Phone6", "Phone7", "Phone8"});
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(list->item(i)->isHidden()) << i;
}

// The screenshot option writes the launcher and one PNG per offered page.
TEST(ConfiguratorScreenshots, WriteOnePngPerOfferedPage) {
    TempDir dir;
    ScopedEnv settings("MORVANE_SETTINGS", dir.File("settings.ini"));
    LauncherEnv env;
    env.startup.StartDirectory = dir.Path();
    // A start directory and port list are given, so the launcher has something to show without a
    // device attached.
    env.startup.ComPortItems = MakeComPortItems();
    Program program(std::move(env));
    const std::string out = dir.File("shots");
    // 'Q' is the device type and 90 the version; the result holds an error text and the list of
    // files written.
    const ScreenshotResult r = WriteScreenshots(program, out, 'Q', 90);
    ASSERT_TRUE(r.error.empty()) << r.error;
    const auto views = program.Windows().ConfiguratorView().OfferedViews();
    // The launcher, the pages, then the event log window (with records and
    // with a GPS fix) and the signal strength chart.
    ASSERT_EQ(r.files.size(), views.size() + 1 + 3);
    std::set<std::string> names;
    for (const std::string& f : r.files) {
        QImage image(QString::fromStdString(f));
        EXPECT_FALSE(image.isNull()) << f;
        EXPECT_GE(image.width(), 300) << f;
        names.insert(std::filesystem::path(f).filename().string());
    }
    // Equal sizes show that no two images share a file name, so none was overwritten.
    EXPECT_EQ(names.size(), r.files.size());  // one file per page
    EXPECT_TRUE(names.count("Launcher.png"));
    for (const char* log : {"Naplo_kiolvasasa.png", "Naplo_kiolvasasa-GPS_L.png", "Terero.png"})
        EXPECT_TRUE(names.count(log)) << log;
    EXPECT_TRUE(names.count("Bemenetek-Bemenet_1.png"));
    EXPECT_TRUE(names.count("Tapmonitor.png"));
    EXPECT_FALSE(names.count("Bemenetek-Bemenet_2.png"));  // not offered to a 'Q'
    EXPECT_TRUE(names.count("Homeseklet.png"));             // offered beyond the menu buttons
    EXPECT_FALSE(names.count("Anti_Jammer.png"));           // nothing on it
    // The launcher as it shows the detected device.
    LauncherWindow& launcher = program.Windows().LauncherView();
    auto child = [&](const char* name) { return launcher.findChild<QWidget*>(QString::fromLatin1(name)); };
    EXPECT_EQ(qobject_cast<QLabel*>(child("Label10"))->text(), QStringLiteral("Quendor GSM_4G"));
    EXPECT_EQ(qobject_cast<QComboBox*>(child("ComboBox4"))->currentText(), QStringLiteral("English"));
    EXPECT_EQ(qobject_cast<QComboBox*>(child("ComboBox3"))->currentText(), QStringLiteral("COM1"));
    EXPECT_TRUE(child("GroupBox2")->isHidden());
    EXPECT_FALSE(child("Button12")->isHidden());
    EXPECT_TRUE(child("Button5")->isEnabled());
    // Taking the screenshots must not leave the serial port open.
    EXPECT_FALSE(program.Core().Port().IsOpen());
    // Captions are joined with "-", spaces become "_", accents are dropped and "<" becomes "L":
    // "GPS" and "BAT<3.6" give "GPS-BATL3.6.png".
    EXPECT_EQ(ScreenshotFileName({"GPS", "BAT<3.6"}), "GPS-BATL3.6.png");
    EXPECT_EQ(ScreenshotFileName({"Bejövő telefoszámok", "Saját memóriás"}), "Bejovo_telefoszamok-Sajat_memorias.png");
}

// The program's option: one PNG per line printed, exit status 0; a bad
// type letter is refused.
TEST(ConfiguratorScreenshots, CommandLineOptionWritesTheImagesAndExits) {
    TempDir dir;
    const QString program = QString::fromStdString(test::BinDir() + "/morvane");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MORVANE_SETTINGS"), QString::fromStdString(dir.File("settings.ini")));
    env.insert(QStringLiteral("MORVANE_START_DIR"), QString::fromStdString(dir.Path()));
    // Returns the exit code, or -1 when the process does not finish within 60 seconds or ends
    // abnormally; out is filled only when it finishes.
    auto run = [&](const QStringList& args, QString* out) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(60000)) return -1;
        *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const std::string shots = dir.File("shots");
    QString out;
    ASSERT_EQ(run({QStringLiteral("--screenshot"), QString::fromStdString(shots), QStringLiteral("--type"),
                   QStringLiteral("H"), QStringLiteral("--version"), QStringLiteral("93")},
                  &out),
              0);
    // The option prints one line per image written, so non-empty lines and PNG files are counted
    // against each other.
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    size_t pngs = 0;
    // Only files ending in ".png" are counted.
    for (const auto& e : std::filesystem::directory_iterator(shots)) pngs += e.path().extension() == ".png";
    EXPECT_EQ(pngs, static_cast<size_t>(lines.size()));
    EXPECT_GT(pngs, 20u);
    EXPECT_TRUE(std::filesystem::exists(shots + "/Bemenetek-Bemenet_3.png"));
    EXPECT_FALSE(std::filesystem::exists(shots + "/CID_SMS.png"));  // not offered to a Tarvex
    // A type of two letters is refused with exit status 2.
    EXPECT_EQ(run({QStringLiteral("--screenshot"), QString::fromStdString(shots), QStringLiteral("--type"),
                   QStringLiteral("HQ")},
                  &out),
              2);
}

}  // namespace
}  // namespace morvane
