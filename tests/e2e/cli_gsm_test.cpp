// The service commands of morvane-cli against the simulated device on a
// pseudo-terminal: identity, the SIM phonebook, the PIN, the module's
// information, the balance, the LTE mode, the SMS centre and the restart.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/sim_process.h"
#include "support/test_support.h"

extern char** environ;

namespace morvane {
namespace {

class CliGsm : public ::testing::Test {
protected:
    test::TempDir dir;
    SimProcess sim;

    void Start(std::vector<std::string> args) {
        args.insert(args.end(), {"--log", dir.File("device.log")});
        ASSERT_TRUE(sim.Start(args, test::BinDir() + "/morvane-devsim")) << sim.Error();
    }
    test::ProgramResult Cli(std::vector<std::string> args, int timeoutMs = 120000) {
        args.insert(args.begin(), {test::BinDir() + "/morvane-cli", "--port", sim.PortPath(), "--timeout", "20"});
        return test::RunProgram(args, test::ProgramEnv(dir), timeoutMs);
    }
    // The AT commands the device received, as text.
    std::vector<std::string> AtCommands() {
        std::vector<std::string> out;
        std::istringstream log(test::ReadFile(dir.File("device.log")));
        for (std::string line; std::getline(log, line);) {
            const size_t tab = line.rfind('\t');
            std::istringstream hex(line.substr(tab + 1));
            std::string text;
            for (unsigned byte; hex >> std::hex >> byte;) text += char(byte);
            if (text.starts_with("AT")) out.push_back(text);
        }
        return out;
    }
    std::vector<std::string> WithPrefix(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& c : AtCommands())
            if (c.starts_with(prefix)) out.push_back(c);
        return out;
    }
};

TEST_F(CliGsm, IdentifyNamesTypeAndFirmware) {
    Start({"--type", "Q", "--version", "94"});
    const test::ProgramResult r = Cli({"identify"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "type=Q firmware=9.4\n");
}

TEST_F(CliGsm, PhonebookWriteSendsTheFilledRowsAndReadBringsThemBack) {
    Start({"--no-sample"});
    // Rows 1, 7 and 12 hold numbers (a CSV row without one is ";").
    std::ofstream csv(dir.File("in.csv"), std::ios::binary);
    for (int row = 1; row <= 12; ++row) {
        if (row == 1) csv << "+36301111111;Elso\r\n";
        else if (row == 7) csv << "06302222222;\r\n";
        else if (row == 12) csv << "123;Utolso\r\n";
        else csv << ";\r\n";
    }
    csv.close();
    test::ProgramResult w = Cli({"gsm", "phonebook", "write", dir.File("in.csv")});
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(WithPrefix("AT+CPBW="),
              (std::vector<std::string>{"AT+CPBW=001,\"+36301111111\",129,\"Elso\"\r",
                                        "AT+CPBW=007,\"06302222222\",129,\"SIM7\"\r",
                                        "AT+CPBW=012,\"123\",129,\"Utolso\"\r"}));
    test::ProgramResult r = Cli({"gsm", "phonebook", "read", "--out", dir.File("out.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = test::ReadFile(dir.File("out.csv"));
    EXPECT_NE(out.find("+36301111111;Elso"), std::string::npos) << out;
    EXPECT_NE(out.find("06302222222;SIM7"), std::string::npos) << out;
    EXPECT_NE(out.find("123;Utolso"), std::string::npos) << out;
    // Up to index 20 the read skips empty entries; the empty entry 20 ends it.
    EXPECT_EQ(WithPrefix("AT+CPBR=").size(), 20u);
}

TEST_F(CliGsm, ModuleQueries) {
    Start({"--balance", "Egyenleg: 1250 Ft"});
    test::ProgramResult imei = Cli({"gsm", "imei"});
    EXPECT_EQ(imei.status, 0) << imei.err;
    EXPECT_TRUE(imei.out.starts_with("imei=")) << imei.out;
    EXPECT_EQ(imei.out.size(), std::string("imei=").size() + 15 + 1) << imei.out;

    test::ProgramResult info = Cli({"gsm", "info"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("imei=" + imei.out.substr(5)), std::string::npos) << info.out;
    for (const char* key : {"software=", "jammer=", "sim_number=", "sms_centre=", "network_type=", "network_name="})
        EXPECT_NE(info.out.find(key), std::string::npos) << key;

    test::ProgramResult balance = Cli({"gsm", "balance"});
    EXPECT_EQ(balance.status, 0) << balance.err;
    EXPECT_NE(balance.out.find("balance=Egyenleg: 1250 Ft"), std::string::npos) << balance.out;
}

TEST_F(CliGsm, SettingCommands) {
    Start({});
    test::ProgramResult centre = Cli({"gsm", "sms-centre", "+36209300099"});
    EXPECT_EQ(centre.status, 0) << centre.err;
    EXPECT_EQ(WithPrefix("AT+CSCA=\""), std::vector<std::string>{"AT+CSCA=\"+36209300099\",145\r"});
    for (const char* mode : {"off", "on"}) {
        test::ProgramResult lte = Cli({"gsm", "lte", mode});
        EXPECT_EQ(lte.status, 0) << mode << ": " << lte.err;
    }
    EXPECT_EQ(WithPrefix("AT+CNMP="), (std::vector<std::string>{"AT+CNMP=13\r", "AT+CNMP=02\r"}));
    // A restart changes the device: without --yes and a terminal it is refused.
    EXPECT_EQ(Cli({"restart"}).status, 6);
    EXPECT_EQ(Cli({"--yes", "restart"}).status, 0);
    test::ProgramResult sms = Cli({"gsm", "sms", "06301234567"});
    EXPECT_EQ(sms.status, 0) << sms.err;
    EXPECT_EQ(WithPrefix("AT+CMGS="), std::vector<std::string>{"AT+CMGS=\"06301234567\"\r"});
}

TEST_F(CliGsm, PinRemoval) {
    Start({"--sim-pin", "4321", "--sim-locked"});
    EXPECT_EQ(Cli({"gsm", "pin-off", "123"}).status, 2);  // "Invalid PIN code": nothing sent
    EXPECT_TRUE(WithPrefix("AT+CPIN").empty());
    test::ProgramResult r = Cli({"gsm", "pin-off", "4321"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(WithPrefix("AT+CLCK="), std::vector<std::string>{"AT+CLCK=\"SC\",0,\"4321\"\r"});
}

// A number or name that would end its AT command early (CR, Ctrl-Z, a quote)
// is refused with the row named, before the port is touched.
TEST_F(CliGsm, PhonebookFilesCannotSmuggleCommandsToTheModule) {
    Start({});
    struct Case {
        const char* file;
        std::string content;
        const char* named;
    };
    const Case cases[] = {
        {"sms.csv", "+3630\rAT+CMGS=\"06901\"\rPAID SMS\x1a;Name\r\n", "row 1: the number"},
        {"dial.csv", "06301111111;Anna\r\n06302222222;x;y\rATD06901;\r\r\n", "row 2: the name"},
        {"quote.csv", "06301111111;Bob\",129,\"x\r\n", "row 1: the name"},
        {"ctrlz.sim", "3\r\n06301111111\r\nAnna\r\n0630\x1a\r\nBela\r\n", "row 2: the number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::WriteFile(dir.File(c.file), c.content);
        const test::ProgramResult r = Cli({"gsm", "phonebook", "write", dir.File(c.file)});
        EXPECT_EQ(r.status, 5) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_EQ(test::ReadFile(dir.File("device.log")), "");
    }
}

TEST_F(CliGsm, ArgumentsTheModuleCannotTakeAreRefusedBeforeThePort) {
    Start({});
    const std::vector<std::vector<std::string>> cases = {
        {"gsm", "call", ""},
        {"gsm", "call", "06901;\rATD06902"},
        {"gsm", "call", "--voice", "0690 1"},
        {"gsm", "sms", "06901\"\rAT+CMGS=\"06902"},
        {"gsm", "sms-centre", "+3620\x1a"},
        {"gsm", "sms-centre", "+"},
        {"gsm", "pin-off", "12\r4"},
        {"gsm", "pin-off", "12345"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[1] + " " + args.back());
        const test::ProgramResult r = Cli(args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(test::ReadFile(dir.File("device.log")), "");
    }
}

// Names go to the module in the code page of the device's texts (type H:
// "í" as 0xEC), cut at 16 characters; names that will read back otherwise
// are named. The read turns them back into the names' own letters.
TEST_F(CliGsm, PhonebookNamesGoInTheDeviceCodePageAndComeBack) {
    Start({"--no-sample"});
    test::WriteFile(dir.File("names.csv"),
                    "06301111111;a\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\r\n"
                    "06302222222;\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91 t\xC3\xBCk\xC3\xB6rf\xC3\xBAr\xC3\xB3g\xC3\xA9p\r\n");
    const test::ProgramResult w = Cli({"gsm", "phonebook", "write", dir.File("names.csv")});
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(WithPrefix("AT+CPBW="),
              (std::vector<std::string>{"AT+CPBW=001,\"06301111111\",129,\"a\xC9\xC9\xC9\xC9\xC9\xC9\xC9\xC9\"\r",
                                        "AT+CPBW=002,\"06302222222\",129,\"\xC1rv\xECzt\xFBr\xF5 t\xFCk\xF6rf\"\r"}));
    EXPECT_EQ(w.err.find("row 1:"), std::string::npos) << w.err;
    EXPECT_NE(w.err.find("row 2: the name"), std::string::npos) << w.err;

    const test::ProgramResult r = Cli({"gsm", "phonebook", "read", "--out", dir.File("out.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = test::ReadFile(dir.File("out.csv"));  // code page 1250
    EXPECT_NE(out.find("06301111111;a\xC9\xC9\xC9\xC9\xC9\xC9\xC9\xC9\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("06302222222;\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\r\n"), std::string::npos) << out;
}

// A row the module refuses is sent once and named with the module's
// answer; the rows after it are written.
TEST_F(CliGsm, RowsTheModuleRefusesAreNamedAndTheOthersWritten) {
    Start({"--no-sample"});
    test::WriteFile(dir.File("long.csv"), "06301111111;Anna\r\n" + std::string(100, '1') + ";Bela\r\n06303333333;Cili\r\n");
    const test::ProgramResult w = Cli({"gsm", "phonebook", "write", dir.File("long.csv")});
    EXPECT_EQ(w.status, 4) << w.err;
    EXPECT_NE(w.err.find("refused phonebook row 2: ERROR"), std::string::npos) << w.err;
    EXPECT_NE(w.err.find("refused phonebook rows 2;"), std::string::npos) << w.err;
    const std::vector<std::string> writes = WithPrefix("AT+CPBW=");
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[2], "AT+CPBW=003,\"06303333333\",129,\"Cili\"\r");
}

// Ctrl-C or SIGTERM in the middle of a module command (here the PIN wait of a
// module that never takes the PIN) takes the device out of GSM modem mode as
// the monitor does: monitor off until confirmed, then the leave frame; the
// next command reaches the device.
TEST_F(CliGsm, SignalsLeaveGsmModemMode) {
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        Start({"--reject-pin"});
        const std::vector<std::string> args = {test::BinDir() + "/morvane-cli", "--port", sim.PortPath(),
                                               "gsm", "pin-off", "1234"};
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> env = test::ProgramEnv(dir);
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, dir.File("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (WithPrefix("AT+CPIN=").empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_FALSE(WithPrefix("AT+CPIN=").empty());
        ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 4);
        EXPECT_NE(test::ReadFile(dir.File("err.txt")).find("stopped by a signal"), std::string::npos);
        const std::string log = test::ReadFile(dir.File("device.log"));
        const size_t off = log.find("00 FB 00 00 05 FA");
        ASSERT_NE(off, std::string::npos) << log;
        EXPECT_NE(log.find("leave modem mode", off), std::string::npos) << log;
        const test::ProgramResult next = Cli({"identify"});
        EXPECT_EQ(next.status, 0) << next.err;
        sim.Stop();
        std::remove(dir.File("device.log").c_str());
    }
}

// The PIN answer is waited for through 50 rounds of the link timer (about two
// minutes at 9600 baud) before "PIN CODE ERROR". The rounds are counted on
// simulated ticks in the link's own tests; here the tool's ticks run at the
// test-only scale, and what counts is the exit status and the message.
TEST_F(CliGsm, SlowPinRemovalFailsWhenTheModuleNeverTakesIt) {
    test::ScopedEnv fastTicks("MORVANE_TEST_TICK_SCALE", "50");
    Start({"--reject-pin"});
    test::ProgramResult r = Cli({"gsm", "pin-off", "1234"}, 240000);
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("PIN CODE ERROR"), std::string::npos) << r.err;
    EXPECT_TRUE(WithPrefix("AT+CLCK=").empty());
}

}  // namespace
}  // namespace morvane
