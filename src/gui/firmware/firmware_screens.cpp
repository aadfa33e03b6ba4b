/*
 * Stages the firmware progress window and the configurator's sound page in mid-transfer states and
 * saves a picture of each into dir. The firmware window is driven through the link's firmware
 * signals, and the sound page through its named child widgets. Each saved path is appended to
 * files, and a failed save puts its path into the returned text.
 */
#include "gui/firmware/firmware_screens.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>

#include <filesystem>

#include "app/configurator_session.h"
#include "gui/host/qt_host.h"
#include "link/device_link.h"
#include "gui/host/screen_shot.h"

namespace morvane {

namespace {

bool Shoot(QWidget& w, const std::filesystem::path& file) { return ShootWindow(w, file); }

}  // namespace

std::string WriteFirmwareScreenshots(QtShell& shell, ConfiguratorSession& session, QWidget* configurator,
                                     const std::function<void()>& showSoundPage, const std::string& dir,
                                     std::vector<std::string>& files) {
    std::string error;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path out(dir);
    DeviceLink& link = session.Link();
    auto save = [&](QWidget& w, const char* name) {
        const auto file = out / name;
        if (!Shoot(w, file)) {
            error = "cannot write " + file.string();
            return false;
        }
        files.push_back(file.string());
        return true;
    };

    // The progress window: the identification answered, 300 blocks taken.
    if (QWidget* w = shell.Window("TQ7Form9")) {
        FirmwareUpdate& fw = link.Firmware();
        fw.Identified()(MatchProcessor({10, 'H', 93, 3}, true, false));
        fw.StepText()("Memory Download");
        // 300 of 511 is shown for the picture, then reset to 0 so the window does not keep the
        // staged position.
        fw.Progress()(300, 511);
        if (!save(*w, "Firmware_Download.png")) return error;
        fw.Progress()(0, 511);
    }

    // The sound page: slot 2 from a file, its upload half way.
    QWidget* cw = configurator;
    // Without a configurator, only the firmware picture is taken.
    if (!cw) return error;
    if (showSoundPage) showSoundPage();
    if (auto* f = cw->findChild<QLineEdit*>(QStringLiteral("Edit16"))) f->setText(QStringLiteral("Internal"));
    if (auto* f = cw->findChild<QLineEdit*>(QStringLiteral("Edit9")))
        f->setText(QStringLiteral("/home/szerviz/hangok/bemenet1.wav"));
    auto* bar = cw->findChild<QProgressBar*>(QStringLiteral("SoundProgress"));
    if (bar) {
        bar->setRange(0, 255);
        bar->setValue(117);
        bar->show();
    }
    // The result is not checked here because a failure is already in error, which is returned
    // after the bar is hidden again.
    save(*cw, "Hangok-Feltoltes.png");
    if (bar) bar->hide();
    return error;
}

}  // namespace morvane
