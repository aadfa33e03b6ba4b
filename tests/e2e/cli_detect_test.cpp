// morvane-cli detect against the simulated device on pseudo-terminals.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "foundation/sim_process.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::Program;
using test::ProgramResult;

// Each test gets a fresh TempDir, and Env derives the programs' environment from it, so runs in
// different tests share no files through the environment.
class CliDetect : public ::testing::Test {
protected:
    test::TempDir dir;
    std::vector<std::string> Env() const {
        return test::ProgramEnv(dir);
    }
    std::string Cli() const { return test::BinDir() + "/morvane-cli"; }
    std::string Devsim() const { return test::BinDir() + "/morvane-devsim"; }
};

TEST_F(CliDetect, NamesTheProductOfEveryTypeLetter) {
    struct Case { std::string type; std::string expected; };
    const std::vector<Case> cases = {
        {"H", "type=H product=Tarvex GSM"},     {"N", "type=N product=Tarvex GSM 4G"},
        {"I", "type=I product=Zelbrin GSM"},    {"J", "type=J product=Quendor GSM"},
        {"Q", "type=Q product=Quendor GSM_4G"}, {"K", "type=K product=Halvoret GSM"},
        {"O", "type=O product=Halvoret GSM 4G"}, {"L", "type=L product=Tessaly GPS"},
        {"P", "type=P product=Pomerand 4G"},    {">", "type=> product=VUZ-AD8"},
        {"d", "type=d product=WiFi-Gate-1"},    {"e", "type=d product=WiFi-Gate-2"},
        // "G" is accepted only with the "ALL" device filter; a letter outside
        // the table prints the letter with an empty product.
        {"G", "type=G product="},               {"Z", "type=Z product="},
    };
    // Every case runs at once: each detection takes a few launcher ticks.
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::vector<std::unique_ptr<Program>> runs;
    for (const auto& c : cases) {
        auto sim = std::make_unique<SimProcess>();
        // An ASSERT here returns from the test at once; devices already started stay owned by sims
        // and go out of scope with it.
        ASSERT_TRUE(sim->Start({"--type", c.type}, Devsim())) << sim->Error();
        runs.push_back(std::make_unique<Program>(
            std::vector<std::string>{Cli(), "--port", sim->PortPath(), "--timeout", "20", "detect"}, Env()));
        // The device is moved into sims only after its port path has been handed to the command
        // line, and it stays there until the test ends, beyond its run's Wait.
        sims.push_back(std::move(sim));
    }
    // Results are collected in case order, after every run has been started, so the cases overlap
    // in time instead of each waiting for the previous one.
    for (size_t i = 0; i < cases.size(); ++i) {
        ProgramResult r = runs[i]->Wait();
        EXPECT_EQ(r.status, 0) << cases[i].type << ": " << r.err;
        EXPECT_EQ(r.out, cases[i].expected + "\n") << cases[i].type;
    }
}

TEST_F(CliDetect, StartsItsOwnSimulatedDevice) {
    ProgramResult r = test::RunProgram({Cli(), "--sim", "Q", "--timeout", "20", "detect"}, Env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "type=Q product=Quendor GSM_4G\n");
}

TEST_F(CliDetect, SimulatedDeviceEndsWithTheProgramThatStartedIt) {
    // However that program ends: here by SIGKILL, which it cannot catch.
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    // The forked child owns the device, so killing the child checks that the device cannot outlive
    // its starter; the pipe carries the port path back to the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipefd[0]);
        SimProcess sim;
        // On a failed start the child exits without writing; the parent then reads end-of-file,
        // gets an empty path, and the starts_with check fails.
        if (!sim.Start({"--type", "H"}, Devsim())) ::_exit(1);
        const std::string line = sim.PortPath() + "\n";
        (void)!::write(pipefd[1], line.data(), line.size());
        // pause keeps the child and its device alive until the SIGKILL below.
        for (;;) ::pause();
    }
    ::close(pipefd[1]);
    // The path is read one byte at a time until the newline, or until end-of-file if the child
    // closed the pipe first.
    std::string path;
    char c;
    while (::read(pipefd[0], &c, 1) == 1 && c != '\n') path += c;
    ::close(pipefd[0]);
    ASSERT_TRUE(path.starts_with("/dev/pts/")) << path;
    ASSERT_TRUE(std::filesystem::exists(path));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The device's pseudo-terminal goes away with it.
    bool gone = false;
    // Polls at most 250 times, 20 ms apart, so the device's pseudo-terminal has about five seconds
    // to disappear.
    for (int i = 0; i < 250 && !gone; ++i) {
        gone = !std::filesystem::exists(path);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone) << path << " is still served";
}

