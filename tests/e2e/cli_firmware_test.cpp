// morvane-cli firmware and sound against the simulated device on a
// pseudo-terminal: a framed download of a synthetic image into the device's
// memory from page 0x3E00 with the FPGA start and the identity read after
// it, acknowledgements lost or damaged on the way, a device that stops
// answering, the legacy transfer's 255 blocks and its stop at a missing or
// wrong block index, the read-back check, the confirmation, a stop signal in
// the middle, images and folders refused before anything is sent and the
// exit status 7 of a device whose firmware is not older than the image or
// that takes none; the sound slots, "Write ALL" and "Read ALL".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "foundation/sim_process.h"
#include "support/test_support.h"

extern char** environ;

namespace morvane {
namespace {

constexpr size_t kImageSize = 131056;
constexpr uint32_t kImageBase = 0x3E0000;

std::string HexText(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        s += digits[b >> 4];
        s += digits[b & 15];
        if (i % 32 == 31) s += "\r\n";  // line breaks are skipped by the conversion
    }
    return s;
}

// A synthetic image: random bytes ending in a run of 0xFF.
std::string SyntheticImage(unsigned seed) {
    std::mt19937 rng(seed);
    std::string b(kImageSize, '\xFF');
    for (size_t i = 0; i < kImageSize - 3000; ++i) b[i] = static_cast<char>(rng() & 0xFF);
    return b;
}

class CliFirmware : public ::testing::Test {
protected:
    void SetUp() override { ::mkdir(dir.File("fw").c_str(), 0700); }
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
    // Requests by name, in order: the bytes as hexadecimal text.
    std::vector<std::string> Requests(const std::string& name) const {
        std::vector<std::string> out;
        const std::string log = test::ReadFile(dir.File("device.log"));
        for (size_t start = 0; start < log.size();) {
            size_t end = log.find('\n', start);
            if (end == std::string::npos) end = log.size();
            const std::string line = log.substr(start, end - start);
            const size_t tab = line.find('\t');
            if (tab != std::string::npos && line.compare(tab + 1, name.size() + 1, name + "\t") == 0)
                out.push_back(line.substr(tab + name.size() + 2));
            start = end + 1;
        }
        return out;
    }
    // The names of the requests in order.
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
    void PutSlot(int slot, const std::string& bytes) {
        test::WriteFile(dir.File("fw/slot" + std::to_string(slot) + ".hex"), HexText(bytes));
    }
    test::ProgramResult Cli(std::vector<std::string> args, int timeoutMs = 120000) {
        args.insert(args.begin(), {test::BinDir() + "/morvane-cli", "--port", sim.PortPath(), "--timeout", "10"});
        std::vector<std::string> env = test::ProgramEnv(dir);
        env.push_back("MORVANE_FIRMWARE_DIR=" + dir.File("fw"));
        env.push_back("TMPDIR=" + dir.Path());
        return test::RunProgram(args, env, timeoutMs);
    }

    test::TempDir dir;
    SimProcess sim;
};

// The page numbers of the page writes the device took.
std::vector<int> PagesOf(const std::vector<std::string>& writes) {
    std::vector<int> pages;
    for (const std::string& w : writes) pages.push_back(std::stoi(w.substr(6, 2), nullptr, 16) << 8 | std::stoi(w.substr(9, 2), nullptr, 16));
    return pages;
}

TEST_F(CliFirmware, FramedDownloadLeavesTheImageFromPage3E00ThenStartsTheFpga) {
    const std::string image = SyntheticImage(1);
    PutSlot(1, image);  // kind 10 with firmware 93 or later
    StartDevice({"--type", "H", "--version", "93"});
    const test::ProgramResult r = Cli({"firmware", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "processor=J10/ Tarvex GSM firmware=93 hardware=72 boot=3\ndone\n");
    const std::string mem = Memory();
    ASSERT_EQ(mem.size(), 0x400000u);
    EXPECT_EQ(mem.substr(kImageBase, kImageSize), image);
    EXPECT_EQ(mem.substr(kImageBase + kImageSize, 16), std::string(16, '\0'));
    // A write the device was slow to answer goes out again: the pages in
    // their order, each once.
    std::vector<int> pages = PagesOf(Requests("page write"));
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    ASSERT_EQ(pages.size(), 512u);
    EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end()));
    EXPECT_EQ(pages.front(), 0x3E00);
    EXPECT_EQ(pages.back(), 0x3FFF);
    // The speed switch before the blocks, the FPGA start after them, then the identity.
    std::vector<std::string> names = Names();
    std::erase(names, "page write");
    EXPECT_EQ(names, (std::vector<std::string>{"probe", "version read", "processor identification", "speed switch",
                                               "FPGA start", "version read"}));
    EXPECT_EQ(Requests("FPGA start"), std::vector<std::string>{"00 F9 AA 00 5D A2"});
}

