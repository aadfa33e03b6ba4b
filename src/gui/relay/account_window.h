#pragma once
// The relay account window (Tuserpass): user, password and the place list of
// the account's devices, with "Open", "Exit" and "Old Entry". The login runs
// on the relay line while the window stays live; entering the place list
// starts it.
#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;

namespace morvane {

class AccountLogin;
class ControlBinder;

class AccountWindow : public QWidget {
    Q_OBJECT
public:
    explicit AccountWindow(AccountLogin& core, QWidget* parent = nullptr);
    ~AccountWindow() override;

    AccountLogin& Core() { return core_; }
    QComboBox* PlaceList() const { return places_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AccountLogin& core_;
    QLineEdit* user_;
    QLineEdit* password_;
    QComboBox* places_;
    std::unique_ptr<ControlBinder> binder_;
};

}  // namespace morvane