TEST_F(CliDetect, TraceRecordsTheProbeAndTheAnswer) {
    ProgramResult r = test::RunProgram(
        {Cli(), "--sim", "H", "--timeout", "20", "--trace", dir.File("trace.txt"), "detect"}, Env());
    ASSERT_EQ(r.status, 0) << r.err;
    auto trace = test::ReadFile(dir.File("trace.txt"));
    EXPECT_NE(trace.find(" open /dev/pts/"), std::string::npos) << trace;
    EXPECT_NE(trace.find("TX  TxCel=- 00 00 FF 00 01 FE"), std::string::npos) << trace;
    // The device's answer: six bytes whose fourth is the type letter 'H' (48).
    const size_t rx = trace.find("RX ");
    ASSERT_NE(rx, std::string::npos) << trace;
    // Keeps only the first RX line, from "RX " up to its newline, so the suffix check sees that
    // line's bytes and nothing after them.
    const std::string answer = trace.substr(rx, trace.find('\n', rx) - rx);
    EXPECT_TRUE(answer.ends_with(" AB 00 FF 48 0E F1")) << answer;
    EXPECT_NE(trace.find(" close"), std::string::npos) << trace;
}

TEST_F(CliDetect, SilentPortEndsWithStatus3NamingThePort) {
    test::PtyPair pty;  // nobody answers on it
    // The short two-second timeout keeps this test quick, since the run ends only once the timeout
    // has passed without an answer.
    ProgramResult r = test::RunProgram({Cli(), "--port", pty.SlavePath(), "--timeout", "2", "detect"}, Env());
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("error: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(pty.SlavePath()), std::string::npos) << r.err;
}

TEST_F(CliDetect, PortThatCannotBeOpenedGivesTheSystemsReason) {
    ProgramResult r = test::RunProgram({Cli(), "--port", dir.File("no-such-tty"), "detect"}, Env());
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

// A name that is no port is bad usage: nothing is opened, least of all the
// system's first port (here a pseudo-terminal listed as COM1, which would get
// the probe frames) or the stored one.
TEST_F(CliDetect, NameThatIsNoPortOpensNothing) {
    test::PtyPair first;
    test::TempDir dev;
    std::filesystem::create_symlink(first.SlavePath(), dev.File("ttyS0"));
    std::vector<std::string> env = Env();
    // MORVANE_DEV_DIR points the tool at dev, where ttyS0 links to the pseudo-terminal; the COM1
    // run below shows that COM1 resolves to that link.
    env.push_back("MORVANE_DEV_DIR=" + dev.Path());
    ASSERT_EQ(test::RunProgram({Cli(), "--port", "COM1", "--timeout", "1", "detect"}, env).status, 3);
    // This read also drains the probe bytes, so any later non-empty read can only come from one of
    // the rejected names.
    ASSERT_FALSE(first.ReadMaster(200).empty()) << "COM1 is the pseudo-terminal";
    for (const char* name : {"not a port", "ttyS0", "COMx", "com1"}) {
        SCOPED_TRACE(name);
        ProgramResult r = test::RunProgram({Cli(), "--port", name, "--timeout", "1", "detect"}, env);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(std::string("--port takes a COM name")), std::string::npos) << r.err;
        // After every rejected name, nothing more may have reached the pseudo-terminal.
        EXPECT_EQ(first.ReadMaster(200), "");
    }
}

TEST_F(CliDetect, BadUsageGivesStatus2AndTheUsageLine) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"frobnicate"}, {"--timeout", "x", "detect"}, {"--port"}, {"--port", "a", "--sim", "H", "detect"}}) {
        std::vector<std::string> full{Cli()};
        full.insert(full.end(), args.begin(), args.end());
        ProgramResult r = test::RunProgram(full, Env());
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: morvane-cli"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace morvane
