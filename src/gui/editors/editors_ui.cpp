/*
 * Creates the accessory editors' cores and windows and registers the windows with the shell, so
 * they can be opened by class name. The cores are made first, because the port bindings, the step
 * timer and several windows refer to them. The windows are then built, given their close and
 * port-name callbacks, and registered. Members are destroyed in reverse order, so the port
 * bindings and the timer go before the cores they point into.
 */
#include "gui/editors/editors_ui.h"

#include "app/configurator_session.h"
#include "app/launcher.h"
#include "app/wifi_controller.h"
#include "foundation/startup.h"
#include "gui/configurator/configurator_controller.h"
#include "gui/configurator/configurator_window.h"
#include "gui/editors/door_phone_window.h"
#include "gui/editors/door_window.h"
#include "gui/editors/module_windows.h"
#include "gui/host/qt_host.h"
#include "link/device_commands.h"
#include "link/output_module.h"

namespace morvane {

EditorWindows::EditorWindows(ConfiguratorSession& session, ConfiguratorController& controller,
                             ConfiguratorWindow& configurator, Launcher& launcher, QtShell& shell, View& view,
                             std::function<void()> closeLauncher, QObject* parent)
    : QObject(parent), session_(session), shell_(shell) {
    outputCore_ = std::make_unique<OutputModule>();
    // The Wi-Fi core works on the given view and registry key and can reach the launcher's port.
    wifiCore_ = std::make_unique<WifiController>(view, RegistryKey(), &launcher.Port());
    ports_.push_back(std::make_unique<QtPortBinding>(outputCore_->Port()));
    ports_.push_back(std::make_unique<QtPortBinding>(wifiCore_->Module().Port()));
    // Each tick of the Wi-Fi module's step timer rechecks both port bindings, the output module's
    // as well as the Wi-Fi module's.
    wifiTimer_ = std::make_unique<QtTimerBinding>(wifiCore_->Module().StepTimer(), [this] {
        for (auto& p : ports_) p->Recheck();
    });

    doorPhone_ = std::make_unique<DoorPhoneWindow>(session, controller, configurator, shell);
    door2_ = std::make_unique<DoorSettingsWindow>(session);
    door_ = std::make_unique<DoorWindow>(session, controller, configurator, shell);
    output_ = std::make_unique<OutputModuleWindow>(*outputCore_);
    // The output window asks the launcher for a port name each time it is shown.
    output_->PortName = [&launcher] { return launcher.ChoosePortName(); };
    busModule_ = std::make_unique<BusModuleWindow>(session);
    busPanel_ = std::make_unique<BusPanelWindow>(session, shell);
    wifi_ = std::make_unique<WifiWindow>(*wifiCore_);
    // Only these three windows end the program when closed; the bus and Wi-Fi dialogs have no
    // OnClosed.
    doorPhone_->OnClosed = closeLauncher;
    door_->OnClosed = closeLauncher;
    output_->OnClosed = closeLauncher;

    // The names match each window's objectName, e.g. "TQ7IO8" for the output module window.
    shell.Register("TDPhone1", doorPhone_.get());
    shell.Register("Tdoor", door_.get());
    shell.Register("Tdoor2", door2_.get());
    shell.Register("TQ7IO8", output_.get());
    shell.Register("TQ7Form11", busPanel_.get());
    shell.Register("TQ7BUS2", busModule_.get());
    shell.Register("TWifi", wifi_.get());

    // Only the "BUS panel" caption is handled here; other menu captions are ignored.
    connect(&configurator, &ConfiguratorWindow::MenuTriggered, this, [this](const QString& caption) {
        if (caption == QLatin1String("BUS panel")) OpenBusPanel();
    });
}

// Defined here, where the members' types are complete, as std::unique_ptr requires for
// destruction.
EditorWindows::~EditorWindows() = default;

void EditorWindows::OpenBusPanel() {
    // The set points are filled before the scan starts and before the panel is shown modally.
    busPanel_->ShowSetPoints();
    session_.Link().Commands().Start(DeviceCommands::kBusScan, false);
    shell_.ShowModal("TQ7Form11");
}

EditorWindows* MountEditors(ConfiguratorSession& session, ConfiguratorController& controller,
                            ConfiguratorWindow& configurator, Launcher& launcher, QtShell& shell, View& view,
                            std::function<void()> closeLauncher, QObject* owner) {
    // owner becomes the QObject parent, which deletes the editors along with itself.
    return new EditorWindows(session, controller, configurator, launcher, shell, view, std::move(closeLauncher), owner);
}

}  // namespace morvane
