#pragma once
// What the simulators' programs (morvane-devsim, morvane-relaysim) share:
// reading their options one at a time, and serving until a stop signal, a
// time limit (--exit-after) or the end of the program that started them
// (--exit-with-parent).
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>

namespace morvane::simtool {

// A decimal number within lo..hi, the whole text.
inline bool Number(const char* text, double lo, double hi, double* out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (!end || *end || end == text || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// The options in order. A missing or bad value ends the program with status
// 2 and a line that names the program and the option.
class Args {
public:
    Args(const char* program, int argc, char** argv) : program_(program), argc_(argc), argv_(argv) {}

    // Moves to the next option; false after the last.
    bool Next() {
        if (++i_ >= argc_) return false;
        arg_ = argv_[i_];
        return true;
    }
    const std::string& Arg() const { return arg_; }
    // "--version" with no value after it (the last option, or another option
    // next) asks for the program's version; "--version N" is the old
    // spelling of "--firmware-version N".
    bool AsksVersion() const { return arg_ == "--version" && (i_ + 1 >= argc_ || argv_[i_ + 1][0] == '-'); }

    const char* Value() {
        if (i_ + 1 >= argc_) {
            std::fprintf(stderr, "%s: %s needs a value\n", program_, arg_.c_str());
            std::exit(2);
        }
        return argv_[++i_];
    }
    double Number(double lo, double hi) {
        const char* v = Value();
        double d = 0;
        if (!simtool::Number(v, lo, hi, &d)) {
            std::fprintf(stderr, "%s: bad value for %s: %s\n", program_, arg_.c_str(), v);
            std::exit(2);
        }
        return d;
    }

    // --exit-after S and --exit-with-parent; true when the option was one.
    bool TakeLifeOption() {
        if (arg_ == "--exit-after") exitAfter = Number(0, 1e9);
        else if (arg_ == "--exit-with-parent") exitWithParent = true;
        else return false;
        return true;
    }
    double exitAfter = 0;
    bool exitWithParent = false;

private:
    const char* program_;
    int argc_;
    char** argv_;
    int i_ = 0;
    std::string arg_;
};

// Blocks SIGINT, SIGTERM, SIGHUP and the extra signals for the calling
// thread and the threads it starts afterwards (so that Serve takes them),
// and ignores SIGPIPE. The set, for Serve.
inline sigset_t BlockServeSignals(std::initializer_list<int> extra = {}) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    for (int s : extra) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return set;
}

// Waits until SIGINT, SIGTERM or SIGHUP, the time limit or the end of the
// parent; any other signal of the set goes to onSignal.
inline void Serve(const sigset_t& set, const Args& args, const std::function<void(int)>& onSignal = {}) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t parent = getppid();
    for (;;) {
        timespec wait{0, 200 * 1000 * 1000};
        const int sig = sigtimedwait(&set, nullptr, &wait);
        if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP) return;
        if (sig > 0 && onSignal) onSignal(sig);
        if (args.exitWithParent && getppid() != parent) return;  // the program that started us is gone
        if (args.exitAfter > 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= args.exitAfter)
            return;
    }
}

}  // namespace morvane::simtool
