// The ways a user opens the windows: the program finds a simulated device on
// a pseudo-terminal, starts it with "Indít" and identifies it, and then each
// window opens through its menu item or button (triggered on the real menu's
// action, or the button clicked), for every type letter that offers it. And
// every item the configurator's menus offer does something.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/service_commands.h"
#include "foundation/language.h"
#include "user_run.h"

namespace morvane {
namespace {

using test::RunSetup;
using test::UserRun;

bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

std::string Joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += (out.empty() ? "" : ", ") + s;
    return out.empty() ? "nothing" : out;
}

// ---------------------------------------------------------------- configurator menus

// A menu item, the window it opens and the type letters that offer it.
struct MenuPath {
    std::string caption;
    const char* window;
    const char* letters;
};

const std::vector<MenuPath>& MenuPaths() {
    static const std::vector<MenuPath> paths = {
        {"Modul állapot megjelenítése", "TQ7Form2", "HNIJQPKOL"},
        {"Monitor", "TQ7Form3", "HNIJQPKOL"},
        {"Monitor+AT", "TQ7Form3", "HNIJQPKOL"},
        {"Naplo kiolvasása", "Tq7Form5", "HNIJQPKOL"},
        {"Térerő", "TQ7Form6", "HNIJQPKOL"},
        {"Firmware Download", "TQ7Form9", "HNIJQKOL"},
        {"BUS panel", "TQ7Form11", "HNJQKOL"},
        {"GSM információk", "TQ7Form10", "HNIJKOL"},
        {"SMS service number", "TSMSk", "HNIJKOL"},
        {"Kártya egyenleg lekérdezése", "TMESS1", "HNIJQPKOL"},
        {ConfiguratorWindow::kWindowSizeMenu, "TQ7Form7", "HNIJQPKOL"},
    };
    return paths;
}

class ConfiguratorMenuPaths : public ::testing::TestWithParam<char> {};

TEST_P(ConfiguratorMenuPaths, EachWindowOpensThroughItsMenuItem) {
    const char letter = GetParam();
    UserRun run({letter});
    ASSERT_TRUE(run.Start());
    ConfiguratorWindow& cw = run.Configurator();
    for (const MenuPath& p : MenuPaths()) {
        SCOPED_TRACE(p.caption);
        const bool offered = std::string(p.letters).find(letter) != std::string::npos;
        QAction* item = cw.MenuAction(p.caption);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(cw.MenuItemOffered(p.caption), offered)
            << "visible " << item->isVisible() << ", enabled " << item->isEnabled();
        if (!offered) continue;
        const std::vector<std::string> opened = run.Opened([&] { item->trigger(); });
        EXPECT_TRUE(Contains(opened, p.window)) << "opened: " << Joined(opened);
    }
}

// Every item the menus offer does something the user can tell: a window,
// a box or a question comes up, the link starts a command, a setting, a file,
// a page or the status bar changes.
struct Snapshot {
    int txCel = 0;
    int wait = 0;
    bool linkOpen = false;
    int language = 0;
    bool tabsShrunk = true;
    std::vector<std::string> panels;
    std::string settings;
    std::map<std::string, std::string> files;
    std::string checks;
    QByteArray pages;
    bool operator==(const Snapshot&) const = default;
};

// What the widgets of a window show.
QByteArray WidgetState(QWidget& root) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (QWidget* w : root.findChildren<QWidget*>()) {
        QString s;
        if (auto* t = qobject_cast<QTableWidget*>(w)) {
            for (int r = 0; r < t->rowCount(); ++r)
                for (int c = 0; c < t->columnCount(); ++c)
                    if (const QTableWidgetItem* i = t->item(r, c)) s += i->text() + QLatin1Char('|');
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            s = e->text();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            s = b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            s = QString::number(c->currentIndex());
        } else if (auto* n = qobject_cast<QSpinBox*>(w)) {
            s = QString::number(n->value());
        } else {
            continue;
        }
        hash.addData((w->objectName() + QLatin1Char('=') + s + QLatin1Char(';')).toUtf8());
    }
    return hash.result();
}

