// morvane-devsim: a simulated device on a pseudo-terminal.
//
// Prints the path of the pseudo-terminal to open as the first line of its
// output and serves until SIGTERM or SIGINT (or --exit-after). SIGUSR1 writes
// the memory to the --save file. With --exit-with-parent it also stops when
// the program that started it ends.
#include "devsim/devsim.h"
#include "devsim/sample_config.h"
#include "devsim/tool_main.h"
#include "morvane/build_info.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace morvane::devsim;
namespace simtool = morvane::simtool;

namespace {

// Prints the full option summary to the given stream: main passes stdout for --help, which then
// exits 0, and stderr for an unknown option, which then exits 2.
void Usage(FILE* f) {
    std::fputs(
        "usage: morvane-devsim [options]\n"
        "       morvane-devsim --help | --version\n"
        "  --type LETTER      type letter the device reports (default H)\n"
        "  --type-code N      type as a number (0..255)\n"
        "  --firmware-version N  firmware number (default 93, meaning 9.3); --version N is\n"
        "                     its old spelling\n"
        "  --pc-code CODE     locked until this PC security code arrives\n"
        "  --memory FILE      raw memory image to start from (a short file fills the start)\n"
        "  --save FILE        write the memory there at exit and on SIGUSR1\n"
        "  --log FILE         one line per request: time, name, bytes\n"
        "  --no-sample        no sample log records, signal history, bus modules or phonebook entries\n"
        "  --sample-config    start with a sample configuration: phone numbers, input texts,\n"
        "                     customer data and a server (also MORVANE_DEVSIM_SAMPLE_CONFIG=1)\n"
        "Event log and signal history:\n"
        "  --log-records FILE the event log from a text file, one record a line from record 0:\n"
        "                     code;YYMMDDhhmmss;signal;network;note  or  hex:<the record's bytes>\n"
        "  --empty-log        no event log records\n"
        "  --full-log         all 16384 event log records\n"
        "  --signal-history V the signal history: values 0..35 separated by commas\n"
        "  --baud N           pace replies at N bits per second (10 bits per byte)\n"
        "  --seed N           seed of the fault injection (default: random, printed)\n"
        "  --drop P           leave that fraction of requests unanswered\n"
        "  --corrupt P        damage the check byte of that fraction of replies\n"
        "  --stray P          put stray bytes before that fraction of replies\n"
        "  --fragment         split replies into pieces with small gaps\n"
        "  --late P           stop that fraction of replies for 60 ms in their middle\n"
        "  --silent           answer nothing\n"
        "  --silent-after N   answer nothing after the N-th request\n"
        "  --lock-after N     locked (lock notice) from the request after the N-th\n"
        "  --close-after N    close the pseudo-terminal after answering the N-th request\n"
        "GSM module (reached in GSM modem mode):\n"
        "  --sim-pin CODE     the SIM card's PIN, 4 to 8 digits (default 1234)\n"
        "  --sim-locked       the SIM asks for its PIN (AT+CPIN) until AT+CLCK removes the lock\n"
        "  --reject-pin       every PIN command fails\n"
        "  --no-module        no GSM module: modem mode is entered but AT commands get no\n"
        "                     answer; status byte 2 reads 2 (module not found)\n"
        "  --module-silent    the module never answers; the status is otherwise normal\n"
        "  --balance TEXT     text of the prepaid balance answer (ATD*102#;)\n"
        "Firmware download and sound memory:\n"
        "  --processor B0,B1,B2,B3  the processor identification answer (numbers 0..255;\n"
        "                     default 10 (12 for I, 26 for N), the type letter, the version, 3)\n"
        "  --drop-ack P       leave out that fraction of block acknowledgements and block counters\n"
        "  --corrupt-ack P    damage that fraction of block acknowledgements and block counters\n"
        "Accessory modules:\n"
        "  --bus SLOT:io8:IN:OUT | SLOT:temp:DEGREES\n"
        "                     a module in bus slot 1..16 (repeatable; the first one empties\n"
        "                     every slot): an IO8 board with its input and output bits\n"
        "                     (0..255), or a temperature sensor (steps of 0.25)\n"
        "  --output-no-ack    type '>': the output block is taken but never acknowledged\n"
        "  --wifi             be the WiFi/Bluetooth module (its \"+++...;\" text protocol)\n"
        "  --wifi-network NAME,RSSI[,PASSWORD]  a visible network (repeatable; the first\n"
        "                     one replaces the default list)\n"
        "  --wifi-pin PIN     the module's Bluetooth PIN (default 1234)\n"
        "  --wifi-stored NAME,PASSWORD  the network stored in the module\n"
        "  --wifi-off         WiFi switched off in the module\n"
        "  --wifi-silent      the module answers nothing\n"
        "  --wifi-keep-pin    a PIN change is answered OK but the PIN stays\n"
        "  --wifi-no-server   the web service is never reached\n"
        "  --exit-after S     stop after S seconds\n"
        "  --exit-with-parent stop when the program that started this one ends\n",
        f);
}


}  // namespace

