#pragma once
// The relay account window (Tuserpass): user, password and the place list of
// the account's devices, with "Open", "Exit" and "Old Entry". The login runs
// on the relay line while the window stays live; entering the place list
// starts it. Focus that comes back to the list from its own drop-down, from a
// message box or from another window is no entering: a place chosen in the
// drop-down stays chosen.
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
    // The widget is the place list, its text or its drop-down.
    bool InPlaceList(const QWidget* w) const;

    AccountLogin& core_;
    QLineEdit* user_;
    QLineEdit* password_;
    QComboBox* places_;
    // The focus is in the place list since the user entered it.
    bool inPlaces_ = false;
    std::unique_ptr<ControlBinder> binder_;
};

}  // namespace morvane
