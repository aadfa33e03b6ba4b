// The firmware progress window off-screen: its controls by name, the fit on
// a 1366x768 screen, the configurator's entries that open it and start the
// identification, and the sound page's buttons that start their uploads.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <string>

#include "app/configurator_session.h"
#include "app/firmware_window.h"
#include "gui/configurator/configurator_window.h"
#include "gui/firmware/firmware_ui.h"
#include "gui/firmware/firmware_window.h"
#include "gui/gui_support.h"
#include "gui/host/qt_host.h"
#include "support/test_support.h"

namespace morvane {
namespace {

// Fixture that builds the session, Qt host, configurator window and firmware windows in this
// order. FirmwareWindows is built last because it is handed the session, host, shell and view.
class FirmwareWindowsGui : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = std::make_unique<ConfiguratorSession>(view_, "Software\\MorvaneTest", dir_.Path());
        session_->Form().DeviceType = 'H';
        session_->Form().DeviceVersion = 93;
        host_ = std::make_unique<QtHost>();
        window_ = std::make_unique<ConfiguratorWindow>(session_->Form());
        fw_ = std::make_unique<FirmwareWindows>(*session_, *host_, shell_, view_);
    // Keeps the firmware window off the real screen whenever a test shows it.
    fw_->Window().setAttribute(Qt::WA_DontShowOnScreen, true);
        // Lets the firmware windows open a configurator page by name through window_->ShowPage.
        fw_->ConnectConfigurator(*window_, [this](const std::string& page) { window_->ShowPage(page); });
    }
    // Hides the window, then resets the owners in the reverse order of SetUp, so each object goes
    // before the ones it was handed.
    void TearDown() override {
        fw_->Window().hide();
        fw_.reset();
        window_.reset();
        host_.reset();
        session_.reset();
    }
    // Finds a button of the configurator window by object name. A failed ASSERT only returns from
    // this helper, so the calling test still runs on.
    void Click(const char* name) {
        auto* b = window_->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }

    // Declared first because members are built in declaration order, and the ScopedEnv members
    // below take their paths from dir_.
    test::TempDir dir_;
    test::ScopedEnv settings_{"MORVANE_SETTINGS", dir_.File("settings.ini")};
    test::ScopedEnv images_{"MORVANE_FIRMWARE_DIR", dir_.File("fw")};
    RecordingView view_;
    QtShell shell_;
    std::unique_ptr<ConfiguratorSession> session_;
    std::unique_ptr<QtHost> host_;
    std::unique_ptr<ConfiguratorWindow> window_;
    std::unique_ptr<FirmwareWindows> fw_;
};

// Checks the controls by name, the voice check box's default and caption, and the window's partial
// opacity, before and after showing.
TEST_F(FirmwareWindowsGui, TheWindowHasItsControlsAndFitsALaptopScreen) {
    FirmwareWindow& w = fw_->Window();
    EXPECT_EQ(w.objectName(), "TQ7Form9");
    for (const char* name : {fwctl::Step, fwctl::Processor, fwctl::Firmware, fwctl::Hardware, fwctl::Boot, fwctl::NoNew})
        EXPECT_NE(w.findChild<QLabel*>(QString::fromLatin1(name)), nullptr) << name;
    for (const char* name : {fwctl::Start, fwctl::Exit, fwctl::VoiceMenu})
        EXPECT_NE(w.findChild<QPushButton*>(QString::fromLatin1(name)), nullptr) << name;
    auto* voiceOff = w.findChild<QCheckBox*>(QString::fromLatin1(fwctl::VoiceOff));
    ASSERT_NE(voiceOff, nullptr);
    EXPECT_TRUE(voiceOff->isChecked());
    EXPECT_EQ(voiceOff->text(), "Voice menu download disabled");
    EXPECT_NE(w.findChild<QProgressBar*>(QString::fromLatin1(fwctl::Progress)), nullptr);
    EXPECT_LT(w.windowOpacity(), 1.0);

    w.setAttribute(Qt::WA_DontShowOnScreen, true);
    w.show();
    // WaitFor runs the event loop for up to 2000 ms until the window is visible.
    ASSERT_TRUE(test::WaitFor([&] { return w.isVisible(); }, 2000));
    // The frame geometry includes the title bar, so the whole window must fit a 1366x768 screen.
    EXPECT_LE(w.frameGeometry().width(), 1366);
    EXPECT_LE(w.frameGeometry().height(), 768);
    auto* start = w.findChild<QPushButton*>(QString::fromLatin1(fwctl::Start));
    EXPECT_EQ(start->text().toStdString(), "Download Start (9.5.10)");
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(w.findChild<QPushButton*>(QString::fromLatin1(fwctl::VoiceMenu))->isVisible());
    // Each named, visible child must lie inside its parent and be at least as wide as its minimum
    // size hint. Qt's own "qt_" children and unnamed widgets are skipped.
    for (QWidget* c : w.findChildren<QWidget*>()) {
        if (!c->isVisibleTo(&w) || c->objectName().isEmpty() || c->objectName().startsWith("qt_")) continue;
        EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry())) << c->objectName().toStdString();
        EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->objectName().toStdString();
    }
}

TEST_F(FirmwareWindowsGui, MenuItemsAndSoundButtonsStartTheirSequences) {
    QAction* item = window_->MenuAction("Firmware Download");
    ASSERT_NE(item, nullptr);
    // The window is modal: it is looked at and left from within.
    bool seen = false;
    // trigger() below returns only once the modal window closes. This timer, queued first, fires
    // 100 ms into it, records the window as shown, checks that the processor identification was
    // sent, and clicks Exit.
    QTimer::singleShot(100, [&] {
        seen = fw_->Window().isVisible() && fw_->Core().Shown();
        EXPECT_EQ(session_->Link().TxCel(), FirmwareUpdate::kProcessorId);
        fw_->Window().findChild<QPushButton*>(QString::fromLatin1(fwctl::Exit))->click();
    });
    item->trigger();
    EXPECT_TRUE(seen);
    // Leaving through Exit clears the transfer state to 0 and hides the window.
    EXPECT_EQ(session_->Link().TxCel(), 0);
    EXPECT_FALSE(fw_->Core().Shown());
    EXPECT_FALSE(fw_->Window().isVisible());

    // "Write ALL" without its file: the open error, nothing started.
    Click("ButtonWriteAll");
    // With no SOUNDall.wav in the directory, the click yields exactly one message naming the file,
    // and no transfer starts.
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_NE(view_.messages[0].find("SOUNDall.wav"), std::string::npos) << view_.messages[0];
    EXPECT_EQ(session_->Link().TxCel(), 0);
    test::WriteFile(dir_.File("SOUNDall.wav"), std::string(3583 * 256, '\x7F'));
    Click("ButtonWriteAll");
    EXPECT_EQ(session_->Link().TxCel(), SoundTransfer::kUploadStart);
    EXPECT_TRUE(session_->Link().Sound().KeepFF());
    // Resets the transfer state by hand, so the read below starts from idle; the upload is never
    // run to its end.
    session_->Link().Engine().SetTxCel(0);
    // "Read ALL" creates the file and starts the read.
    Click("ButtonReadAll");
    EXPECT_EQ(session_->Link().TxCel(), SoundTransfer::kDownloadStart);
}

}  // namespace
}  // namespace morvane
