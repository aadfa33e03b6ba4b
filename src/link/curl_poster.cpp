/*
 * Runs HTTP POST requests one at a time on a worker thread, using a libcurl that is loaded at run
 * time, and hands the replies back on the host's thread. Post queues a job under mutex_ and wakes
 * the worker. Run takes the jobs in order, calls Perform, moves each finished job to results_ and
 * bumps the eventfd, and Deliver drains the eventfd and runs the callbacks. The library's function
 * pointers come from one lazily built CurlApi, and GlobalUse counts the workers that share
 * libcurl's process-wide state. Shutdown sets abort_, which the progress callback reads to end a
 * transfer in flight.
 */
#include "link/curl_poster.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "morvane/build_info.h"

namespace morvane {

namespace {

// libcurl is loaded at the first request, not with the program: loading it
// and its TLS libraries costs every start tens of milliseconds, and most runs
// never reach the relay. The header gives the types and constants only; every
// call goes through these pointers. Once loaded, the library stays for the
// rest of the process.
constexpr const char* kCurlLibrary = "libcurl.so.4";

// The pointer types come from the header's declarations, so every call through them is checked
// against the real signature. Either every pointer is set and error is empty, or every pointer is
// null and error says why; callers test error, never the pointers.
struct CurlApi {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_global_cleanup) global_cleanup = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    std::string error;  // why the library is not usable; empty when it is
};

// dlerror returns null when no error is pending; the fallback keeps the message from being empty.
std::string DlError() {
    const char* why = ::dlerror();
    return why ? why : "unknown error";
}

template <typename F>
bool Resolve(void* library, const char* name, F& fn, std::string& error) {
    ::dlerror();
    void* symbol = ::dlsym(library, name);
    if (!symbol) {
        error = std::string(kCurlLibrary) + " has no " + name + ": " + DlError();
        return false;
    }
    fn = reinterpret_cast<F>(symbol);
    return true;
}

// Loads the library once, on whichever worker asks first.
const CurlApi& Curl() {
    // A function-local static is built once even when several workers call at the same time. A
    // failed load is kept as well, so later calls report the same error without trying again.
    static const CurlApi api = [] {
        CurlApi a;
        void* library = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            a.error = std::string("cannot load ") + kCurlLibrary + ": " + DlError();
            return a;
        }
        // && stops at the first missing symbol, and that symbol's message stays in a.error.
        const bool complete = Resolve(library, "curl_global_init", a.global_init, a.error) &&
                              Resolve(library, "curl_global_cleanup", a.global_cleanup, a.error) &&
                              Resolve(library, "curl_easy_init", a.easy_init, a.error) &&
                              Resolve(library, "curl_easy_setopt", a.easy_setopt, a.error) &&
                              Resolve(library, "curl_easy_perform", a.easy_perform, a.error) &&
                              Resolve(library, "curl_easy_getinfo", a.easy_getinfo, a.error) &&
                              Resolve(library, "curl_easy_cleanup", a.easy_cleanup, a.error) &&
                              Resolve(library, "curl_easy_strerror", a.easy_strerror, a.error) &&
                              Resolve(library, "curl_slist_append", a.slist_append, a.error) &&
                              Resolve(library, "curl_slist_free_all", a.slist_free_all, a.error);
        // After a partial load the library is closed and every pointer is reset, so no pointer
        // into the unloaded library survives; only the error text is carried over.
        if (!complete) {
            ::dlclose(library);
            std::string error = std::move(a.error);
            a = CurlApi{};
            a.error = std::move(error);
        }
        return a;
    }();
    return api;
}

// libcurl's global state lives while any poster's worker has made a request
// and not yet ended: the first such worker sets it up, the last one to end
// tears it down.
std::mutex gGlobalMutex;
// Guarded by gGlobalMutex; counts the GlobalUse objects that have taken the global state.
int gGlobalUsers = 0;

