// The editor windows: their screen images fit a laptop screen, and the
// eight-output window paints the module's acknowledgement.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>

#include <filesystem>
#include <set>

#include "devsim/devsim.h"
#include "config/door_phone.h"
#include "config/memory_map.h"
#include "gui/editors/door_phone_window.h"
#include "gui/editors/door_window.h"
#include "gui/editors/editor_screens.h"
#include "gui/editors/module_windows.h"
#include "gui/host/qt_host.h"
#include "gui/program.h"
#include "link/output_module.h"
#include "support/test_support.h"
#include "gui_support.h"

namespace morvane {
namespace {

// Writes one PNG per editor window into the "shots" folder, checks that exactly the seven expected
// file names come back, then measures each image against the screen limits and against the size
// its window asks for.
TEST(EditorScreens, EveryEditorFitsTheScreenUnclipped) {
    test::TempDir dir;
    test::ScopedEnv settings("MORVANE_SETTINGS", dir.File("settings.ini"));
    LauncherEnv env;
    env.startup.StartDirectory = dir.Path();
    Program program(std::move(env));
    std::vector<std::string> files;
    const std::string error = WriteEditorScreenshots(program.Shell(), program.Session(), dir.File("shots"), files);
    // WriteEditorScreenshots reports trouble through its returned text, which is printed with the
    // failure so the cause shows in the test log.
    ASSERT_TRUE(error.empty()) << error;
    std::set<std::string> names;
    // Only file names are compared, so the folder part of each path is ignored and a repeated name
    // would collapse into one set entry.
    for (const std::string& f : files) names.insert(std::filesystem::path(f).filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"TDPhone1.png", "TQ7IO8.png", "TQ7Form11.png", "TQ7BUS2.png", "TWifi.png",
                                            "Tdoor.png", "Tdoor2.png"}));
    for (const std::string& f : files) {
        const QImage image(QString::fromStdString(f));
        // The stem, "Tdoor" from "Tdoor.png", is the name Shell().Window looks up, so each image
        // is checked against the window it was taken from.
        const std::string name = std::filesystem::path(f).stem().string();
        QWidget* w = program.Shell().Window(name);
        ASSERT_TRUE(w) << name;
        // The whole window on a 1366x768 screen with its title and task bars,
        // at least as large as its content asks.
        EXPECT_LE(image.width(), 1366) << name;
        EXPECT_LE(image.height(), 700) << name;
        // The minimum size hint is the lower bound: an image narrower or shorter than it would
        // mean the window's content is clipped.
        EXPECT_GE(image.width(), w->minimumSizeHint().width()) << name;
        EXPECT_GE(image.height(), w->minimumSizeHint().height()) << name;
    }
}

// The door-phone and door windows edit the model through their widgets and
// show the rules' results.
TEST(EditorWindowsGui, WidgetsFollowTheRules) {
    test::TempDir dir;
    test::ScopedEnv settings("MORVANE_SETTINGS", dir.File("settings.ini"));
    LauncherEnv env;
    env.startup.StartDirectory = dir.Path();
    Program program(std::move(env));
    QWidget* phone = program.Shell().Window("TDPhone1");
    ASSERT_TRUE(qobject_cast<DoorPhoneWindow*>(phone));
    auto* from = phone->findChild<QSpinBox*>(QStringLiteral("SpinEdit2"));
    // SpinEdit2 wraps round the 0..23 hour range in both directions: -1 becomes 23 and 24 becomes
    // 0.
    from->setValue(-1);
    EXPECT_EQ(from->value(), 23);
    from->setValue(24);
    EXPECT_EQ(from->value(), 0);
    // The wrapped value must also reach the session model under the key doorphone::Key gives for
    // the spin box.
    EXPECT_EQ(program.Session().Model().Value(doorphone::Key("SpinEdit2")), 0);
    auto* forward = phone->findChild<QComboBox*>(QStringLiteral("ComboBox11"));
    // ComboBox11 stays disabled until CheckEgyeb2 is ticked.
    EXPECT_FALSE(forward->isEnabled());
    phone->findChild<QCheckBox*>(QStringLiteral("CheckEgyeb2"))->setChecked(true);
    EXPECT_TRUE(forward->isEnabled());

    QWidget* door = program.Shell().Window("Tdoor");
    ASSERT_TRUE(qobject_cast<DoorWindow*>(door));
    auto* dtmf = door->findChild<QCheckBox*>(QStringLiteral("CONTR7"));
    auto* gate2 = door->findChild<QCheckBox*>(QStringLiteral("CONTR2"));
    // CONTR7 is usable only while CONTR2 is ticked; unticking CONTR2 both disables CONTR7 and
    // clears its tick, as the last two checks show.
    EXPECT_FALSE(dtmf->isEnabled());
    gate2->click();
    EXPECT_TRUE(dtmf->isEnabled());
    dtmf->click();
    gate2->click();
    EXPECT_FALSE(dtmf->isEnabled());
    EXPECT_FALSE(dtmf->isChecked());
}

