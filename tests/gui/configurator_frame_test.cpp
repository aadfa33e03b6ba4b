// The configurator's frame in use: its caption, the new-firmware hint beside
// the transfer buttons, and the window size setting on a screen of its size.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <map>
#include <string>

#include "config/firmware_images.h"
#include "foundation/language.h"
#include "foundation/settings_store.h"
#include "foundation/startup.h"
#include "gui/configurator/window_size_window.h"
#include "user_run.h"

namespace morvane {
namespace {

using test::UserRun;

// The caption names the firmware the device told and the product, in the
// language chosen (the Slovak caption reads "Firmvér Morvane:").
TEST(ConfiguratorFrame, CaptionNamesTheFirmwareAndTheProduct) {
    UserRun run({'H'});
    ASSERT_TRUE(run.Start());
    ConfiguratorWindow& cw = run.Configurator();
    ASSERT_TRUE(cw.isVisible());
    ASSERT_TRUE(test::WaitFor([&] { return cw.windowTitle() != QStringLiteral("Morvane Firmware:"); }, 2000));
    const std::string product = run.P().Session().Form().ProductText();
    ASSERT_FALSE(product.empty());
    EXPECT_TRUE(cw.windowTitle().toStdString().starts_with("Morvane Firmware: 9.5")) << cw.windowTitle().toStdString();
    EXPECT_TRUE(cw.windowTitle().toStdString().ends_with(" - " + product)) << cw.windowTitle().toStdString();

    QAction* slovak = nullptr;
    for (QAction* a : cw.findChildren<QAction*>())
        if (a->objectName() == QLatin1String("Slovensk1")) slovak = a;
    ASSERT_NE(slovak, nullptr);
    run.Opened([&] { slovak->trigger(); });
    EXPECT_TRUE(test::WaitFor([&] { return cw.windowTitle().startsWith(QString::fromUtf8("Firmvér Morvane: 9.5")); }, 2000))
        << cw.windowTitle().toStdString();
    SetCurrentLanguage(kLanguageEnglish);
}

// Where the built-in image is newer than the device's firmware the hint
// blinks beside "Firmware", and its blinking moves nothing else in the
// row; without an image installed nothing blinks.
TEST(ConfiguratorFrame, NewFirmwareHintBlinksInPlaceOnlyForAnInstalledImage) {
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "image installed" : "no image");
        UserRun run({'H', false, false, false, 93});
        if (installed) {
            std::filesystem::create_directories(run.FirmwareFolder());
            test::WriteFile(run.FirmwareFolder() + "/" + FirmwareSlotFileName(1), "FF");
        }
        ASSERT_TRUE(run.Start());
        ConfiguratorWindow& cw = run.Configurator();
        auto* label = cw.findChild<QLabel*>(QString::fromLatin1(linkctl::NewFirmwareLabel));
        auto* button = cw.findChild<QPushButton*>(QString::fromLatin1(linkctl::FirmwareButton));
        auto* read = cw.findChild<QPushButton*>(QString::fromLatin1(linkctl::ReadButton));
        auto* send = cw.findChild<QPushButton*>(QString::fromLatin1(linkctl::SendButton));
        ASSERT_TRUE(label && button && read && send);
        // The link's timer runs while it idles: the hint comes with its
        // button and blinks with the timer.
        if (installed) {
            ASSERT_TRUE(test::WaitFor([&] { return button->isVisible(); }, 2000));
        }
        test::WaitFor([] { return false; }, 50);
        int lit = 0, dark = 0;
        std::map<std::string, int> places;
        test::WaitFor([&] {
            (label->isVisible() ? lit : dark) += 1;
            places["read " + std::to_string(read->x())] += 1;
            places["send " + std::to_string(send->x())] += 1;
            return false;
        }, 1500);
        EXPECT_EQ(lit > 0 && dark > 0, installed) << lit << " lit, " << dark << " dark";
        EXPECT_EQ(button->isVisible(), installed);
        std::string seen;
        for (const auto& [place, n] : places) seen += place + " (" + std::to_string(n) + ") ";
        EXPECT_EQ(places.size(), 2u) << "the buttons moved: " << seen;
    }
}

// The window size window offers only what fits the screen and says why;
// a size stored before stays shown as the choice made.
TEST(ConfiguratorFrame, WindowSizeChoicesFitTheScreen) {
    test::TempDir dir;
    test::ScopedEnv settings("MORVANE_SETTINGS", dir.File("settings.ini"));
    WindowSizeWindow w;
    struct Case {
        QSize screen;
        int offered;  // the first choices that fit
    } cases[] = {{QSize(1366, 768), 3}, {QSize(1280, 1024), 4}, {QSize(1920, 1200), 4}, {QSize(2560, 1440), 5},
                 {QSize(800, 600), 2}};
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.screen.width()) + " x " + std::to_string(c.screen.height());
        SCOPED_TRACE(size);
        w.OfferFor(c.screen);
        for (int i = 0; i < 5; ++i) {
            auto* choice = w.findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(i + 1));
            ASSERT_NE(choice, nullptr);
            EXPECT_EQ(choice->isEnabled(), i < c.offered) << i;
        }
        auto* note = w.findChild<QLabel*>(QStringLiteral("LabelTooLarge"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->isVisibleTo(&w), c.offered < 5);
        if (c.offered < 5) {
            EXPECT_NE(note->text().toStdString().find(size), std::string::npos) << note->text().toStdString();
        }
    }
}

// The window size setting scales the configurator where it stands, but its
// frame and its status bar stay on the screen (a 1366x768 screen with a task
// bar of 30 pixels, a frame with its title bar of 8x32): a window that would
// reach past the screen's edge is moved in and made no larger than the room.
TEST(ConfiguratorFrame, ScaledWindowStaysOnTheScreen) {
    const QRect screen(0, 0, 1366, 738);
    const QSize frame(8, 32);
    struct Case {
        const char* name;
        QPoint at;
        QSize wanted, minimum;
        QRect placed;
    } cases[] = {
        {"5/3 of the window", {0, 0}, {2066, 1133}, {1000, 650}, {0, 0, 1366, 738}},
        {"4/3 where it was left", {300, 200}, {1653, 906}, {1000, 650}, {0, 0, 1366, 738}},
        {"its size towards the lower right", {300, 200}, {1240, 680}, {900, 500}, {118, 26, 1248, 712}},
        {"partly above and left of the screen", {-50, -20}, {800, 500}, {600, 400}, {0, 0, 808, 532}},
        {"room enough where it is", {100, 50}, {800, 500}, {600, 400}, {100, 50, 808, 532}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = ConfiguratorWindow::PlaceOnScreen(screen, frame, c.at, c.wanted, c.minimum);
        EXPECT_EQ(placed, c.placed) << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        EXPECT_TRUE(screen.contains(placed));
    }
    // A window whose layouts need more than the screen keeps what they need,
    // from the screen's top left corner.
    EXPECT_EQ(ConfiguratorWindow::PlaceOnScreen(screen, frame, {200, 200}, {1200, 900}, {1400, 800}),
              QRect(0, 0, 1408, 832));
}

}  // namespace
}  // namespace morvane
