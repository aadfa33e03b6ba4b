#pragma once
// The door controller editor (Tdoor) and its second window of other
// settings (Tdoor2): a compact gate page over the configurator. Their
// fields are the settings model's "Tdoor.<name>" and "Tdoor2.<name>"
// controls; the user list mirrors the configurator's incoming number list.
#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "foundation/signal.h"

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

namespace morvane {

class ConfiguratorController;
class ConfiguratorSession;
class ConfiguratorWindow;
class ModelBinder;
class QtShell;
namespace door {
class DoorUserList;
}

class DoorSettingsWindow : public QDialog {
    Q_OBJECT
public:
    DoorSettingsWindow(ConfiguratorSession& session, QWidget* parent = nullptr);
    void Refresh();

private:
    ConfiguratorSession& session_;
    ModelBinder* binder_;
};

class DoorWindow : public QWidget {
    Q_OBJECT
public:
    DoorWindow(ConfiguratorSession& session, ConfiguratorController& controller, ConfiguratorWindow& configurator,
               QtShell& shell, QWidget* parent = nullptr);
    ~DoorWindow() override;

    void Refresh();        // the fields and the list show the core again
    void Send();           // "Elküldés"
    void Read();           // "Olvasás"
    void RefreshAfterRead();  // the configurator's values into both windows
    door::DoorUserList& Users() { return *users_; }
    void ShowRows();
    std::function<void()> OnClosed;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Menu(const char* caption);
    void ClickConfigurator(const char* name);
    void TakeRows();
    void CheckRead();

    ConfiguratorSession& session_;
    ConfiguratorController& controller_;
    ConfiguratorWindow& configurator_;
    QtShell& shell_;
    std::unique_ptr<door::DoorUserList> users_;
    ModelBinder* binder_;
    QProgressBar* gauge_;
    QProgressBar* listGauge_;
    QTableWidget* grid_;
    QLineEdit* search_;
    QPushButton* read_;
    QPushButton* send_;
    QTimer* check_;
    QTimer* follow_;
    std::vector<Connection> connections_;
    bool filling_ = false;
};

}  // namespace morvane
