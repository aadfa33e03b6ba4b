// The GSM module behind the simulated device: reply layouts the configurator
// reads at fixed offsets, the SIM card, the VoLTE load, and what the device
// does as time passes (monitor traffic, status block, module restart).
#include "devsim/bytes_text.h"
#include "devsim/devsim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace morvane::devsim {
namespace {

// Concatenates the pieces' bytes as text, dropping their gaps.
std::string Joined(const std::vector<Piece>& pieces) {
    std::string s;
    for (const Piece& p : pieces) s += Str(p.bytes);
    return s;
}

// Seconds since the epoch; the status clock bytes are checked against this time's local hour and
// minute.
constexpr std::time_t kWallStart = 1733215800;  // some afternoon; the test reads it back through localtime

// A device whose clocks the test moves, in GSM modem mode unless told otherwise.
struct Device {
    // Seconds on the model's time source; tests move it by hand or through Run.
    double t = 0;
    DeviceModel m;
    // The wall clock is kWallStart plus t, so both clocks move together; one Poll runs at t = 0
    // before any frame, and entering modem mode must be answered with a six-byte frame.
    explicit Device(const Options& o = {}, bool modem = true) : m(o) {
        m.SetTimeSource([this] { return t; });
        m.SetWallClock([this] { return kWallStart + static_cast<std::time_t>(t); });
        m.Poll();
        if (modem) {
            EXPECT_EQ(m.Feed(Frame(0, 0xFD, 0, 0)).size(), 6u);
        }
    }
    // Feeds the request text and returns the reply as text.
    std::string At(const std::string& request) { return Str(m.Feed(Text(request))); }
    // Moves the clock on in steps, collecting what the device sends on its own.
    std::string Run(double seconds, double step = 0.1) {
        std::string s;
        const double end = t + seconds;
        // The 1e-9 slack keeps rounding from losing the last step, since ten additions of 0.1 can
        // land just above 1.0.
        while (t + step <= end + 1e-9) {
            t += step;
            s += Joined(m.Poll());
        }
        return s;
    }
};

// Options without the sample data, so the phonebook holds only what the test writes.
Options NoSample() {
    Options o;
    o.sampleData = false;
    return o;
}

TEST(GsmModule, RepliesSitWhereTheConfiguratorReadsThem) {
    Device d;
    // Each offset is the echo's length plus two: "AT\r" is three bytes, then CR LF, so OK starts
    // at 5.
    struct Case {
        const char* request;
        size_t at;
        std::string text;
        size_t size;  // 0: any
    } cases[] = {
        {"AT\r", 5, "OK\r\n", 9},
        {"AT+CPIN=\"1234\"\r", 15, "\r\nOK\r\n", 21},
        {"AT+CLCK=\"SC\",0,\"1234\"\r", 22, "\r\nOK\r\n", 28},
        {"AT+CPBR=007\r", 14, "OK\r\n", 18},      // an empty entry
        {"AT+CPBR=251\r", 14, "ERROR\r\n", 21},  // no such entry: "ER" at 14 as well
        {"AT+CGSN\r", 3, "CGSN\r\r\n" + std::string(kImei) + "\r\n\r\nOK\r\n", 33},
        {"AT+CGMR\r", 10, std::string(kModuleRevision) + "\r\n", 43},
        {"AT+SJDR?\r", 18, "1", 0},  // jammer detection enabled
        {"AT+CIMI\r", 10, std::string(kImsi) + "\r\n", 0},
        {"AT+CSCA?\r", 19, "+36309888000\",145\r\n", 44},
        {"AT+CBAND?\r", 20, "EGSM_DCS_MODE\r\n", 0},
        {"AT+COPS?\r", 20, "0,\"Morva Mobil\"\r\n", 0},
        {"AT+CBC\r", 9, "+CBC: 0,85,4012\r\n", 0},
        {"ATZ\r", 6, "OK", 10},
        {"AT+COLP=0\r", 12, "OK", 16},
        {"AT+CNMP=13\r", 13, "OK", 17},
        {"AT+CNMP=02\r", 13, "OK", 17},
        {"AT+CPIN?\r", 11, "+CPIN: READY\r\n", 0},
        {"AT+NOSUCH\r", 10, "\r\nERROR\r\n", 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const std::string reply = d.At(c.request);
        EXPECT_EQ(reply.substr(0, std::string(c.request).size()), c.request);  // the echo
        EXPECT_EQ(reply.substr(c.at, c.text.size()), c.text);
        if (c.size) {
            EXPECT_EQ(reply.size(), c.size);
        }
    }
    // Nothing the module says is taken as a request, nor is a line without AT.
    EXPECT_EQ(d.At("hello\r"), "");
    EXPECT_TRUE(d.m.ModemMode());
}

TEST(GsmModule, LineFeedAfterACommandIsNoPartOfTheNext) {
    Device d;
    // The LF after the CR is neither echoed nor kept as the start of the next command.
    EXPECT_EQ(d.At("AT+CPBS=\"SM\"\r\n"), "AT+CPBS=\"SM\"\r\r\nOK\r\n");
    EXPECT_EQ(d.At("AT\r"), "AT\r\r\nOK\r\n");
    // The LF may also come on its own, and a command may come in pieces.
    EXPECT_EQ(d.At("AT+CSCA=\"+3620\",145\r"), "AT+CSCA=\"+3620\",145\r\r\nOK\r\n");
    EXPECT_EQ(d.At("\n"), "");
    // A command without its CR is held and nothing is sent until the CR arrives; the echo then
    // shows the whole command.
    EXPECT_EQ(d.At("AT+CS"), "");
    EXPECT_EQ(d.At("CA?\r"), "AT+CSCA?\r\r\n+CSCA: \"+3620\",145\r\n\r\nOK\r\n");
    // The service centre number is the quoted field of AT+CSCA=.
    EXPECT_EQ(d.m.ServiceCentre(), "+3620");
}

TEST(GsmModule, PhonebookWriteThenRead) {
    Device d(NoSample());
    // 33 characters, one more than the 32 a number or a name may take.
    const std::string longText(33, '7');
    struct Write {
        std::string request;
        bool ok;
        int index;
        const char* number;
        const char* name;
    } writes[] = {
        {"AT+CPBW=007,\"+36301234567\",129,\"Kapu\"", true, 7, "+36301234567", "Kapu"},
        {"AT+CPBW=250,\"06201112222\",129,\"Kovacs, \xE9va\"", true, 250, "06201112222", "Kovacs, \xE9va"},
        {"AT+CPBW=012,\"123\",129,\"SIM12\"", true, 12, "123", "SIM12"},
        {"AT+CPBW=012,\"\",129,\"\"", true, 12, "", ""},  // an empty number deletes
        {"AT+CPBW=251,\"1\",129,\"x\"", false, 251, "", ""},
        {"AT+CPBW=000,\"1\",129,\"x\"", false, 0, "", ""},
        {"AT+CPBW=001,\"" + longText + "\",129,\"x\"", false, 1, "", ""},
        {"AT+CPBW=002,\"1\",129,\"" + longText + "\"", false, 2, "", ""},
        {"AT+CPBW=003,\"" + longText.substr(1) + "\",129,\"" + std::string(32, 'n') + "\"", true, 3,
         "77777777777777777777777777777777", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"},
    };
    // Indexes 1 to 250 are accepted; a failed write leaves its entry empty, so Phonebook reads
    // back empty strings for it.
    for (const Write& w : writes) {
        SCOPED_TRACE(w.request);
        const std::string reply = d.At(w.request + "\r");
        EXPECT_EQ(reply, w.request + "\r\r\n" + (w.ok ? "OK" : "ERROR") + "\r\n");
        EXPECT_EQ(d.m.Phonebook(w.index).number, w.number);
        EXPECT_EQ(d.m.Phonebook(w.index).name, w.name);
    }
    EXPECT_EQ(d.At("AT+CPBR=007\r"), "AT+CPBR=007\r\r\n+CPBR: 7,\"+36301234567\",129,\"Kapu\"\r\n\r\nOK\r\n");
    // Entry 12 was deleted, so only OK follows the echo.
    EXPECT_EQ(d.At("AT+CPBR=012\r"), "AT+CPBR=012\r\r\nOK\r\n");
    // A range lists the filled entries only.
    EXPECT_EQ(d.At("AT+CPBR=1,250\r"),
              "AT+CPBR=1,250\r\r\n+CPBR: 3,\"77777777777777777777777777777777\",129,"
              "\"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\"\r\n\r\n+CPBR: 7,\"+36301234567\",129,\"Kapu\"\r\n\r\n"
              "+CPBR: 250,\"06201112222\",129,\"Kovacs, \xE9va\"\r\n\r\nOK\r\n");
    // What the tests set is what the module reads.
    EXPECT_TRUE(d.m.SetPhonebook(99, "+3611", "Bolt", 145));
    EXPECT_FALSE(d.m.SetPhonebook(251, "1", "x"));
    // The type given to SetPhonebook, here 145, is what AT+CPBR reports.
    EXPECT_EQ(d.At("AT+CPBR=099\r"), "AT+CPBR=099\r\r\n+CPBR: 99,\"+3611\",145,\"Bolt\"\r\n\r\nOK\r\n");
}

TEST(GsmModule, SimPinCommands) {
    // wrongPin answers a wrong or refused PIN; error is the plain answer to a failed AT+CLCK.
    const std::string ok = "\r\nOK\r\n", wrongPin = "\r\n+CME ERROR: 16\r\n", error = "\r\nERROR\r\n";
    struct Case {
        const char* name;
        const char* pin;
        bool reject;
        const char* request;
        std::string result;
        bool lockedAfter, pinRequiredAfter;
    } cases[] = {
        {"right PIN", "1234", false, "AT+CPIN=\"1234\"\r", ok, true, false},
        {"own PIN", "4321", false, "AT+CPIN=\"4321\"\r", ok, true, false},
        {"wrong PIN", "1234", false, "AT+CPIN=\"1235\"\r", wrongPin, true, true},
        {"PIN refused", "1234", true, "AT+CPIN=\"1234\"\r", wrongPin, true, true},
        {"lock removed", "1234", false, "AT+CLCK=\"SC\",0,\"1234\"\r", ok, false, false},
        {"lock kept, wrong PIN", "1234", false, "AT+CLCK=\"SC\",0,\"9999\"\r", error, true, true},
        {"lock kept, PIN refused", "1234", true, "AT+CLCK=\"SC\",0,\"1234\"\r", error, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.simLocked = true;
        o.simPin = c.pin;
        // rejectPin makes the module refuse even the stored PIN.
        o.rejectPin = c.reject;
        Device d(o);
        EXPECT_EQ(d.At("AT+CPIN?\r"), "AT+CPIN?\r\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n");
        EXPECT_EQ(d.At(c.request), c.request + c.result);
        EXPECT_EQ(d.m.SimLocked(), c.lockedAfter);
        EXPECT_EQ(d.m.SimPinRequired(), c.pinRequiredAfter);
        // Twelve characters from offset 11, after the nine-byte echo and CR LF, tell the two
        // states apart.
        EXPECT_EQ(d.At("AT+CPIN?\r").substr(11, 12), c.pinRequiredAfter ? "+CPIN: SIM P" : "+CPIN: READY");
    }
}

TEST(GsmModule, LockedSimBlocksSimCommandsUntilThePinAndAgainAfterARestart) {
    Options o;
    o.simLocked = true;
    Device d(o, false);
    // Status byte 2 reads 4 while the PIN is outstanding and 0 once it is given; byte 1 goes from
    // 0 to 1 at the same time.
    EXPECT_EQ(d.m.Feed(Frame(2, 2, 2, 0)), Frame(0xAB, 2, 2, 4));  // SIM locked with its PIN
    EXPECT_EQ(d.m.Feed(Frame(2, 2, 1, 0)), Frame(0xAB, 2, 1, 0));  // not registered
    d.m.Feed(Frame(0, 0xFD, 0, 0));
    for (const char* request : {"AT+CIMI\r", "AT+CPBR=001\r", "ATD*102#;\r", "AT+CMGS=\"1\"\r", "AT+CSCA?\r"}) {
        SCOPED_TRACE(request);
        // Until the PIN is given each SIM command answers +CME ERROR: 11 straight after the echo.
        EXPECT_EQ(d.At(request), request + std::string("\r\n+CME ERROR: 11\r\n"));
    }
    d.At("AT+CPIN=\"1234\"\r");
    EXPECT_EQ(d.At("AT+CIMI\r").substr(10, 15), kImsi);
    d.m.Feed(Frame(2, 2, 0, 0));  // leave modem mode
    EXPECT_EQ(d.m.Feed(Frame(2, 2, 2, 0)), Frame(0xAB, 2, 2, 0));
    EXPECT_EQ(d.m.Feed(Frame(2, 2, 1, 0)), Frame(0xAB, 2, 1, 1));
    // The lock is still on: after a device restart the SIM asks again.
    d.m.Feed(Frame(0, 0xFF, 0xAA, 0));
    EXPECT_TRUE(d.m.SimPinRequired());
    d.m.Feed(Frame(0, 0xFD, 0, 0));
    d.At("AT+CPIN=\"1234\"\r");
    // 28 bytes are the 22-byte echo plus CR LF OK CR LF, so the lock was removed and the next
    // restart asks for no PIN.
    EXPECT_EQ(d.At("AT+CLCK=\"SC\",0,\"1234\"\r").size(), 28u);
    d.m.Feed(Frame(0, 0xFF, 0xAA, 0));
    EXPECT_FALSE(d.m.SimLocked());
    EXPECT_FALSE(d.m.SimPinRequired());
}

TEST(GsmModule, BalanceTextStartsAtOffset29AfterAPause) {
    for (const char* balance : {"", "Egyenleg: 9 Ft"}) {
        SCOPED_TRACE(balance);
        Options o;
        o.balance = balance;
        Device d(o);
        // An empty balance option makes the device answer with kDefaultBalance.
        const std::string text = *balance ? balance : kDefaultBalance;
        const Bytes request = Text("ATD*102#;\r\n");  // 11 bytes
        const std::vector<Piece> pieces = d.m.Receive(request.data(), request.size());
        // OK comes in the first piece and the USSD text in a second one after a gap of at least
        // 200 ms.
        ASSERT_EQ(pieces.size(), 2u);
        EXPECT_EQ(Str(pieces[0].bytes), "ATD*102#;\r\r\nOK\r\n");
        EXPECT_GE(pieces[1].gapMs, 200);
        const std::string reply = Joined(pieces);
        // The first piece is 16 bytes, a 10-byte echo then CR LF OK CR LF, and the CUSD prefix
        // adds 13, so the text starts at 29.
        EXPECT_EQ(reply.substr(29), text + "\",15\r\n");
        EXPECT_EQ(reply.substr(16, 13), "\r\n+CUSD: 0, \"");
        // The LF after the request's CR is dropped, so the next command answers normally.
        EXPECT_EQ(d.At("AT\r"), "AT\r\r\nOK\r\n");
    }
}

TEST(GsmModule, CallsAndSms) {
    Device d;
    EXPECT_EQ(d.At("ATD+36301234567;\r"), "ATD+36301234567;\r\r\nOK\r\n");
    // The trailing semicolon is no part of the dialled number.
    EXPECT_EQ(d.m.LastDialled(), "+36301234567");
    EXPECT_EQ(d.At("ATD06301112222\r"), "ATD06301112222\r\r\nOK\r\n");
    EXPECT_EQ(d.m.LastDialled(), "06301112222");
    EXPECT_EQ(d.At("ATD\r"), "ATD\r\r\nERROR\r\n");

    EXPECT_EQ(d.At("AT+CMGS=\"+36301234567\"\r"), "AT+CMGS=\"+36301234567\"\r\r\n> ");
    EXPECT_EQ(d.At("Test "), "");  // the text, up to Ctrl-Z, is no command
    // Once Ctrl-Z arrives the whole text, its CR included, is echoed with the +CMGS answer.
    EXPECT_EQ(d.At("SMS\r2\x1A"), "Test SMS\r2\r\n+CMGS: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(d.m.LastSms().number, "+36301234567");
    EXPECT_EQ(d.m.LastSms().text, "Test SMS\r2");
    // Escape abandons a text; Ctrl-Z without the prompt is ignored.
    d.At("AT+CMGS=\"1\"\r");
    EXPECT_EQ(d.At("drop\x1B"), "");
    EXPECT_EQ(d.At("loose\x1A"), "");
    // Only the first message counts as sent.
    EXPECT_EQ(d.m.SmsCount(), 1);
    EXPECT_EQ(d.At("AT\r"), "AT\r\r\nOK\r\n");
}

TEST(GsmModule, SpeedAndNetworkModeSettings) {
    Device d;
    EXPECT_EQ(d.At("AT+IPR=1234\r"), "AT+IPR=1234\r\r\nERROR\r\n");
    // A rejected speed leaves the line at 9600 baud.
    EXPECT_EQ(d.m.LineBaud(), 9600);
    EXPECT_EQ(d.At("AT+IPR=115200\r"), "AT+IPR=115200\r\r\nOK\r\n");
    EXPECT_EQ(d.m.LineBaud(), 115200);
    d.At("AT+CNMP=13\r");
    EXPECT_EQ(d.m.NetworkMode(), 13);
    d.At("AT+CNMP=02\r");
    EXPECT_EQ(d.m.NetworkMode(), 2);
    // Echo off and on again.
    EXPECT_EQ(d.At("ATE0\r"), "ATE0\r\r\nOK\r\n");
    // ATE0's own reply still carries its echo; later commands lose theirs.
    EXPECT_EQ(d.At("AT\r"), "\r\nOK\r\n");
    // ATZ answers without echo and then turns the echo back on.
    EXPECT_EQ(d.At("ATZ\r"), "\r\nOK\r\n");
    EXPECT_EQ(d.At("AT\r"), "AT\r\r\nOK\r\n");
}

TEST(GsmModule, VolteFileIsTakenRawThenTheModuleRestarts) {
    Device d;
    d.At("AT+IPR=115200\r");
    // The speed is raised first so the restart later can be seen to set it back to 9600.
    const std::string list = d.At("AT+CMCFG=\"LIST\"\r");
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 8);  // three lines and OK
    EXPECT_EQ(list.substr(list.size() - 6), "\r\nOK\r\n");

    // The file holds what would otherwise be commands, a Ctrl-Z and line ends.
    const char raw[] = "AT\r\n\x1A\x00\x01 volte \"cfg\"\rAT+CRESET\r";
    std::string file(raw, sizeof raw - 1);
    // Padding with 0xFF makes the file exactly the 40 bytes the LOAD command announces.
    file.resize(40, '\xFF');
    const std::string load = "AT+CMCFG=\"LOAD\",00040\r";
    // 22 bytes, with the length written as five digits.
    ASSERT_EQ(load.size(), 22u);
    EXPECT_EQ(d.At(load), load + "\r\nOK\r\n");
    EXPECT_TRUE(d.m.VolteLoading());
    // 25 of the 40 bytes arrive first; nothing answers, and the AT and Ctrl-Z inside are taken as
    // file data.
    EXPECT_EQ(d.At(file.substr(0, 25)), "");
    // The 40th byte completes the file and brings OK; the AT after it is a command again.
    EXPECT_EQ(d.At(file.substr(25) + "AT\r"), "\r\nOK\r\nAT\r\r\nOK\r\n");
    EXPECT_EQ(Str(d.m.VolteFile()), file);
    EXPECT_FALSE(d.m.ModuleRestarting());
    EXPECT_NE(d.At("AT+CMCFG=\"LIST\"\r").find("\"loaded,40 bytes\",1"), std::string::npos);

    EXPECT_EQ(d.At("AT+CRESET\r"), "AT+CRESET\r\r\nOK\r\n");
    EXPECT_TRUE(d.m.ModuleRestarting());
    // While restarting the module drops commands.
    EXPECT_EQ(d.At("AT\r"), "");  // restarting: no answer
    // The first second after the restart stays quiet; RDY and more follow within the next 1.5 s.
    EXPECT_EQ(d.Run(1.0), "");
    const std::string start = d.Run(1.5);
    EXPECT_EQ(start.substr(0, 7), "\r\nRDY\r\n");
    EXPECT_GT(start.size(), 25u);
    // The restart sets the line back to 9600 baud.
    EXPECT_EQ(d.m.LineBaud(), 9600);
    EXPECT_EQ(d.m.ModuleRestartCount(), 1);
    EXPECT_EQ(d.At("AT\r"), "AT\r\r\nOK\r\n");

    // A load the sender abandons ends after a quiet while; then commands count again.
    d.At("AT+CMCFG=\"LOAD\",00100\r");
    d.At("partial");
    // With 100 bytes announced and seven sent, the load ends with ERROR during eleven quiet
    // seconds, and the stored file keeps its 40 bytes.
    EXPECT_EQ(d.Run(11.0), "\r\nERROR\r\n");
    EXPECT_EQ(d.At("AT\r"), "AT\r\r\nOK\r\n");
    EXPECT_EQ(d.m.VolteFile().size(), 40u);
    // A zero length is refused.
    EXPECT_EQ(d.At("AT+CMCFG=\"LOAD\",00000\r"), "AT+CMCFG=\"LOAD\",00000\r\r\nERROR\r\n");
}

TEST(GsmModule, AbsentOrSilentModuleAnswersNothing) {
    struct Case {
        const char* name;
        bool noModule, silent;
        uint8_t state, registration, signal;
    } cases[] = {{"no module", true, false, 2, 0, 0}, {"silent module", false, true, 0, 1, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.noModule = c.noModule;
        o.moduleSilent = c.silent;
        Device d(o);  // modem mode is entered and answered
        EXPECT_TRUE(d.m.ModemMode());
        EXPECT_EQ(d.At("AT\r"), "");
        EXPECT_EQ(d.At("AT+CGSN\r"), "");
        d.m.Feed(Frame(2, 2, 0, 0));
        EXPECT_FALSE(d.m.ModemMode());
        EXPECT_EQ(d.m.Feed(Frame(2, 2, 2, 0)), Frame(0xAB, 2, 2, c.state));
        EXPECT_EQ(d.m.Feed(Frame(2, 2, 1, 0)), Frame(0xAB, 2, 1, c.registration));
        EXPECT_EQ(d.m.Status(3), c.signal);
        // The monitor switch is still acknowledged, but Run shows no traffic.
        EXPECT_EQ(d.m.Feed(Frame(0, 0xFB, 1, 0)), Frame(0xAB, 0xAC, 0, 1));
        EXPECT_EQ(d.Run(3.0), "");  // no traffic to show
    }
}

TEST(GsmModule, MonitorStreamsTrafficWhileFramesAreAnswered) {
    Device d(Options{}, false);
    EXPECT_EQ(d.m.Feed(Frame(0, 0xFB, 1, 0)), Frame(0xAB, 0xAC, 0, 1));
    EXPECT_TRUE(d.m.MonitorOn());
    std::vector<double> times;
    std::string stream;
    for (int i = 0; i < 100; ++i) {  // ten seconds
        // The time is set directly rather than through Run so each piece can be tied to its poll
        // time.
        d.t = (i + 1) * 0.1;
        for (const Piece& p : d.m.Poll()) {
            times.push_back(d.t);
            stream += Str(p.bytes);
        }
    }
    EXPECT_GE(times.size(), 20u);
    EXPECT_LE(times.size(), 50u);
    // At least 0.09 s between pieces means each poll gives at most one piece.
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 0.09) << i;
    for (const char* text : {"\r\n+CREG: 0,1\r\n", "\r\n+CSQ: ", "\r\nRING\r\n", "+CLIP: \"+36301234567\",145",
                             "\r\nOK\r\n", "\r\nNO CARRIER\r\n"}) {
        EXPECT_NE(stream.find(text), std::string::npos) << text;
    }
    // Line noise the client filters: bytes 0..9 now and then.
    EXPECT_TRUE(std::any_of(stream.begin(), stream.end(), [](char c) { return uint8_t(c) <= 9; }));
    // Frames are still answered, and the stream does not depend on how often
    // the device is polled.
    EXPECT_EQ(d.m.Feed(Frame(0, 0, 0xFF, 0)), Frame(0xAB, 0, 0xFF, 'H'));
    Device once(Options{}, false);
    once.m.Feed(Frame(0, 0xFB, 1, 0));
    once.t = 10.0;
    // One poll at t = 10 must give the same stream as a hundred polls, so the traffic depends on
    // time alone.
    EXPECT_EQ(Joined(once.m.Poll()), stream);

    EXPECT_EQ(d.m.Feed(Frame(0, 0xFB, 0, 0)), Frame(0xAB, 0xAC, 0, 0));
    EXPECT_FALSE(d.m.MonitorOn());
    // After monitor off two seconds pass without traffic.
    EXPECT_EQ(d.Run(2.0), "");
}

TEST(GsmModule, DeviceFramesAreTakenInModemMode) {
    Device d;
    // Status reads other than byte 0 are answered and the line stays with the module.
    EXPECT_EQ(d.m.Feed(Frame(2, 2, 3, 0)), Frame(0xAB, 2, 3, d.m.Status(3)));
    EXPECT_TRUE(d.m.ModemMode());
    // Closing the monitor with AT commands: monitor off is answered, then
    // 02 02 00 00 gives the line back.
    EXPECT_EQ(d.m.Feed(Frame(0, 0xFB, 0, 0)), Frame(0xAB, 0xAC, 0, 0));
    EXPECT_TRUE(d.m.ModemMode());
    // A command and the leave frame in one read: the command is answered first.
    Bytes both = Text("AT\r");
    const Bytes leave = Frame(2, 2, 0, 0);
    both.insert(both.end(), leave.begin(), leave.end());
    // Only the command's reply comes back; the leave frame gets none.
    EXPECT_EQ(Str(d.m.Feed(both)), "AT\r\r\nOK\r\n");
    EXPECT_FALSE(d.m.ModemMode());
    EXPECT_EQ(d.m.Feed(Frame(0, 0, 0xFF, 0)).size(), 6u);
}

TEST(GsmModule, StatusBlockMovesWithTime) {
    Options o;
    o.seed = 3;
    Device d(o, false);
    // Formats a time as local HHMM, the layout of status bytes 5 to 8.
    auto hhmm = [](std::time_t t) {
        std::tm local{};
        localtime_r(&t, &local);
        char text[8];
        std::snprintf(text, sizeof text, "%02d%02d", local.tm_hour, local.tm_min);
        return std::string(text);
    };
    auto clock = [&] { return Str(Bytes{d.m.Status(5), d.m.Status(6), d.m.Status(7), d.m.Status(8)}); };
    EXPECT_EQ(clock(), hhmm(kWallStart));
    int signalChanges = 0, inputChanges = 0;
    // One poll per second over 300 seconds.
    for (int s = 0; s < 300; ++s) {
        const uint8_t signal = d.m.Status(3), inputs = d.m.Status(0);
        d.t += 1.0;
        d.m.Poll();
        // The signal moves by at most one per second and stays within 0..31.
        EXPECT_LE(std::abs(int(d.m.Status(3)) - int(signal)), 1);
        EXPECT_LE(d.m.Status(3), 31);
        EXPECT_EQ(d.m.Status(0) & 0xF0, 0);
        signalChanges += d.m.Status(3) != signal;
        inputChanges += d.m.Status(0) != inputs;
        EXPECT_EQ(d.m.Status(1), 1);
        EXPECT_EQ(d.m.Status(2), 0);
        EXPECT_EQ(d.m.Status(4) & 0x82, 0x82);
        EXPECT_GE(d.m.Status(9), 18);
        EXPECT_LE(d.m.Status(9), 27);
    }
    EXPECT_GT(signalChanges, 5);
    EXPECT_GT(inputChanges, 5);
    EXPECT_EQ(clock(), hhmm(kWallStart + 300));
    EXPECT_EQ(d.m.Feed(Frame(2, 2, 3, 0)), Frame(0xAB, 2, 3, d.m.Status(3)));

    // The same seed and times give the same block, however often polled.
    Device again(o, false);
    again.t = 300;
    // A single poll at t = 300 must reproduce the block, so it depends on seed and time, not on
    // how many polls ran.
    again.m.Poll();
    for (size_t i = 0; i < DeviceModel::kStatusSize; ++i) EXPECT_EQ(again.m.Status(i), d.m.Status(i)) << i;

    // Once the PC sets the clock, the GSM clock runs from there.
    Bytes clockFrame = Frame(0, 0xFC, 0, 0);
    const Bytes digits = Text("241203093005");
    clockFrame.insert(clockFrame.end(), digits.begin(), digits.end());
    d.m.Feed(clockFrame);
    // The digits 241203093005 set the time to 09:30:05, so byte 7, the first minute digit, reads
    // '3'; sixty seconds later the clock shows 0931.
    EXPECT_EQ(d.m.Feed(Frame(2, 2, 7, 0)), Frame(0xAB, 2, 7, '3'));
    d.t += 60;
    d.m.Poll();
    EXPECT_EQ(clock(), "0931");
}

TEST(GsmModule, StatusBytesOfTheDeviceTypes) {
    // Expected status bytes 16 to 31 for the one case that carries them.
    const uint8_t contactId[16] = {2, 7, 1, 5, 1, 8, 1, 1, 3, 10, 10, 1, 10, 10, 5, 7};
    struct Case {
        int type, version;
        bool lineVoltage, contact;
    } cases[] = {{'J', 85, true, false}, {'d', 25, false, true}, {'d', 24, false, false}, {'H', 93, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, char(c.type)) + std::to_string(c.version));
        Options o;
        o.typeCode = c.type;
        o.version = c.version;
        Device d(o, false);
        // Thirty one-second polls give the time-driven bytes their values.
        d.Run(30.0, 1.0);
        if (c.lineVoltage) {
            EXPECT_GE(d.m.Status(12), 32);
            EXPECT_LE(d.m.Status(12), 34);
            EXPECT_EQ(d.m.Status(13), 0x01);
            EXPECT_EQ(d.m.Status(14), 255);
        } else {
            EXPECT_EQ(d.m.Status(12), 0);
        }
        for (size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(d.m.Status(16 + i), c.contact ? contactId[i] : 0) << i;
            // Each of bytes 16..31 also reads the same through a status read frame.
            EXPECT_EQ(d.m.Feed(Frame(2, 2, uint8_t(16 + i), 0))[3], d.m.Status(16 + i));
        }
    }
}

}  // namespace
}  // namespace morvane::devsim