// Parses the options into Options plus a few side values, then builds the model in layers: sample
// configuration, memory image, event log records, signal history and bus slots. It then starts the
// pseudo-terminal, prints its path and handles signals until serving ends. Exit status is 2 for a
// rejected option or log records file, 1 when the memory file, log file or pseudo-terminal fails,
// and 0 otherwise.
int main(int argc, char** argv) {
    Options options;
    std::string memoryFile, saveFile, logFile, logRecordsFile;
    std::optional<Bytes> signalHistory;
    std::vector<std::pair<size_t, Bytes>> busModules;
    bool wifiNetworksGiven = false;
    int baud = 0;
    // Set only by --seed; without it a random seed is drawn after parsing.
    bool seeded = false;
    // The programs' --sim option starts this program with the type only; the
    // environment asks for the sample configuration there.
    const char* sampleEnv = std::getenv("MORVANE_DEVSIM_SAMPLE_CONFIG");
    // Only the exact value "1" turns the sample configuration on; --sample-config can also turn it
    // on, but no option turns it off.
    bool sampleConfig = sampleEnv && std::strcmp(sampleEnv, "1") == 0;

    simtool::Args args("devsim", argc, argv);
    while (args.Next()) {
        const std::string& arg = args.Arg();
        // Each call takes the option's value from the argument list, so it must run only once for
        // each option.
        auto value = [&] { return args.Value(); };
        auto number = [&](double lo, double hi) { return args.Number(lo, hi); };
        // Arguments that Args consumes itself skip every check below.
        if (args.TakeLifeOption()) continue;
        if (arg == "--type") {
            const char* v = value();
            // Exactly one byte: an empty value and a value like "72" are both rejected, and the
            // message points to --type-code for numbers.
            if (std::strlen(v) != 1) {
                std::fprintf(stderr, "devsim: --type takes one character (use --type-code for a number)\n");
                return 2;
            }
            options.typeCode = static_cast<unsigned char>(v[0]);
        } else if (arg == "--type-code") {
            options.typeCode = static_cast<int>(number(0, 255));
        } else if (args.AsksVersion()) {
            std::printf("morvane-devsim %s\n", morvane::kProgramVersion);
            return 0;
        } else if (arg == "--firmware-version" || arg == "--version") {
            options.version = static_cast<int>(number(0, 255));
        } else if (arg == "--pc-code") {
            options.pcCode = value();
        } else if (arg == "--memory") {
            memoryFile = value();
        } else if (arg == "--save") {
            saveFile = value();
        } else if (arg == "--log") {
            logFile = value();
        } else if (arg == "--no-sample") {
            options.sampleData = false;
        } else if (arg == "--sample-config") {
            sampleConfig = true;
        } else if (arg == "--log-records") {
            logRecordsFile = value();
        } else if (arg == "--empty-log") {
            options.emptyLog = true;
        } else if (arg == "--full-log") {
            options.fullLog = true;
        } else if (arg == "--signal-history") {
            const std::string list = value();
            Bytes values;
            size_t pos = 0;
            // The empty-list test makes an empty value give an empty history instead of one empty
            // field. For the last field find returns npos, which min turns into the list's size,
            // and pos then passes the size and ends the loop. Example: "3,35,0" gives {3, 35, 0}.
            while (pos <= list.size() && !list.empty()) {
                const size_t comma = std::min(list.find(',', pos), list.size());
                double v = 0;
                // The integer test rejects fractions such as 2.5 that lie inside 0..35.
                if (!simtool::Number(list.substr(pos, comma - pos).c_str(), 0, 35, &v) || v != static_cast<int>(v)) {
                    std::fprintf(stderr, "devsim: --signal-history takes values 0..35 separated by commas\n");
                    return 2;
                }
                values.push_back(static_cast<uint8_t>(v));
                pos = comma + 1;
            }
            signalHistory = values;
        } else if (arg == "--baud") {
            baud = static_cast<int>(number(1, 10000000));
        } else if (arg == "--seed") {
            const char* v = value();
            char* end = nullptr;
            // errno is cleared so that an overflow (ERANGE) can be told apart from an earlier
            // error.
            errno = 0;
            options.seed = std::strtoull(v, &end, 10);
            // Rejects an empty value and trailing characters. The leading minus is tested
            // separately because strtoull accepts it and wraps the value to a huge number.
            if (!*v || *end || errno || *v == '-') {
                std::fprintf(stderr, "devsim: bad value for --seed: %s\n", v);
                return 2;
            }
            seeded = true;
        } else if (arg == "--drop") {
            options.drop = number(0, 1);
        } else if (arg == "--corrupt") {
            options.corrupt = number(0, 1);
        } else if (arg == "--stray") {
            options.stray = number(0, 1);
        } else if (arg == "--late") {
            options.late = number(0, 1);
        } else if (arg == "--fragment") {
            options.fragment = true;
        } else if (arg == "--silent") {
            options.silent = true;
        } else if (arg == "--silent-after") {
            options.silentAfter = static_cast<long>(number(0, 1e9));
        } else if (arg == "--lock-after") {
            options.lockAfter = static_cast<long>(number(0, 1e9));
        } else if (arg == "--close-after") {
            options.closeAfter = static_cast<long>(number(0, 1e9));
        } else if (arg == "--sim-pin") {
            const char* v = value();
            const std::string pin = v;
            // Accepts 4 to 8 characters, all digits: "1234" passes, while "123" and "12a4" fail.
            if (pin.size() < 4 || pin.size() > 8 || pin.find_first_not_of("0123456789") != std::string::npos) {
                std::fprintf(stderr, "devsim: --sim-pin takes 4 to 8 digits: %s\n", v);
                return 2;
            }
            options.simPin = pin;
        } else if (arg == "--sim-locked") {
            options.simLocked = true;
        } else if (arg == "--reject-pin") {
            options.rejectPin = true;
        } else if (arg == "--no-module") {
            options.noModule = true;
        } else if (arg == "--module-silent") {
            options.moduleSilent = true;
        } else if (arg == "--balance") {
            const char* v = value();
            // Rejects an empty text and any text that contains a double quote.
            if (!*v || std::strchr(v, '"')) {
                std::fprintf(stderr, "devsim: --balance takes a non-empty text without double quotes\n");
                return 2;
            }
            options.balance = v;
        } else if (arg == "--processor") {
            const std::string list = value();
            size_t pos = 0;
            // Exactly four fields: the first three must each end at a comma, and the fourth takes
            // the rest of the value. Example: "10,72,93,3" sets processor[0..3] to 10, 72, 93, 3;
            // "10,72,93" fails at k == 2 because no third comma is found.
            for (int k = 0; k < 4; ++k) {
                const size_t comma = k < 3 ? list.find(',', pos) : list.size();
                double v = 0;
                if (comma == std::string::npos || !simtool::Number(list.substr(pos, comma - pos).c_str(), 0, 255, &v) ||
                    v != static_cast<int>(v) || (k == 3 && comma != list.size())) {
                    std::fprintf(stderr, "devsim: --processor takes four numbers 0..255 separated by commas\n");
                    return 2;
                }
                options.processor[k] = static_cast<int>(v);
                pos = comma + 1;
            }
        } else if (arg == "--drop-ack") {
            options.dropAck = number(0, 1);
        } else if (arg == "--corrupt-ack") {
            options.corruptAck = number(0, 1);
        } else if (arg == "--bus") {
            size_t slot = 0;
            Bytes record;
            std::string error;
            // ParseBusModule reports the slot and the module's record; each pair is kept and
            // written to the model only after the model exists.
            if (!ParseBusModule(value(), &slot, &record, &error)) {
                std::fprintf(stderr, "devsim: --bus: %s\n", error.c_str());
                return 2;
            }
            busModules.emplace_back(slot, record);
        } else if (arg == "--output-no-ack") {
            options.outputNoAck = true;
        } else if (arg == "--wifi") {
            options.wifiModule = true;
        } else if (arg == "--wifi-network" || arg == "--wifi-stored") {
            // The name runs up to the first comma and must not be empty.
            const std::string v = value();
            const size_t c1 = v.find(',');
            const size_t c2 = c1 == std::string::npos ? c1 : v.find(',', c1 + 1);
            double rssi = 0;
            // For --wifi-network the second field must be an integer from -120 to 0. For
            // --wifi-stored nothing after the first comma is checked.
            if (c1 == std::string::npos || c1 == 0 ||
                (arg == "--wifi-network" &&
                 (!simtool::Number(v.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1).c_str(), -120, 0,
                          &rssi) || rssi != static_cast<int>(rssi)))) {
                std::fprintf(stderr, "devsim: %s takes NAME,RSSI[,PASSWORD] or NAME,PASSWORD\n", arg.c_str());
                return 2;
            }
            // The stored password is everything after the first comma, including any further
            // commas.
            if (arg == "--wifi-stored") {
                options.wifi.ssid = v.substr(0, c1);
                options.wifi.password = v.substr(c1 + 1);
            } else {
                // The first --wifi-network empties the default network list; later ones append to
                // it. Example: "Home,-60,secret" adds Home at -60 with password "secret", and
                // "Home,-60" adds it with an empty password.
                if (!wifiNetworksGiven) options.wifi.networks.clear();
                wifiNetworksGiven = true;
                options.wifi.networks.push_back(
                    {v.substr(0, c1), static_cast<int>(rssi), c2 == std::string::npos ? "" : v.substr(c2 + 1)});
            }
        } else if (arg == "--wifi-pin") {
            options.wifi.pin = value();
            // The length is counted in bytes, and the characters themselves are not checked.
            if (options.wifi.pin.size() != 4) {
                std::fprintf(stderr, "devsim: --wifi-pin takes four characters\n");
                return 2;
            }
        } else if (arg == "--wifi-off") {
            options.wifi.wifiOn = false;
        } else if (arg == "--wifi-silent") {
            options.wifi.silent = true;
        } else if (arg == "--wifi-keep-pin") {
            options.wifi.keepPin = true;
        } else if (arg == "--wifi-no-server") {
            options.wifi.noServer = true;
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "devsim: unknown option %s\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }
    // A drawn seed is masked to 32 bits; printing it lets a run with fault injection be repeated
    // with --seed.
    if (!seeded) options.seed = std::random_device{}() & 0xFFFFFFFFu;
    // This goes to stderr because the first line on stdout is kept for the pseudo-terminal path.
    std::fprintf(stderr, "devsim: seed %llu\n", static_cast<unsigned long long>(options.seed));

    DeviceModel model(options);
    // The layers go on in order (sample configuration, memory image, log records, signal history,
    // bus slots), each after the one before it.
    if (sampleConfig) FillSampleConfiguration(model);
    if (!memoryFile.empty()) {
        std::string error;
        if (!model.Load(memoryFile, &error)) {
            std::fprintf(stderr, "devsim: %s\n", error.c_str());
            return 1;
        }
    }
    if (!logRecordsFile.empty()) {
        std::string error;
        if (!model.LoadLogRecords(logRecordsFile, &error)) {
            std::fprintf(stderr, "devsim: %s\n", error.c_str());
            return 2;
        }
    }
    if (signalHistory) model.SetSignalHistory(*signalHistory);
    if (!busModules.empty()) {
        // Once any --bus is given, every slot is first reset to 16 bytes of 0xFF and then the
        // listed modules are written, so slots that were not named end up empty. Without --bus the
        // model keeps its own slots.
        for (size_t slot = 0; slot < DeviceModel::kBusSlots; ++slot) model.SetBusSlot(slot, Bytes(16, 0xFF));
        for (const auto& [slot, record] : busModules) model.SetBusSlot(slot, record);
    }
    FILE* log = nullptr;
    if (!logFile.empty()) {
        // Opened for appending, so repeated runs add to the same log.
        log = std::fopen(logFile.c_str(), "a");
        if (!log) {
            std::fprintf(stderr, "devsim: cannot open %s\n", logFile.c_str());
            return 1;
        }
        model.SetLogSink([log](const RequestLogEntry& e) {
            // One line per request: seconds with three decimals, the request name and the bytes in
            // hex, separated by tabs. The flush makes each line visible while the simulator runs.
            std::fprintf(log, "%.3f\t%s\t%s\n", e.seconds, e.name.c_str(), Hex(e.bytes).c_str());
            std::fflush(log);
        });
    }

    // Signals are taken synchronously by this thread; block them before the
    // serving thread starts so it inherits the mask.
    const sigset_t set = simtool::BlockServeSignals({SIGUSR1});

    // With baud 0 (no --baud) the device writes replies without pacing.
    PtyDevice device(model, baud);
    std::string error;
    // Start opens the pseudo-terminal pair and starts the serving thread; if it fails, the program
    // exits 1.
    if (!device.Start(&error)) {
        std::fprintf(stderr, "devsim: %s\n", error.c_str());
        return 1;
    }
    // The path is flushed at once so that a parent reading stdout through a pipe gets it without
    // waiting for buffered output.
    std::printf("%s\n", device.SlavePath().c_str());
    std::fflush(stdout);

    // Does nothing without --save. The device lock keeps the serving thread from changing the
    // model while it is being written out.
    auto save = [&] {
        if (saveFile.empty()) return;
        auto lock = device.Lock();
        std::string err;
        if (!model.Save(saveFile, &err)) std::fprintf(stderr, "devsim: %s\n", err.c_str());
    };
    // Runs until serving ends; of the signals passed to the callback, only SIGUSR1 is acted on
    // here, by saving.
    simtool::Serve(set, args, [&](int sig) {
        if (sig == SIGUSR1) save();
    });
    // The serving thread is joined before the final save, so the saved memory includes the effect
    // of the last request.
    device.Stop();
    save();
    // Closed only after Stop, when the serving thread can no longer call the log sink.
    if (log) std::fclose(log);
    return 0;
}
