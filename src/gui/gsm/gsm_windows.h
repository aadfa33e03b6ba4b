#pragma once
// The small windows of the GSM menu: the module information window
// (TQ7Form10), the SMS centre window (TSMSk) and the balance window (TMESS1).
// Each paints what the session's link tells and hands its buttons to the
// session's service commands.
#include <QDialog>

#include <vector>

#include "foundation/signal.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;

namespace morvane {

class ConfiguratorSession;

class ModuleInfoWindow : public QDialog {
    Q_OBJECT
public:
    explicit ModuleInfoWindow(ConfiguratorSession& session, QWidget* parent = nullptr);
    // The fields as the core holds them.
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ConfiguratorSession& session_;
    std::vector<std::pair<std::string, QLineEdit*>> fields_;
    QTimer* refresh_;
};

class SmsKeyWindow : public QDialog {
    Q_OBJECT
public:
    explicit SmsKeyWindow(ConfiguratorSession& session, QWidget* parent = nullptr);
    // "Beállítás / Újrainditás".
    void Apply();
    QString Notice() const;
    // Every way out ("Kilépés", Esc, the close box, reject()) ends here and
    // switches the monitor off, which leaves GSM modem mode.
    void done(int result) override;

private:
    ConfiguratorSession& session_;
    QLineEdit* number_;
    QLabel* notice_;
    std::vector<Connection> connections_;
};

class BalanceWindow : public QDialog {
    Q_OBJECT
public:
    explicit BalanceWindow(ConfiguratorSession& session, QWidget* parent = nullptr);
    QString Banner() const;
    QString Text() const;
    // Every way out ("Kilépés", Esc, the close box, reject()) ends here and
    // switches the monitor off, which leaves GSM modem mode.
    void done(int result) override;

private:
    ConfiguratorSession& session_;
    QLabel* banner_;
    QPlainTextEdit* text_;
    std::vector<Connection> connections_;
};

}  // namespace morvane
