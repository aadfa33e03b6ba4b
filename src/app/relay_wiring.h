#pragma once
// The program's Internet relay: one request line on the HTTP transport the
// host gives, with the addresses and the instance number of the start, the
// account in effect, and the request log "LOGhttp.txt" in the start
// directory. The launcher's relay client and the configurator's link run on
// it, so the key an "AES=" reply hands out serves all of them.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/launcher.h"
#include "foundation/startup.h"
#include "link/device_link.h"
#include "link/relay_line.h"

namespace morvane {

// The account of the settings store: "User_Email", "User_PSW", "User_MAC".
RelayAccount StoredRelayAccount();

// The line on standard error, once a run, before the first request to a
// relay or account address that ExposesPassword().
std::string ExposedAddressWarning(const std::string& url);

class ProgramRelay {
public:
    // The relay address of the start (RelayUrl), the account service beside
    // it (AccountServiceUrl), InstanceNumber, and the log in the start
    // directory.
    ProgramRelay(HttpPoster& poster, const StartupValues& startup);
    ~ProgramRelay();
    ProgramRelay(const ProgramRelay&) = delete;
    ProgramRelay& operator=(const ProgramRelay&) = delete;

    RelayLine& Line() { return line_; }

    // The account of the data, poll and start requests: the one chosen for
    // this run when there is one (the account window's "Open", a "MAC:" typed
    // by hand), else the settings read again at every request.
    void UseAccount(std::optional<RelayAccount> account) {
        if (account && !account->password.empty()) KeepPasswordOutOfDumps();
        chosen_ = std::move(account);
    }
    const std::optional<RelayAccount>& ChosenAccount() const { return chosen_; }
    // Replaces where the account comes from when none is chosen (the
    // command-line tool's environment).
    void SetAccountSource(std::function<RelayAccount()> source) { source_ = std::move(source); }
    RelayAccount Account() const;

    // The launcher's client on this line ("web_email", "web_pass" and
    // "web_planIDmobile" for its login).
    RelayClient& LauncherClient();
    // The configurator's relay travels on this line.
    void Attach(DeviceLink& link);

private:
    class Client;
    RelayLine line_;
    std::string startDirectory_;
    std::optional<RelayAccount> chosen_;
    std::function<RelayAccount()> source_;
    std::unique_ptr<Client> client_;
};

}  // namespace morvane
