#pragma once
// The module status window and the monitor window on the configurator's
// session: their cores (made once, living as long as this), their timers on
// Qt, the windows registered with the shell under their class names, and the
// configurator's commands that open them: the menu items "Modul állapot
// megjelenítése", "Monitor" and "Monitor+AT" and the advanced-mode button
// "Modul állapotok" (Button19).
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/signal.h"

namespace morvane {

class ConfiguratorSession;
class MonitorWindow;
class MonitorWindowCore;
class QtHost;
class QtShell;
class QtTimerBinding;
class StatusWindow;
class StatusWindowCore;
class View;

class LiveWindows : public QObject {
    Q_OBJECT
public:
    LiveWindows(ConfiguratorSession& session, QtHost& host, QtShell& shell, View& view, QObject* parent = nullptr);
    ~LiveWindows() override;

    // The configurator window's menu items (its MenuTriggered signal) and
    // button open the windows; the status window shows its logo.
    void ConnectConfigurator(QWidget& window);

    // "Modul állapot megjelenítése" / "Modul állapotok": the status cycle
    // from byte 0, then the window modally.
    void OpenStatus();
    // "Monitor" (false) / "Monitor+AT" (true), modally.
    void OpenMonitor(bool withAt);

    StatusWindowCore& StatusCore() { return *statusCore_; }
    MonitorWindowCore& MonitorCore() { return *monitorCore_; }
    StatusWindow& StatusView() { return *statusWindow_; }
    MonitorWindow& MonitorView() { return *monitorWindow_; }

    // The monitor's save dialog ("Szöveges File|*.TXT"); tests replace it.
    // An empty path is a cancelled dialog.
    std::function<std::string()> AskSavePath;

private slots:
    void MenuChosen(const QString& caption);

private:
    void StatusShown();
    void MonitorShown();
    std::string AskSave();

    ConfiguratorSession& session_;
    QtHost& host_;
    QtShell& shell_;
    std::unique_ptr<StatusWindowCore> statusCore_;
    std::unique_ptr<MonitorWindowCore> monitorCore_;
    std::unique_ptr<StatusWindow> statusWindow_;
    std::unique_ptr<MonitorWindow> monitorWindow_;
    // Declared after the cores: the bindings end before the timers do.
    std::vector<std::unique_ptr<QtTimerBinding>> timers_;
    std::vector<Connection> connections_;
    bool pendingCr_ = false;
};

// Makes the two windows for the configurator window's session and hooks them
// to its menu; they live as long as `owner`.
LiveWindows* MountLiveWindows(QWidget& window, ConfiguratorSession& session, QtHost& host, QtShell& shell, View& view,
                              QObject* owner);

}  // namespace morvane