// One worker's share of the global state. Take counts in at most once, and the destructor counts
// out only if Take ran, so a worker whose library never loaded never calls the cleanup.
class GlobalUse {
public:
    GlobalUse() = default;
    GlobalUse(const GlobalUse&) = delete;
    GlobalUse& operator=(const GlobalUse&) = delete;
    ~GlobalUse() {
        if (!api_) return;
        std::lock_guard<std::mutex> lock(gGlobalMutex);
        if (--gGlobalUsers == 0) api_->global_cleanup();
    }
    // Before the worker's first easy handle; later calls do nothing.
    void Take(const CurlApi& api) {
        if (api_) return;
        std::lock_guard<std::mutex> lock(gGlobalMutex);
        // Only the step from 0 to 1 initialises; with two workers, the second Take just raises the
        // count to 2.
        if (gGlobalUsers++ == 0) api.global_init(CURL_GLOBAL_DEFAULT);
        api_ = &api;
    }

private:
    const CurlApi* api_ = nullptr;
};

// Per-request state shared with the three callbacks through their user pointers; it lives on
// Perform's stack while easy_perform runs.
struct Transfer {
    std::string body;
    std::string statusLine;
    bool tooLarge = false;
    const std::atomic<bool>* stop = nullptr;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Checked before appending, so body never grows past kReplyMax (1048576 bytes). With 1048000
    // bytes held, a 1000-byte chunk is refused and none of it is kept.
    if (t->body.size() + n > CurlPoster::kReplyMax) {
        t->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    t->body.append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // libcurl calls this once per header line, line ending included. Only status lines are kept,
    // and the last one seen wins.
    std::string line(data, n);
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        t->statusLine = line;
    }
    return n;
}

// Called periodically during the transfer because NOPROGRESS is turned off; a nonzero return makes
// libcurl abort it.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* t = static_cast<Transfer*>(user);
    return t->stop && t->stop->load() ? 1 : 0;
}

// Loopback addresses never go through a proxy the environment names, so the
// local relay service is reached directly; other hosts keep the user's
// proxy settings.
std::string NoProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* v = std::getenv(name); v && *v) {
            list = std::string(v) + "," + list;
            break;
        }
    }
    return list;
}

}  // namespace

// The members are initialised before the body and the thread is started last, so Run sees a ready
// queue and notifyFd_.
CurlPoster::CurlPoster() {
    notifyFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    worker_ = std::thread([this] { Run(); });
}

// Under the lock the worker is told to stop and both queues are emptied, so queued jobs never run
// and undelivered callbacks never fire; abort_ ends a request in flight through OnProgress.
CurlPoster::~CurlPoster() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        abort_ = true;
        jobs_.clear();
        results_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    // Closed only after the join, because the worker may still write to it.
    if (notifyFd_ >= 0) ::close(notifyFd_);
}

void CurlPoster::SetTimeouts(int connectSeconds, int totalSeconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Values below 1 become 1, because a zero timeout in libcurl means no limit and a silent relay
    // could then hold the worker forever.
    connectSeconds_ = std::max(1, connectSeconds);
    totalSeconds_ = std::max(1, totalSeconds);
}

void CurlPoster::Post(const std::string& url, const std::string& body, std::function<void(const HttpReply&)> done) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The reply starts empty; Perform fills it on the worker.
        jobs_.push_back(Job{url, body, std::move(done), {}});
    }
    // Notified after the lock is released, so the woken worker does not block on it at once.
    wake_.notify_one();
}

void CurlPoster::Deliver() {
    uint64_t count = 0;
    // Reading resets the eventfd counter to zero; the fd is nonblocking, so a read with nothing
    // pending just fails. A result pushed after this read raises the counter again, so no wakeup
    // is lost; at worst a later Deliver finds nothing.
    [[maybe_unused]] const ssize_t n = ::read(notifyFd_, &count, sizeof count);
    std::deque<Job> ready;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The swap happens under the lock and the callbacks run outside it, so a callback can call
        // Post without deadlocking on mutex_.
        ready.swap(results_);
    }
    // A callback may post again; that lands in jobs_, not in this batch.
    for (Job& job : ready)
        if (job.done) job.done(job.reply);
}

