// The service commands of morvane-cli against the simulated device on a
// pseudo-terminal: identity, the SIM phonebook, the PIN, the module's
// information, the balance, the LTE mode, the SMS centre and the restart.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/sim_process.h"
#include "support/test_support.h"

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

// The PIN answer is waited for through 50 rounds of the link timer (about two
// minutes at 9600 baud) before "PIN CODE ERROR".
TEST_F(CliGsm, SlowPinRemovalFailsWhenTheModuleNeverTakesIt) {
    Start({"--reject-pin"});
    test::ProgramResult r = Cli({"gsm", "pin-off", "1234"}, 240000);
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("PIN CODE ERROR"), std::string::npos) << r.err;
    EXPECT_TRUE(WithPrefix("AT+CLCK=").empty());
}

}  // namespace
}  // namespace morvane
