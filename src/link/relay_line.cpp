/*
 * Queues relay requests and posts them one at a time through the HttpPoster, building each
 * request's form fields only when it leaves the queue. Send drops duplicate calls and calls Pump.
 * Pump takes calls off the front, logs them, fails them at once when no address is set, and
 * otherwise posts them and marks one call as in flight. The reply callback clears that mark, runs
 * Finish and pumps again. A shared generation counter, bumped by CancelAll and released with the
 * line, lets a late reply see that the line was cancelled or destroyed and do nothing.
 */
#include "link/relay_line.h"

#include <sys/prctl.h>

#include <utility>

namespace morvane {

// Runs before every transform; calling it again sets the same flag, so the order of Login,
// WebLogin and data requests does not matter.
void KeepPasswordOutOfDumps() { prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

RelayLine::RelayLine(HttpPoster& poster) : poster_(poster) {}

RelayLine::~RelayLine() { CancelAll(); }

// Only queued calls are compared, never the one in flight. So a second Start is dropped while
// another Start waits, but is queued when the first is already posted. A resent Data call with hex
// "0A0B" is dropped only while a waiting Data call has the same hex.
void RelayLine::Send(Call call) {
    for (const Call& waiting : queue_) {
        if (waiting.kind != call.kind) continue;
        if (call.kind == RelayRequest::Start) return;
        if (call.kind == RelayRequest::Data && call.resend && waiting.hex == call.hex) return;
    }
    queue_.push_back(std::move(call));
    // With nothing in flight the call is posted before Send returns.
    Pump();
}

bool RelayLine::Pending(RelayRequest kind) const {
    // Counts the posted call as well as the queued ones, so a caller can avoid stacking a second
    // request of a kind that has not been answered yet.
    if (inFlight_ && inFlightKind_ == kind) return true;
    for (const Call& c : queue_)
        if (c.kind == kind) return true;
    return false;
}

void RelayLine::CancelAll() {
    queue_.clear();
    inFlight_ = false;
    inFlightKind_.reset();
    // The posted call's reply callback compares against this number and returns on a mismatch.
    // Clearing inFlight_ lets the next Send go out at once instead of waiting for that reply.
    ++*generation_;
}

std::string RelayLine::MissingAddress(RelayRequest kind) {
    if (kind == RelayRequest::Login)
        return "The account service address is missing: no relay address is set (serverIP.txt, the "
               "\"AccountURL\" or \"RelayURL\" setting)";
    return "The relay address is missing: none is set (serverIP.txt or the \"RelayURL\" setting)";
}

FormFields RelayLine::Fields(const Call& call) {
    // key_ is read when Fields runs, which is when the call leaves the queue, so a key set by the
    // previous reply's handler is already in force.
    auto transform = [this](const std::string& password) {
        KeepPasswordOutOfDumps();
        return Random ? PasswordTransform(password, key_, Random) : PasswordTransform(password, key_);
    };
    const std::string myown = std::to_string(instanceNumber_);
    switch (call.kind) {
    case RelayRequest::Login:
        return {{"v", "3"},
                {"email", call.account.email},
                {"password", transform(call.account.password)},
                {"macaddr", "?"},
                {"myown", myown}};
    case RelayRequest::WebLogin:
        return {{"v", "3"},
                {"email", call.account.email},
                {"password", transform(call.account.password)},
                {"planIDmobile", call.planId},
                {"c", call.hex},
                {"myown", myown}};
    default:
        break;
    }
    // Data, Poll and Start take their account from the Account callback at send time. Without one,
    // email, password and macaddr are empty. A Data call gives v, email, password, macaddr, c,
    // myown; a Start gives v, email, password, macaddr, myown, db=1.
    const RelayAccount account = Account ? Account() : RelayAccount{};
    FormFields fields{{"v", "3"},
                      {"email", account.email},
                      {"password", transform(account.password)},
                      {"macaddr", account.mac}};
    if (call.kind == RelayRequest::Data) fields.push_back({"c", call.hex});
    fields.push_back({"myown", myown});
    if (call.kind == RelayRequest::Start) fields.push_back({"db", "1"});
    return fields;
}

void RelayLine::Write(const Call& call, const std::string& text) {
    if (Log) Log(text, call.txCel ? std::optional<int>(call.txCel()) : std::nullopt);
}

// One request at a time: the next one is made only when the reply before it
// has been taken in, so a key handed out by that reply is already in force.
void RelayLine::Pump() {
    // Post may run its callback before returning, and that callback, or a done handler calling
    // Send, re-enters Pump. The flag makes the inner call return, and this while loop then takes
    // the next call, so the stack does not grow with the queue.
    if (pumping_) return;
    pumping_ = true;
    while (!inFlight_ && !queue_.empty()) {
        Call call = std::move(queue_.front());
        queue_.pop_front();
        const FormFields fields = Fields(call);
        const std::string comma = CommaText(fields);
        switch (call.kind) {
        case RelayRequest::Data: Write(call, "HTTP" + comma + " data:" + call.hex); break;
        case RelayRequest::Poll:
        case RelayRequest::Start: Write(call, "Start HTTP" + comma); break;
        case RelayRequest::Login:
        case RelayRequest::WebLogin: Write(call, "Login HTTP" + comma); break;
        }
        // Only Login goes to the account address; WebLogin and all relay requests go to relayUrl_.
        const std::string& url = call.kind == RelayRequest::Login ? accountUrl_ : relayUrl_;
        // A missing address fails the call without posting: Finish logs the error and runs done,
        // and the loop goes on with the next call.
        if (url.empty()) {
            HttpReply missing;
            missing.error = MissingAddress(call.kind);
            Finish(call, missing);
            continue;
        }
        // insert().second is true only the first time an exposed address is seen in this line's
        // lifetime. The address is recorded even when no ExposedAddress callback is set.
        if (ExposesPassword(url) && exposedSeen_.insert(url).second && ExposedAddress) ExposedAddress(url);
        inFlight_ = true;
        inFlightKind_ = call.kind;
        // The callback holds a weak pointer rather than relying on the line: after the line is
        // destroyed the lock fails and `this` is never touched.
        std::weak_ptr<int> token = generation_;
        const int generation = *generation_;
        // std::function needs a copyable callable, so the moved-out call is held through a
        // shared_ptr instead of being captured by value.
        auto shared = std::make_shared<Call>(std::move(call));
        poster_.Post(url, FormBody(fields), [this, token, generation, shared](const HttpReply& reply) {
            const std::shared_ptr<int> alive = token.lock();
            if (!alive || *alive != generation) return;  // cancelled, or the line is gone
            // The mark is cleared before Finish, so a Send made from the done handler can post at
            // once; the Pump below then finds inFlight_ set and returns.
            inFlight_ = false;
            inFlightKind_.reset();
            Finish(*shared, reply);
            Pump();
        });
    }
    pumping_ = false;
}

void RelayLine::Finish(const Call& call, const HttpReply& reply) {
    if (reply.ok) Write(call, "SEND Ok./RX:" + reply.body);
    else Write(call, "ERROR: " + reply.error);
    if (call.done) call.done(reply);
}

}  // namespace morvane