void CurlPoster::Run() {
    GlobalUse global;  // held from the first request until the worker ends
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // stopping_ is tested first, so jobs still queued at shutdown are abandoned.
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // The global state is taken only when the library loaded; otherwise Perform puts the load
        // error in the reply.
        if (const CurlApi& api = Curl(); api.error.empty()) global.Take(api);
        job.reply = Perform(job.url, job.body);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The destructor has already emptied results_, so a job that finishes during shutdown
            // is dropped here instead of being queued with no one to deliver it.
            if (stopping_) return;
            results_.push_back(std::move(job));
        }
        const uint64_t one = 1;
        // Adds 1 to the eventfd counter, which makes NotifyFd readable for the host's loop.
        [[maybe_unused]] const ssize_t n = ::write(notifyFd_, &one, sizeof one);
    }
}

HttpReply CurlPoster::Perform(const std::string& url, const std::string& body) {
    HttpReply reply;
    // Copied under the lock, so a SetTimeouts call during a transfer affects only the next
    // request.
    int connectSeconds = 0, totalSeconds = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connectSeconds = connectSeconds_;
        totalSeconds = totalSeconds_;
    }
    const CurlApi& api = Curl();
    if (!api.error.empty()) {
        reply.error = url + ": the HTTP client cannot be started: " + api.error;
        return reply;
    }
    CURL* curl = api.easy_init();
    if (!curl) {
        reply.error = url + ": the HTTP client cannot be started";
        return reply;
    }
    // Stopping abandons the request: the progress callback reads the flag.
    Transfer t;
    t.stop = &abort_;
    // libcurl writes its detailed message here. The buffer must outlive easy_perform, and as a
    // local of this function it does.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    headers = api.slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    headers = api.slist_append(headers, "Connection: close");
    // An empty Expect header stops libcurl from sending Expect: 100-continue and waiting for the
    // server's go-ahead before the body.
    headers = api.slist_append(headers, "Expect:");
    const std::string agent = std::string("Morvane/") + kProgramVersion;
    const std::string noProxy = NoProxyList();

    api.easy_setopt(curl, CURLOPT_URL, url.c_str());
    api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api.easy_setopt(curl, CURLOPT_POST, 1L);
    // The size is set before the data, so libcurl does not measure the body with strlen.
    // CURLOPT_POSTFIELDS keeps the pointer, not a copy; body refers to the job's string, which
    // stays alive until Perform returns.
    api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    api.easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    api.easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    // Together with the Connection: close header, these make every request open its own
    // connection.
    api.easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    api.easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    api.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    api.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, since this runs on a worker thread.
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(curl, CURLOPT_NOPROXY, noProxy.c_str());
    api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(connectSeconds));
    api.easy_setopt(curl, CURLOPT_TIMEOUT, long(totalSeconds));
    api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    api.easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    api.easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    api.easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    api.easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode rc = api.easy_perform(curl);
    long status = 0;
    // Read before easy_cleanup frees the handle; status stays 0 when no response arrived.
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    long osErrno = 0;
    api.easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
    api.slist_free_all(headers);
    api.easy_cleanup(curl);

    reply.status = int(status);
    if (rc != CURLE_OK) {
        // The detailed buffer is preferred over the generic text for the code, and trailing line
        // endings are trimmed.
        std::string why = errorText[0] ? std::string(errorText) : std::string(api.easy_strerror(rc));
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
        // A refusal from OnBody surfaces as a write error, so its text is replaced by the size
        // message.
        if (t.tooLarge) why = "the reply is larger than " + std::to_string(kReplyMax) + " bytes";
        if (osErrno != 0) {
            const std::string reason = std::strerror(int(osErrno));
            // The OS reason is appended only when the text does not already contain it; a message
            // that already ends in "Connection refused" gets no second copy.
            if (why.find(reason) == std::string::npos) why += " (" + reason + ")";
        }
        reply.error = url + ": " + why;
        return reply;
    }
    // A transfer that completed with a status outside 200..299 is still an error; reply.status
    // keeps the code either way.
    if (status < 200 || status > 299) {
        std::string line = t.statusLine;
        // "HTTP/1.1 503 Service Unavailable" -> "HTTP 503 Service Unavailable"
        if (const size_t blank = line.find(' '); blank != std::string::npos) line = "HTTP" + line.substr(blank);
        else line = "HTTP " + std::to_string(status);
        reply.error = url + ": " + line;
        return reply;
    }
    reply.ok = true;
    reply.body = std::move(t.body);
    return reply;
}

}  // namespace morvane
