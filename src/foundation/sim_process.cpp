/*
 * Runs the simulated device as a child process and reads the port path from the first line of its
 * stdout. Start stops any earlier child, then forks. A close-on-exec error pipe carries an exec
 * failure's errno back to the parent. Start then waits up to timeoutMs for a newline-ended line.
 * pid_ and out_ are the state shared by Start, Signal and Stop; Stop reaps the child and closes
 * the pipe, and the destructor calls Stop.
 */
#include "foundation/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

// Passed to execve so the child inherits this process's environment.
extern char** environ;

namespace morvane {

SimProcess::~SimProcess() { Stop(); }

std::string SimProcess::ProgramDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Falling back to "." makes the default program "./morvane-devsim", relative to the working
    // directory.
    if (ec) return ".";
    return exe.parent_path().string();
}

bool SimProcess::Start(const std::vector<std::string>& args, const std::string& program, int timeoutMs) {
    // Ensures one object never holds two children or leaks the older child's pipe.
    Stop();
    error_.clear();
    path_.clear();
    std::string exe = program.empty() ? ProgramDir() + "/morvane-devsim" : program;

    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        error_ = std::string("cannot create a pipe: ") + strerror(errno);
        return false;
    }
    std::vector<std::string> argvStore;
    argvStore.push_back(exe);
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The argv pointers point into argvStore, which must stay alive until execve; it does, being
    // in the same scope.
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child ends with this program however it ends (a signal, a crash,
    // SIGKILL): the kernel sends it SIGTERM when its parent goes away. Only
    // async-signal-safe calls between fork and exec.
    const pid_t parent = getpid();
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(pipefd[0]);
        close(pipefd[1]);
        error_ = std::string("cannot create a pipe: ") + strerror(errno);
        return false;
    }
    // Both pipes are close-on-exec, so a successful exec closes the child's copies. The parent's
    // read then sees end of file, or an int errno when exec failed.
    pid_t pid = fork();
    if (pid == 0) {
        close(errPipe[0]);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl, getppid has changed and no death signal would ever
        // come, so the child exits.
        if (getppid() != parent) _exit(127);  // the parent ended before the line above
        // dup2 clears close-on-exec on the new descriptor, so stdout survives exec while the
        // original pipe ends close.
        dup2(pipefd[1], STDOUT_FILENO);
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, STDIN_FILENO);
        execve(exe.c_str(), argv.data(), environ);
        const int err = errno;
        (void)!write(errPipe[1], &err, sizeof err);
        _exit(127);
    }
    // errno is saved now, before the close calls can change it.
    const int forkErr = pid < 0 ? errno : 0;
    close(pipefd[1]);
    close(errPipe[1]);
    int rc = forkErr;
    if (pid > 0) {
        int execErr = 0;
        // Returns once the child execs or exits, since only then is its write end closed.
        if (read(errPipe[0], &execErr, sizeof execErr) == sizeof execErr) {
            rc = execErr;
            // Reaps the failed child so it does not linger as a zombie.
            waitpid(pid, nullptr, 0);
        }
    }
    close(errPipe[0]);
    if (rc != 0) {
        close(pipefd[0]);
        error_ = exe + ": " + strerror(rc);
        return false;
    }
    pid_ = pid;
    out_ = pipefd[0];

    // First line of its output: the pseudo-terminal's path.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{out_, POLLIN, 0};
        // A timeout or an interrupted poll loops back and rechecks the deadline.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[256];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    auto nl = line.find('\n');
    // An empty first line counts as failure too. Stop then kills the child and closes the pipe.
    if (nl == std::string::npos || nl == 0) {
        error_ = "the simulated device did not start (" + exe + ")";
        Stop();
        return false;
    }
    // Anything read after the newline is dropped. A CR before it is stripped, so CR LF output
    // works too.
    path_ = line.substr(0, nl);
    if (path_.ends_with('\r')) path_.pop_back();
    return true;
}

// The pid_ > 0 guard keeps kill away from -1, which would signal every process the caller may
// signal.
bool SimProcess::Signal(int sig) const { return pid_ > 0 && kill(pid_, sig) == 0; }

void SimProcess::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // 100 polls of 20 ms give the child about 2 s to exit after SIGTERM before SIGKILL.
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) { pid_ = -1; break; }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    // Safe to call repeatedly: out_ is reset to -1, so a second Stop closes nothing.
    if (out_ >= 0) {
        close(out_);
        out_ = -1;
    }
}

}  // namespace morvane
