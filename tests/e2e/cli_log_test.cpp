// morvane-cli log and signal against the simulated device on a
// pseudo-terminal: a log of a few dozen records into the CSV file "Export
// CSV" writes, the speed switch of version 88, "Event DELETE" with and
// without its confirmation, the signal history file, and reads that fail
// leaving no file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/language.h"
#include "foundation/sim_process.h"
#include "e2e/cli_device_fixture.h"
#include "support/test_support.h"

namespace morvane {
namespace {

class CliLog : public test::CliDeviceTest {
protected:
    test::ProgramResult Cli(std::vector<std::string> args, int timeoutMs = 120000) {
        return CliOnDevice({"--timeout", "10"}, std::move(args), timeoutMs);
    }
    static bool Exists(const std::string& path) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }
};

constexpr const char* kHeader = "Alarm;Date;Network power (0-31);Network status;note/parameters;\r\n";

// 36 records of a dozen kinds; their lines as the export writes them.
struct LogFixture {
    std::string records;
    std::string csv;
};

LogFixture DozensOfRecords() {
    struct Kind {
        int code;
        const char* text;
    } kinds[] = {{1, "Input 1."},     {9, "Tamper"},        {33, "Incoming calls identified"},
                 {49, "GSM logged"},  {50, "Close (GSM)"},  {53, "Open"},
                 {66, "SMS Send OK."}, {71, "Open (Auto)"}, {73, "Microcontroller START/RESTAR"},
                 {99, "Ismeretlen/99"}, {13, "Hőméséklet max"}, {254, "Debug info"}};
    const char* networks[] = {"Not connected", "Connected", "Fault:2", "Roaming"};
    LogFixture f;
    f.csv = kHeader;
    for (int i = 0; i < 36; ++i) {
        const Kind& k = kinds[i % 12];
        char date[64], shown[64], line[160];  // room for any int, whatever the compiler can tell of the ranges
        std::snprintf(date, sizeof date, "2503%02d%02d%02d%02d", 1 + i / 12, 8 + i % 12, i, 59 - i);
        std::snprintf(shown, sizeof shown, "2025.03.%02d.   %02d:%02d:%02d", 1 + i / 12, 8 + i % 12, i, 59 - i);
        const std::string note = i % 5 == 0 ? "" : "note " + std::to_string(i);
        std::snprintf(line, sizeof line, "%d;%s;%d;%d;%s\n", k.code, date, i % 32, i % 4, note.c_str());
        f.records += line;
        f.csv += std::string(k.text) + ";" + shown + ";" + std::to_string(i % 32) + ";" + networks[i % 4] + ";" +
                 note + ";\r\n";
    }
    f.csv += ";;;;;\r\n";
    return f;
}

TEST_F(CliLog, ReadsTheLogIntoTheFileExportWrites) {
    const LogFixture f = DozensOfRecords();
    test::WriteFile(dir.File("records.txt"), f.records);
    StartDevice({"--log-records", dir.File("records.txt"), "--version", "87"});
    const test::ProgramResult r = Cli({"log", "--csv", dir.File("log.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Code page 1250: "ő" is 0xF5, "é" 0xE9.
    std::string expected = f.csv;
    for (const auto& [utf8, cp] : {std::pair<std::string, std::string>{"ő", "\xF5"}, {"é", "\xE9"}})
        for (size_t at; (at = expected.find(utf8)) != std::string::npos;) expected.replace(at, utf8.size(), cp);
    EXPECT_EQ(test::ReadFile(dir.File("log.csv")), expected);
    EXPECT_NE(r.err.find("36 event log records read"), std::string::npos) << r.err;
    // Version 87: no speed switch; ten blocks (the tenth holds the end).
    EXPECT_TRUE(RequestsNamed("speed switch").empty());
    const std::vector<std::string> pages = RequestsNamed("log page read");
    ASSERT_EQ(pages.size(), 10u);
    EXPECT_EQ(pages.front(), "00 08 04 00 F4 0B");
    EXPECT_EQ(pages.back(), "00 08 28 00 D0 2F");
}

TEST_F(CliLog, Version88SwitchesTo256000First) {
    StartDevice({"--version", "88"});
    const test::ProgramResult r = Cli({"log", "--csv", dir.File("log.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const std::string& req : Requests()) {
        const std::string name = req.substr(0, req.find('\t'));
        if (name == "speed switch" || name == "log page read") names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"speed switch", "log page read", "log page read"}));
    EXPECT_EQ(RequestsNamed("speed switch"), std::vector<std::string>{"55 F5 00 00 B6 49"});
}

// --lang chooses the language of the texts written; a code outside 0..10 is
// bad usage.
TEST_F(CliLog, TheLanguageOfTheTexts) {
    test::WriteFile(dir.File("records.txt"), DozensOfRecords().records);
    StartDevice({"--log-records", dir.File("records.txt"), "--version", "87"});
    const test::ProgramResult r = Cli({"--lang", "2", "log", "--csv", dir.File("log.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string csv = test::ReadFile(dir.File("log.csv"));
    const std::string connected = MessageIn(2, Msg::Connected);
    ASSERT_NE(connected, "Connected");
    EXPECT_NE(csv.find(";" + connected + ";"), std::string::npos) << csv;
    EXPECT_EQ(csv.find(";Connected;"), std::string::npos) << csv;
    // (The file is in code page 1250: the German "Close" is compared by its
    // absence.)
    EXPECT_NE(csv.find(" (GSM);"), std::string::npos) << csv;
    EXPECT_EQ(csv.find("Close (GSM);"), std::string::npos) << csv;

    for (const char* bad : {"11", "x", "-1"}) {
        const test::ProgramResult u = Cli({"--lang", bad, "log", "--csv", dir.File("other.csv")});
        EXPECT_EQ(u.status, 2) << bad;
        EXPECT_NE(u.err.find("bad --lang"), std::string::npos) << u.err;
    }
}

TEST_F(CliLog, EraseAsksThenWritesThreePagesAndTheLogIsEmpty) {
    StartDevice({});
    // Not confirmed (standard input is no terminal): nothing reaches the device.
    test::ProgramResult r = Cli({"log", "--erase"});
    EXPECT_EQ(r.status, 6) << r.err;
    EXPECT_TRUE(Requests().empty());

    r = Cli({"log", "--erase", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> writes = RequestsNamed("page write");
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_TRUE(writes[0].starts_with("00 F6 10 00 FA 05 FF FF")) << writes[0];
    EXPECT_TRUE(writes[1].starts_with("00 F6 30 00 DA 25 FF FF")) << writes[1];
    EXPECT_TRUE(writes[2].starts_with("00 F6 35 50 85 7A 00 00")) << writes[2];
    // The device notes the restart as it takes it, which may come just after
    // the tool has ended.
    for (int i = 0; i < 40 && RequestsNamed("restart").empty(); ++i) ::usleep(50000);
    EXPECT_EQ(RequestsNamed("restart").size(), 1u);

    r = Cli({"log", "--csv", dir.File("after.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ReadFile(dir.File("after.csv")), std::string(kHeader) + ";;;;;\r\n");
}

TEST_F(CliLog, SignalWritesTheDevicesHistory) {
    StartDevice({"--signal-history", "0,5,31,35,17"});
    const test::ProgramResult r = Cli({"signal", "--csv", dir.File("signal.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ReadFile(dir.File("signal.csv")), "0\r\n5\r\n31\r\n35\r\n17\r\n");
    EXPECT_EQ(RequestsNamed("page read"), std::vector<std::string>{"00 F7 00 30 D9 26"});
}

TEST_F(CliLog, AFailedReadLeavesNoFile) {
    // The device stops answering in the middle of the log; then one that
    // is unplugged there.
    StartDevice({"--full-log", "--version", "87", "--silent-after", "6"});
    test::ProgramResult r = Cli({"log", "--csv", dir.File("log.csv")});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("event log read failed in state 501"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(dir.File("log.csv")));
    sim.Stop();

    StartDevice({"--full-log", "--version", "87", "--close-after", "5"});
    test::WriteFile(dir.File("old.csv"), "kept");
    r = Cli({"log", "--csv", dir.File("old.csv")});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(test::ReadFile(dir.File("old.csv")), "kept");

    // A folder is no file: named before the device is asked.
    r = Cli({"signal", "--csv", dir.Path()});
    EXPECT_EQ(r.status, 5) << r.err;
}

// An output that cannot be written (its folder is missing, or is a file) is
// named before anything is asked of the device: the full log at 9600 baud
// would take ten minutes to end in a lost read.
TEST_F(CliLog, AnOutputThatCannotBeWrittenStopsBeforeTheDevice) {
    StartDevice({"--full-log", "--version", "87"});
    test::WriteFile(dir.File("plain"), "a file, not a folder");
    for (const std::string& out : {dir.File("missing/out.csv"), dir.File("plain/out.csv")}) {
        const std::vector<std::vector<std::string>> commands = {{"log", "--csv", out},
                                                                {"signal", "--csv", out},
                                                                {"read", "--out", out},
                                                                {"export-memory", "--out", out}};
        for (const auto& args : commands) {
            SCOPED_TRACE(args[0] + " " + out);
            const test::ProgramResult r = Cli(args, 30000);
            EXPECT_EQ(r.status, 5) << r.err;
            EXPECT_NE(r.err.find(out + ": "), std::string::npos) << r.err;
            EXPECT_EQ(Requests(), std::vector<std::string>{}) << "the device was asked";
        }
    }
    EXPECT_FALSE(Exists(dir.File("missing")));
    EXPECT_EQ(test::ReadFile(dir.File("plain")), "a file, not a folder");
}

}  // namespace
}  // namespace morvane
