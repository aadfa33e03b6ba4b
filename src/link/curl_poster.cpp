#include "link/curl_poster.h"

#include <curl/curl.h>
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

// libcurl's global state lives while any poster does; it is set up and torn
// down on the thread that makes and ends the posters.
std::mutex gGlobalMutex;
int gGlobalUsers = 0;

struct Transfer {
    std::string body;
    std::string statusLine;
    bool tooLarge = false;
    const std::atomic<bool>* stop = nullptr;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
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
    std::string line(data, n);
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        t->statusLine = line;
    }
    return n;
}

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

CurlPoster::CurlPoster() {
    {
        std::lock_guard<std::mutex> lock(gGlobalMutex);
        if (gGlobalUsers++ == 0) curl_global_init(CURL_GLOBAL_DEFAULT);
    }
    notifyFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    worker_ = std::thread([this] { Run(); });
}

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
    if (notifyFd_ >= 0) ::close(notifyFd_);
    std::lock_guard<std::mutex> lock(gGlobalMutex);
    if (--gGlobalUsers == 0) curl_global_cleanup();
}

void CurlPoster::SetTimeouts(int connectSeconds, int totalSeconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    connectSeconds_ = std::max(1, connectSeconds);
    totalSeconds_ = std::max(1, totalSeconds);
}

void CurlPoster::Post(const std::string& url, const std::string& body, std::function<void(const HttpReply&)> done) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(Job{url, body, std::move(done), {}});
    }
    wake_.notify_one();
}

void CurlPoster::Deliver() {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(notifyFd_, &count, sizeof count);
    std::deque<Job> ready;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ready.swap(results_);
    }
    // A callback may post again; that lands in jobs_, not in this batch.
    for (Job& job : ready)
        if (job.done) job.done(job.reply);
}

void CurlPoster::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job.reply = Perform(job.url, job.body);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            results_.push_back(std::move(job));
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(notifyFd_, &one, sizeof one);
    }
}

HttpReply CurlPoster::Perform(const std::string& url, const std::string& body) {
    HttpReply reply;
    int connectSeconds = 0, totalSeconds = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connectSeconds = connectSeconds_;
        totalSeconds = totalSeconds_;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        reply.error = url + ": the HTTP client cannot be started";
        return reply;
    }
    // Stopping abandons the request: the progress callback reads the flag.
    Transfer t;
    t.stop = &abort_;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, "Connection: close");
    headers = curl_slist_append(headers, "Expect:");
    const std::string agent = std::string("Morvane/") + kProgramVersion;
    const std::string noProxy = NoProxyList();

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(connectSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(totalSeconds));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    long osErrno = 0;
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    reply.status = int(status);
    if (rc != CURLE_OK) {
        std::string why = errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(rc));
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
        if (t.tooLarge) why = "the reply is larger than " + std::to_string(kReplyMax) + " bytes";
        if (osErrno != 0) {
            const std::string reason = std::strerror(int(osErrno));
            if (why.find(reason) == std::string::npos) why += " (" + reason + ")";
        }
        reply.error = url + ": " + why;
        return reply;
    }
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
