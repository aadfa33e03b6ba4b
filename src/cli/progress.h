// Progress on standard error for the long commands: shown only when
// standard error is a terminal, so scripts see only the result lines.
#pragma once

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>
#include <utility>

namespace morvane::cli {

// "what: n/max" on one line of standard error, when it is a terminal.
class Progress {
public:
    explicit Progress(std::string what) : what_(std::move(what)), shown_(isatty(STDERR_FILENO) == 1) {}
    ~Progress() { Done(); }
    void Show(int n, int max) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        if (any_ && now - at_ < std::chrono::milliseconds(100) && n < max) return;
        at_ = now;
        any_ = true;
        std::cerr << "\r" << what_ << ": " << n << "/" << max << std::flush;
    }
    void Done() {
        if (shown_ && any_) std::cerr << "\n";
        any_ = false;
    }

private:
    std::string what_;
    bool shown_;
    bool any_ = false;
    std::chrono::steady_clock::time_point at_{};
};

// A count on one line of standard error, rewritten as it grows, when
// standard error is a terminal.
class ProgressLine {
public:
    explicit ProgressLine(std::string what) : what_(std::move(what)), shown_(isatty(STDERR_FILENO) == 1) {}
    ~ProgressLine() { Done(); }
    // Standard error is a terminal: the count is shown there.
    bool Shown() const { return shown_; }
    // The final count, written at once, and the line ended.
    void Total(int count) {
        if (!shown_) return;
        count_ = count;
        Done();
    }
    // At most ten times a second.
    void Show(int count) {
        if (!shown_) return;
        count_ = count;
        const auto now = std::chrono::steady_clock::now();
        if (written_ >= 0 && now - at_ < std::chrono::milliseconds(100)) return;
        Write(now);
    }
    void Done() {
        if (!shown_ || count_ < 0) return;
        if (written_ != count_) Write(std::chrono::steady_clock::now());
        std::cerr << "\n";
        count_ = written_ = -1;
    }

private:
    void Write(std::chrono::steady_clock::time_point now) {
        at_ = now;
        written_ = count_;
        std::cerr << "\r" << what_ << ": " << count_ << std::flush;
    }

    std::string what_;
    bool shown_;
    int count_ = -1;
    int written_ = -1;
    std::chrono::steady_clock::time_point at_{};
};

}  // namespace morvane::cli
