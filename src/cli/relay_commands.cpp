// The relay account on the command line: "account login" lists the
// account's devices as the account window does, through the same login.
#include <iostream>
#include <string>

#include "app/account_login.h"
#include "foundation/strings.h"
#include "app/relay_wiring.h"
#include "cli/commands.h"
#include "cli/device_command.h"
#include "link/curl_poster.h"
#include "link/poll_loop.h"

namespace morvane::cli {

// A missing email or password is treated as bad usage, reported before any request is made.
int AccountCommand(const Options& o) {
    const RelayAccount account = CliRelayAccount();
    if (account.email.empty() || account.password.empty()) {
        std::cerr << "error: no relay account: set MORVANE_RELAY_EMAIL and MORVANE_RELAY_PASSWORD (or choose the "
                     "account in the program's account window)\n";
        return kExitUsage;
    }
    StartupValues startup = ComputeStartupValues(o.startDir);
    // --relay replaces the relay address from the startup values.
    if (o.relay) startup.RelayUrl = *o.relay;
    CurlPoster poster;
    // The connect phase gets the smaller of --timeout and kConnectSeconds. The whole request gets
    // --timeout.
    poster.SetTimeouts(std::min(o.timeoutSeconds, CurlPoster::kConnectSeconds), o.timeoutSeconds);
    ProgramRelay relay(poster, startup);
    // Without an account address, no request can be made.
    if (relay.Line().AccountUrl().empty()) {
        std::cerr << "error: the account service address is missing: give --relay URL, or set the \"RelayURL\" or "
                     "\"AccountURL\" setting\n";
        return kExitNoDevice;
    }
    PollLoop loop;
    // The loop wakes when the poster signals its descriptor, and Deliver hands the finished
    // replies to the login.
    loop.AddReader(poster.NotifyFd(), [&poster] { poster.Deliver(); });

    RecordingView view;
    AccountLogin login(view, relay.Line());
    // The credentials go in through the same controls the account window fills.
    login.Controls().SetText("Edit1", account.email);
    login.Controls().SetText("Edit2", account.password);
    login.BeginLogin();
    // The wait is bounded at kAttempts × (timeout + 1) seconds. With --timeout 30, that is 31
    // seconds per attempt.
    loop.RunUntil([&] { return !login.LoggingIn(); },
                  std::chrono::seconds(AccountLogin::kAttempts * (o.timeoutSeconds + 1)));
    loop.RemoveReader(poster.NotifyFd());
    if (login.LoggingIn()) {
        // Requests still pending are cancelled before the failure is reported.
        relay.Line().CancelAll();
        std::cerr << "error: " << relay.Line().AccountUrl() << ": no answer within the time-out\n";
        return kExitNoDevice;
    }
    // Any message the view recorded counts as failure, and only the last one is printed.
    if (!view.messages.empty()) {
        // A failed request names the address itself; the service's refusals do not.
        const std::string& why = view.messages.back();
        std::cerr << "error: " << (why.starts_with(relay.Line().AccountUrl()) ? "" : relay.Line().AccountUrl() + ": ")
                  << why << "\n";
        return kExitNoDevice;
    }
    // The login ended without a message and without a list.
    if (!login.ListArrived()) {
        std::cerr << "error: " << relay.Line().AccountUrl() << ": no device list after " << login.Attempt()
                  << " attempts\n";
        return kExitTransfer;
    }
    for (const AccountEntry& e : login.AccountList())
        std::cout << "mac=" << e.mac << " place=" << ValidUtf8(e.place) << "\n";
    return kExitOk;
}

}  // namespace morvane::cli