Snapshot Take(UserRun& run) {
    Snapshot s;
    LinkEngine& e = run.Engine();
    s.txCel = e.TxCel();
    s.wait = e.SequencerWait();
    s.linkOpen = e.LinkOpen();
    s.language = CurrentLanguage();
    ConfiguratorWindow& cw = run.Configurator();
    s.tabsShrunk = cw.TabsShrunk();
    for (const std::string& p : run.P().Session().Form().StatusPanels) s.panels.push_back(p);
    s.settings = test::ReadFile(run.SettingsFile());
    namespace fs = std::filesystem;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(run.Folder(), ec); !ec && it != fs::end(it); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().filename() == "settings.ini") continue;
        s.files[it->path().string()] = test::ReadFile(it->path().string());
    }
    for (const auto& [name, state] : run.P().Session().Form().Controls().All())
        if (name.starts_with("menu:") || name == "TracePanel") s.checks += name + (state.checked ? "+" : "-");
    s.pages = WidgetState(cw);
    return s;
}

// The items of the menu bar, menus opened into their items.
void OfferedItems(QMenu* menu, std::vector<QAction*>& out) {
    if (!menu->menuAction()->isVisible() || !menu->menuAction()->isEnabled()) return;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible() || !a->isEnabled()) continue;
        if (a->menu()) OfferedItems(a->menu(), out);
        else out.push_back(a);
    }
}

void WalkEveryItem(const RunSetup& setup) {
    UserRun run(setup);
    ASSERT_TRUE(run.Start());
    ConfiguratorWindow& cw = run.Configurator();
    std::vector<QAction*> items;
    for (QAction* top : cw.menuBar()->actions()) {
        if (top->menu()) OfferedItems(top->menu(), items);
        else if (top->isVisible() && top->isEnabled()) items.push_back(top);
    }
    ASSERT_GT(items.size(), 30u);
    // The repeated download keeps going once started: it goes last.
    QAction* cyclic = cw.MenuAction("Ciklukus Firmware");
    std::stable_partition(items.begin(), items.end(), [cyclic](QAction* a) { return a != cyclic; });
    std::vector<std::string> idle;
    for (QAction* a : items) {
        const std::string caption = a->text().toStdString();
        run.Settle();
        const Snapshot before = Take(run);
        const std::vector<std::string> opened = run.Opened([&] { a->trigger(); });
        if (opened.empty() && Take(run) == before) idle.push_back(caption);
    }
    EXPECT_TRUE(idle.empty()) << "items that did nothing: " << Joined(idle);
}

TEST_P(ConfiguratorMenuPaths, EveryOfferedItemDoesSomething) { WalkEveryItem({GetParam()}); }

// Advanced mode with the special commands menu offers the most items.
TEST(ConfiguratorMenuWalk, AdvancedModeItemsDoSomething) { WalkEveryItem({'H', true, true}); }

INSTANTIATE_TEST_SUITE_P(TypeLetters, ConfiguratorMenuPaths, ::testing::Values('H', 'N', 'I', 'J', 'Q', 'P', 'K', 'O', 'L'),
                         [](const ::testing::TestParamInfo<char>& i) { return std::string(1, i.param); });