TEST_F(CliFirmware, LostOrDamagedAcknowledgementsGetTheSameBlockAgain) {
    const std::string image = SyntheticImage(2);
    PutSlot(1, image);
    StartDevice({"--type", "H", "--version", "93", "--drop-ack", "0.03", "--corrupt-ack", "0.03"});
    const test::ProgramResult r = Cli({"firmware", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string mem = Memory();
    EXPECT_EQ(mem.substr(kImageBase, kImageSize), image);
    const std::vector<int> pages = PagesOf(Requests("page write"));
    EXPECT_GT(pages.size(), 520u);  // the seed meets faults
    // Every block after a lost acknowledgement is the same block again.
    for (size_t i = 1; i < pages.size(); ++i)
        ASSERT_TRUE(pages[i] == pages[i - 1] || pages[i] == pages[i - 1] + 1) << "at write " << i;
    EXPECT_EQ(Requests("FPGA start").size(), 1u);
}

TEST_F(CliFirmware, ADeviceThatStopsAnsweringEndsWithErrorCommunication) {
    PutSlot(1, SyntheticImage(3));
    // probe, version read, identification, speed switch and 20 blocks are answered.
    StartDevice({"--type", "H", "--version", "93", "--silent-after", "24"});
    const test::ProgramResult r = Cli({"--trace", dir.File("trace.txt"), "firmware", "--yes"});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("ERROR communication!"), std::string::npos) << r.err;
    EXPECT_TRUE(Requests("FPGA start").empty());
    // Block 20 goes out 30 times, then the download stops: counted where the
    // tool sends, as the port is closed right after the last send and the
    // terminal pair may not hand that one to the device first.
    const std::string block20 = Requests("unanswered (silent) page write").at(0).substr(0, 11);
    ASSERT_EQ(block20.substr(3), "F6 3E 14");
    const std::string trace = test::ReadFile(dir.File("trace.txt"));
    size_t sent = 0, otherBlocks = 0;
    for (size_t at = trace.find(" TX "); at != std::string::npos; at = trace.find(" TX ", at + 1)) {
        const size_t bytes = trace.find(' ', trace.find("TxCel=", at)) + 1;
        if (trace.compare(bytes, 11, block20) == 0) ++sent;
        else if (trace.compare(bytes + 3, 5, "F6 3E") == 0 && trace.compare(bytes + 9, 2, "14") > 0) ++otherBlocks;
    }
    EXPECT_EQ(sent, 30u);
    EXPECT_EQ(otherBlocks, 0u);
    const std::vector<std::string> unanswered = Requests("unanswered (silent) page write");
    EXPECT_LE(unanswered.size(), 30u);
    for (const std::string& w : unanswered) EXPECT_EQ(w.substr(0, 11), block20);
    EXPECT_EQ(r.out, "processor=J10/ Tarvex GSM firmware=93 hardware=72 boot=3\n");
}

TEST_F(CliFirmware, LegacyTransferSends255BlocksThenStartsTheFpga) {
    const std::string image = SyntheticImage(4);
    PutSlot(6, image);  // kind 10 below firmware 93
    StartDevice({"--type", "H", "--version", "80"});
    const test::ProgramResult r = Cli({"firmware", "--verify", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Requests("legacy transfer start"), std::vector<std::string>{"00 FA 3E 00 C8 37"});
    EXPECT_EQ(Requests("raw block").size(), 255u);
    EXPECT_EQ(Requests("page read").size(), 255u);  // the read-back of what was sent
    EXPECT_EQ(Requests("FPGA start").size(), 1u);
    const std::string mem = Memory();
    EXPECT_EQ(mem.substr(kImageBase, 255 * 256), image.substr(0, 255 * 256));
}

TEST_F(CliFirmware, VerifyReadsThePagesBackBeforeTheFpgaStart) {
    PutSlot(1, SyntheticImage(5));
    StartDevice({"--type", "H", "--version", "93"});
    const test::ProgramResult r = Cli({"firmware", "--verify", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names = Names();
    const auto lastRead = std::find(names.rbegin(), names.rend(), "page read");
    const auto fpga = std::find(names.rbegin(), names.rend(), "FPGA start");
    ASSERT_NE(fpga, names.rend());
    EXPECT_LT(fpga, lastRead);  // (reverse order) the FPGA start comes after the last read
    EXPECT_EQ(Requests("page read").size(), 512u);
}

// Every row of the processor table compares the image with the device's
// firmware: a Tarvex and a 4G device whose firmware is newer than the image.
TEST_F(CliFirmware, NoNewerImageExitsSevenUnlessForced) {
    const struct {
        const char* type;
        const char* version;
        int slot;
    } cases[] = {{"H", "96", 1}, {"N", "97", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        PutSlot(c.slot, SyntheticImage(6));
        StartDevice({"--type", c.type, "--version", c.version});
        test::ProgramResult r = Cli({"firmware", "--yes"});
        EXPECT_EQ(r.status, 7) << r.err;
        EXPECT_NE(r.err.find("No new firmware available!"), std::string::npos) << r.err;
        EXPECT_TRUE(Requests("page write").empty());
        r = Cli({"firmware", "--force", "--yes"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("the image is not newer"), std::string::npos) << r.err;
        EXPECT_EQ(Requests("page write").size(), 512u);
        sim.Stop();
        std::remove(dir.File("device.log").c_str());
    }
}

// The device is told what it gets before anything is sent, and the
// download waits for the answer as a write does.
TEST_F(CliFirmware, TheDownloadIsConfirmedAfterSayingWhatGoesWhere) {
    PutSlot(1, SyntheticImage(9));
    StartDevice({"--type", "H", "--version", "93"});
    test::ProgramResult r = Cli({"firmware"});
    EXPECT_EQ(r.status, 6) << r.err;
    const std::string said = "firmware: the Tarvex image 9.5.10 (" + dir.File("fw/slot1.hex") + ") for the device on " +
                             sim.PortPath() + ", which reports firmware 93\n";
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("standard input is not a terminal; use --yes"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "processor=J10/ Tarvex GSM firmware=93 hardware=72 boot=3\n");
    EXPECT_TRUE(Requests("page write").empty());
    EXPECT_TRUE(Requests("speed switch").empty());
    r = Cli({"firmware", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
}

// The raw transfer stops at the first block whose index does not come or
// is wrong: no block after it and no FPGA start, "ERROR communication!"
// well within --timeout.
TEST_F(CliFirmware, LegacyTransferStopsAtAMissingOrWrongBlockIndex) {
    const struct {
        std::vector<std::string> fault;
        const char* logged;  // the device's log line of the fault
        int answered;        // raw blocks answered before it
    } cases[] = {
        // probe, version read, identification and transfer start, then 46 blocks
        {{"--silent-after", "50"}, "unanswered (silent) raw block", 46},
        // every block but the last
        {{"--silent-after", "258"}, "unanswered (silent) raw block", 254},
        {{"--drop-ack", "0.05"}, "acknowledgement dropped", -1},
        {{"--corrupt-ack", "0.05"}, "acknowledgement damaged", -1},
    };
    PutSlot(6, SyntheticImage(10));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault[0] + " " + c.fault[1]);
        std::vector<std::string> args = {"--type", "H", "--version", "80"};
        args.insert(args.end(), c.fault.begin(), c.fault.end());
        StartDevice(args);
        const auto start = std::chrono::steady_clock::now();
        const test::ProgramResult r = Cli({"firmware", "--yes"});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
        EXPECT_EQ(r.status, 4) << r.err;
        EXPECT_NE(r.err.find("ERROR communication!"), std::string::npos) << r.err;
        sim.Stop();
        EXPECT_TRUE(Requests("FPGA start").empty());
        const std::vector<std::string> names = Names();
        const auto fault = std::find(names.begin(), names.end(), c.logged);
        ASSERT_NE(fault, names.end());
        for (auto it = fault + 1; it != names.end(); ++it) {
            EXPECT_NE(*it, "raw block");
            EXPECT_NE(*it, "unanswered (silent) raw block");
        }
        if (c.answered >= 0) {
            EXPECT_EQ(Requests("raw block").size(), size_t(c.answered));
        }
        std::remove(dir.File("device.log").c_str());
    }
}

// Ctrl-C or SIGTERM in the middle of the blocks: the tool stops sending,
// says what the device holds and ends with status 4.
TEST_F(CliFirmware, ASignalStopsTheDownloadAndSaysWhatTheDeviceHolds) {
    PutSlot(6, SyntheticImage(11));
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGTERM");
        // Framed blocks without the speed switch, acknowledged at 300 baud.
        StartDevice({"--type", "H", "--version", "85", "--baud", "300"});
        const std::string err = dir.File("err.txt");
        const std::vector<std::string> args = {test::BinDir() + "/morvane-cli", "--port", sim.PortPath(), "--timeout",
                                               "10", "firmware", "--yes"};
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> env = test::ProgramEnv(dir);
        env.push_back("MORVANE_FIRMWARE_DIR=" + dir.File("fw"));
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Requests("page write").size() < 20 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 4);
        const std::string text = test::ReadFile(err);
        const std::string tail = " of 512; the device holds a partial image: run firmware again before restarting it\n";
        const size_t at = text.find(": interrupted at block ");
        ASSERT_NE(at, std::string::npos) << text;
        ASSERT_NE(text.find(tail), std::string::npos) << text;
        const int block = std::stoi(text.substr(at + 23));
        EXPECT_GE(block, 19);
        EXPECT_LT(block, 512);
        sim.Stop();
        // Nothing after the block that was on its way.
        EXPECT_LE(Requests("page write").size(), size_t(block) + 1);
        EXPECT_TRUE(Requests("FPGA start").empty());
        std::remove(dir.File("device.log").c_str());
    }
}

TEST_F(CliFirmware, ImagesThatAreNotWholeAreRefusedBeforeAnythingIsSent) {
    StartDevice({"--type", "H", "--version", "93"});
    // No slot file at all.
    test::ProgramResult r = Cli({"firmware"});
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("slot1.hex not found"), std::string::npos) << r.err;
    // One pair short.
    PutSlot(1, SyntheticImage(7).substr(0, kImageSize - 1));
    r = Cli({"firmware"});
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("slot1.hex: 131055 bytes"), std::string::npos) << r.err;
    // Not hexadecimal, given with --image.
    test::WriteFile(dir.File("bad.hex"), "0G" + HexText(SyntheticImage(7)).substr(2));
    r = Cli({"firmware", "--image", dir.File("bad.hex")});
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("bad.hex"), std::string::npos) << r.err;
    EXPECT_TRUE(Requests("page write").empty());
    EXPECT_TRUE(Requests("legacy transfer start").empty());
}

// A processor whose kind names no image, or that takes no firmware at all
// ("FAULT FIRMWARE"), gets nothing, also when an image is given.
TEST_F(CliFirmware, AKindWithoutImageSendsNothingWhateverTheImage) {
    PutSlot(1, SyntheticImage(8));
    test::WriteFile(dir.File("given.hex"), HexText(SyntheticImage(8)));
    const struct {
        const char* type;
        const char* processor;
        const char* error;
    } cases[] = {{"L", "10,76,93,1", "no firmware image"}, {"H", "11,72,93,3", "FAULT FIRMWARE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processor);
        StartDevice({"--type", c.type, "--version", "93", "--processor", c.processor});
        for (const bool given : {false, true}) {
            std::vector<std::string> args = {"firmware", "--yes"};
            if (given) args.insert(args.end(), {"--image", dir.File("given.hex")});
            const test::ProgramResult r = Cli(args);
            EXPECT_EQ(r.status, 7) << r.err;
            EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        }
        sim.Stop();
        EXPECT_TRUE(Requests("page write").empty());
        EXPECT_TRUE(Requests("legacy transfer start").empty());
        EXPECT_TRUE(Requests("FPGA start").empty());
        std::remove(dir.File("device.log").c_str());
    }
}

// A firmware folder whose files are not plain files of a bounded size, or
// whose manifest has a malformed line, is refused before the port is used.
TEST_F(CliFirmware, FolderInputsThatCannotBeTrustedAreRefused) {
    StartDevice({"--type", "H", "--version", "93"});
    ASSERT_EQ(::mkfifo(dir.File("fw/slot1.hex").c_str(), 0600), 0);
    test::ProgramResult r = Cli({"firmware", "--yes"}, 30000);
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("slot1.hex: not a regular file"), std::string::npos) << r.err;
    std::remove(dir.File("fw/slot1.hex").c_str());
    ASSERT_EQ(::symlink("/dev/zero", dir.File("fw/slot1.hex").c_str()), 0);
    r = Cli({"firmware", "--yes"}, 30000);
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("slot1.hex: not a regular file"), std::string::npos) << r.err;
    for (const char* manifest : {"Tarvex;;\n", "Tarvex;9.5.10;abc\n"}) {
        SCOPED_TRACE(manifest);
        test::WriteFile(dir.File("fw/versions.txt"), manifest);
        r = Cli({"firmware", "--yes"}, 30000);
        EXPECT_EQ(r.status, 5) << r.err;
        EXPECT_NE(r.err.find("versions.txt line 1: "), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    std::remove(dir.File("fw/versions.txt").c_str());
    ASSERT_EQ(::mkfifo(dir.File("fw/versions.txt").c_str(), 0600), 0);
    r = Cli({"firmware", "--yes"}, 30000);
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("versions.txt: not a regular file"), std::string::npos) << r.err;
    sim.Stop();
    EXPECT_TRUE(Requests("page write").empty());
}

// ---------------------------------------------------------------- sound

// A WAV file of 8-bit samples: RIFF header, "fmt " chunk, then "data".
std::string Wav(const std::string& samples, int rate = 8000) {
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    return "RIFF" + le(uint32_t(36 + samples.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(uint32_t(rate), 4) + le(uint32_t(rate), 4) + le(1, 2) + le(8, 2) + "data" +
           le(uint32_t(samples.size()), 4) + samples;
}

TEST_F(CliFirmware, SlotTwoTakesTheSamplesFromPage300WithFFSentAsFE) {
    std::string samples(1000, '\0');
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i % 3 == 0 ? 0xFF : i & 0xFF);
    test::WriteFile(dir.File("two.wav"), Wav(samples));
    StartDevice({"--type", "H", "--version", "93"});
    const test::ProgramResult r = Cli({"sound", "upload", "2", dir.File("two.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    // The last, short block goes out as read: only whole blocks are changed.
    std::string sent = samples;
    for (size_t i = 0; i < 768; ++i)
        if (sent[i] == '\xFF') sent[i] = '\xFE';
    const std::string mem = Memory();
    EXPECT_EQ(mem.substr(0x30000, 1000), sent);
    EXPECT_EQ(mem.substr(0x30000 + 1000, 24), std::string(24, '\xFF'));  // the last block's fill
    EXPECT_EQ(PagesOf(Requests("page write")), (std::vector<int>{0x300, 0x301, 0x302, 0x303}));
}

TEST_F(CliFirmware, WriteAllSendsTheFileUnchangedAndReadAllGivesItBack) {
    std::string all(3583 * 256, '\0');
    std::mt19937 rng(9);
    for (char& c : all) c = static_cast<char>(rng() % 5 == 0 ? 0xFF : rng() & 0xFF);
    test::WriteFile(dir.File("SOUNDall.wav"), all);
    StartDevice({"--type", "H", "--version", "93"});
    test::ProgramResult r = Cli({"sound", "upload", "all", dir.File("SOUNDall.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Cli({"sound", "read-all", "--out", dir.File("back.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ReadFile(dir.File("back.wav")), all);
    EXPECT_EQ(Memory().substr(0x10000, all.size()), all);
}

TEST_F(CliFirmware, AFileWithoutDataTagSendsNothing) {
    // "data" only after byte 256.
    test::WriteFile(dir.File("late.wav"), "RIFF" + std::string(300, 'x') + Wav(std::string(600, 'a')));
    test::WriteFile(dir.File("other.wav"), Wav(std::string(300, 'a'), 22050));
    StartDevice({"--type", "H", "--version", "93"});
    test::ProgramResult r = Cli({"sound", "upload", "3", dir.File("late.wav")});
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("Bad format"), std::string::npos) << r.err;
    EXPECT_TRUE(Requests("page write").empty());
    // Another rate is refused, with the device's format named.
    r = Cli({"sound", "upload", "3", dir.File("other.wav")});
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("Sound file format: 8Khz, 8bit, mono, PCM"), std::string::npos) << r.err;
    EXPECT_TRUE(Requests("page write").empty());
}

TEST_F(CliFirmware, LegacySoundUploadCountsTheBlocks) {
    test::WriteFile(dir.File("dtmf.wav"), Wav(std::string(256 * 3 + 10, '\x40')));
    StartDevice({"--type", "H", "--version", "80"});
    const test::ProgramResult r = Cli({"sound", "upload", "dtmf", dir.File("dtmf.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Requests("legacy transfer start"), std::vector<std::string>{"00 FA 0F E0 17 E8"});
    EXPECT_EQ(Requests("raw block").size(), 4u);
    EXPECT_EQ(Memory().substr(0xFE000, 256 * 3), std::string(256 * 3, '\x40'));
}

}  // namespace
}  // namespace morvane
