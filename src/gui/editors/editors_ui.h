#pragma once
// The accessory and sibling product editors on the configurator's session:
// their cores, their windows registered with the shell under their class
// names (the launcher and the configurator's menu open them from there),
// and the ports and timers of the modules' own links on Qt.
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

#include "foundation/signal.h"

namespace morvane {

class BusModuleWindow;
class BusPanelWindow;
class ConfiguratorController;
class ConfiguratorSession;
class ConfiguratorWindow;
class DoorPhoneWindow;
class DoorSettingsWindow;
class DoorWindow;
class Launcher;
class OutputModule;
class OutputModuleWindow;
class QtPortBinding;
class QtShell;
class QtTimerBinding;
class View;
class WifiController;
class WifiWindow;

class EditorWindows : public QObject {
    Q_OBJECT
public:
    // closeLauncher: what closing a front editor does (it ends the program).
    EditorWindows(ConfiguratorSession& session, ConfiguratorController& controller, ConfiguratorWindow& configurator,
                  Launcher& launcher, QtShell& shell, View& view, std::function<void()> closeLauncher,
                  QObject* parent = nullptr);
    ~EditorWindows() override;

    DoorPhoneWindow& DoorPhone() { return *doorPhone_; }
    DoorWindow& Door() { return *door_; }
    DoorSettingsWindow& DoorSettings() { return *door2_; }
    OutputModuleWindow& Output() { return *output_; }
    BusPanelWindow& BusPanel() { return *busPanel_; }
    BusModuleWindow& BusModule() { return *busModule_; }
    WifiWindow& Wifi() { return *wifi_; }
    OutputModule& OutputCore() { return *outputCore_; }
    WifiController& WifiCore() { return *wifiCore_; }

    // The configurator's "BUS panel": the scan starts and the panel opens.
    void OpenBusPanel();

private:
    ConfiguratorSession& session_;
    QtShell& shell_;
    std::unique_ptr<OutputModule> outputCore_;
    std::unique_ptr<WifiController> wifiCore_;
    std::unique_ptr<DoorPhoneWindow> doorPhone_;
    std::unique_ptr<DoorSettingsWindow> door2_;
    std::unique_ptr<DoorWindow> door_;
    std::unique_ptr<OutputModuleWindow> output_;
    std::unique_ptr<BusModuleWindow> busModule_;
    std::unique_ptr<BusPanelWindow> busPanel_;
    std::unique_ptr<WifiWindow> wifi_;
    // The modules' ports and step timer on Qt; they end before the cores do.
    std::vector<std::unique_ptr<QtPortBinding>> ports_;
    std::unique_ptr<QtTimerBinding> wifiTimer_;
};

// Makes the editors for the program's session and configurator; they live
// as long as `owner`.
EditorWindows* MountEditors(ConfiguratorSession& session, ConfiguratorController& controller,
                            ConfiguratorWindow& configurator, Launcher& launcher, QtShell& shell, View& view,
                            std::function<void()> closeLauncher, QObject* owner);

}  // namespace morvane
