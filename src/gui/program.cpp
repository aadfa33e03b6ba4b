#include "gui/program.h"

#include <QApplication>
#include <QWidget>

#include <utility>

#include "foundation/language.h"
#include "gui/host/language_ui.h"

#include "gui/configurator/configurator_window.h"
#include "gui/launcher/launcher_window.h"
#include "gui/configurator/configurator_controller.h"
#include "gui/editors/editors_ui.h"
#include "gui/relay/relay_ui.h"

namespace morvane {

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

}  // namespace morvane
