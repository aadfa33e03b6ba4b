// morvane-cli against a simulated device that fails in the middle of a read
// or a write: it goes silent, its port disappears, or it locks itself. The
// tool ends within --timeout of the last progress with the right status and
// one line naming the port, the state and the reason. Also: the write's
// confirmation, its backup, and files that must never reach a device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <algorithm>
#include <memory>

#include "foundation/sim_process.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::Program;
using test::ProgramResult;
using Clock = std::chrono::steady_clock;

class CliFaults : public ::testing::Test {
protected:
    test::TempDir dir;
    std::vector<std::string> Env() const {
        return test::ProgramEnv(dir);
    }
    std::string Cli() const { return test::BinDir() + "/morvane-cli"; }
    ProgramResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), Cli());
        return test::RunProgram(args, Env(), 60000);
    }
    // A simulated Tarvex 9.3 that logs its requests to `log`.
    std::unique_ptr<SimProcess> Device(std::vector<std::string> args, const std::string& log) {
        args.insert(args.end(), {"--type", "H", "--version", "93", "--log", log});
        auto sim = std::make_unique<SimProcess>();
        EXPECT_TRUE(sim->Start(args, test::BinDir() + "/morvane-devsim")) << sim->Error();
        return sim;
    }
    // A configuration file of the design-time settings for firmware `version`.
    std::string ConfigFile(const std::string& name, int version = 93) {
        test::WriteFile(dir.File("empty.json"), "{}");
        const std::string path = dir.File(name);
        ProgramResult r = Run({"--version", std::to_string(version), "encode", dir.File("empty.json"), "--out", path});
        EXPECT_EQ(r.status, 0) << r.err;
        return path;
    }
};

// What the device was asked (its request log, one name per line).
std::string Requests(const std::string& log) {
    std::error_code ec;
    return std::filesystem::exists(log, ec) ? test::ReadFile(log) : std::string();
}

TEST_F(CliFaults, DeviceFailingMidTransferEndsWithinTheTimeout) {
    // A Tarvex 9.3 read is the probe, the version read, 8 configuration
    // pages (state 110) and 20 server and bus pages (114); a write is the
    // probe, the version read, 8 pages (111), 21 server and bus pages (104)
    // and the clock (210). N counts the requests the device answers first.
    struct Case {
        const char* command;
        const char* fault;
        const char* after;
        int state;
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {"read", "--silent-after", "5", 110, 4, "stopped answering"},
        {"read", "--silent-after", "15", 114, 4, "stopped answering"},
        {"read", "--close-after", "5", 110, 3, "the device was disconnected"},
        {"read", "--close-after", "15", 114, 3, "the device was disconnected"},
        {"read", "--lock-after", "5", 110, 4, "locked"},
        {"read", "--lock-after", "15", 114, 4, "locked"},
        {"write", "--silent-after", "5", 111, 4, "stopped answering"},
        {"write", "--silent-after", "15", 104, 4, "stopped answering"},
        {"write", "--silent-after", "31", 210, 4, "stopped answering"},
        {"write", "--close-after", "5", 111, 3, "the device was disconnected"},
        {"write", "--close-after", "15", 104, 3, "the device was disconnected"},
        {"write", "--close-after", "31", 210, 3, "the device was disconnected"},
        {"write", "--lock-after", "5", 111, 4, "locked"},
        {"write", "--lock-after", "15", 104, 4, "locked"},
        {"write", "--lock-after", "31", 210, 4, "locked"},
    };
    const std::string file = ConfigFile("start.dat");
    constexpr int kTimeout = 2;
    // All at once: the silent ones each wait out the time-out.
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::vector<std::unique_ptr<Program>> runs;
    const auto start = Clock::now();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::vector<std::string> fault{c.fault, c.after};
        if (fault[0] == "--lock-after") fault.insert(fault.end(), {"--pc-code", "4711"});
        sims.push_back(Device(fault, dir.File("dev" + std::to_string(i) + ".log")));
        std::vector<std::string> args{Cli(), "--port", sims.back()->PortPath(), "--timeout", std::to_string(kTimeout)};
        if (std::string(c.command) == "read") args.insert(args.end(), {"read", "--out", dir.File(std::to_string(i) + ".dat")});
        else args.insert(args.end(), {"--yes", "write", file});
        runs.push_back(std::make_unique<Program>(args, Env()));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.command) + " " + c.fault + " " + c.after);
        ProgramResult r = runs[i]->Wait(60000);
        EXPECT_EQ(r.status, c.status) << r.err;
        // One line naming the port, the state and the reason.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("error: " + sims[i]->PortPath() + ": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("state " + std::to_string(c.state) + " (TxCel)"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File(std::to_string(i) + ".dat")));
    }
    // Each ends within the time-out of its last progress (the runs share
    // two cores and may run under the sanitizers, hence the margin).
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(kTimeout + 15));
}

