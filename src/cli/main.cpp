// morvane-cli: the command-line tool on the same core as the desktop program.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "foundation/language.h"
#include "foundation/strings.h"
#include "foundation/text_io.h"
#include "link/port_names.h"
#include "morvane/build_info.h"

namespace {

using namespace morvane::cli;

// The text printed after the reason by Usage on standard error, and alone on standard output by
// --help.
const char* kUsage =
    "usage: morvane-cli [--port PATH | --sim LETTER | --relay URL] [--timeout SECONDS] [--trace FILE]\n"
    "                   [--start-dir DIR] [--type LETTER] [--firmware-version N] [--pc-code CODE] [--yes]\n"
    "                   [--lang CODE] COMMAND ...\n"
    "       morvane-cli --help | --version\n"
    "  --firmware-version N: the device's firmware number for the file commands (default 93,\n"
    "  meaning 9.3); --version N is its old spelling. --version alone prints the program's version\n"
    "  --lang CODE: the language of the program's texts printed and written (questions, messages,\n"
    "  status and log texts), 0 Hungarian, 1 English (default), 2 German, 3 Slovak, 4 Italian,\n"
    "  5 Slovenian, 6 Dutch, 7 Czech, 8 Finnish, 9 French, 10 Spanish; the tool's own words and\n"
    "  its key=value results stay English\n"
    "  --port NAME: a COM name (COM1 is the first serial device of the system) or a device path;\n"
    "  any other name is bad usage (status 2) and opens nothing\n"
    "  --relay URL: the device over the Internet relay; the account from MORVANE_RELAY_EMAIL,\n"
    "  MORVANE_RELAY_PASSWORD and MORVANE_RELAY_MAC, else from the settings\n"
    "commands:\n"
    "  detect                              name the device on the port\n"
    "  read --out FILE.dat                 read the configuration into a file\n"
    "  write FILE.dat [--verify] [--backup] [--force]\n"
    "                                      write a file's configuration into the device; a file whose\n"
    "                                      settings are out of range or of another device type is\n"
    "                                      refused (exit 5) unless --force\n"
    "  decode FILE.dat                     the settings as JSON on standard output\n"
    "  encode FILE.json --out FILE.dat [--base A.dat]\n"
    "                                      a configuration file from JSON settings; keys the JSON leaves\n"
    "                                      out take their design-time values, or with --base keep A's\n"
    "  diff A.dat B.dat                    the settings that differ\n"
    "  export-memory [FILE.dat] --out FILE the configuration area as \"config.php\" text\n"
    "  identify                            type letter and firmware version of the device\n"
    "  status [--cycles N]                 the module status block, one JSON line per block\n"
    "  monitor [--seconds S] [--at TEXT ...]\n"
    "                                      the device's GSM traffic (with --at: AT commands sent)\n"
    "  gsm imei | info | balance | reset   IMEI, module information, prepaid balance, module reset\n"
    "  gsm phonebook read --out FILE | phonebook write FILE\n"
    "                                      the SIM phonebook (.csv, or .sim by extension)\n"
    "  gsm pin-off PIN | sms NUMBER | call NUMBER [--voice] | sms-centre NUMBER | lte on|off\n"
    "                                      a PIN is four digits, a NUMBER digits, a leading + and * # p w;\n"
    "                                      phonebook rows likewise, names without control characters or\n"
    "                                      quotes (exit 2, files exit 5); rows the module refuses exit 4\n"
    "  restart                             restart the device\n"
    "  clock-sync                          set the device's clock from this computer\n"
    "  log --csv FILE | log --erase        the event log into a CSV file, or erased\n"
    "  signal --csv FILE                   the signal strength history, one value per line\n"
    "  account login                       the relay account's devices, one mac=... place=... line each\n"
    "  firmware [--image FILE] [--force] [--verify]\n"
    "                                      update the device firmware after a confirmation (--yes)\n"
    "                                      (exit 7: nothing to do; 6: not confirmed)\n"
    "  sound upload SLOT FILE              a sound into the device (SLOT: 1..7, siren, dtmf, menu, all);\n"
    "                                      an 8 kHz 8-bit mono PCM WAV file that fits the slot (exit 5\n"
    "                                      otherwise, nothing sent)\n"
    "  sound read-all --out FILE           the whole sound memory into a file, replaced when all is read";

// The reason line is printed only when it is not empty, and the full usage always follows.
// Returning kExitUsage lets Parse end with "return Usage(...)", which becomes an engaged optional.
int Usage(const std::string& why) {
    if (!why.empty()) std::cerr << "morvane-cli: " << why << "\n";
    std::cerr << kUsage << "\n";
    return kExitUsage;
}

// The options that consume the next argument as their value. A bare --version is handled in Parse
// before this test is reached, and --at may be given more than once.
bool NeedsValue(const std::string& a) {
    return a == "--port" || a == "--sim" || a == "--relay" || a == "--timeout" || a == "--lang" ||
           a == "--start-dir" || a == "--trace" ||
           a == "--out" || a == "--type" || a == "--firmware-version" || a == "--version" || a == "--base" ||
           a == "--pc-code" ||
           a == "--cycles" || a == "--seconds" || a == "--at" || a == "--csv" || a == "--image";
}

// Parses the command line; returns the exit status on bad usage or help.
std::optional<int> Parse(int argc, char** argv, Options& o) {
    // argv[0] is the program's name and is skipped.
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // --version with no number after it: the program's version.
        if (a == "--version" && (i + 1 >= args.size() || args[i + 1].starts_with('-'))) {
            // This returns at once, so nothing after it on the line is parsed or checked.
            // "--version 93" falls through to NeedsValue and sets the firmware number, while
            // "--version --yes" prints the program's version.
            std::cout << "morvane-cli " << morvane::kProgramVersion << "\n";
            return kExitOk;
        }
        if (NeedsValue(a)) {
            // An option that needs a value but ends the line is bad usage.
            if (i + 1 >= args.size()) return Usage(a + " needs a value");
            // The value is taken as it stands, even if it starts with '-'. "--out --yes" names an
            // output file "--yes" and leaves o.yes unset.
            const std::string v = args[++i];
            if (a == "--port") {
                if (v.empty()) return Usage("--port needs a port name or device path");
                // A name that is no port never opens another one instead.
                const std::optional<std::string> port = morvane::PortArgument(v);
                if (!port) return Usage("--port takes a COM name (COM3) or a device path (/dev/ttyUSB0): " + v);
                // The name PortArgument returns is stored, not the text as typed.
                o.port = *port;
            } else if (a == "--relay") {
                // Scheme names are case-insensitive: "HTTPS://..." is an https address.
                std::string scheme = v.substr(0, std::min(v.find("://"), v.size()));
                for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
                if (v.find("://") == std::string::npos || (scheme != "http" && scheme != "https"))
                    return Usage("--relay takes an http:// or https:// address");
                // The address is kept as typed, with its original case.
                o.relay = v;
            } else if (a == "--pc-code") o.pcCode = v;
            else if (a == "--sim") o.sim = v;
            else if (a == "--start-dir") o.startDir = v;
            else if (a == "--trace") o.trace = v;
            else if (a == "--out") o.out = v;
            else if (a == "--base") o.base = v;
            else if (a == "--type") {
                // Only the length is checked here: "--type dd" is refused, and any single
                // character passes.
                if (v.size() != 1) return Usage("--type takes one type letter");
                o.type = v[0];
            } else if (a == "--firmware-version" || a == "--version") {
                const std::optional<long> n = morvane::ParseLong(v);
                // 0 to 255 because EncodeCommand stores the number in one byte of the image. The
                // message names whichever spelling was used.
                if (!n || *n < 0 || *n > 255) return Usage("bad " + a + ": " + v);
                o.version = static_cast<int>(*n);
            } else if (a == "--cycles") {
                const std::optional<long> n = morvane::ParseLong(v);
                // From 1 to 1000000 status cycles.
                if (!n || *n < 1 || *n > 1000000) return Usage("bad --cycles: " + v);
                o.cycles = static_cast<int>(*n);
            } else if (a == "--seconds") {
                char* end = nullptr;
                const double sec = std::strtod(v.c_str(), &end);
                // end must reach the terminator, so "2.5" passes and "2s" does not. !(sec > 0)
                // also refuses NaN, and the upper bound refuses "inf".
                if (v.empty() || *end != 0 || !(sec > 0) || sec > 86400) return Usage("bad --seconds: " + v);
                o.seconds = sec;
            } else if (a == "--csv") {
                // An empty value is refused here because later steps would get a path with no
                // name.
                if (v.empty()) return Usage("--csv needs a file name");
                o.csv = v;
            } else if (a == "--image") {
                if (v.empty()) return Usage("--image needs a file name");
                o.image = v;
            } else if (a == "--at") {
                // Each --at adds one text, kept in the order given.
                o.atTexts.push_back(v);
            } else if (a == "--lang") {
                const int code = morvane::LanguageCodeOf(v);
                // LanguageCodeOf answers negative for anything it does not know.
                if (code < 0) return Usage("bad --lang: " + v + " (0 to 10)");
                o.language = code;
            } else if (a == "--timeout") {
                const std::optional<long> t = morvane::ParseLong(v);
                // A whole number of seconds from 1 to 86400.
                if (!t || *t <= 0 || *t > 86400) return Usage("bad --timeout: " + v);
                o.timeoutSeconds = static_cast<int>(*t);
            }
        } else if (a == "--yes" || a == "-y") {
            // -y is the only short spelling besides -h.
            o.yes = true;
        } else if (a == "--verify") {
            o.verify = true;
        } else if (a == "--erase") {
            o.erase = true;
        } else if (a == "--force") {
            o.force = true;
        } else if (a == "--voice") {
            o.voice = true;
        } else if (a == "--backup") {
            o.backup = true;
        } else if (a == "-h" || a == "--help") {
            // Help goes to standard output with success status, unlike Usage. Arguments after it
            // are not examined.
            std::cout << kUsage << "\n";
            return kExitOk;
        } else if (a.starts_with('-')) {
            // Because any dash argument not matched above is refused, a file name starting with
            // '-' cannot be given as a positional.
            return Usage("unknown option " + a);
        } else if (o.command.empty()) {
            // The first positional is the command. Every later one, subcommand words included
            // ("gsm imei"), goes into o.files.
            o.command = a;
        } else {
            // Positionals are kept in order: the checks below test files[0], files[1] and files[2]
            // by position.
            o.files.push_back(a);
        }
    }
    // The pairing checks run only after the whole line is read, so the order of options on the
    // line does not matter.
    if (o.port && o.sim) return Usage("--port and --sim exclude each other");
    if (o.relay && (o.port || o.sim)) return Usage("--relay excludes --port and --sim");
    // The --sim letter is checked only for length.
    if (o.sim && o.sim->size() != 1) return Usage("--sim takes one type letter");
    if (o.command.empty()) return Usage("no command given");
    if (o.base && o.command != "encode") return Usage("--base goes with encode");
    if (!o.atTexts.empty() && o.command != "monitor") return Usage("--at goes with monitor");
    if (o.seconds && o.command != "monitor") return Usage("--seconds goes with monitor");
    // Here --voice is allowed only when the first word after gsm is "call".
    if (o.voice && !(o.command == "gsm" && !o.files.empty() && o.files[0] == "call"))
        return Usage("--voice goes with gsm call");
    if (o.force && o.command != "firmware" && o.command != "write") return Usage("--force goes with firmware and write");
    // files is the exact number of positionals after the command. out says whether --out is
    // required (true) or refused (false).
    struct Shape { const char* name; size_t files; bool out; };
    static const Shape shapes[] = {{"detect", 0, false},   {"read", 0, true},     {"write", 1, false},
                                   {"decode", 1, false},   {"encode", 1, true},   {"diff", 2, false},
                                   {"identify", 0, false}, {"status", 0, false},  {"monitor", 0, false},
                                   {"restart", 0, false},  {"clock-sync", 0, false}};
    for (const Shape& s : shapes) {
        if (o.command != s.name) continue;
        // "read x.dat --out y" gives "read takes 0 file(s)".
        if (o.files.size() != s.files) return Usage(o.command + " takes " + std::to_string(s.files) + " file(s)");
        if (s.out && !o.out) return Usage(o.command + " needs --out FILE");
        if (!s.out && o.out) return Usage(o.command + " takes no --out");
        return std::nullopt;
    }
    // This is checked only for commands that are not in the table above.
    if (o.image && o.command != "firmware") return Usage("--image goes with firmware");
    if (o.command == "firmware") {
        // The firmware image comes only from --image, so positionals and --out are refused.
        if (!o.files.empty() || o.out) return Usage("firmware takes no file arguments (the image goes with --image)");
        return std::nullopt;
    }
    if (o.command == "sound") {
        // "upload SLOT FILE" is three words with no --out, and "read-all" is one word that needs
        // --out. The slot's value is not checked here.
        if (o.files.size() == 3 && o.files[0] == "upload" && !o.out) return std::nullopt;
        if (o.files.size() == 1 && o.files[0] == "read-all" && o.out) return std::nullopt;
        return Usage("sound takes upload SLOT FILE or read-all --out FILE");
    }
    if (o.csv && o.command != "log" && o.command != "signal") return Usage("--csv goes with log and signal");
    if (o.erase && o.command != "log") return Usage("--erase goes with log");
    if (o.command == "log" || o.command == "signal") {
        if (!o.files.empty() || o.out) return Usage(o.command + " takes no file arguments");
        // has_value() == erase is true when both or neither is given, so exactly one of --csv and
        // --erase is required.
        if (o.command == "log" && (o.csv.has_value() == o.erase))
            return Usage("log takes --csv FILE or --erase");
        if (o.command == "signal" && !o.csv) return Usage("signal needs --csv FILE");
        return std::nullopt;
    }
    if (o.command == "gsm") {
        // gsm SUBCOMMAND [ARGUMENT]; only "phonebook read" writes a file.
        static const Shape gsm[] = {{"imei", 1, false},       {"info", 1, false},      {"pin-off", 2, false},
                                    {"sms", 2, false},        {"call", 2, false},      {"balance", 1, false},
                                    {"sms-centre", 2, false}, {"lte", 2, false},       {"reset", 1, false}};
        if (o.files.empty()) return Usage("gsm needs a subcommand");
        const std::string& sub = o.files[0];
        if (sub == "phonebook") {
            // "phonebook read" must have --out, and "phonebook write FILE" must not.
            if (o.files.size() == 2 && o.files[1] == "read") {
                if (!o.out) return Usage("gsm phonebook read needs --out FILE");
                return std::nullopt;
            }
            if (o.files.size() == 3 && o.files[1] == "write" && !o.out) return std::nullopt;
            return Usage("gsm phonebook takes read --out FILE or write FILE");
        }
        // No subcommand other than phonebook writes a file.
        if (o.out) return Usage("gsm " + sub + " takes no --out");
        for (const Shape& s : gsm) {
            if (sub != s.name) continue;
            if (o.files.size() != s.files)
                return Usage("gsm " + sub + (s.files == 1 ? " takes no argument" : " takes one argument"));
            // The comparison is case-sensitive, so "ON" is refused.
            if (sub == "lte" && o.files[1] != "on" && o.files[1] != "off") return Usage("gsm lte takes on or off");
            return std::nullopt;
        }
        return Usage("unknown gsm subcommand " + sub);
    }
    if (o.command == "account") {
        // The only form accepted is "account login", without --out.
        if (o.files.size() != 1 || o.files[0] != "login" || o.out) return Usage("account takes login");
        return std::nullopt;
    }
    if (o.command == "export-memory") {
        // With or without a configuration file, --out is required.
        if (o.files.size() > 1 || !o.out) return Usage("export-memory takes [FILE.dat] --out FILE");
        return std::nullopt;
    }
    // Any command that matched none of the checks above ends here.
    return Usage("unknown command " + o.command);
}

