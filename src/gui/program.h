#pragma once
// The running program: the launcher and the configurator session (whose
// Configurator is the one the launcher hands the device over to), the Qt
// host that runs their timers and ports, the window set, and the wiring of
// the configurator window to its session.
#include <memory>

#include "config/configurator.h"
#include "app/account_login.h"
#include "app/configurator_session.h"
#include "app/launcher.h"
#include "app/relay_wiring.h"
#include "gui/host/qt_host.h"
#include "gui/window_set_ui.h"
#include "link/curl_poster.h"

namespace morvane {

class ConfiguratorController;
class QtRelayHost;

class Program {
public:
    // Creates the core objects and the window set (the launcher's creation
    // handler runs in there).
    explicit Program(LauncherEnv env);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Shows the launcher; its activation follows on the first show.
    void Start();

    Launcher& Core() { return launcher_; }
    Configurator& ConfiguratorCore() { return session_.Form(); }
    ConfiguratorSession& Session() { return session_; }
    ConfiguratorController& Controller() { return *controller_; }
    WindowSetUi& Windows() { return *windows_; }
    QtHost& Host() { return host_; }
    QtView& View() { return view_; }
    QtShell& Shell() { return shell_; }
    ProgramRelay& RelayLink() { return relay_; }
    AccountLogin& Account() { return account_; }

private:
    QtView view_;
    QtShell shell_;
    // The relay's transport: its requests run on a worker thread of their own.
    CurlPoster poster_;
    ConfiguratorSession session_;
    ProgramRelay relay_;
    AccountLogin account_;
    Launcher launcher_;
    QtHost host_;
    std::unique_ptr<QtRelayHost> relayHost_;
    std::unique_ptr<WindowSetUi> windows_;
    std::unique_ptr<ConfiguratorController> controller_;
};

}  // namespace morvane