// "VoLTE" on firmware 9.5: the service password, the module's list with its
// question, and "Yes" opens the open dialog; the file chosen there is what
// the module loads.
TEST(ServiceMenuPaths, VolteLoadsTheFileChosenInTheOpenDialog) {
    UserRun run({'H'});
    ASSERT_TRUE(run.Start());
    const std::string file = run.Folder() + "/volte.cfg";
    const std::string content(1500, 'Z');
    test::WriteFile(file, content);
    // "Yes" once: the module lists its settings again after the load.
    int questions = 0;
    run.Closer().answer = [&file, &questions](QWidget* w) {
        if (auto* input = qobject_cast<QInputDialog*>(w)) {
            input->setTextValue(QString::fromLatin1(kVolteServicePassword));
            input->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(w); box && box->text().endsWith("SEND VoLTE Config?")) {
            box->button(++questions == 1 ? QMessageBox::Yes : QMessageBox::No)->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
            dialog->selectFile(QString::fromStdString(file));
            static_cast<QDialog*>(dialog)->accept();  // "Open"
        } else {
            return false;
        }
        return true;
    };
    QAction* volte = run.Configurator().MenuAction("VoLTE");
    ASSERT_TRUE(volte && run.Configurator().MenuItemOffered("VoLTE"));
    run.Opened([&] { volte->trigger(); });
    EXPECT_TRUE(test::WaitFor(
        [&] { return run.WithDevice([&](devsim::DeviceModel& m) { return m.VolteFile().size() == content.size(); }); },
        20000));
    EXPECT_EQ(run.WithDevice([](devsim::DeviceModel& m) { return m.VolteFile(); }),
              devsim::Bytes(content.begin(), content.end()));
    EXPECT_TRUE(Contains(run.Closer().seen, "QFileDialog")) << Joined(run.Closer().seen);
}

// ---------------------------------------------------------------- editors

// A button (or pop-up item) of an editor and the window it opens.
struct ButtonPath {
    const char* button;
    const char* window;
};

void ExpectButtonsOpen(UserRun& run, QWidget& editor, const std::vector<ButtonPath>& paths) {
    for (const ButtonPath& p : paths) {
        SCOPED_TRACE(p.button);
        auto* b = editor.findChild<QPushButton*>(QString::fromLatin1(p.button));
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible() && b->isEnabled());
        const std::vector<std::string> opened = run.Opened([&] { b->click(); });
        EXPECT_TRUE(Contains(opened, p.window)) << "opened: " << Joined(opened);
    }
}

// The door-phone editor opens for the Halvoret phones; its buttons and its
// pop-up's "Eszköz Programfrissítése" perform the configurator's items.
TEST(EditorMenuPaths, DoorPhoneEditorButtonsOpenTheirWindows) {
    for (const char letter : {'K', 'O'}) {
        SCOPED_TRACE(std::string(1, letter));
        UserRun run({letter});
        ASSERT_TRUE(run.Start());
        QWidget& phone = run.Window("TDPhone1");
        ASSERT_TRUE(phone.isVisible());
        ExpectButtonsOpen(run, phone,
                          {{"ModulAllapotok", "TQ7Form2"}, {"NaploKiolvasasa", "Tq7Form5"}, {"Terero", "TQ7Form6"}});
        // The pop-up menu of the window holds the one item.
        std::vector<QAction*> popup;
        for (QMenu* m : phone.findChildren<QMenu*>())
            for (QAction* a : m->actions()) popup.push_back(a);
        ASSERT_EQ(popup.size(), 1u);
        QAction* update = popup.front();
        EXPECT_TRUE(update->isEnabled());
        const std::vector<std::string> opened = run.Opened([&] { update->trigger(); });
        EXPECT_TRUE(Contains(opened, "TQ7Form9")) << "opened: " << Joined(opened);
        phone.hide();
    }
}

// The door controller opens in advanced mode with the "door" box ticked for
// the Tarvex and Zelbrin families.
TEST(EditorMenuPaths, DoorControllerButtonsOpenTheirWindows) {
    for (const char letter : {'H', 'N', 'I'}) {
        SCOPED_TRACE(std::string(1, letter));
        UserRun run({letter, true, false, true});
        ASSERT_TRUE(run.Start());
        QWidget& door = run.Window("Tdoor");
        ASSERT_TRUE(door.isVisible());
        ExpectButtonsOpen(run, door,
                          {{"ModulAllapotok", "TQ7Form2"},
                           {"SimPin", "QInputDialog"},
                           {"Egyenleg", "TMESS1"},
                           {"Esemenynaplo", "Tq7Form5"},
                           {"Tereronaplo", "TQ7Form6"},
                           {"Firmware", "TQ7Form9"},
                           {"EgyebBeallitasok", "Tdoor2"}});
        door.hide();
    }
}

}  // namespace
}  // namespace morvane
