#pragma once
// The door-phone editor (TDPhone1): a compact front page over the
// configurator for the door phones. Its fields are the settings model's
// "TDPhone1.<name>" controls; its buttons run the configurator's commands.
#include <QWidget>

#include <functional>
#include <vector>

#include "foundation/signal.h"

class QComboBox;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;

namespace morvane {

class ConfiguratorController;
class ConfiguratorSession;
class ConfiguratorWindow;
class ModelBinder;
class QtShell;

class DoorPhoneWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr uint32_t kHoverColor = 0xC0C0C0;  // silver

    DoorPhoneWindow(ConfiguratorSession& session, ConfiguratorController& controller, ConfiguratorWindow& configurator,
                    QtShell& shell, QWidget* parent = nullptr);
    ~DoorPhoneWindow() override;

    // The fields show the model again.
    void Refresh();
    // "Elküldés" and "Olvasás".
    void Send();
    void Read();
    // Runs after the user closed the window (closes the launcher).
    std::function<void()> OnClosed;
    // The transfer gauge follows the link (also run by its timer).
    void FollowTransfer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Edited(const std::string& name);
    void Menu(const char* caption);
    void Hover(QWidget* w);
    void Unhover();

    ConfiguratorSession& session_;
    ConfiguratorController& controller_;
    ConfiguratorWindow& configurator_;
    QtShell& shell_;
    ModelBinder* binder_;
    QProgressBar* gauge_;
    QComboBox* language_;
    QPushButton* read_;
    QPushButton* send_;
    QTimer* follow_;
    QMenu* popup_;
    std::vector<QWidget*> fields_;
    std::vector<QPushButton*> buttons_;
    std::vector<Connection> connections_;
    bool transferShown_ = false;
};

}  // namespace morvane
