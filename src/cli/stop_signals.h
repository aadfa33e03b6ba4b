// SIGINT and SIGTERM during a device command: the command ends in order
// (the device put back as it should be left) instead of the tool dying
// mid-transfer. A second signal tells a command to stop waiting for the
// device's confirmation. A closed standard output is ignored here, so that
// writes fail with EPIPE instead of killing the tool.
#pragma once

#include <signal.h>

#include <csignal>

namespace morvane::cli {

inline volatile std::sig_atomic_t gStopSignals = 0;

inline void OnStopSignal(int) { gStopSignals = gStopSignals + 1; }

class StopSignals {
public:
    StopSignals() {
        struct sigaction sa {};
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &oldInt_);
        sigaction(SIGTERM, &sa, &oldTerm_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &oldPipe_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
        sigaction(SIGPIPE, &oldPipe_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    // Signals taken since the program started.
    static int Count() { return gStopSignals; }

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
    struct sigaction oldPipe_ {};
};

}  // namespace morvane::cli
