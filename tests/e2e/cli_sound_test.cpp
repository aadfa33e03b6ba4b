// morvane-cli sound against the simulated device on a pseudo-terminal:
// every block of an upload must be acknowledged, the last one too; the last
// short block keeps every sample; files that are not what the device plays
// or do not fit their place are refused before the device is asked
// anything; a stop signal ends an upload or a read in order; "Read ALL"
// replaces its file only when the whole memory is in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "foundation/sim_process.h"
#include "support/test_support.h"

extern char** environ;

namespace morvane {
namespace {

std::string Le(uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

struct WavFormat {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 8;
};

// A WAV file: RIFF header, "fmt " chunk, then "data" with the given size
// field (the sample count when negative).
std::string SoundWav(const std::string& samples, WavFormat f = {}, long dataSize = -1) {
    const uint32_t size = dataSize < 0 ? uint32_t(samples.size()) : uint32_t(dataSize);
    const uint16_t align = uint16_t(f.channels * f.bits / 8);
    return "RIFF" + Le(uint32_t(36 + samples.size()), 4) + "WAVEfmt " + Le(16, 4) + Le(f.format, 2) +
           Le(f.channels, 2) + Le(f.rate, 4) + Le(f.rate * align, 4) + Le(align, 2) + Le(f.bits, 2) + "data" +
           Le(size, 4) + samples;
}

// Samples that use every byte value but 0xFF, which slot uploads send as 0xFE.
std::string Samples(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 255) % 255);
    return s;
}

class CliSound : public ::testing::Test {
protected:
    void StartDevice(std::vector<std::string> args) {
        args.insert(args.end(), {"--log", dir.File("device.log"), "--save", dir.File("memory.bin"), "--exit-after",
                                 "120", "--seed", "7", "--no-sample"});
        ASSERT_TRUE(sim.Start(args, test::BinDir() + "/morvane-devsim")) << sim.Error();
    }
    // The device's memory once it has stopped.
    std::string Memory() {
        sim.Stop();
        return test::ReadFile(dir.File("memory.bin"));
    }
    // The names of the requests the device took, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        const std::string log = test::ReadFile(dir.File("device.log"));
        for (size_t start = 0; start < log.size();) {
            size_t end = log.find('\n', start);
            if (end == std::string::npos) end = log.size();
            const std::string line = log.substr(start, end - start);
            const size_t a = line.find('\t'), b = line.find('\t', a + 1);
            if (a != std::string::npos && b != std::string::npos) out.push_back(line.substr(a + 1, b - a - 1));
            start = end + 1;
        }
        return out;
    }
    size_t Count(const std::string& name) const {
        size_t n = 0;
        for (const std::string& s : Names()) n += s == name;
        return n;
    }
    std::vector<std::string> Args(std::vector<std::string> args) const {
        args.insert(args.begin(), {test::BinDir() + "/morvane-cli", "--port", sim.PortPath(), "--timeout", "10"});
        return args;
    }
    test::ProgramResult Cli(std::vector<std::string> args, int timeoutMs = 120000) {
        return test::RunProgram(Args(std::move(args)), test::ProgramEnv(dir), timeoutMs);
    }
    // Runs the tool, sends it the signal once the device has taken `requests`
    // requests named `name`, and returns its exit status (-1: not a normal
    // exit) and standard error.
    std::pair<int, std::string> CliStopped(std::vector<std::string> args, int sig, const std::string& name,
                                           size_t requests) {
        const std::vector<std::string> all = Args(std::move(args));
        std::vector<char*> argv;
        for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> env = test::ProgramEnv(dir);
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const std::string err = dir.File("err.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        if (pid < 0) return {-1, {}};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Count(name) < requests && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(pid, sig);
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::ReadFile(err)};
    }

    test::TempDir dir;
    SimProcess sim;
};

