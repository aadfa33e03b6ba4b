// morvane-cli in the language --lang names, against the simulated device:
// the texts it shares with the program come from that language's
// catalogue, its results come from the conversations' events whatever
// language the window's texts are in, the record counts of log and signal
// reach standard error once, and relay addresses are taken whatever the
// letter case of their scheme.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "e2e/cli_device_fixture.h"
#include "foundation/language.h"
#include "foundation/sim_process.h"
#include "support/test_support.h"

extern char** environ;

namespace morvane {
namespace {

// Letters Hungarian writes and neither English nor German does.
bool HasHungarianLetters(const std::string& text) {
    for (const char* letter : {"á", "é", "í", "ó", "ú", "ő", "ű", "Á", "É", "Í", "Ó", "Ú", "Ő", "Ű"})
        if (text.find(letter) != std::string::npos) return true;
    return false;
}

// A firmware slot file: the image as hexadecimal text.
std::string SlotText(size_t size) {
    static const char* digits = "0123456789ABCDEF";
    std::mt19937 rng(5);
    std::string s;
    for (size_t i = 0; i < size; ++i) {
        const unsigned b = i + 3000 < size ? (rng() & 0xFF) : 0xFF;
        s += digits[b >> 4];
        s += digits[b & 15];
        if (i % 32 == 31) s += "\r\n";
    }
    return s;
}

// A WAV file of 8-bit samples at the given rate.
std::string LanguageWav(uint32_t rate, const std::string& samples) {
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
        return s;
    };
    return "RIFF" + le(uint32_t(36 + samples.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) +
           le(rate, 4) + le(1, 2) + le(8, 2) + "data" + le(uint32_t(samples.size()), 4) + samples;
}

class CliLanguage : public test::CliDeviceTest {
protected:
    std::vector<std::string> Env() const {
        std::vector<std::string> env = test::ProgramEnv(dir);
        env.push_back("MORVANE_FIRMWARE_DIR=" + dir.File("fw"));
        return env;
    }
    // The tool on the device's port; lang empty: no --lang.
    test::ProgramResult Cli(const std::string& lang, std::vector<std::string> args, const std::string& port = {}) {
        std::vector<std::string> all = {test::BinDir() + "/morvane-cli", "--port", port.empty() ? sim.PortPath() : port,
                                        "--timeout", "30"};
        if (!lang.empty()) all.insert(all.end(), {"--lang", lang});
        all.insert(all.end(), args.begin(), args.end());
        return test::RunProgram(all, Env(), 120000);
    }

    // The tool with its standard error on a terminal: what the terminal
    // received, and the exit status.
    struct TerminalRun {
        int status = -1;
        std::string screen;
    };
    TerminalRun OnTerminal(std::vector<std::string> args) {
        test::PtyPair tty;
        args.insert(args.begin(), {test::BinDir() + "/morvane-cli", "--port", sim.PortPath(), "--timeout", "30"});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStore;
        for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
        for (const std::string& e : Env()) envStore.push_back(e);
        std::vector<char*> envp;
        for (std::string& e : envStore) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, tty.SlavePath().c_str(), O_RDWR | O_NOCTTY, 0);
        pid_t pid = -1;
        TerminalRun run;
        const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return run;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        int wstatus = 0;
        for (;;) {
            run.screen += tty.ReadMaster(50);
            if (waitpid(pid, &wstatus, WNOHANG) == pid) break;
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &wstatus, 0);
                return run;
            }
        }
        run.screen += tty.ReadMaster(100);
        run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        return run;
    }
};

// The lines a terminal shows: each line as it stands after its last
// carriage return.
std::vector<std::string> ShownLines(const std::string& screen) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < screen.size()) {
        size_t end = screen.find('\n', start);
        if (end == std::string::npos) end = screen.size();
        std::string line = screen.substr(start, end - start);
        if (const size_t cr = line.rfind('\r'); cr != std::string::npos) line = line.substr(cr + 1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The refusals and notes that quote the program's texts quote them in the
// language of --lang, English by default: never the Hungarian design text.
TEST_F(CliLanguage, SharedTextsFollowTheLanguage) {
    ::mkdir(dir.File("fw").c_str(), 0700);
    test::WriteFile(dir.File("fw/slot1.hex"), SlotText(131056));
    test::WriteFile(dir.File("settings.json"), "{}");
    test::WriteFile(dir.File("text.wav"), std::string(40, 'x') + "the data of a text file\n" + std::string(3000, 'y'));
    test::WriteFile(dir.File("rate.wav"), LanguageWav(22050, std::string(600, 'a')));
    // A Tarvex whose firmware is newer than the image.
    StartDevice({"--type", "H", "--version", "96", "--no-sample"});
    ASSERT_EQ(Cli("", {"encode", dir.File("settings.json"), "--out", dir.File("start.dat")}).status, 0);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string (*text)(int code);
    };
    const Case cases[] = {
        {"write without --yes", {"write", dir.File("start.dat")}, 6,
         [](int code) { return MessageIn(code, Msg::SendQuestion); }},
        {"log --erase without --yes", {"log", "--erase"}, 6,
         [](int code) {
             return TrIn(code, "LogTexts|EraseQuestion",
                         "Erase the event log and the signal strength history of the device? This cannot be undone.");
         }},
        {"a file that is no WAV file", {"sound", "upload", "3", dir.File("text.wav")}, 5,
         [](int code) { return TrIn(code, "SoundTexts|BadFormat", "Rossz formátum"); }},
        {"a rate the device does not play", {"sound", "upload", "3", dir.File("rate.wav")}, 5,
         [](int code) { return TrIn(code, "SoundTexts|FormatNeeded", "Hangfájl formátuma: 8Khz, 8bit, mono, PCM"); }},
        {"no newer firmware", {"firmware", "--yes"}, 7,
         [](int code) { return TrIn(code, "TQ7Form9|Label6", "Nincs elérhető új Firmware!"); }},
    };
    for (const auto& [lang, code] : {std::pair<std::string, int>{"", kLanguageEnglish}, {"2", 2}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " --lang " + lang);
            const test::ProgramResult r = Cli(lang, c.args);
            EXPECT_EQ(r.status, c.status) << r.err;
            const std::string text = c.text(code);
            ASSERT_FALSE(HasHungarianLetters(text)) << text;
            EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
            EXPECT_FALSE(HasHungarianLetters(r.err)) << r.err;
        }
    }
}

