// morvane-cli over the Internet relay: real HTTP on the loopback interface
// against the local relay service, beside the same simulated device on a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/sim_process.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::ProgramResult;

const std::string kEmail = "szerviz@morvane.example";
const std::string kPassword = "Tit0k-Jelsz0!";
const std::string kMac = "00:1A:2B:3C:4D:5E";

class CliRelay : public ::testing::Test {
protected:
    test::TempDir dir;
    std::vector<ProgramResult> runs;  // every run, for the password search

    std::string Bin(const char* name) const { return test::BinDir() + "/" + name; }
    // A relay service with the test's account; its first line is the address.
    std::string StartRelay(SimProcess& relay, std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--email", kEmail, "--password", kPassword, "--seed", "11"});
        EXPECT_TRUE(relay.Start(args, Bin("morvane-relaysim"))) << relay.Error();
        return relay.PortPath();
    }
    ProgramResult Cli(std::vector<std::string> args, const std::string& password = kPassword, int timeoutMs = 60000,
                      const std::vector<std::string>& extraEnv = {}) {
        args.insert(args.begin(), Bin("morvane-cli"));
        std::vector<std::string> env = test::ProgramEnv(dir);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        env.push_back("MORVANE_RELAY_EMAIL=" + kEmail);
        env.push_back("MORVANE_RELAY_PASSWORD=" + password);
        env.push_back("MORVANE_RELAY_MAC=" + kMac);
        runs.push_back(test::RunProgram(args, env, timeoutMs));
        return runs.back();
    }
    // Nothing the programs wrote holds the password in clear.
    void ExpectNoPassword(const std::vector<std::string>& files) {
        for (const ProgramResult& r : runs) {
            EXPECT_EQ(r.out.find(kPassword), std::string::npos) << r.out;
            EXPECT_EQ(r.err.find(kPassword), std::string::npos) << r.err;
        }
        for (const std::string& f : files) EXPECT_EQ(test::ReadFile(f).find(kPassword), std::string::npos) << f;
    }
};