// 79 blocks for slot 2 (page 0x300): 78 whole ones and 250 samples, so the
// last block's samples reach past its 247th byte.
TEST_F(CliSound, EveryBlockIsAcknowledgedTheLastOneTooAndKeepsEverySample) {
    const std::string samples = Samples(78 * 256 + 250);
    test::WriteFile(dir.File("good.wav"), SoundWav(samples));
    struct Case {
        const char* what;
        std::vector<std::string> device;
        int status;
        size_t pagesHeld;
    } cases[] = {
        {"answering", {}, 0, 79},
        // The probe, the version read, the speed switch and 78 blocks: the
        // last block is taken by a device that no longer answers.
        {"silent after 81 requests", {"--silent-after", "81"}, 4, 78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> device = {"--type", "H", "--version", "93"};
        device.insert(device.end(), c.device.begin(), c.device.end());
        StartDevice(device);
        const test::ProgramResult r = Cli({"sound", "upload", "2", dir.File("good.wav")});
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::string mem = Memory();
        const size_t held = c.pagesHeld == 79 ? samples.size() : c.pagesHeld * 256;
        EXPECT_EQ(mem.substr(0x30000, held), samples.substr(0, held));
        EXPECT_EQ(mem.substr(0x30000 + held, 256 * 79 - held), std::string(256 * 79 - held, '\xFF'));
        if (c.status != 0) {
            EXPECT_NE(r.err.find("the sound upload failed at block 79 of 79: ERROR_WAV_UPload; slot 2 holds a "
                                 "partial sound: upload it again"),
                      std::string::npos)
                << r.err;
        }
        std::remove(dir.File("device.log").c_str());
    }
}

// What the device cannot play, or what does not fit its place, never
// reaches it: the tool names the fault and asks the device nothing.
TEST_F(CliSound, FilesTheDeviceCannotTakeAreRefusedBeforeAnythingIsSent) {
    const std::string samples = Samples(600);
    struct Case {
        const char* name;
        std::string content;
        const char* place;
        const char* says;
    } cases[] = {
        {"text.wav", std::string(40, 'x') + "the data of a text file\n" + std::string(3000, 'y'), "3",
         "Bad format: not a WAV file"},
        {"tiny.wav", "RIFFdata", "3", "Bad format: not a WAV file"},
        {"rate.wav", SoundWav(samples, {1, 1, 22050, 8}), "3", "Sound file format: 8Khz, 8bit, mono, PCM: the file has "
                                                           "22050 samples per second"},
        {"wide.wav", SoundWav(samples, {1, 2, 8000, 16}), "siren", "the file has 16-bit samples, 2 channels"},
        {"float.wav", SoundWav(samples, {3, 1, 8000, 8}), "dtmf", "the file has format 3 (not PCM)"},
        {"short.wav", SoundWav(samples, {}, 5000), "3", "the data chunk gives 5000 bytes of samples, the file holds 600"},
        {"empty.wav", SoundWav(""), "3", "no samples"},
        {"long.wav", SoundWav(Samples(255 * 256 + 1)), "3", "65281 bytes of samples; its place holds 65280"},
        {"image.bin", std::string(3583 * 256 - 1, '\x11'), "all", "917247 bytes; an image of the sound memory"},
    };
    StartDevice({"--type", "H", "--version", "93"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(dir.File(c.name), c.content);
        const test::ProgramResult r = Cli({"sound", "upload", c.place, dir.File(c.name)});
        EXPECT_EQ(r.status, 5) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    sim.Stop();
    EXPECT_TRUE(Names().empty());
}

// Ctrl-C or SIGTERM in the middle: nothing more is sent, the port goes back
// to 9600 baud before it is closed, and the tool says what the device holds
// or that the file was left alone.
TEST_F(CliSound, ASignalEndsTheTransferInOrder) {
    test::WriteFile(dir.File("long.wav"), SoundWav(Samples(500 * 256)));
    test::WriteFile(dir.File("mem.wav"), "what the user had");
    for (const int sig : {SIGINT, SIGTERM}) {
        for (const bool upload : {true, false}) {
            SCOPED_TRACE(std::string(sig == SIGINT ? "SIGINT " : "SIGTERM ") + (upload ? "upload" : "read"));
            // Lost acknowledgements slow the upload down (a re-send 0.1 s
            // later); the read takes 10 ms a page.
            StartDevice({"--type", "H", "--version", "93", "--drop-ack", "0.3", "--baud", "9600"});
            const std::string trace = dir.File("trace.txt");
            std::vector<std::string> args = {"--trace", trace, "sound"};
            if (upload) args.insert(args.end(), {"upload", "1", dir.File("long.wav")});
            else args.insert(args.end(), {"read-all", "--out", dir.File("mem.wav")});
            const auto [status, err] = CliStopped(args, sig, upload ? "page write" : "page read", 10);
            EXPECT_EQ(status, 4) << err;
            const size_t at = err.find(" was interrupted at block ");
            ASSERT_NE(at, std::string::npos) << err;
            const int block = std::stoi(err.substr(at + 26));
            EXPECT_GE(block, 3);
            if (upload) {
                EXPECT_NE(err.find(" of 500; slot 1 holds a partial sound: upload it again\n"), std::string::npos)
                    << err;
            } else {
                EXPECT_NE(err.find(" of 3583; " + dir.File("mem.wav") + " was not written\n"), std::string::npos)
                    << err;
                EXPECT_EQ(test::ReadFile(dir.File("mem.wav")), "what the user had");
            }
            sim.Stop();
            // Nothing after the block that was on its way.
            EXPECT_LE(Count(upload ? "page write" : "page read") - Count("acknowledgement dropped"),
                      size_t(block) + (upload ? 0 : 1));
            const std::string t = test::ReadFile(trace);
            const size_t speed = t.rfind("speed 9600 baud");
            ASSERT_NE(speed, std::string::npos);
            EXPECT_EQ(t.find("TX ", speed), std::string::npos) << t.substr(speed);
            EXPECT_NE(t.find(" close\n", speed), std::string::npos) << t.substr(speed);
            std::remove(dir.File("device.log").c_str());
        }
    }
}

// "Read ALL" into a file: the place is checked before the device is asked,
// a read that does not end leaves an existing file as it was, and a new
// file is its owner's only.
TEST_F(CliSound, ReadAllReplacesItsFileOnlyWhenTheWholeMemoryIsIn) {
    StartDevice({"--type", "H", "--version", "93", "--silent-after", "100"});
    test::WriteFile(dir.File("mine.wav"), "what the user had");
    test::ProgramResult r = Cli({"sound", "read-all", "--out", dir.File("mine.wav")});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_EQ(test::ReadFile(dir.File("mine.wav")), "what the user had");
    EXPECT_NE(r.err.find(dir.File("mine.wav") + " was not written"), std::string::npos) << r.err;
    sim.Stop();
    std::remove(dir.File("device.log").c_str());

    StartDevice({"--type", "H", "--version", "93"});
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    test::WriteFile(dir.File("plain"), "");
    for (const std::string& out : {dir.File("fifo"), dir.File("plain/mem.wav"), dir.File("gone/mem.wav")}) {
        SCOPED_TRACE(out);
        r = Cli({"sound", "read-all", "--out", out}, 20000);
        EXPECT_EQ(r.status, 5) << r.err;
    }
    EXPECT_TRUE(Names().empty());

    const mode_t old = ::umask(0);
    r = Cli({"sound", "read-all", "--out", dir.File("new.wav")});
    ::umask(old);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("new.wav").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string back = test::ReadFile(dir.File("new.wav"));
    EXPECT_EQ(back, Memory().substr(0x10000, 3583 * 256));
}

}  // namespace
}  // namespace morvane
