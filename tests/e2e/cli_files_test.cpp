// morvane-cli's files: bad JSON, texts the device cannot keep, output paths
// that are links, FIFOs or new, input paths that are not regular files,
// inputs too large for their kind, and configuration files a write refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "config/memory_map.h"
#include "foundation/sim_process.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::ProgramResult;
namespace fs = std::filesystem;

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class CliFiles : public ::testing::Test {
protected:
    test::TempDir dir;
    std::vector<std::string> Env() const {
        return test::ProgramEnv(dir);
    }
    ProgramResult Cli(std::vector<std::string> args) {
        // A FIFO must be refused, not waited on: a short limit.
        return test::RunCli(dir, std::move(args), 30000);
    }
    std::string Json(const std::string& name, const std::string& text) {
        test::WriteFile(dir.File(name), text);
        return dir.File(name);
    }
};

TEST_F(CliFiles, EncodeNamesTheKeyOfAnyBadValue) {
    struct Case {
        const char* json;
        const char* named;
    };
    const Case cases[] = {
        {R"({"Telefonszámok":{"MaskEdit1":1e999}})", "Telefonszámok/MaskEdit1"},
        {R"({"OUT1":{"OutputTime":18446744073709551615}})", "OUT1/OutputTime"},
        {R"({"OUT1":{"SpinKI1":-99999999999999999999}})", "OUT1/SpinKI1"},
        {R"({"Telefonszámok":{"MaskEdit1":"1",)", "not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ProgramResult r = Cli({"encode", Json("s.json", c.json), "--out", dir.File("s.dat")});
        EXPECT_EQ(r.status, 5) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.File("s.dat")));
    }
}

TEST_F(CliFiles, EncodeSaysWhichTextTheDeviceCannotKeep) {
    ProgramResult r = Cli({"encode", Json("s.json", R"({"Telefonszámok":{"MaskEdit1":"+36abc<>;","MaskEdit2":"+3612"}})"),
                           "--out", dir.File("s.dat")});
    ASSERT_EQ(r.status, 0) << r.err;
    ProgramResult d = Cli({"decode", dir.File("s.dat")});
    ASSERT_EQ(d.status, 0) << d.err;
    const size_t at = d.out.find("\"MaskEdit1\": ");
    ASSERT_NE(at, std::string::npos) << d.out;
    const std::string stored = d.out.substr(at + 13, d.out.find('\n', at) - at - 13);
    // The note names the key, what was given and what the file holds.
    EXPECT_NE(r.err.find("Telefonszámok / MaskEdit1: \"+36abc<>;\" is stored as " +
                         stored.substr(0, stored.find_last_not_of(',') + 1)),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("MaskEdit2"), std::string::npos) << "a number kept as given is not named";
}

TEST_F(CliFiles, OutputGoesThroughLinksAndNeverOverSpecialFiles) {
    const std::string json = Json("s.json", "{}");
    // New files are readable by their owner only, whatever the umask.
    ASSERT_EQ(Cli({"encode", json, "--out", dir.File("new.dat")}).status, 0);
    EXPECT_EQ(ModeOf(dir.File("new.dat")), 0600u);
    // An existing file keeps its mode.
    ASSERT_EQ(::chmod(dir.File("new.dat").c_str(), 0640), 0);
    ASSERT_EQ(Cli({"encode", json, "--out", dir.File("new.dat")}).status, 0);
    EXPECT_EQ(ModeOf(dir.File("new.dat")), 0640u);

    // A link is written through: it stays a link and its target gets the file.
    test::WriteFile(dir.File("target.dat"), "old");
    fs::create_symlink(dir.File("target.dat"), dir.File("link.dat"));
    ASSERT_EQ(Cli({"encode", json, "--out", dir.File("link.dat")}).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir.File("link.dat")));
    EXPECT_EQ(fs::file_size(dir.File("target.dat")), fs::file_size(dir.File("new.dat")));

    // A FIFO, or a link to one, is refused and left as it was; nothing is
    // left beside it.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    fs::create_symlink(dir.File("fifo"), dir.File("fifo-link"));
    const auto entries = [&] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++n;
        return n;
    };
    const size_t before = entries();
    for (const char* out : {"fifo", "fifo-link"}) {
        SCOPED_TRACE(out);
        ProgramResult r = Cli({"encode", json, "--out", dir.File(out)});
        EXPECT_EQ(r.status, 5) << r.err;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_fifo(dir.File("fifo")));
    }
    // read refuses it before asking any device.
    ProgramResult r = Cli({"--port", dir.File("no-such-tty"), "read", "--out", dir.File("fifo")});
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(entries(), before);
}

TEST_F(CliFiles, InputsThatAreNotRegularFilesAreRefused) {
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const std::string good = dir.File("good.dat");
    ASSERT_EQ(Cli({"encode", Json("s.json", "{}"), "--out", good}).status, 0);
    const std::vector<std::vector<std::string>> commands = {
        {"decode", dir.File("fifo")},
        {"diff", good, dir.File("fifo")},
        {"encode", dir.File("fifo"), "--out", dir.File("x.dat")},
        {"encode", dir.File("s.json"), "--base", dir.File("fifo"), "--out", dir.File("x.dat")},
        {"--port", dir.File("no-such-tty"), "--yes", "write", dir.File("fifo")},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        ProgramResult r = Cli(args);
        EXPECT_EQ(r.status, 5) << r.err;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    }
    // An empty port name is bad usage, not the first COM port.
    ProgramResult p = Cli({"--port", "", "detect"});
    EXPECT_EQ(p.status, 2) << p.err;
}

