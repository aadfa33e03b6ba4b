#include "gui/program.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <utility>

#include "foundation/language.h"
#include "foundation/sim_process.h"
#include "foundation/startup.h"
#include "gui/host/language_ui.h"

#include "gui/configurator/configurator_window.h"
#include "gui/launcher/launcher_window.h"
#include "gui/configurator/configurator_controller.h"
#include "gui/editors/editors_ui.h"
#include "gui/relay/relay_ui.h"

namespace morvane {

namespace {

// The signal handler only writes a byte into a pipe; the event loop reads it.
// The pipe lives as long as the process.
int gSignalPipe[2] = {-1, -1};

void OnEndSignal(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT call `end` from the event loop while the object lives;
// the signals' previous handling comes back after it.
class EndOnSignals {
public:
    explicit EndOnSignals(std::function<void()> end) {
        if (gSignalPipe[0] < 0 && ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        char buf[16];
        while (::read(gSignalPipe[0], buf, sizeof buf) > 0) {
        }
        notifier_ = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [end = std::move(end)] {
            char bytes[16];
            while (::read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
            }
            end();
        });
        struct sigaction sa {};
        sa.sa_handler = OnEndSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        installed_ = sigaction(SIGTERM, &sa, &oldTerm_) == 0 && sigaction(SIGINT, &sa, &oldInt_) == 0;
    }
    ~EndOnSignals() {
        if (installed_) {
            sigaction(SIGTERM, &oldTerm_, nullptr);
            sigaction(SIGINT, &oldInt_, nullptr);
        }
    }
    EndOnSignals(const EndOnSignals&) = delete;
    EndOnSignals& operator=(const EndOnSignals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
    bool installed_ = false;
};

}  // namespace

int Program::Run(LauncherEnv env, const RunOptions& options, const std::function<void(Program&)>& started) {
    // From here on a signal waits for the event loop, which ends the run.
    Program* running = nullptr;
    const EndOnSignals onSignal([&running] {
        if (running) running->EndNow();
        else QCoreApplication::exit(0);  // a message box before the program exists
    });
    // The helpers also end when this process ends without stopping them.
    SimProcess sim;
    SimProcess relay;
    const auto refuse = [](const std::string& text) {
        QMessageBox::critical(nullptr, QString::fromStdString(ProgramName), QString::fromStdString(text));
        return 1;
    };
    if (!options.simType.empty()) {
        if (!sim.Start({"--type", options.simType, "--exit-with-parent"})) return refuse(sim.Error());
        env.startup.PortOverride = sim.PortPath();
    }
    if (options.relaySim) {
        if (!relay.Start({"--exit-with-parent"}, SimProcess::ProgramDir() + "/morvane-relaysim"))
            return refuse(relay.Error());
        env.startup.RelayUrl = relay.PortPath();
    }
    int rc = 0;
    {
        Program program(std::move(env));
        // The local service is the account service too.
        if (options.relaySim) program.RelayLink().Line().SetAccountUrl(AccountUrlBeside(relay.PortPath()));
        running = &program;
        program.Start();
        if (started) started(program);
        rc = QApplication::exec();
        running = nullptr;
    }
    // The windows and their ports are gone; the helpers end last.
    sim.Stop();
    relay.Stop();
    return rc;
}

Program::Program(LauncherEnv env)
    : session_(view_, env.registryKey, env.startup.StartDirectory),
      relay_(poster_, env.startup),
      account_(view_, relay_.Line()),
      launcher_(view_, shell_, session_.Form(), std::move(env), &relay_.LauncherClient()) {
    host_.AddTimers(launcher_.Timers());
    host_.AddTimer(session_.Form().LanguageTimer());
    host_.AddPort(launcher_.Port());
    // The launcher, the account window and the configurator share one relay
    // line; its replies arrive through the event loop.
    relay_.Attach(session_.Link());
    host_.AddTimer(session_.Link().Internet().HttpRx());
    relayHost_ = std::make_unique<QtRelayHost>(poster_);
    account_.OnAccount = [this](std::optional<RelayAccount> account) { relay_.UseAccount(std::move(account)); };
    account_.OnExit = [this] { launcher_.ChooseConnection(0); };
    windows_ = std::make_unique<WindowSetUi>(launcher_, session_, host_, shell_, &account_);
    view_.SetParent(&windows_->LauncherView());
    controller_ = std::make_unique<ConfiguratorController>(windows_->ConfiguratorView(), session_, host_, shell_, view_,
                                                           [this] { return launcher_.ChoosePortName(); });
    MountRelayLabels(windows_->ConfiguratorView(), session_.Link().Internet(), controller_.get());
    // The door-phone, door, extension module, BUS and WiFi windows.
    MountEditors(session_, *controller_, windows_->ConfiguratorView(), launcher_, shell_, view_,
                 [this] { windows_->LauncherView().close(); }, controller_.get());
    // A language applied by the configurator (its activation, its language
    // timer, its menu) is written into every window of the program.
    session_.Form().OnApplyLanguage = [](int code) { ApplyLanguageToWindows(code); };
    // The windows' design texts are taken now, before the program writes
    // anything into them: a language always starts from them.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->objectName().isEmpty()) WindowTexts(w);
    shell_.OnShown = [this](const std::string& className) {
        if (className == "TQ7Form1") {
            // Messages of the configurator's link appear over its window.
            view_.SetParent(&windows_->ConfiguratorView());
            windows_->ConfiguratorView().Refresh();
        }
    };
}

Program::~Program() {
    session_.Form().OnApplyLanguage = nullptr;
    shell_.OnShown = nullptr;
    controller_.reset();
    windows_.reset();
    relayHost_.reset();
}

void Program::Start() {
    LauncherWindow& w = windows_->LauncherView();
    w.show();
    w.raise();
    w.activateWindow();
}

void Program::EndNow() {
    for (CoreTimer* t : launcher_.Timers()) t->SetEnabled(false);
    launcher_.Port().Close();
    LinkEngine& link = session_.Link().Engine();
    link.Adas().SetEnabled(false);
    for (int i = 0; i < 4; ++i) link.ExtraTimer(i).SetEnabled(false);
    link.PromptTimer().SetEnabled(false);
    session_.Link().Internet().HttpRx().SetEnabled(false);
    // What was written goes out at the rate it was written for, then the
    // port is back at its base rate and closed.
    link.RestoreSpeed();
    link.Port().Close();
    link.SetLinkOpen(false);
    // quit() would close the windows first, and the configurator's close
    // asks before it ends a transfer; exit() ends the loops as they are.
    QCoreApplication::exit(0);
}

}  // namespace morvane