// The tool learns each outcome from the conversation's own event, so a
// language whose status texts and messages differ from English changes
// none of its results.
TEST_F(CliLanguage, ResultsComeFromTheConversationsInEveryLanguage) {
    test::WriteFile(dir.File("book.csv"), "+36301111111;Elso\r\n;\r\n123;Harmadik\r\n");
    StartDevice({"--type", "H", "--version", "93"});
    SimProcess silent;  // answers the probe, the version read and three pages, then nothing
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;  // on standard output, or for a failure on standard error
        bool silentDevice = false;
    };
    const Case cases[] = {
        {{"gsm", "imei"}, 0, "imei="},
        {{"gsm", "phonebook", "write", dir.File("book.csv")}, 0, ""},
        {{"gsm", "lte", "on"}, 0, ""},
        {{"gsm", "sms", "06301234567"}, 0, ""},
        {{"gsm", "call", "06301234567"}, 0, ""},
        {{"clock-sync"}, 0, ""},
        {{"read", "--out", dir.File("never.dat")}, 4, "(TxCel): ERROR Communication", true},
    };
    for (const char* lang : {"2", "9"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : std::string()) + " --lang " + lang);
            if (c.silentDevice) {
                silent.Stop();  // a new one for each read
                ASSERT_TRUE(silent.Start({"--type", "H", "--version", "93", "--silent-after", "5", "--exit-after",
                                          "120"},
                                         test::BinDir() + "/morvane-devsim"))
                    << silent.Error();
            }
            const test::ProgramResult r = Cli(lang, c.args, c.silentDevice ? silent.PortPath() : std::string());
            EXPECT_EQ(r.status, c.status) << r.err;
            EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.says), std::string::npos) << r.out << r.err;
            if (c.args[0] == "gsm" && c.args[1] == "imei") {
                EXPECT_EQ(r.out.size(), std::string("imei=").size() + 15 + 1) << r.out;
            }
        }
    }
}

// The count of log records and signal values reaches standard error once:
// on a terminal as the progress line's total, otherwise as a note.
TEST_F(CliLanguage, RecordCountsAreNotedOnce) {
    StartDevice({"--type", "H", "--version", "93"});
    struct Case {
        const char* command;
        const char* counted;  // the words after the count
    } cases[] = {{"log", "event log records read"}, {"signal", "signal strength values read"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string csv = dir.File(std::string(c.command) + ".csv");
        const test::ProgramResult piped = Cli("", {c.command, "--csv", csv});
        ASSERT_EQ(piped.status, 0) << piped.err;
        const size_t note = piped.err.find("note: ");
        ASSERT_NE(note, std::string::npos) << piped.err;
        const std::string count = piped.err.substr(note + 6, piped.err.find(' ', note + 6) - note - 6);
        EXPECT_EQ(piped.err, "note: " + count + " " + c.counted + "\n");
        EXPECT_NE(count, "0");

        const TerminalRun tty = OnTerminal({c.command, "--csv", csv});
        ASSERT_EQ(tty.status, 0) << tty.screen;
        int mentions = 0;
        for (const std::string& line : ShownLines(tty.screen)) mentions += line.find(c.counted) != std::string::npos;
        EXPECT_EQ(mentions, 1) << tty.screen;
        EXPECT_NE(tty.screen.find(std::string(c.counted) + ": " + count + "\n"), std::string::npos) << tty.screen;
        EXPECT_EQ(tty.screen.find("note:"), std::string::npos) << tty.screen;
    }
}

// Scheme names are case-insensitive: the relay's address in capitals is the
// same address.
TEST_F(CliLanguage, RelaySchemesInAnyLetterCase) {
    SimProcess relay;
    ASSERT_TRUE(relay.Start({"--email", "a@morvane.example", "--password", "pw"}, test::BinDir() + "/morvane-relaysim"))
        << relay.Error();
    const std::string url = relay.PortPath();  // its first line: the relay's address
    ASSERT_TRUE(url.starts_with("http://")) << url;
    const std::vector<std::string> env = {"MORVANE_RELAY_EMAIL=a@morvane.example", "MORVANE_RELAY_PASSWORD=pw"};
    struct Case {
        std::string url;
        int status;
    } cases[] = {
        {url, 0},
        {"HTTP" + url.substr(4), 0},
        {"hTtP" + url.substr(4), 0},
        {"HTTPS://127.0.0.1:1/", 3},  // an https address: no relay answers there
        {"FTP" + url.substr(4), 2},
        {"HTTP:/" + url.substr(7), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::vector<std::string> all = test::ProgramEnv(dir);
        all.insert(all.end(), env.begin(), env.end());
        const test::ProgramResult r =
            test::RunProgram({test::BinDir() + "/morvane-cli", "--timeout", "5", "--relay", c.url, "account", "login"},
                             all, 60000);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_TRUE(r.out.starts_with("mac=")) << r.out;
        }
    }
}

}  // namespace
}  // namespace morvane
