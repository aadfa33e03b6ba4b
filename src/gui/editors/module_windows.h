#pragma once
// The windows of the modules beside the configurator: the eight-output
// extension window (TQ7IO8), the BUS panel (TQ7Form11) with its BUS module
// window (TQ7BUS2), and the WiFi/Bluetooth controller window (TWifi).
#include <QDialog>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/signal.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;

namespace morvane {

class ConfiguratorSession;
class OutputModule;
class QtShell;
class WifiController;
namespace bus {
class ChannelEditor;
}

class OutputModuleWindow : public QWidget {
    Q_OBJECT
public:
    explicit OutputModuleWindow(OutputModule& module, QWidget* parent = nullptr);
    // The window colour and the pages from the core.
    void Refresh();
    void Send();  // "Elküldés"
    std::function<void()> OnClosed;
    // The port the window opens when it comes up.
    std::function<std::string()> PortName;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    OutputModule& module_;
    std::array<QComboBox*, 8> modes_{};
    std::array<QSpinBox*, 8> times_{};
};

class BusModuleWindow : public QDialog {
    Q_OBJECT
public:
    BusModuleWindow(ConfiguratorSession& session, QWidget* parent = nullptr);
    ~BusModuleWindow() override;
    bus::ChannelEditor& Editor() { return *editor_; }
    void Show();   // the controls from the core
    void Take();   // the controls into the core

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void Leave();
    ConfiguratorSession& session_;
    std::unique_ptr<bus::ChannelEditor> editor_;
    QSpinBox* channel_;
    QLineEdit* name_;
    std::array<QSpinBox*, 8> thresholds_{};
    std::array<QLabel*, 8> labels_{};
    std::array<QLineEdit*, 8> alarm_{};
    std::array<QLineEdit*, 8> end_{};
    std::array<QListWidget*, 8> alarmList_{};
    std::array<QListWidget*, 8> endList_{};
    bool filling_ = false;
};

class BusPanelWindow : public QDialog {
    Q_OBJECT
public:
    BusPanelWindow(ConfiguratorSession& session, QtShell& shell, QWidget* parent = nullptr);
    // The slots of a scan and the set points.
    void ShowSlots(const std::array<uint8_t, 256>& block);
    void ShowSetPoints();

protected:
    void reject() override;

private:
    ConfiguratorSession& session_;
    QtShell& shell_;
    std::array<QLabel*, 16> values_{};
    std::array<std::array<QLabel*, 3>, 16> slots_{};
    std::vector<Connection> connections_;
};

class WifiWindow : public QDialog {
    Q_OBJECT
public:
    explicit WifiWindow(WifiController& core, QWidget* parent = nullptr);
    WifiController& Core() { return core_; }
    void Refresh();  // what the core shows

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeFields();
    WifiController& core_;
    QComboBox* port_;
    QComboBox* ssid_;
    QLineEdit* password_;
    QLineEdit* mac_;
    QCheckBox* disabled_;
    QLineEdit* user_;
    QLineEdit* userPassword_;
    QLineEdit* place_;
    QLineEdit* pin_;
    QPushButton* pinButton_;
    QLabel* status_;
    QProgressBar* gauge1_;
    QProgressBar* gauge2_;
    QProgressBar* progress_;
    QLabel* panel0_;
    QLabel* panel1_;
    std::vector<QWidget*> account_;
    std::vector<Connection> connections_;
};

}  // namespace morvane
