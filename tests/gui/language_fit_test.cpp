// Every language fits the windows at their default size: no caption, label,
// button or field is cut, nothing lies over its neighbour, and every window
// stays within a 1366x768 screen. German and Finnish are the long ones.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>
#include <QMenuBar>

#include <memory>
#include <string>

#include "config/configurator.h"
#include "config/feature_table.h"
#include "config/page_shaping.h"
#include "foundation/language.h"
#include "foundation/startup.h"
#include "gui/configurator/configurator_window.h"
#include "gui/fit_check.h"
#include "gui/gui_support.h"
#include "gui/host/language_ui.h"
#include "gui/program.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::ExpectNothingClippedOrOverlapping;
using test::ScopedEnv;
using test::TempDir;

class LanguageFit : public ::testing::Test {
protected:
    void TearDown() override { SetCurrentLanguage(kLanguageEnglish); }
    TempDir dir_;
    ScopedEnv settings_{"MORVANE_SETTINGS", dir_.File("settings.ini")};
};

TEST_F(LanguageFit, EveryPageOfTheConfiguratorInEveryLanguage) {
    const QSize size = ConfiguratorWindow::DefaultSize();
    // Between them these shapes offer every page.
    for (const auto& [type, version] : {std::pair{'H', 93}, {'Q', 90}, {'L', 93}}) {
        Configurator cfg("Software\\MorvaneTest");
        ConfiguratorWindow window(cfg);
        window.setAttribute(Qt::WA_DontShowOnScreen, true);
        ApplyPageShape(type, cfg.Controls());
        ApplyFeatureTable(cfg.Controls(), version, type);
        window.show();
        QApplication::processEvents();
        for (int code = 0; code <= kLanguageGreek; ++code) {
            SCOPED_TRACE(std::string(LanguageStem(code)) + " " + std::string(1, type));
            ApplyCatalogue(&window, BuiltInCatalogue(code));
            QApplication::processEvents();
            EXPECT_EQ(window.size(), size);
            EXPECT_LE(window.minimumSizeHint().width(), size.width());
            EXPECT_LE(window.minimumSizeHint().height(), size.height());
            // Every menu title on the bar (none folded away).
            EXPECT_LE(window.menuBar()->sizeHint().width(), size.width());
            for (const auto& [parent, caption] : window.OfferedViews()) {
                SCOPED_TRACE(parent + " / " + caption);
                if (parent.empty()) window.ShowPage(caption);
                else window.ShowSubPage(caption, parent);
                QApplication::processEvents();
                ExpectNothingClippedOrOverlapping(&window, window.MainPages()->currentWidget());
            }
        }
    }
}

TEST_F(LanguageFit, EveryOtherWindowInEveryLanguage) {
    LauncherEnv env;
    env.startup.StartDirectory = dir_.Path();
    Program program(std::move(env));
    std::vector<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->objectName().isEmpty() && w->objectName() != QLatin1String("TQ7Form1")) windows.push_back(w);
    ASSERT_GT(windows.size(), 15u);
    for (int code = 0; code <= kLanguageGreek; ++code) {
        for (QWidget* w : windows) {
            SCOPED_TRACE(std::string(LanguageStem(code)) + " " + w->objectName().toStdString());
            // As the language menu applies it, to a window that keeps the
            // size it had in the language before.
            ApplyLanguage(w, code);
            w->setAttribute(Qt::WA_DontShowOnScreen, true);
            w->show();
            QApplication::sendPostedEvents();
            if (w->layout()) w->layout()->activate();
            QApplication::processEvents();
            QApplication::processEvents();
            EXPECT_LE(w->width(), 1366);
            EXPECT_LE(w->height() + 32 + 48, 768);  // title bar and task bar
            ExpectNothingClippedOrOverlapping(w, w);
            w->hide();
        }
    }
}

}  // namespace
}  // namespace morvane
