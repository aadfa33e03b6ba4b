#pragma once
// The event log window and the signal strength window on the configurator's
// session: their cores (made once, living as long as this), the windows
// registered with the shell under their class names, and the configurator's
// commands: the menu items "Naplo kiolvasása" and "Térerő" open the windows
// modally, "Event DELETE" (in the same menu, shown with the log's item)
// erases after its question.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/signal.h"

class QAction;
class QWidget;

namespace morvane {

class ConfiguratorSession;
class LogWindow;
class LogWindowCore;
class QtHost;
class QtShell;
class SignalWindow;
class SignalWindowCore;
class View;

class LogWindows : public QObject {
    Q_OBJECT
public:
    LogWindows(ConfiguratorSession& session, QtHost& host, QtShell& shell, View& view, QObject* parent = nullptr);
    ~LogWindows() override;

    // The configurator window's menu (its MenuTriggered signal) opens the
    // windows; "Event DELETE" joins its maintenance menu after "Térerő".
    void ConnectConfigurator(QWidget& window);

    void OpenLog();     // "Naplo kiolvasása"
    void OpenSignal();  // "Térerő"
    // "Event DELETE": the question, then the erase. False when declined.
    bool Erase();

    LogWindowCore& LogCore() { return *logCore_; }
    SignalWindowCore& SignalCore() { return *signalCore_; }
    LogWindow& LogView() { return *logWindow_; }
    SignalWindow& SignalView() { return *signalWindow_; }
    // The "Event DELETE" menu item (null before ConnectConfigurator).
    QAction* EraseAction() const { return eraseAction_; }

    // The file dialogs ("Excel|*.csv", extension "csv"); tests replace them.
    // An empty path is a cancelled dialog.
    std::function<std::string()> AskExportPath;
    std::function<std::string()> AskOpenPath;
    std::function<std::string()> AskSignalExportPath;
    // Opens the map of a GPS fix; unset, the desktop's browser does.
    std::function<void(const std::string& url)> OpenMap;

private slots:
    void MenuChosen(const QString& caption);

private:
    std::string AskPath(QWidget* parent, bool save);
    void ExportLog();
    void OpenCsv();
    void ExportSignal();

    ConfiguratorSession& session_;
    QtHost& host_;
    QtShell& shell_;
    View& view_;
    std::unique_ptr<LogWindowCore> logCore_;
    std::unique_ptr<SignalWindowCore> signalCore_;
    std::unique_ptr<LogWindow> logWindow_;
    std::unique_ptr<SignalWindow> signalWindow_;
    QAction* eraseAction_ = nullptr;
    std::vector<Connection> connections_;
};

// Makes the two windows for the configurator window's session and hooks them
// to its menu; they live as long as `owner`.
LogWindows* MountLogWindows(QWidget& window, ConfiguratorSession& session, QtHost& host, QtShell& shell, View& view,
                            QObject* owner);

}  // namespace morvane
