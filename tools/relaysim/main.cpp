// morvane-relaysim: the Internet relay and the account service on the
// loopback interface, with simulated devices behind them.
//
// Prints the relay's address as the first line of its output (the account
// service's address and the account on standard error) and serves until
// SIGTERM or SIGINT (or --exit-after, or --exit-with-parent).
#include "relaysim/relaysim.h"

#include "devsim/tool_main.h"
#include "morvane/build_info.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

using namespace morvane::relaysim;
namespace simtool = morvane::simtool;

namespace {

// Writes the option summary to the given stream: standard output for --help, and standard error
// before exit status 2 for an unknown option.
void Usage(FILE* f) {
    std::fputs(
        "usage: morvane-relaysim [options]\n"
        "       morvane-relaysim --help | --version\n"
        "  --port N           TCP port on 127.0.0.1 (default: any free port)\n"
        "  --email TEXT       the account's e-mail address (default demo@morvane.example)\n"
        "  --password TEXT    the account's password (default demo)\n"
        "  --device MAC,TYPE,PLACE  a device of the account (repeatable; replaces the three\n"
        "                     default places); TYPE is its type letter\n"
        "  --firmware-version N  firmware number of the devices (default 93); --version N\n"
        "                     is its old spelling\n"
        "  --slow MS          every reply goes out MS milliseconds late\n"
        "  --drop P           lose that fraction of the devices' answers\n"
        "  --hang-up P        close the connection without a reply for that fraction of requests\n"
        "  --down             answer every request with 503 Service Unavailable\n"
        "  --rekey N          hand out a new key every N polls (default: only at first contact)\n"
        "  --seed N           seed of the keys and the faults (default: random, printed)\n"
        "  --log FILE         one line per request (kind, instance, key, MAC, bytes; never the password)\n"
        "  --exit-after S     stop after S seconds\n"
        "  --exit-with-parent stop when the program that started this one ends\n",
        f);
}


}  // namespace

// Reads the options and completes the device list, then starts the relay and serves until Serve
// returns. The exit status is 0 after a normal stop or after help or version, 1 when the listening
// socket can't be set up, and 2 for bad options.
int main(int argc, char** argv) {
    Options options;
    bool customDevices = false;
    bool seeded = false;
    // -1 means no firmware number was given, so each device keeps the number its own spec holds.
    int version = -1;
    simtool::Args args("relaysim", argc, argv);
    while (args.Next()) {
        const std::string& arg = args.Arg();
        auto value = [&] { return args.Value(); };
        auto number = [&](double lo, double hi) { return args.Number(lo, hi); };
        // The lifetime options are handled first and are stored in args, which the final Serve
        // call reads.
        if (args.TakeLifeOption()) continue;
        if (arg == "--port") {
            // Port 0 lets the system choose a free port; Start reads the chosen one back.
            options.port = int(number(0, 65535));
        } else if (arg == "--email") {
            options.email = value();
        } else if (arg == "--password") {
            options.password = value();
        } else if (arg == "--device") {
            const std::string v = value();
            // b is searched for only when a first comma exists. The check needs a non-empty MAC
            // and exactly one character between the commas: "AA:BB,H,Home" gives a=5 and b=7.
            const size_t a = v.find(','), b = a == std::string::npos ? a : v.find(',', a + 1);
            if (b == std::string::npos || a == 0 || b != a + 2) {
                std::fprintf(stderr, "relaysim: --device takes MAC,TYPE,PLACE: %s\n", v.c_str());
                return 2;
            }
            // The first --device drops the default devices; later ones add to the list.
            if (!customDevices) options.devices.clear();
            customDevices = true;
            DeviceSpec spec;
            spec.mac = v.substr(0, a);
            spec.device.typeCode = static_cast<unsigned char>(v[a + 1]);
            // The place is everything after the second comma, so it may itself contain commas or
            // be empty.
            spec.place = v.substr(b + 1);
            options.devices.push_back(spec);
        } else if (args.AsksVersion()) {
            std::printf("morvane-relaysim %s\n", morvane::kProgramVersion);
            return 0;
        } else if (arg == "--firmware-version" || arg == "--version") {
            // The number is truncated by the int conversion, so 92.7 becomes 92.
            version = int(number(0, 255));
        } else if (arg == "--slow") {
            options.slowMs = int(number(0, 600000));
        } else if (arg == "--drop") {
            options.drop = number(0, 1);
        } else if (arg == "--hang-up") {
            options.hangUp = number(0, 1);
        } else if (arg == "--down") {
            options.down = true;
        } else if (arg == "--rekey") {
            // Values below 1 end the program with status 2.
            options.rekeyEvery = int(number(1, 1e9));
        } else if (arg == "--seed") {
            // The upper limit of 1e18 keeps the value within uint64_t, though a double can't hold
            // every integer that large exactly.
            options.seed = uint64_t(number(0, 1e18));
            seeded = true;
        } else if (arg == "--log") {
            options.logFile = value();
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "relaysim: unknown option %s\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }
    // Without --seed a random seed is drawn and printed below, so passing it back with --seed
    // repeats that run's keys and faults.
    if (!seeded) options.seed = std::random_device{}();
    // Every device gets the service's seed, and gets the firmware number only when one was given.
    for (DeviceSpec& d : options.devices) {
        d.device.seed = options.seed;
        if (version >= 0) d.device.version = version;
    }
    std::fprintf(stderr, "relaysim: seed %llu\n", static_cast<unsigned long long>(options.seed));

    // Signals are blocked before RelayService starts its threads, so the threads inherit the mask
    // and only Serve's sigtimedwait receives SIGINT, SIGTERM or SIGHUP.
    const sigset_t set = simtool::BlockServeSignals();

    RelayService service(options);
    std::string error;
    if (!service.Start(&error)) {
        std::fprintf(stderr, "relaysim: %s\n", error.c_str());
        return 1;
    }
    // Only the relay address goes to standard output, and it is flushed at once so a parent
    // reading the first line is not held up by buffering.
    std::printf("%s\n", service.RelayUrl().c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "relaysim: account service %s, account %s\n", service.AccountUrl().c_str(),
                 options.email.c_str());
    for (const DeviceSpec& d : options.devices)
        std::fprintf(stderr, "relaysim: device %s type %c \"%s\"\n", d.mac.c_str(), char(d.device.typeCode),
                     d.place.c_str());

    // Serve returns on a stop signal or when a lifetime limit is reached; Stop then joins the
    // service's threads and waits for open connections to finish.
    simtool::Serve(set, args);
    service.Stop();
    return 0;
}