TEST_F(CliRelay, ReadAndVerifiedWriteMatchThePseudoTerminal) {
    SimProcess device;
    ASSERT_TRUE(device.Start({"--type", "H", "--seed", "11"}, Bin("morvane-devsim"))) << device.Error();
    SimProcess relay;
    // A new key every 5 polls: the read and the write run across many.
    const std::string url = StartRelay(relay, {"--rekey", "5", "--log", dir.File("relay.log")});
    test::WriteFile(dir.File("LOGhttp.txt"), "");

    ProgramResult r = Cli({"--port", device.PortPath(), "read", "--out", dir.File("pty.dat")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Cli({"--relay", url, "--trace", dir.File("trace.txt"), "read", "--out", dir.File("relay.dat")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string pty = test::ReadFile(dir.File("pty.dat"));
    ASSERT_FALSE(pty.empty());
    EXPECT_TRUE(pty == test::ReadFile(dir.File("relay.dat"))) << "the files differ";

    r = Cli({"--relay", url, "--yes", "write", dir.File("relay.dat"), "--verify"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("verify: the device holds what was written"), std::string::npos) << r.err;

    // Each "AES=" reply changed the key, and the program's next request was
    // made with the new one (the service undid the password with it).
    std::istringstream log(test::ReadFile(dir.File("relay.log")));
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> byInstance;  // key, line
    for (std::string line; std::getline(log, line);) {
        auto field = [&](const std::string& name) {
            const size_t at = line.find("\t" + name + "=");
            if (at == std::string::npos) return std::string();
            const size_t from = at + name.size() + 2;
            return line.substr(from, line.find('\t', from) - from);
        };
        EXPECT_EQ(field("account"), "ok") << line;
        byInstance[field("myown")].push_back({field("key"), line});
    }
    int changes = 0;
    for (const auto& [instance, lines] : byInstance) {
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i].second.find("reply=AES=") == std::string::npos) continue;
            EXPECT_NE(lines[i + 1].first, lines[i].first) << lines[i + 1].second;
            ++changes;
        }
    }
    EXPECT_GT(changes, 10);

    // The request log and the trace have the traffic, never the password.
    const std::string http = test::ReadFile(dir.File("LOGhttp.txt"));
    EXPECT_NE(http.find("password=********"), std::string::npos);
    EXPECT_NE(http.find("SEND Ok./RX:P400"), std::string::npos);
    EXPECT_NE(test::ReadFile(dir.File("trace.txt")).find("TX "), std::string::npos);
    ExpectNoPassword({dir.File("LOGhttp.txt"), dir.File("trace.txt"), dir.File("relay.log")});
}

TEST_F(CliRelay, AccountLoginListsThePlaces) {
    SimProcess relay;
    const std::string url = StartRelay(relay);
    test::WriteFile(dir.File("LOGhttp.txt"), "");
    ProgramResult r = Cli({"--relay", url, "account", "login"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "mac=00:1A:2B:3C:4D:5E place=Kapu – Székesfehérvár\n"
              "mac=00:1A:2B:3C:4D:5F place=Garázs, Győr\n"
              "mac=AA:BB:CC:DD:EE:01 place=Nyaraló Balatonfüred ”Öreg” ház\n");
    r = Cli({"--relay", url, "account", "login"}, "wrong");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("Wrong password/user / P505"), std::string::npos) << r.err;
    // The password is never taken from the command line.
    r = Cli({"--relay", url, "--password", kPassword, "account", "login"});
    EXPECT_EQ(r.status, 2);
    runs.pop_back();  // that one had it as an argument on purpose
    ExpectNoPassword({dir.File("LOGhttp.txt")});
}

// A plain http:// relay on another machine is warned of on standard error in
// every run that posts to it, once; this machine's relay is not.
TEST_F(CliRelay, PlainHttpRelayElsewhereIsWarnedOf) {
    const std::string warning = "is a plain http:// address on another machine";
    // An address for documentation. The request never leaves this machine:
    // other hosts go through the proxy the environment names, and nothing
    // listens on that proxy's port.
    const std::string elsewhere = "http://192.0.2.1:9/prog/control_prog.php/";
    const std::vector<std::string> closedProxy = {"http_proxy=http://127.0.0.1:1", "no_proxy=", "NO_PROXY="};
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--relay", elsewhere, "--timeout", "2", "detect"},
             {"--relay", elsewhere, "--timeout", "2", "account", "login"}}) {
        SCOPED_TRACE(args.back());
        ProgramResult r = Cli(args, kPassword, 60000, closedProxy);
        EXPECT_EQ(r.status, 3) << r.err;
        // The relay's address, or the account service's beside it.
        EXPECT_NE(r.err.find("warning: http://192.0.2.1:9/prog/control_prog.php"), std::string::npos) << r.err;
        const size_t at = r.err.find(warning);
        EXPECT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(warning, at + warning.size()), std::string::npos) << r.err;
    }
    SimProcess relay;
    const std::string url = StartRelay(relay);
    const std::string local = "http://localhost:" + url.substr(url.rfind(':') + 1);
    for (const std::string& u : {url, local}) {
        ProgramResult r = Cli({"--relay", u, "account", "login"});
        EXPECT_EQ(r.status, 0) << u << ": " << r.err;
        EXPECT_EQ(r.err.find(warning), std::string::npos) << r.err;
    }
    ExpectNoPassword({});
}

TEST_F(CliRelay, RefusedOrUnreachableRelayEndsWithStatus3) {
    SimProcess relay;
    const std::string url = StartRelay(relay);
    SimProcess down;
    const std::string downUrl = StartRelay(down, {"--down"});
    SimProcess gone;
    const std::string goneUrl = StartRelay(gone);
    gone.Stop();  // nothing listens there any more

    struct Case {
        std::string url;
        std::string password;
        std::string reason;
    };
    const Case cases[] = {
        {url, "wrong", "wrong password or user (P505)"},
        {downUrl, kPassword, "HTTP 503 Service Unavailable"},
        {goneUrl, kPassword, "Connection refused"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        ProgramResult r = Cli({"--relay", c.url, "--timeout", "5", "read", "--out", dir.File("x.dat")}, c.password);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, 3) << c.url << ": " << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_LT(took, std::chrono::seconds(5));
        EXPECT_FALSE(std::filesystem::exists(dir.File("x.dat")));
    }
    // Exclusive with the port options.
    EXPECT_EQ(Cli({"--relay", url, "--sim", "H", "detect"}).status, 2);
    EXPECT_EQ(Cli({"--relay", "relay.example", "detect"}).status, 2);
    ExpectNoPassword({});
}

}  // namespace
}  // namespace morvane