TEST_F(CliFaults, LockedDeviceTakesThePcCodeOnce) {
    struct Case {
        std::vector<std::string> code;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"--pc-code", "4711"}, 0, "backup: "},
        {{"--pc-code", "1234"}, 4, "did not take the PC security code"},
        {{}, 4, "give its PC security code with --pc-code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        auto sim = Device({"--lock-after", "5", "--pc-code", "4711"}, dir.File("dev.log"));
        std::vector<std::string> args{"--port", sim->PortPath(), "--timeout", "20"};
        args.insert(args.end(), c.code.begin(), c.code.end());
        args.insert(args.end(), {"read", "--out", dir.File("r.dat")});
        const auto start = Clock::now();
        ProgramResult r = Run(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::filesystem::exists(dir.File("r.dat")), c.status == 0);
        // Refused at once, not after the time-out.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
        std::filesystem::remove(dir.File("r.dat"));
    }
}

TEST_F(CliFaults, WriteNeedsConfirmationAndCanSaveABackupFirst) {
    const std::string file = ConfigFile("start.dat");
    {
        // Not confirmed (standard input is no terminal): status 6, nothing written.
        auto sim = Device({}, dir.File("refused.log"));
        ProgramResult r = Run({"--port", sim->PortPath(), "write", file});
        EXPECT_EQ(r.status, 6) << r.err;
        EXPECT_NE(r.err.find("not confirmed"), std::string::npos) << r.err;
        sim->Stop();
        const std::string asked = Requests(dir.File("refused.log"));
        EXPECT_EQ(asked.find("page write"), std::string::npos) << asked;
        EXPECT_EQ(asked.find("byte write"), std::string::npos) << asked;
    }
    {
        // --backup reads the whole device into a private backup before writing.
        auto sim = Device({}, dir.File("backup.log"));
        ProgramResult r = Run({"--port", sim->PortPath(), "--yes", "write", file, "--backup"});
        ASSERT_EQ(r.status, 0) << r.err;
        sim->Stop();
        std::vector<std::filesystem::path> backups;
        for (const auto& e : std::filesystem::directory_iterator(dir.File("backups"))) backups.push_back(e.path());
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_NE(r.err.find("backup: " + backups[0].string()), std::string::npos) << r.err;
        EXPECT_EQ(std::filesystem::file_size(backups[0]), std::filesystem::file_size(file));
        struct stat st {};
        ASSERT_EQ(::stat(backups[0].c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // Every page was read before the first page was written.
        const std::string asked = Requests(dir.File("backup.log"));
        const size_t lastRead = asked.rfind("page read");
        const size_t firstWrite = asked.find("page write");
        ASSERT_NE(lastRead, std::string::npos) << asked;
        ASSERT_NE(firstWrite, std::string::npos) << asked;
        EXPECT_LT(lastRead, firstWrite);
    }
}

TEST_F(CliFaults, OnlyAFileOfTheDevicesSizeReachesTheDevice) {
    const std::string good = ConfigFile("good.dat");
    const std::string content = test::ReadFile(good);
    struct Case {
        const char* name;
        std::string path;
    };
    std::vector<Case> cases = {{"/dev/zero", "/dev/zero"}};
    auto make = [&](const char* name, const std::string& bytes) {
        test::WriteFile(dir.File(name), bytes);
        cases.push_back({name, dir.File(name)});
    };
    make("cut-1792.dat", content.substr(0, 1792));
    make("cut-2048.dat", content.substr(0, 2048));
    make("one-too-long.dat", content + "x");
    std::string big(10 * 1024 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 2654435761u) >> 13);
    make("10mb.dat", big);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = Device({}, dir.File("dev.log"));
        ProgramResult w = Run({"--port", sim->PortPath(), "--yes", "write", c.path});
        EXPECT_EQ(w.status, 5) << w.err;
        EXPECT_NE(w.err.find(c.path), std::string::npos) << w.err;
        sim->Stop();
        // Refused before the port was opened: not even the probe went out.
        EXPECT_EQ(Requests(dir.File("dev.log")), "");
        if (c.path == "/dev/zero") continue;
        // decode and diff say the same.
        ProgramResult d = Run({"decode", c.path});
        EXPECT_EQ(d.status, 5) << d.err;
        EXPECT_NE(d.err.find(std::to_string(std::filesystem::file_size(c.path)) + " bytes"), std::string::npos) << d.err;
        EXPECT_EQ(Run({"diff", good, c.path}).status, 5);
    }
}

TEST_F(CliFaults, TheDevicesFirmwareChoosesTheTransferForm) {
    // The file says firmware 6.4 (byte 254), which would be written byte by
    // byte; the device says 9.3 and takes pages, then the server and bus
    // records and the clock.
    const std::string file = ConfigFile("old.dat", 64);
    ASSERT_EQ(uint8_t(test::ReadFile(file)[254]), 64);
    auto sim = Device({}, dir.File("dev.log"));
    ProgramResult w = Run({"--port", sim->PortPath(), "--yes", "write", file});
    ASSERT_EQ(w.status, 0) << w.err;
    sim->Stop();
    const std::string asked = Requests(dir.File("dev.log"));
    EXPECT_EQ(asked.find("byte write"), std::string::npos) << asked;
    size_t pages = 0;
    for (size_t at = asked.find("page write"); at != std::string::npos; at = asked.find("page write", at + 1)) ++pages;
    EXPECT_EQ(pages, 8u + 21u) << asked;
    EXPECT_NE(asked.find(" F6 35 00 "), std::string::npos) << "the first server record";
    EXPECT_NE(asked.find("clock"), std::string::npos);
}

}  // namespace
}  // namespace morvane
