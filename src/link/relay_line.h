#pragma once
// The line to the Internet relay and the account service: the program's one
// queue of relay requests, shared by the launcher, the configurator and the
// account window.
//
// Requests go out one at a time in the order they were given, each as a
// fresh HTTP POST of its form fields. A request's fields are made when it
// goes out, not when it is queued: the account is read then, and the
// password is transformed with the key in force after every reply before it
// has been taken in (an "AES=" reply changes the key of the very next
// request). The reply reaches the caller on the thread that runs the poster's
// deliveries (the user-interface thread, or the command-line tool's poll
// loop), so nothing of the line is shared between threads.
//
// The transport is an HttpPoster: libcurl on a worker thread in the programs
// (curl_poster.h), a fake in the tests.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "link/relay_protocol.h"

namespace morvane {

// The outcome of one HTTP request.
struct HttpReply {
    bool ok = false;   // a reply with a success status arrived; body holds it
    int status = 0;    // the HTTP status, 0 when none arrived
    std::string body;
    std::string error;  // why it failed, with the system's reason
};

class HttpPoster {
public:
    virtual ~HttpPoster() = default;
    // Posts the form body (application/x-www-form-urlencoded) to the URL with
    // "Connection: close". `done` runs once with the outcome, on the thread
    // that delivers the poster's results; it may run before Post returns.
    virtual void Post(const std::string& url, const std::string& body,
                      std::function<void(const HttpReply&)> done) = 0;
};

// The account a relay request carries.
struct RelayAccount {
    std::string email;
    std::string password;  // as typed; only its transform leaves the program
    std::string mac;
};

// A relay password is in the program's memory from now on: the process is
// made non-dumpable (no core file, no tracing by the user's other programs)
// for the rest of the run. Copies of the password may stay in freed memory,
// so the flag is not given back when the password is let go.
void KeepPasswordOutOfDumps();

enum class RelayRequest {
    Data,      // device bytes ("c=")
    Poll,      // the device's answers
    Start,     // the start request ("db=1")
    Login,     // the account service's login ("macaddr=?")
    WebLogin,  // the launcher's login after the account window ("planIDmobile=")
};

class RelayLine {
public:
    struct Call {
        RelayRequest kind = RelayRequest::Poll;
        std::string hex;        // Data, WebLogin: the "c=" text
        RelayAccount account;   // Login: the typed user and password; WebLogin: the web account
        std::string planId;     // WebLogin: "planIDmobile="
        // The request state written at the end of the log lines (the
        // configurator's requests); unset for the others.
        std::function<int()> txCel;
        std::function<void(const HttpReply&)> done;  // may be empty
        // A re-send: while a request with the same bytes still waits in the
        // queue, that one goes out for both and this one is dropped (a slow
        // relay would otherwise gather re-sends faster than it answers).
        bool resend = false;
    };

    explicit RelayLine(HttpPoster& poster);
    ~RelayLine();
    RelayLine(const RelayLine&) = delete;
    RelayLine& operator=(const RelayLine&) = delete;

    // RelayUrl, and the account service's address.
    const std::string& RelayUrl() const { return relayUrl_; }
    void SetRelayUrl(std::string url) { relayUrl_ = std::move(url); }
    const std::string& AccountUrl() const { return accountUrl_; }
    void SetAccountUrl(std::string url) { accountUrl_ = std::move(url); }
    // Sent as "myown=".
    int32_t InstanceNumber() const { return instanceNumber_; }
    void SetInstanceNumber(int32_t n) { instanceNumber_ = n; }
    // RelayKey: the key of the password transform; 0 at start.
    uint32_t Key() const { return key_; }
    void SetKey(uint32_t key) { key_ = key; }

    // The account of the data, poll and start requests, asked for each
    // request as it goes out.
    std::function<RelayAccount()> Account;
    // One line of the request log ("LOGhttp.txt") and the request state, if any.
    std::function<void(const std::string& text, std::optional<int> txCel)> Log;
    // The random numbers of the password transform (the program's own
    // generator when unset).
    RandomInt Random;
    // The first request of the run to an address that ExposesPassword() is
    // about to go out (once for each such address).
    std::function<void(const std::string& url)> ExposedAddress;

    // Queues a request; it goes out when the ones before it are answered. A
    // start request while another waits, and a re-send (Call::resend) of
    // bytes that wait already, are dropped.
    void Send(Call call);
    // A request of this kind is queued or on its way.
    bool Pending(RelayRequest kind) const;
    bool Idle() const { return !inFlight_ && queue_.empty(); }
    // Forgets the queue and the request on its way (its reply is dropped).
    void CancelAll();

    // The text of a failure when the address is not set.
    static std::string MissingAddress(RelayRequest kind);

private:
    // The fields of a request as it goes out now.
    FormFields Fields(const Call& call);
    void Pump();
    void Finish(const Call& call, const HttpReply& reply);
    void Write(const Call& call, const std::string& text);

    HttpPoster& poster_;
    std::string relayUrl_;
    std::string accountUrl_;
    int32_t instanceNumber_ = 0;
    uint32_t key_ = 0;
    std::set<std::string> exposedSeen_;
    std::deque<Call> queue_;
    bool inFlight_ = false;
    std::optional<RelayRequest> inFlightKind_;
    bool pumping_ = false;
    // Replies arriving after CancelAll or the end of the line are dropped.
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace morvane
