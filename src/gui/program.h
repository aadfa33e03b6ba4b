#pragma once
// The running program: the launcher and the configurator session (whose
// Configurator is the one the launcher hands the device over to), the Qt
// host that runs their timers and ports, the window set, and the wiring of
// the configurator window to its session.
#include <functional>
#include <memory>
#include <string>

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

// What the command line asks of an interactive run beside the program.
struct RunOptions {
    // A type letter: the simulated device of that type serves the launcher's
    // port.
    std::string simType;
    // The local relay service is the relay and the account service.
    bool relaySim = false;
};

class Program {
public:
    // The interactive run: the simulated device and the local relay service
    // when asked for, the program, and the event loop until the launcher
    // closes or SIGTERM or SIGINT arrives. A signal ends the run as the exit
    // button does but without its question: the timers stop, a transfer that
    // was running stops with the port back at its base rate and closed, and
    // the simulated device and the relay service end. `started` runs once the
    // launcher is shown. Returns the exit status.
    static int Run(LauncherEnv env, const RunOptions& options,
                   const std::function<void(Program&)>& started = {});

    // Creates the core objects and the window set (the launcher's creation
    // handler runs in there).
    explicit Program(LauncherEnv env);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Shows the launcher; its activation follows on the first show.
    void Start();
    // Stops every timer of the launcher and the configurator's link and
    // closes their ports (a transfer ends where it is; nothing more is sent),
    // then ends the event loop, and every dialog's loop over it, without
    // asking anything.
    void EndNow();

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