// A door phone found by the launcher opens the door-phone editor; the start
// read of the simulated device shows in it: the forwarding target enabled
// with its box, and the blank night hours (255) wrapped to 0.
TEST(EditorWindowsGui, DoorPhoneEditorShowsTheStartRead) {
    test::TempDir dir;
    test::ScopedEnv settings("MORVANE_SETTINGS", dir.File("settings.ini"));
    test::ScopedEnv devDir("MORVANE_DEV_DIR", dir.Path());  // no system serial ports
    devsim::Options o;
    // The simulated device reports type 'K', which the launcher must recognise before the editor
    // opens.
    o.typeCode = 'K';
    o.version = 95;
    devsim::DeviceModel model(o);
    // Forwarding target 2 and two 0xFF night-hour bytes are written before the device starts, so
    // the start read returns them.
    model.WriteRange(mm::kForwarding, std::vector<uint8_t>{2});
    model.WriteRange(mm::kNightStart, std::vector<uint8_t>{0xFF, 0xFF});
    devsim::PtyDevice device(model);
    std::string error;
    ASSERT_TRUE(device.Start(&error)) << error;
    LauncherEnv env;
    env.startup.StartDirectory = dir.Path();
    // The launcher is pointed at the pseudo-terminal's slave end instead of searching for ports.
    env.startup.PortOverride = device.SlavePath();
    env.startup.ComPortItems = MakeComPortItems();
    Program program(std::move(env));
    program.Start();
    Launcher& launcher = program.Core();
    // Button5 becoming enabled is the sign that the launcher has finished finding the device; up
    // to 20 seconds are allowed.
    ASSERT_TRUE(test::WaitFor([&] { return launcher.Controls()["Button5"].enabled; }, 20000));
    ASSERT_EQ(launcher.DeviceType(), 'K');
    bool read = false;
    // The handler is connected before StartDevice is called, so the end of the start read cannot
    // slip past before it is listening.
    Connection c = program.Session().Link().Transfer().ReadFinished().Connect([&](bool) { read = true; });
    launcher.StartDevice();
    ASSERT_TRUE(test::WaitFor([&] { return read; }, 60000));
    QWidget* phone = program.Shell().Window("TDPhone1");
    ASSERT_TRUE(test::WaitFor([&] { return phone->isVisible(); }, 5000));
    auto* forward = phone->findChild<QComboBox*>(QStringLiteral("ComboBox11"));
    EXPECT_TRUE(phone->findChild<QCheckBox*>(QStringLiteral("CheckEgyeb2"))->isChecked());
    EXPECT_TRUE(forward->isEnabled());
    EXPECT_EQ(forward->currentIndex(), 2);
    EXPECT_EQ(phone->findChild<QSpinBox*>(QStringLiteral("SpinEdit2"))->value(), 0);
    EXPECT_EQ(phone->findChild<QSpinBox*>(QStringLiteral("SpinEdit3"))->value(), 0);
    phone->hide();
    device.Stop();
}

// "Elküldés" paints the window red; the module's acknowledgement over the
// pseudo-terminal gives it its button-face colour back, its absence not.
TEST(OutputModuleWindowGui, ColourFollowsTheAcknowledgement) {
    // Runs once with the simulated module acknowledging and once with outputNoAck set, so it never
    // answers.
    for (const bool ack : {true, false}) {
        SCOPED_TRACE(ack);
        devsim::Options o;
        o.typeCode = '>';
        o.outputNoAck = !ack;
        devsim::DeviceModel model(o);
        devsim::PtyDevice device(model);
        std::string error;
        ASSERT_TRUE(device.Start(&error)) << error;
        OutputModule module;
        QtPortBinding binding(module.Port());
        OutputModuleWindow window(module);
        // The window asks PortName for the port to open when it is shown, which is why the port is
        // checked as open straight after show().
        window.PortName = [&] { return device.SlavePath(); };
        window.show();
        ASSERT_TRUE(module.Port().IsOpen());
        // The button-face colour is read from a fresh default palette before the click; it is the
        // colour an acknowledged send must restore.
        const QColor face = QPalette().color(QPalette::Button);
        window.findChild<QPushButton*>(QStringLiteral("Elkuldes"))->click();
        EXPECT_EQ(window.palette().color(QPalette::Window), QColor(255, 0, 0));
        // With an acknowledgement the colour has 3 seconds to come back; without one the window
        // must still be red after 600 ms.
        const bool back = test::WaitFor([&] { return window.palette().color(QPalette::Window) == face; }, ack ? 3000 : 600);
        EXPECT_EQ(back, ack);
        window.close();
        device.Stop();
    }
}

}  // namespace
}  // namespace morvane
