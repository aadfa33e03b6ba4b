#pragma once
// The firmware progress window and the sound uploads on the configurator's
// session: the cores (made once), their timers on Qt, the window registered
// with the shell as "TQ7Form9", and the configurator's commands that reach
// them: the menu items "Firmware Download", "FPGA download teszt",
// "FPGA_VER2", "FPGA_OSTREL", "Ciklukus Firmware" and "Voice_MENU download",
// the "Firmware" button, and the sound page's "Feltöltés" buttons,
// "Write ALL", "Read ALL" and "Voice_MENU_download".
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/signal.h"

class QWidget;

namespace morvane {

class ConfiguratorSession;
class FirmwareWindow;
class FirmwareWindowCore;
class QtHost;
class QtShell;
class QtTimerBinding;
class SoundCommands;
class View;

class FirmwareWindows : public QObject {
    Q_OBJECT
public:
    FirmwareWindows(ConfiguratorSession& session, QtHost& host, QtShell& shell, View& view, QObject* parent = nullptr);
    ~FirmwareWindows() override;

    // The configurator window's menu (its MenuTriggered signal) and buttons;
    // showPage shows one of its pages by caption (the voice menu upload shows
    // "Hangok" first).
    void ConnectConfigurator(QWidget& window, std::function<void(const std::string&)> showPage);

    FirmwareWindowCore& Core() { return *core_; }
    SoundCommands& Sound() { return *sound_; }
    FirmwareWindow& Window() { return *window_; }

private slots:
    void MenuChosen(const QString& caption);

private:
    void Repaint();
    void After();  // the host looks at the port and timers again

    ConfiguratorSession& session_;
    QtHost& host_;
    QtShell& shell_;
    QWidget* configurator_ = nullptr;
    std::function<void(const std::string&)> showPage_;
    std::unique_ptr<SoundCommands> sound_;
    std::unique_ptr<FirmwareWindowCore> core_;
    std::unique_ptr<FirmwareWindow> window_;
    std::vector<std::unique_ptr<QtTimerBinding>> timers_;
    std::vector<Connection> connections_;
};

FirmwareWindows* MountFirmwareWindows(QWidget& window, std::function<void(const std::string&)> showPage,
                                      ConfiguratorSession& session, QtHost& host, QtShell& shell, View& view,
                                      QObject* owner);

}  // namespace morvane