// Input files must be regular files: a FIFO would be waited on for ever.
std::optional<int> CheckInputs(const Options& o) {
    // This starts from every positional and is narrowed below for the commands whose words are not
    // files.
    std::vector<std::string> inputs = o.files;
    // account takes a word, no file.
    if (o.command == "account") inputs.clear();
    // gsm takes words; only "phonebook write" names a file.
    if (o.command == "gsm") {
        inputs.clear();
        // Parse has already ensured that a three-word phonebook is "phonebook write FILE", so
        // files[2] is the file.
        if (o.files.size() == 3 && o.files[0] == "phonebook") inputs.push_back(o.files[2]);
    }
    // sound takes words; only "upload" names a file.
    if (o.command == "sound") {
        inputs.clear();
        // Only "upload SLOT FILE" has three words. The slot word is not a file and is not tested.
        if (o.files.size() == 3) inputs.push_back(o.files[2]);
    }
    // --image and --base name input files, so they are checked like positionals. --out is not
    // checked here.
    if (o.image) inputs.push_back(*o.image);
    if (o.base) inputs.push_back(*o.base);
    for (const std::string& path : inputs) {
        // The first path that is not a regular file stops the run with the file status, and later
        // paths are not tested.
        if (const int err = morvane::RegularFileError(path)) {
            std::cerr << "error: " << path << ": " << morvane::FileErrorText(err) << "\n";
            return kExitFile;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // Usage errors end the run before any input file is touched.
    if (auto status = Parse(argc, argv, o)) return *status;
    if (auto status = CheckInputs(o)) return *status;
    // The language is set only after parsing and checking, so it applies to the command's own
    // texts and questions.
    morvane::SetCurrentLanguage(o.language);
    return RunCommand(o);
}