TEST_F(CliFiles, ReadSaysWhenItsBackupCannotBeSaved) {
    test::WriteFile(dir.File("backups"), "a file where the backup folder should be");
    ProgramResult r = Cli({"--sim", "H", "read", "--out", dir.File("a.dat")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir.File("a.dat")));
    EXPECT_EQ(ModeOf(dir.File("a.dat")), 0600u);
    EXPECT_NE(r.err.find("warning: the backup was not saved: "), std::string::npos) << r.err;
}

TEST_F(CliFiles, EncodeNamesEverySettingItDoesNotStoreAsGiven) {
    // The lift's call list is read from a device but never written; a set
    // point is stored whole.
    ProgramResult r = Cli({"encode", Json("s.json", R"({"Emelés":{"VOICEst6":[1,3]},"BUS panel":{"SetPoint2":21.4},)"
                                                    R"("OUT1":{"OutputTime":9}})"),
                           "--out", dir.File("s.dat")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("note: Emelés / VOICEst6: [1,3] is stored as []"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("note: BUS panel / SetPoint2: 21.4 is stored as 21"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("OutputTime"), std::string::npos) << "a value kept as given is not named";
}

// Inputs larger than their kind can be are refused (a sparse file is
// refused before it is read), and nothing is written.
TEST_F(CliFiles, InputsTooLargeForTheirKindAreRefused) {
    const auto sparse = [&](const std::string& name, const std::string& head, uintmax_t size) {
        test::WriteFile(dir.File(name), head);
        fs::resize_file(dir.File(name), size);
        return dir.File(name);
    };
    // Valid JSON: an object followed by spaces.
    std::string json = "{}";
    json.resize(size_t(5) << 20, ' ');
    test::WriteFile(dir.File("big.json"), json);
    struct Case {
        std::vector<std::string> args;
        std::string out;  // must not appear
    };
    const Case cases[] = {
        {{"encode", dir.File("big.json"), "--out", dir.File("a.dat")}, dir.File("a.dat")},
        {{"encode", sparse("huge.json", "{}", uintmax_t(500) << 20), "--out", dir.File("b.dat")}, dir.File("b.dat")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        ProgramResult r = Cli(c.args);
        EXPECT_EQ(r.status, 5) << r.err;
        EXPECT_NE(r.err.find(c.args[1] + ": larger than a settings file can be"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(c.out));
    }

    // A phonebook list far beyond any SIM: refused whole, nothing reaches
    // the card.
    std::string csv;
    while (csv.size() < (size_t(5) << 20)) csv += "+36301234567;Somebody\r\n";
    test::WriteFile(dir.File("big.csv"), csv);
    ProgramResult w = test::RunCli(dir, {"--sim", "H", "gsm", "phonebook", "write", dir.File("big.csv")}, 120000);
    EXPECT_EQ(w.status, 5) << w.err;
    EXPECT_NE(w.err.find("larger than a list file can be"), std::string::npos) << w.err;
}

// A configuration file whose settings the pages cannot hold is refused
// before any port is opened, naming the first such setting; --force writes
// it all the same (here: no device, so the port is what fails).
TEST_F(CliFiles, WriteRefusesSettingsOutOfRangeBeforeOpeningThePort) {
    ASSERT_EQ(Cli({"encode", Json("s.json", "{}"), "--out", dir.File("good.dat")}).status, 0);
    const std::string good = test::ReadFile(dir.File("good.dat"));
    std::mt19937 random(7);
    std::string noise(good.size(), '\0');
    for (char& c : noise) c = char(random() & 0xFF);
    std::string ring = good;
    ring[mm::kRingTime] = char(200);  // ring time 3..180
    std::string hour = good;
    hour[mm::kHeartbeatHour] = '2';
    hour[mm::kHeartbeatHour + 1] = '7';
    struct Case {
        const char* name;
        std::string bytes;
        const char* named;  // empty: accepted
    } cases[] = {{"noise.dat", noise, "the setting "},
                 {"ring.dat", ring, "the setting More settings / SpinEdit4 holds 200 (byte 78): outside 3..180"},
                 {"hour.dat", hour, "Életjel / SpinEdit2"},
                 {"good.dat", good, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(dir.File(c.name), c.bytes);
        ProgramResult r = Cli({"--port", dir.File("no-such-tty"), "--yes", "write", dir.File(c.name)});
        if (*c.named) {
            EXPECT_EQ(r.status, 5) << r.err;
            EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.status, 3) << r.err;
        }
        ProgramResult f = Cli({"--port", dir.File("no-such-tty"), "--yes", "write", "--force", dir.File(c.name)});
        EXPECT_EQ(f.status, 3) << f.err;
    }
}

}  // namespace
}  // namespace morvane
