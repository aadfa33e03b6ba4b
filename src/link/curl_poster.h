#pragma once
// The relay's HTTP transport on libcurl.
//
// Requests are made on one worker thread of the poster, strictly in the order
// they were posted, each with a fresh connection ("Connection: close"),
// certificates verified for https, and bounded waits: a relay that does not
// answer ends as an error, never as a hang. Results wait in a queue until the
// host calls Deliver() on its own thread; NotifyFd() turns readable when
// results are waiting (a QSocketNotifier in the Qt program, the poll loop in
// the command-line tool), so the waiting thread never blocks on the network.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "link/relay_line.h"

namespace morvane {

class CurlPoster : public HttpPoster {
public:
    static constexpr int kConnectSeconds = 10;
    static constexpr int kTotalSeconds = 20;
    static constexpr size_t kReplyMax = 1 << 20;

    CurlPoster();
    // Stops the request on its way and drops the results not delivered.
    ~CurlPoster() override;
    CurlPoster(const CurlPoster&) = delete;
    CurlPoster& operator=(const CurlPoster&) = delete;

    void Post(const std::string& url, const std::string& body, std::function<void(const HttpReply&)> done) override;

    // Readable while results wait for Deliver().
    int NotifyFd() const { return notifyFd_; }
    // Runs the callbacks of the results that arrived, in their order.
    void Deliver();

    // The longest wait for the connection and for a whole request.
    void SetTimeouts(int connectSeconds, int totalSeconds);

private:
    struct Job {
        std::string url;
        std::string body;
        std::function<void(const HttpReply&)> done;
        HttpReply reply;
    };
    void Run();
    HttpReply Perform(const std::string& url, const std::string& body);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::deque<Job> results_;
    bool stopping_ = false;
    std::atomic<bool> abort_{false};
    int connectSeconds_ = kConnectSeconds;
    int totalSeconds_ = kTotalSeconds;
    int notifyFd_ = -1;
    std::thread worker_;
};

}  // namespace morvane
