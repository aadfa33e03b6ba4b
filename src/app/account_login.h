#pragma once
// The relay account window (Tuserpass) without its widgets: the account's
// login at the account service, the list of its devices, and the choice of
// the device the relay requests go to.
//
// Control names in Controls():
//   "Tuserpass"   the window caption ("userpass")
//   "Label1".."Label3"  "User:", "Password:", "Place:"
//   "Edit1"       the user (e-mail address)
//   "Edit2"       the password (shown masked)
//   "ComboBox1"   the place list: the places of the account's devices; its
//                 text may also be "MAC:" (or "mac:") and a MAC typed by hand
//   "Button1"     "Open" (disabled until a device list arrived)
//   "Button2"     "Exit"
//   "Button3"     "Old Entry"
//   "Label4"      the warning shown while the relay or the account service
//                 is a plain http:// address on another machine
// The Qt window binds its widgets by objectName and calls the handlers.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/view.h"
#include "link/relay_line.h"
#include "link/relay_protocol.h"

namespace morvane {

class AccountLogin {
public:
    static constexpr int kAttempts = 3;
    static constexpr const char* kPlacePrompt = "Please select..";
    static constexpr const char* kExposedWarning =
        "Warning: the relay is reached over plain http:// on another machine. Anyone who sees its requests can "
        "recover the password from them. Prefer an https:// address.";

    AccountLogin(View& view, RelayLine& line);
    ~AccountLogin();
    AccountLogin(const AccountLogin&) = delete;
    AccountLogin& operator=(const AccountLogin&) = delete;

    ControlSet& Controls() { return controls_; }

    // FormActivate: the user field from "User_Email", "Open" disabled, the
    // warning shown when the addresses of the line expose the password.
    void Activate();
    // Entering the place list starts the login (up to three attempts).
    void BeginLogin();
    // "Open": the device chosen in the list (its settings are stored), or a
    // "MAC:" typed by hand (nothing stored); the window closes.
    void OpenChosen();
    // "Exit": the connection choice goes back to "USB"; the window closes.
    void LeaveToUsb();
    // "Old Entry": the stored settings serve as they are; the window closes.
    void UseStoredSettings();

    // The account's devices of the last login.
    const std::vector<AccountEntry>& AccountList() const { return list_; }
    // A login request is on its way.
    bool LoggingIn() const { return loggingIn_; }
    // The last login brought the account's device list ("Open" enabled).
    bool ListArrived() const { return listArrived_; }
    int Attempt() const { return attempt_; }

    // The account the relay requests use from now on; nullopt: the stored
    // settings.
    std::function<void(std::optional<RelayAccount>)> OnAccount;
    // "Exit": the launcher's connection choice back to "USB".
    std::function<void()> OnExit;
    // The window closes.
    std::function<void()> OnClose;

private:
    void Post();
    void Reply(const HttpReply& reply);
    void ShowList(const std::string& reply);
    void ClearList();
    void Close();

    View& view_;
    RelayLine& line_;
    ControlSet controls_;
    std::vector<AccountEntry> list_;
    RelayAccount typed_;
    int attempt_ = 0;
    bool loggingIn_ = false;
    bool listArrived_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace morvane
