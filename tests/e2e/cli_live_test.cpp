// morvane-cli status and monitor against the simulated device on a
// pseudo-terminal: the JSON line of each status block, the end of a device
// that stops answering, the monitor's pass-through text with and without
// typed AT commands, and the monitor switched off however the run ends.
#include <gtest/gtest.h>

#include <cctype>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "foundation/sim_process.h"
#include "e2e/cli_device_fixture.h"
#include "support/test_support.h"

// Each test starts the simulated device through the CliDeviceTest base, runs morvane-cli against
// it and checks two things: what the tool wrote, and the request log that Requests() returns, one
// tab-separated hex frame per entry. Status output is split into JSON values by JsonLines, and
// each field is checked against the bytes of the hex "block" in the same line. ExpectSwitchedOff
// polls the request log until the monitor's closing frames arrive, because the device may log them
// after the tool has exited. The signal test spawns the tool itself with posix_spawn and the
// inherited environ, so that it can signal the running process.
extern char** environ;

namespace morvane {
namespace {

using Json = nlohmann::json;

class CliLive : public test::CliDeviceTest {
protected:
    // Runs the tool through the base fixture's CliOnDevice with an empty first argument and a
    // limit of 60000 ms unless one is given.
    test::ProgramResult Cli(std::vector<std::string> args, int timeoutMs = 60000) {
        return CliOnDevice({}, std::move(args), timeoutMs);
    }
    // Every newline-terminated line must be one JSON value; Json::parse throws on a malformed line
    // and so fails the test. A trailing fragment with no newline is reported and dropped. Empty
    // output gives an empty vector.
    static std::vector<Json> JsonLines(const std::string& out) {
        std::vector<Json> lines;
        size_t start = 0;
        while (start < out.size()) {
            const size_t end = out.find('\n', start);
            if (end == std::string::npos) {
                ADD_FAILURE() << "unterminated line: " << out.substr(start);
                break;
            }
            lines.push_back(Json::parse(out.substr(start, end - start)));
            start = end + 1;
        }
        return lines;
    }
};

// ---------------------------------------------------------------- status

TEST_F(CliLive, StatusPrintsOneJsonLinePerBlockAndStops) {
    StartDevice({"--type", "H", "--version", "93"});
    const test::ProgramResult r = Cli({"status", "--cycles", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Json> lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    // Both lists are sorted before comparing, so key order does not matter, but any missing or
    // extra key fails.
    const std::vector<std::string> keys = {"block",    "inputs", "outputs",      "tamper",      "power",
                                           "armed",    "signal", "registration", "state",       "temperature",
                                           "gsm_time", "line_voltage", "last_cid"};
    for (const Json& j : lines) {
        std::vector<std::string> have;
        for (auto it = j.begin(); it != j.end(); ++it) have.push_back(it.key());
        std::sort(have.begin(), have.end());
        std::vector<std::string> want = keys;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(have, want);
        const std::string block = j["block"];
        // Sixteen bytes, written as exactly 32 lowercase hex digits.
        EXPECT_TRUE(block.size() == 32 && block.find_first_not_of("0123456789abcdef") == std::string::npos) << block;
        const int byte0 = std::stoi(block.substr(0, 2), nullptr, 16);
        const int byte4 = std::stoi(block.substr(8, 2), nullptr, 16);
        // Inputs are the low four bits of byte 0: byte 0 = 0x05 gives inputs [1,0,1,0].
        for (int i = 0; i < 4; ++i) EXPECT_EQ(j["inputs"][size_t(i)], (byte0 >> i) & 1);
        const int outputBits[4] = {2, 3, 5, 6};
        // Outputs are bits 2, 3, 5 and 6 of byte 4, and power is bit 1: byte 4 = 0x26 gives
        // outputs [1,0,1,0] and power 1.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(j["outputs"][size_t(i)], (byte4 >> outputBits[i]) & 1);
        EXPECT_EQ(j["power"], (byte4 >> 1) & 1);
        // Signal is byte 3, the hex digits at offsets 6 and 7.
        EXPECT_EQ(j["signal"], std::stoi(block.substr(6, 2), nullptr, 16));
        EXPECT_EQ(j["registration"], "Registered on home network");
        EXPECT_EQ(j["state"], "No error.");
        EXPECT_TRUE(j["temperature"].is_number_integer());
        const std::string t = j["gsm_time"].get<std::string>();
        // The format is HH:MM, with the hour's first digit 0 to 2 and the minute's first digit 0
        // to 5.
        EXPECT_TRUE(t.size() == 5 && t[0] >= '0' && t[0] <= '2' && std::isdigit(static_cast<unsigned char>(t[1])) &&
                    t[2] == ':' && t[3] >= '0' && t[3] <= '5' && std::isdigit(static_cast<unsigned char>(t[4])))
            << t;
        EXPECT_TRUE(j["line_voltage"].is_null());
        EXPECT_TRUE(j["last_cid"].is_null());
    }
    // Three cycles of sixteen reads, from 02 02 00 00 FC 03 on, and nothing
    // after the last block.
    std::vector<std::string> reads;
    // Each entry has a tab before its hex frame, and only frames containing "02 02" are kept.
    for (const std::string& q : Requests())
        if (q.find("\t02 02 ") != std::string::npos) reads.push_back(q.substr(q.find('\t') + 1));
    // Three cycles of sixteen reads give 48. reads[15] ends the first cycle and matches the last
    // read, so each cycle runs from address 00 to 0F.
    ASSERT_EQ(reads.size(), 48u);
    EXPECT_EQ(reads.front(), "02 02 00 00 FC 03");
    EXPECT_EQ(reads[15], "02 02 0F 00 ED 12");
    EXPECT_EQ(reads.back(), "02 02 0F 00 ED 12");
}

// The fields that depend on the device: the line voltage of 'J'; the clock,
// none for 'd', and from firmware 25 the last Contact ID once the second
// cycle has read all 32 bytes.
TEST_F(CliLive, StatusFieldsByDevice) {
    StartDevice({"--type", "d", "--version", "25"});
    test::ProgramResult r = Cli({"status", "--cycles", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Json> lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0]["block"].get<std::string>().size(), 32u);
    EXPECT_TRUE(lines[0]["last_cid"].is_null());
    // On firmware 25 the second cycle covers 32 bytes, so the block has 64 hex digits.
    EXPECT_EQ(lines[1]["block"].get<std::string>().size(), 64u);
    ASSERT_TRUE(lines[1]["last_cid"].is_object()) << lines[1].dump();
    // The digits are the values of bytes 16..31.
    const std::string block = lines[1]["block"];
    std::string digits;
    for (int i = 16; i < 32; ++i) {
        const int v = std::stoi(block.substr(size_t(i) * 2, 2), nullptr, 16);
        // Byte values 1 to 9 map to those digits, 10 to '0', 11 to 15 to 'B' to 'F' (13 gives 'D')
        // and 63 to '?'. Any other value is 'x'.
        digits += v >= 1 && v <= 9 ? char('0' + v) : v == 10 ? '0' : v >= 11 && v <= 15 ? char('B' + v - 11) : v == 63 ? '?' : 'x';
    }
    const Json& cid = lines[1]["last_cid"];
    // When the first of these bytes is not a digit value, the tool reports "Not" in place of the
    // digits.
    if (digits[0] == 'x') {
        EXPECT_EQ(cid["digits"], "Not");
    } else {
        EXPECT_EQ(cid["digits"], digits);
        // The account is digits 0 to 3 and partition_zone is digits 10 to 14.
        EXPECT_EQ(cid["account"], digits.substr(0, 4));
        EXPECT_EQ(cid["partition_zone"], digits.substr(10, 5));
    }
    EXPECT_TRUE(lines[1]["gsm_time"].is_null());
    EXPECT_TRUE(lines[1]["line_voltage"].is_null());
    // The final request reads at address 1F, the thirty-second byte.
    EXPECT_EQ(Requests().back().substr(Requests().back().find('\t') + 1), "02 02 1F 00 DD 22");
    sim.Stop();

    StartDevice({"--type", "J", "--version", "90"});
    r = Cli({"status"});
    ASSERT_EQ(r.status, 0) << r.err;
    lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    const int raw = std::stoi(lines[0]["block"].get<std::string>().substr(24, 2), nullptr, 16);
    // The line voltage is byte 12 times 15/10 in integer arithmetic: raw 0x90 = 144 gives 2160 /
    // 10 = 216.
    EXPECT_EQ(lines[0]["line_voltage"], raw * 15 / 10);
    EXPECT_TRUE(lines[0]["gsm_time"].is_string());
    EXPECT_TRUE(lines[0]["last_cid"].is_null());
}

TEST_F(CliLive, StatusOfADeviceThatStopsAnsweringEndsWithFour) {
    // The probe, the version read and a few status bytes, then nothing.
    StartDevice({"--type", "H", "--silent-after", "6"});
    const auto start = std::chrono::steady_clock::now();
    // The short --timeout lets the run end well inside ten seconds, even though five cycles were
    // asked for.
    const test::ProgramResult r = Cli({"--timeout", "2", "status", "--cycles", "5"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("in state 5 (TxCel): the device stopped answering"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_LT(took, std::chrono::seconds(10));
}

// ---------------------------------------------------------------- monitor

// The requests of the monitor's end: off (00 FB 00 00) confirmed, then the
// frame that leaves GSM modem mode, and nothing after it. The device may
// still be taking the last bytes when the tool has ended.
void ExpectSwitchedOff(const std::function<std::vector<std::string>()>& requests) {
    // The log is polled every 50 ms for up to three seconds until its last entry is the closing
    // frame; after that the assertions run on whatever was collected.
    std::vector<std::string> q = requests();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    auto ended = [&] { return !q.empty() && q.back().find("02 02 00 00 FC 03") != std::string::npos; };
    while (!ended() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        q = requests();
    }
    ASSERT_GE(q.size(), 2u);
    // The entry just before the closing frame must be the monitor-off request.
    EXPECT_NE(q[q.size() - 2].find("00 FB 00 00 05 FA"), std::string::npos) << q[q.size() - 2];
    EXPECT_TRUE(ended()) << q.back();
}

TEST_F(CliLive, MonitorPassesTheTrafficThroughForItsSeconds) {
    StartDevice({"--type", "H"});
    const auto start = std::chrono::steady_clock::now();
    const test::ProgramResult r = Cli({"monitor", "--seconds", "1.5"});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\r\n"), std::string::npos) << "the device's traffic: " << r.out;
    EXPECT_GE(took, std::chrono::milliseconds(1500));
    EXPECT_LT(took, std::chrono::seconds(15));
    const std::vector<std::string> q = Requests();
    bool on = false;
    // The monitor-on request must appear somewhere in the log.
    for (const std::string& s : q) on = on || s.find("00 FB 01 00 04 FB") != std::string::npos;
    EXPECT_TRUE(on);
    ExpectSwitchedOff([&] { return Requests(); });
}

TEST_F(CliLive, MonitorWithAtSendsEachCommandAndShowsTheAnswers) {
    StartDevice({"--type", "H"});
    const test::ProgramResult r = Cli({"monitor", "--at", "AT+CGSN", "--at", "AT+CSQ"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The text starts with the first command's echo: nothing of the modem
    // mode entry in front of it.
    EXPECT_EQ(r.out.rfind("AT+CGSN\r", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("356938035643809\r\n\r\nOK\r\n"), std::string::npos) << r.out;
    const size_t csq = r.out.find("AT+CSQ\r");
    ASSERT_NE(csq, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("+CSQ: ", csq), std::string::npos) << r.out;
    std::vector<std::string> commands;
    for (const std::string& s : Requests())
        if (s.rfind("AT command", 0) == 0) commands.push_back(s);
    // The count is exactly three, so the monitor sends no other AT command.
    ASSERT_EQ(commands.size(), 3u);  // the modem mode check "AT", then the two
    ExpectSwitchedOff([&] { return Requests(); });
}

// Ctrl-C or SIGTERM ends an open-ended monitor in order: monitor off first.
TEST_F(CliLive, MonitorSwitchesOffOnSignals) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        StartDevice({"--type", "H"});
        const std::string out = dir.File("out.txt");
        const std::vector<std::string> args = {test::BinDir() + "/morvane-cli", "--port", sim.PortPath(), "monitor"};
        std::vector<char*> argv;
        // The strings stay owned by args for as long as the spawn needs them.
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> env = test::ProgramEnv(dir);
        // The entries from ProgramEnv come first, followed by the test's own inherited
        // environment.
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Only standard output is redirected, to the file; standard input and standard error are
        // inherited from the test process.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Once the monitor is on and some traffic has come through.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The signal is sent only after the tool has written some traffic, or after 20 seconds.
        while (test::ReadFile(out).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(test::ReadFile(out).empty());
        ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // After the signal, the tool must exit normally with status 0 rather than be killed by the
        // signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        ExpectSwitchedOff([&] { return Requests(); });
        // The device is stopped and its log removed so that the second signal's run does not find
        // the first run's log.
        sim.Stop();
        std::remove(DeviceLog().c_str());
    }
}

}  // namespace
}  // namespace morvane
