/*
 * Tests the simulated device over a pseudo-terminal, both in-process through PtyDevice driving a
 * DeviceModel and as the separate morvane-devsim program started with fork and exec. The helpers
 * open the terminal in raw non-blocking mode, write every byte while waiting for room, and collect
 * replies until a byte count or a deadline is reached. Program learns the terminal's path from the
 * child's first output line, and its destructor sends SIGTERM unless Wait has already reaped the
 * child. The tests check replies to probes, frames and AT commands, idle dropping of partial
 * frames, monitor traffic, option checks, and saving and logging.
 */
#include "devsim/bytes_text.h"
#include "devsim/devsim.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace morvane::devsim {
namespace {

int OpenRaw(const std::string& path) {
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, and O_NONBLOCK
    // keeps reads from hanging; raw mode stops the line discipline from altering binary frames or
    // carriage returns.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    if (fd >= 0 && tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    // Returns -1 only when open fails; a failed termios setup still returns the open descriptor.
    return fd;
}

void Send(int fd, const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // On a short write the loop continues from the offset reached; a return of 0 or -1, such
        // as EAGAIN on the non-blocking descriptor, waits up to 100 ms for room and retries.
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += size_t(n);
        else {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
        }
    }
}

// Reads until `count` bytes have arrived or the time is up.
Bytes ReadCount(int fd, size_t count, int timeoutMs = 5000) {
    Bytes out;
    // The deadline is computed once, so timeoutMs bounds the whole read rather than each poll.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        // A poll timeout or error loops back, and the deadline check above ends the loop.
        if (poll(&p, 1, int(left)) <= 0) continue;
        uint8_t buf[512];
        // Reads up to 512 bytes at a time, so the result can exceed count; asking for 1 byte may
        // return a whole 6-byte frame.
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) out.insert(out.end(), buf, buf + n);
    }
    return out;
}

// The probe request; the device answers with a 6-byte frame whose last byte is its type letter,
// 'H' by default and 'Q' under --type Q.
const Bytes kProbe{0x00, 0x00, 0xFF, 0x00, 0x01, 0xFE};

bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The program with the given arguments; the pseudo-terminal's path is the
// first line of its output. Ended with SIGTERM at the end of the scope.
struct Program {
    pid_t pid = -1;
    std::string path;
    explicit Program(const std::vector<std::string>& args) {
        const std::string exe = test::BinDir() + "/morvane-devsim";
        int out[2];
        if (pipe(out) != 0) return;
        // The child sends stdout into the pipe and stderr to /dev/null, and exits with 127 if
        // execv fails.
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        // The parent closes the write end so that its read sees EOF when the child exits without
        // printing; the path then stays empty, as it does when pipe or fork fails.
        close(out[1]);
        char ch;
        while (pid > 0 && read(out[0], &ch, 1) == 1 && ch != '\n') path += ch;
        close(out[0]);
    }
    // Waits for the program to end by itself; its exit status, -1 when killed.
    int Wait() {
        int status = 0;
        // A waitpid failure or death by a signal gives -1; clearing pid stops the destructor from
        // signalling a reaped process.
        if (waitpid(pid, &status, 0) != pid) return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Program() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

TEST(PtyDevice, ServesAcrossReopenAndDropsAnAbandonedFrame) {
    DeviceModel model;
    PtyDevice device(model);
    // The 400 ms pause below exceeds this idle time, so the partial page write is discarded.
    device.SetIdleMs(100);
    std::string error;
    ASSERT_TRUE(device.Start(&error)) << error;

    // The first open and close show that the device keeps serving after the terminal is closed and
    // reopened.
    int fd = OpenRaw(device.SlavePath());
    ASSERT_GE(fd, 0);
    Send(fd, kProbe);
    EXPECT_EQ(ReadCount(fd, 6), Frame(0xAB, 0, 0xFF, 'H'));
    close(fd);

    fd = OpenRaw(device.SlavePath());
    ASSERT_GE(fd, 0);
    // Half a page write, then silence: the device forgets it and answers the next request.
    Bytes block = BlockFrame(0xF6, 0x35, 0x00, Bytes(256, 7));
    Send(fd, Bytes(block.begin(), block.begin() + 100));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Send(fd, Frame(0, 0, 0xFE, 0));
    // The request sent after the silence gets a normal reply, so the leftover 100 bytes did not
    // swallow it.
    EXPECT_EQ(ReadCount(fd, 6), Frame(0xAB, 0, 0xFE, 93));
    Send(fd, block);
    // A complete page write is acknowledged with one byte equal to the frame's first byte.
    EXPECT_EQ(ReadCount(fd, 1), Bytes{block[0]});
    close(fd);
    device.Stop();
    // Bytes 0x35, 0x00 select page 0x350000, just as 0x35, 0x40 select 0x354000 in the program
    // test below.
    EXPECT_EQ(model.Read(0x350000), 7);
}

// The runner calls the model's time hook by itself: monitor traffic flows
// without requests and stops with the monitor.
TEST(PtyDevice, MonitorTrafficFlowsUntilTheMonitorIsSwitchedOff) {
    DeviceModel model;
    PtyDevice device(model);
    std::string error;
    ASSERT_TRUE(device.Start(&error)) << error;
    int fd = OpenRaw(device.SlavePath());
    ASSERT_GE(fd, 0);
    Send(fd, Frame(0, 0xFB, 1, 0));
    // The count of 4096 keeps the read going for the full second, so it gathers all monitor
    // traffic and not only the acknowledgement.
    Bytes on = ReadCount(fd, 4096, 1000);
    ASSERT_GE(on.size(), 6u);
    EXPECT_EQ(Bytes(on.begin(), on.begin() + 6), Frame(0xAB, 0xAC, 0, 1));
    EXPECT_TRUE(Contains(on, Text("\r\n+CREG: 0,1\r\n"))) << Str(on);
    Send(fd, Frame(0, 0xFB, 0, 0));
    EXPECT_TRUE(Contains(ReadCount(fd, 4096, 600), Frame(0xAB, 0xAC, 0, 0)));
    // After the switch-off acknowledgement, nothing more may arrive within 600 ms.
    EXPECT_TRUE(ReadCount(fd, 1, 600).empty());
    close(fd);
}

TEST(DevsimProgram, GsmModuleOptions) {
    {
        const std::string balance = "Egyenleg: 77 Ft, ervenyes: 2026.12.31";
        Program p({"--sim-pin", "4321", "--sim-locked", "--balance", balance, "--seed", "1", "--exit-after", "60"});
        ASSERT_FALSE(p.path.empty());
        int fd = OpenRaw(p.path);
        ASSERT_GE(fd, 0);
        Send(fd, Frame(0, 0xFD, 0, 0));
        EXPECT_EQ(ReadCount(fd, 6), Frame(0xAB, 0xAC, 0, 0));
        const std::pair<std::string, std::string> exchanges[] = {
            {"AT+CPIN?\r", "AT+CPIN?\r\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n"},
            {"AT+CPIN=\"1234\"\r", "AT+CPIN=\"1234\"\r\r\n+CME ERROR: 16\r\n"},
            {"AT+CPIN=\"4321\"\r", "AT+CPIN=\"4321\"\r\r\nOK\r\n"},
            {"ATD*102#;\r\n", "ATD*102#;\r\r\nOK\r\n\r\n+CUSD: 0, \"" + balance + "\",15\r\n"},
        };
        // Each reply begins with an echo of the request, and exactly reply.size() bytes are read,
        // so extra trailing output would fail the next exchange.
        for (const auto& [request, reply] : exchanges) {
            Send(fd, Text(request));
            EXPECT_EQ(Str(ReadCount(fd, reply.size())), reply);
        }
        close(fd);
    }
    {
        Program p({"--no-module", "--exit-after", "60"});
        ASSERT_FALSE(p.path.empty());
        int fd = OpenRaw(p.path);
        ASSERT_GE(fd, 0);
        Send(fd, Frame(0, 0xFD, 0, 0));
        EXPECT_EQ(ReadCount(fd, 6), Frame(0xAB, 0xAC, 0, 0));
        Send(fd, Text("AT\r"));
        // With --no-module, AT text gets no answer at all within 300 ms.
        EXPECT_TRUE(ReadCount(fd, 1, 300).empty());
        Send(fd, Frame(2, 2, 0, 0));
        Send(fd, Frame(2, 2, 2, 0));
        EXPECT_EQ(ReadCount(fd, 6), Frame(0xAB, 2, 2, 2));  // module not found
        close(fd);
    }
    for (std::vector<std::string> bad : {std::vector<std::string>{"--sim-pin", "12"}, {"--sim-pin", "12a4"},
                                         {"--balance", ""}, {"--balance", "a\"b"}}) {
        SCOPED_TRACE(bad[0] + " " + bad[1]);
        // A rejected option set prints no path, so the constructor's read ends at EOF, and Wait
        // must see exit status 2.
        Program p(bad);
        EXPECT_EQ(p.Wait(), 2);
    }
}

TEST(DevsimProgram, PrintsThePathServesSavesAndLogs) {
    test::TempDir dir;
    const std::string save = dir.File("memory.bin"), log = dir.File("requests.log");
    const std::string exe = test::BinDir() + "/morvane-devsim";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execl(exe.c_str(), exe.c_str(), "--type", "Q", "--version", "88", "--save", save.c_str(), "--log",
              log.c_str(), "--seed", "5", "--exit-after", "60", nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string path;
    char ch;
    while (read(out[0], &ch, 1) == 1 && ch != '\n') path += ch;
    close(out[0]);
    ASSERT_FALSE(path.empty()) << "no path from " << exe;

    int fd = OpenRaw(path);
    ASSERT_GE(fd, 0);
    Send(fd, kProbe);
    EXPECT_EQ(ReadCount(fd, 6), Frame(0xAB, 0, 0xFF, 'Q'));
    Bytes block = BlockFrame(0xF6, 0x35, 0x40, Bytes(256, 0x22));  // bus channel 1
    Send(fd, block);
    EXPECT_EQ(ReadCount(fd, 1), Bytes{block[0]});
    close(fd);

    // SIGUSR1 makes the program save; the loop polls up to 100 × 50 ms, or 5 s, for the file to
    // appear.
    kill(pid, SIGUSR1);
    std::ifstream saved;
    for (int i = 0; i < 100 && !saved.is_open(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        saved.open(save, std::ios::binary);
    }
    ASSERT_TRUE(saved.is_open());
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The file is read again after the exit with status 0, so the checks see the memory saved at
    // shutdown.
    std::ifstream final(save, std::ios::binary);
    Bytes memory((std::istreambuf_iterator<char>(final)), std::istreambuf_iterator<char>());
    ASSERT_EQ(memory.size(), DeviceModel::kMemorySize);
    EXPECT_EQ(memory[0x354000], 0x22);
    // Offset 0xFF of the saved memory holds the type letter given by --type.
    EXPECT_EQ(memory[0xFF], 'Q');
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    // Log entries are tab-separated and carry the request as spaced hex bytes.
    EXPECT_NE(text.str().find("\tprobe\t00 00 FF 00 01 FE\n"), std::string::npos);
    EXPECT_NE(text.str().find("\tpage write\t"), std::string::npos);
}

}  // namespace
}  // namespace morvane::devsim
