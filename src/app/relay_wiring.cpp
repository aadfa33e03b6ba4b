/*
 * Connects the program's relay line to the stored account settings and to the launcher's client.
 * ProgramRelay owns a RelayLine set up from the startup values. It hands out a Client that turns
 * the launcher's requests into line calls, and gives DeviceLink the same line. The account behind
 * a call comes from the chosen account first, then from an assigned source, then from the stored
 * settings.
 */
#include "app/relay_wiring.h"

#include <iostream>

#include "foundation/settings_values.h"
#include "foundation/side_files.h"

namespace morvane {

RelayAccount StoredRelayAccount() {
    RelayAccount account{Settings::Raw(setting::UserEmail), Settings::Raw(setting::UserPsw),
                         Settings::Raw(setting::UserMac)};
    // KeepPasswordOutOfDumps is called only when a password was stored.
    if (!account.password.empty()) KeepPasswordOutOfDumps();
    return account;
}

std::string ExposedAddressWarning(const std::string& url) {
    return "warning: " + url +
           " is a plain http:// address on another machine: anyone who sees its requests on the way can recover "
           "the account's password from them; prefer an https:// address for the relay";
}

class ProgramRelay::Client : public RelayClient {
public:
    Client(ProgramRelay& owner, RelayLine& line) : owner_(owner), line_(line) {}
    std::optional<std::string> Mac() const override {
        // A MAC exists only once an account has been chosen; until then none is given.
        if (const auto& chosen = owner_.ChosenAccount()) return chosen->mac;
        return std::nullopt;
    }
    void ReadRx(RelayDone done) override { Send(RelayRequest::Poll, {}, std::move(done)); }
    // The launcher's probe, the same bytes every time.
    void SendData(const std::string& hex, RelayDone done) override { Send(RelayRequest::Data, hex, std::move(done), true); }
    void Login(RelayDone done) override {
        RelayLine::Call call;
        call.kind = RelayRequest::WebLogin;
        // Web login takes its own e-mail and password settings, not the relay account's, and sends
        // no MAC.
        call.account = {Settings::Raw(setting::WebEmail), Settings::Raw(setting::WebPass), {}};
        call.planId = Settings::Raw(setting::WebPlanIdMobile);
        call.done = std::move(done);
        line_.Send(std::move(call));
    }
    void SetKey(uint32_t key) override { line_.SetKey(key); }
    bool ReadPending() const override { return line_.Pending(RelayRequest::Poll); }

private:
    void Send(RelayRequest kind, const std::string& hex, RelayDone done, bool resend = false) {
        RelayLine::Call call;
        call.kind = kind;
        call.hex = hex;
        call.resend = resend;
        call.done = std::move(done);
        line_.Send(std::move(call));
    }
    ProgramRelay& owner_;
    RelayLine& line_;
};

ProgramRelay::ProgramRelay(HttpPoster& poster, const StartupValues& startup)
    : line_(poster), startDirectory_(startup.StartDirectory), client_(std::make_unique<Client>(*this, line_)) {
    line_.SetRelayUrl(startup.RelayUrl);
    line_.SetAccountUrl(AccountServiceUrl(startup.RelayUrl));
    line_.SetInstanceNumber(startup.InstanceNumber);
    // The account is asked for on every use, so a later choice or source reaches the line without
    // rewiring.
    line_.Account = [this] { return Account(); };
    line_.Log = [this](const std::string& text, std::optional<int> txCel) {
        AppendHttpLog(startDirectory_, text, txCel);
    };
    // The warning is written to standard error.
    line_.ExposedAddress = [](const std::string& url) { std::cerr << ExposedAddressWarning(url) << std::endl; };
}

// Pending calls are cancelled while the objects their callbacks capture still exist.
ProgramRelay::~ProgramRelay() { line_.CancelAll(); }

RelayAccount ProgramRelay::Account() const {
    // A chosen account wins over the source, and the source wins over the stored settings.
    if (chosen_) return *chosen_;
    return source_ ? source_() : StoredRelayAccount();
}

RelayClient& ProgramRelay::LauncherClient() { return *client_; }

void ProgramRelay::Attach(DeviceLink& link) { link.Internet().SetLine(&line_); }

}  // namespace morvane
