/*
 * Drives the relay account window's controls through a login at the account service and the choice
 * of a device. BeginLogin takes the typed user and password and posts login calls on the
 * RelayLine, at most kAttempts per start. Each Reply empties the place list, then reports a
 * refusal, takes a new key and posts again, or fills the list from the account's devices.
 * OpenChosen, LeaveToUsb and UseStoredSettings hand the outcome to the OnAccount or OnExit
 * callbacks and close through OnClose. Reply callbacks hold only a weak reference to alive_, so a
 * reply arriving after destruction is dropped.
 */
#include "app/account_login.h"

#include "foundation/settings_values.h"
#include "foundation/strings.h"

namespace morvane {

AccountLogin::AccountLogin(View& view, RelayLine& line) : view_(view), line_(line) {
    controls_["Tuserpass"].text = "userpass";
    controls_["Label1"].text = "User:";
    controls_["Label2"].text = "Password:";
    controls_["Label3"].text = "Place:";
    controls_["ComboBox1"].text = kPlacePrompt;
    controls_["Button1"].text = "Open";
    controls_["Button1"].enabled = false;
    controls_["Button2"].text = "Exit";
    controls_["Button3"].text = "Old Entry";
    controls_["Label4"].text = kExposedWarning;
    controls_["Label4"].visible = false;
}

// Once this object and alive_ are gone, lock() in a pending reply callback yields null and Reply
// is not called.
AccountLogin::~AccountLogin() { *alive_ = false; }

void AccountLogin::Activate() {
    controls_.SetText("Edit1", Settings::Raw(setting::UserEmail));
    controls_.SetEnabled("Button1", false);
    // The warning shows when either the account service address or the relay address exposes the
    // password.
    controls_.SetVisible("Label4", ExposesPassword(line_.AccountUrl()) || ExposesPassword(line_.RelayUrl()));
}

void AccountLogin::BeginLogin() {
    // Only Reply clears loggingIn_, so a second start while a request is pending is ignored.
    if (loggingIn_) return;
    // The device part of the account stays empty; the service is asked for the account's list.
    typed_ = {controls_["Edit1"].text, controls_["Edit2"].text, {}};
    if (!typed_.password.empty()) KeepPasswordOutOfDumps();
    if (typed_.email.empty() || typed_.password.empty()) {
        view_.Message("Incomplete data (user or Password)");
        return;
    }
    // Each new start gets the full number of attempts again.
    attempt_ = 0;
    Post();
}

void AccountLogin::Post() {
    // With kAttempts 3, posts 1 and 2 may be followed by another from Reply, and the third is the
    // last.
    ++attempt_;
    loggingIn_ = true;
    RelayLine::Call call;
    call.kind = RelayRequest::Login;
    call.account = typed_;
    std::weak_ptr<bool> alive = alive_;
    call.done = [this, alive](const HttpReply& reply) {
        if (alive.lock()) Reply(reply);
    };
    line_.Send(std::move(call));
}

void AccountLogin::ClearList() {
    list_.clear();
    controls_.Change("ComboBox1", [](ControlState& c) {
        c.items.clear();
        c.itemIndex = -1;
        c.text = kPlacePrompt;
    });
    controls_.SetEnabled("Button1", false);
    listArrived_ = false;
}

void AccountLogin::Reply(const HttpReply& reply) {
    loggingIn_ = false;
    // Every reply, a failed one too, empties the list and disables "Open", so the list always
    // belongs to the latest reply.
    ClearList();
    if (!reply.ok) {
        view_.Message(reply.error);
        return;
    }
    const std::string& text = reply.body;
    if (text.starts_with(kReplyKey)) {
        // A key equal to the one in force: the password did not decode.
        if (const std::optional<uint32_t> key = KeyOfReply(text)) {
            if (*key == line_.Key()) {
                view_.Message("Wrong password/user");
                return;
            }
            // A different key is taken and the code falls through to the next attempt: a first
            // reply with a new key gives attempt 2 under it.
            line_.SetKey(*key);
        }
    } else if (text.starts_with(kReplyWrongUser)) {
        view_.Message("Wrong password/user / P505");
        return;
    } else if (IsConfigurationReply(text)) {
        view_.Message("Incorrect configuration / P408 or 401");
        return;
    } else if (IsDeviceListReply(text)) {
        ShowList(text);
        return;
    }
    // Anything else, a new key included: the next attempt.
    if (attempt_ < kAttempts) Post();
}

void AccountLogin::ShowList(const std::string& reply) {
    listArrived_ = true;
    controls_.SetEnabled("Button1", true);
    // The places go into the combo box in list order, so the box's itemIndex indexes list_.
    list_ = ScanAccountList(reply);
    std::vector<std::string> places;
    places.reserve(list_.size());
    // Only the displayed place is made valid UTF-8; the stored entry keeps its place as received.
    for (const AccountEntry& e : list_) places.push_back(ValidUtf8(e.place));
    controls_.SetItems("ComboBox1", std::move(places));
}

void AccountLogin::Close() {
    if (OnClose) OnClose();
}

void AccountLogin::OpenChosen() {
    const ControlState& list = controls_["ComboBox1"];
    const std::string user = controls_["Edit1"].text;
    const std::string password = controls_["Edit2"].text;
    // The four-character prefix is cut: "MAC:abc" gives the device "abc". No setting is written on
    // this path.
    if (list.text.starts_with("MAC:") || list.text.starts_with("mac:")) {
        // A MAC typed by hand serves this run only.
        if (OnAccount) OnAccount(RelayAccount{user, password, list.text.substr(4)});
        Close();
        return;
    }
    const int index = list.itemIndex;
    // With no selection (-1), or an index outside the list, nothing happens and the window stays
    // open.
    if (index < 0 || index >= int(list_.size())) return;
    const AccountEntry entry = list_[size_t(index)];
    if (OnAccount) OnAccount(RelayAccount{user, password, entry.mac});
    Close();
    // The account is stored only for a device picked from the list, after the callbacks have run.
    Settings::Set(setting::UserEmail, user);
    Settings::Set(setting::UserPsw, password);
    Settings::Set(setting::UserPlace, entry.place);
    Settings::Set(setting::UserMac, entry.mac);
}

void AccountLogin::LeaveToUsb() {
    if (OnExit) OnExit();
    Close();
}

void AccountLogin::UseStoredSettings() {
    if (OnAccount) OnAccount(std::nullopt);
    Close();
}

}  // namespace morvane
