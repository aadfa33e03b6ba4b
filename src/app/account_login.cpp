#include "app/account_login.h"

#include "foundation/settings_values.h"

namespace morvane {

namespace {

// Length of the UTF-8 sequence starting at s[i], 0 when it is not one.
size_t Utf8Length(const std::string& s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    uint32_t min = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) n = 2, min = 0x80;
    else if ((c & 0xF0) == 0xE0) n = 3, min = 0x800;
    else if ((c & 0xF8) == 0xF0) n = 4, min = 0x10000;
    else return 0;
    if (i + n > s.size()) return 0;
    uint32_t cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string ValidUtf8(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8Length(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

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
}

AccountLogin::~AccountLogin() { *alive_ = false; }

void AccountLogin::Activate() {
    controls_.SetText("Edit1", Settings::Raw(setting::UserEmail));
    controls_.SetEnabled("Button1", false);
}

void AccountLogin::PlaceListEnter() {
    if (loggingIn_) return;
    typed_ = {controls_["Edit1"].text, controls_["Edit2"].text, {}};
    if (typed_.email.empty() || typed_.password.empty()) {
        view_.Message("Incomplete data (user or Password)");
        return;
    }
    attempt_ = 0;
    Post();
}

void AccountLogin::Post() {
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
}

void AccountLogin::Reply(const HttpReply& reply) {
    loggingIn_ = false;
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
    controls_.SetEnabled("Button1", true);
    list_ = ScanAccountList(reply);
    std::vector<std::string> places;
    places.reserve(list_.size());
    for (const AccountEntry& e : list_) places.push_back(ValidUtf8(e.place));
    controls_.SetItems("ComboBox1", std::move(places));
}

void AccountLogin::Close() {
    if (OnClose) OnClose();
}

void AccountLogin::OpenClick() {
    const ControlState& list = controls_["ComboBox1"];
    const std::string user = controls_["Edit1"].text;
    const std::string password = controls_["Edit2"].text;
    if (list.text.starts_with("MAC:") || list.text.starts_with("mac:")) {
        // A MAC typed by hand serves this run only.
        if (OnAccount) OnAccount(RelayAccount{user, password, list.text.substr(4)});
        Close();
        return;
    }
    const int index = list.itemIndex;
    if (index < 0 || index >= int(list_.size())) return;
    const AccountEntry entry = list_[size_t(index)];
    if (OnAccount) OnAccount(RelayAccount{user, password, entry.mac});
    Close();
    Settings::Set(setting::UserEmail, user);
    Settings::Set(setting::UserPsw, password);
    Settings::Set(setting::UserPlace, entry.place);
    Settings::Set(setting::UserMac, entry.mac);
}

void AccountLogin::ExitClick() {
    if (OnExit) OnExit();
    Close();
}

void AccountLogin::OldEntryClick() {
    if (OnAccount) OnAccount(std::nullopt);
    Close();
}

}  // namespace morvane
