// The GSM module behind the simulated device, and what the device does as
// time passes.
//
// In GSM modem mode the device passes the line through to its module and only
// watches it for its own frames (leave modem mode, status reads, monitor,
// modem mode). The module echoes each command line with its CR and answers
// with information lines CR LF text CR LF and a result CR LF "OK" CR LF (or
// "ERROR", "+CME ERROR: n"); the configurator reads these replies at fixed
// offsets, so the layout is exact.
#include "devsim/devsim.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace morvane::devsim {

namespace {

constexpr uint8_t kCtrlZ = 0x1A;   // ends an SMS text
constexpr uint8_t kEscape = 0x1B;  // abandons an SMS text

// Seconds without a byte after which the module gives up a VoLTE file load.
constexpr double kLoadTimeoutSeconds = 10.0;
// Catching up after a long pause: at most this much time is replayed.
constexpr double kCatchUpSeconds = 600.0;

// SIM card errors of the module.
constexpr const char kSimPinRequired[] = "+CME ERROR: 11";
constexpr const char kSimWrongPin[] = "+CME ERROR: 16";

// Last Contact ID message kept by type 'd' devices: digit values
// (1..9, 10 the digit 0, 11..15 "B".."F").
constexpr uint8_t kLastContactId[16] = {2, 7, 1, 5, 1, 8, 1, 1, 3, 10, 10, 1, 10, 10, 5, 7};

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool Digits(const std::string& s, size_t maxLength) {
    return !s.empty() && s.size() <= maxLength &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One argument of an AT command; a quoted one loses its quotes.
struct Arg {
    std::string text;
    bool quoted = false;
};

// Splits "a,"b,c",3" into its arguments: a comma inside quotes belongs to
// the text; blanks outside quotes are dropped. False for an unclosed quote.
bool SplitArgs(const std::string& s, std::vector<Arg>* out) {
    out->clear();
    Arg current;
    bool inQuote = false;
    for (char ch : s) {
        if (inQuote) {
            if (ch == '"') inQuote = false;
            else current.text += ch;
        } else if (ch == '"') {
            inQuote = true;
            current.quoted = true;
        } else if (ch == ',') {
            out->push_back(current);
            current = {};
        } else if (ch != ' ') {
            current.text += ch;
        }
    }
    out->push_back(current);
    return !inQuote;
}

bool ValidEntryText(const std::string& s) {
    return s.size() <= DeviceModel::kPhonebookTextMax &&
           std::none_of(s.begin(), s.end(), [](char c) { return c == '"' || static_cast<unsigned char>(c) < 0x20; });
}

int Decode(uint8_t temperature) { return (temperature & 0x80) ? -(temperature & 0x7F) : (temperature & 0x7F); }
uint8_t Encode(int temperature) {
    return temperature < 0 ? static_cast<uint8_t>(0x80 | (-temperature & 0x7F)) : static_cast<uint8_t>(temperature & 0x7F);
}

}  // namespace

// ------------------------------------------------------------------ SIM card

PhonebookEntry DeviceModel::Phonebook(int index) const {
    if (index < 1 || index > kPhonebookSize) return {};
    return phonebook_[static_cast<size_t>(index)];
}

bool DeviceModel::SetPhonebook(int index, const std::string& number, const std::string& name, int type) {
    if (index < 1 || index > kPhonebookSize || !ValidEntryText(number) || !ValidEntryText(name)) return false;
    PhonebookEntry& e = phonebook_[static_cast<size_t>(index)];
    if (number.empty()) e = {};  // an empty number empties the entry
    else e = {number, name, type};
    return true;
}

// ------------------------------------------------------------------ module state

bool DeviceModel::ModuleAnswers() const {
    return !options_.noModule && !options_.moduleSilent && moduleRestartAt_ < 0;
}

void DeviceModel::ResetModule() {
    echo_ = true;
    pinRequired_ = simLocked_;
    smsPrompt_ = false;
    loadLeft_ = 0;
    volteLoad_.clear();
    moduleRestartAt_ = -1;
    UpdateModuleStatus();
}

void DeviceModel::FinishModuleRestart(std::vector<Piece>& out) {
    ++moduleRestarts_;
    const bool passing = modemMode_;
    ResetModule();
    lineBaud_ = 9600;  // the module starts at its default rate
    if (!passing || !ModuleAnswers()) return;
    std::string lines = "\r\nRDY\r\n\r\n+CFUN: 1\r\n";
    lines += pinRequired_ ? "\r\n+CPIN: SIM PIN\r\n" : "\r\n+CPIN: READY\r\n\r\nSMS Ready\r\n";
    Spontaneous(lines, out);
}

void DeviceModel::SetMonitor(bool on) {
    if (on && !monitor_) monitorNext_ = Now() + 0.25;
    monitor_ = on;
    UpdateModuleStatus();
}

// Registration (byte 1) and module state (byte 2) as the device reports them.
void DeviceModel::UpdateModuleStatus() {
    if (status_.size() < kStatusSize) return;
    const bool restarting = moduleRestartAt_ >= 0;
    uint8_t state = 0;
    if (options_.noModule) state = 2;         // module not found
    else if (modemMode_) state = 10;          // in modem mode
    else if (monitor_) state = 12;            // monitor mode
    else if (pinRequired_) state = 4;         // SIM locked with its PIN
    status_[2] = state;
    status_[1] = (options_.noModule || pinRequired_ || restarting) ? 0 : 1;
}

// ------------------------------------------------------------------ modem mode input

// Frames the device itself takes while the line goes to the module.
bool DeviceModel::ModemControlFrame(const uint8_t* p) const {
    if (p[1] == 0xFD || p[1] == 0xFB) return true;  // modem mode, monitor
    return p[0] == 2 && p[1] == 2 && p[3] == 0;      // leave modem mode (byte 0), status read
}

void DeviceModel::HandleModemFrame(const Bytes& request, std::vector<Piece>& out) {
    const bool leave = request[0] == 2 && request[1] == 2 && request[2] == 0;
    if (!leave) {
        Dispatch(request, out);
        return;
    }
    if (options_.drop > 0 && Uniform() < options_.drop) {
        LogRequest("dropped leave modem mode", request);
        return;
    }
    LogRequest("leave modem mode", request);
    modemMode_ = false;
    smsPrompt_ = false;
    UpdateModuleStatus();
}

// GSM modem mode: the line goes to the module. Command lines end with CR; an
// LF after it is no part of the next command. After AT+CMGS the
// text up to Ctrl-Z is the SMS; after AT+CMCFG="LOAD" the announced number of
// bytes is the file, taken raw.
void DeviceModel::HandleModem(std::vector<Piece>& out) {
    while (modemMode_ && !input_.empty()) {
        if (loadLeft_ > 0) {
            TakeVolteBytes(out);
            continue;
        }
        if (!smsPrompt_) {
            // (A NUL may start a device frame; it stays, the command filter drops it.)
            while (!input_.empty() && input_[0] == '\n') input_.erase(input_.begin());
            if (input_.empty()) break;
        }
        size_t frameAt = input_.size();
        for (size_t i = 0; i + 6 <= input_.size(); ++i) {
            if (FrameValid(input_.data() + i) && ModemControlFrame(input_.data() + i)) {
                frameAt = i;
                break;
            }
        }
        const bool prompt = smsPrompt_;
        auto end = std::find_if(input_.begin(), input_.end(), [prompt](uint8_t ch) {
            return prompt ? (ch == kCtrlZ || ch == kEscape) : (ch == '\r' || ch == kCtrlZ);
        });
        const size_t endAt = static_cast<size_t>(end - input_.begin());
        if (frameAt < input_.size() && frameAt < endAt) {
            // A device frame; bytes before it are no complete command and go.
            Bytes request(input_.begin() + static_cast<std::ptrdiff_t>(frameAt),
                          input_.begin() + static_cast<std::ptrdiff_t>(frameAt + 6));
            input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(frameAt + 6));
            HandleModemFrame(request, out);
            continue;
        }
        if (end == input_.end()) break;
        const uint8_t terminator = *end;
        Bytes raw(input_.begin(), end);
        input_.erase(input_.begin(), end + 1);
        Bytes logged = raw;
        logged.push_back(terminator);

        if (prompt) {
            smsPrompt_ = false;
            std::string body;
            for (uint8_t ch : raw)
                if (ch != 0) body += static_cast<char>(ch);
            if (!body.empty() && body[0] == '\n') body.erase(0, 1);
            if (terminator == kEscape) {
                LogRequest("SMS abandoned", logged);
                continue;
            }
            LogRequest("SMS text", logged);
            FinishSms(body, out);
            continue;
        }
        // Control bytes (the rest of a binary frame, line noise) are no part of a command.
        std::string line;
        for (uint8_t ch : raw)
            if (ch >= 0x20) line += static_cast<char>(ch);
        logged.assign(line.begin(), line.end());
        logged.push_back(terminator);
        if (terminator == kCtrlZ) {
            LogRequest("SMS text without prompt (ignored)", logged);
            continue;
        }
        if (options_.drop > 0 && Uniform() < options_.drop) {
            LogRequest("dropped AT command", logged);
            continue;
        }
        if (!ModuleAnswers()) {
            const char* why = options_.noModule        ? "AT command (no module)"
                              : options_.moduleSilent ? "AT command (module silent)"
                                                      : "AT command (module restarting)";
            LogRequest(why, logged);
            continue;
        }
        LogRequest("AT command", logged);
        if (!line.empty()) AnswerModule(line, out);
    }
    if (!modemMode_ && !input_.empty()) HandleBinary(out);
}

void DeviceModel::TakeVolteBytes(std::vector<Piece>& out) {
    const size_t n = std::min(loadLeft_, input_.size());
    volteLoad_.insert(volteLoad_.end(), input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
    loadLeft_ -= n;
    loadLastByte_ = Now();
    if (loadLeft_ > 0) return;
    volteFile_ = std::move(volteLoad_);
    volteLoad_.clear();
    LogRequest("VoLTE file (" + std::to_string(volteFile_.size()) + " bytes)",
               Bytes(volteFile_.begin(), volteFile_.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(volteFile_.size(), 16))));
    ModuleText("\r\nOK\r\n", out);
}

void DeviceModel::FinishSms(const std::string& body, std::vector<Piece>& out) {
    lastSms_ = {smsNumber_, body};
    ++smsCount_;
    std::string reply = echo_ ? body : std::string();
    reply += "\r\n+CMGS: " + std::to_string(smsCount_ % 256) + "\r\n\r\nOK\r\n";
    ModuleText(reply, out);
}

// ------------------------------------------------------------------ module replies

void DeviceModel::ModuleText(const std::string& text, std::vector<Piece>& out) {
    Emit(Bytes(text.begin(), text.end()), Shape::Plain, out);
}

void DeviceModel::ModuleReply(const std::string& line, const std::vector<std::string>& info, const char* result,
                              std::vector<Piece>& out) {
    std::string reply = echo_ ? line + "\r" : std::string();
    for (const std::string& i : info) reply += "\r\n" + i + "\r\n";
    if (result) reply += std::string("\r\n") + result + "\r\n";
    ModuleText(reply, out);
}

void DeviceModel::AnswerModule(const std::string& line, std::vector<Piece>& out) {
    const std::string cmd = Upper(line);
    if (!StartsWith(cmd, "AT")) return;  // not a command: no answer
    auto ok = [&](const std::vector<std::string>& info = {}) { ModuleReply(line, info, "OK", out); };
    auto error = [&] { ModuleReply(line, {}, "ERROR", out); };
    auto failWith = [&](const char* result) { ModuleReply(line, {}, result, out); };
    // Commands that need the SIM fail while it waits for its PIN.
    auto simReady = [&] {
        if (pinRequired_) failWith(kSimPinRequired);
        return !pinRequired_;
    };

    // Dialling: ATD<number>; is a voice call, ATD<number> a data call,
    // ATD*...#; a network (USSD) request such as the balance query *102#.
    if (StartsWith(cmd, "ATD")) {
        std::string number = line.substr(3);
        const bool voice = !number.empty() && number.back() == ';';
        if (voice) number.pop_back();
        if (number.empty() || number.find_first_not_of("0123456789+*#pPwW") != std::string::npos) return error();
        if (!simReady()) return;
        lastDialled_ = number;
        const bool network = voice && (number[0] == '*' || number[0] == '#') && number.back() == '#';
        ok();
        if (!network) return;
        // The network answers a moment after the OK; the client reads the
        // balance text from offset 29 of the whole reply (echo, OK, then
        // CR LF "+CUSD: 0, " and a quote).
        const size_t first = out.size();
        if (number == "*102#") ModuleText("\r\n+CUSD: 0, \"" + options_.balance + "\",15\r\n", out);
        else ModuleText("\r\n+CUSD: 4\r\n", out);  // a request the network does not serve
        if (out.size() > first) out[first].gapMs += kBalanceGapMs;
        return;
    }

    std::string name = cmd, argText;
    const size_t eq = cmd.find('=');
    if (eq != std::string::npos) {
        name = cmd.substr(0, eq + 1);
        argText = line.substr(eq + 1);
    }
    std::vector<Arg> args;
    if (!SplitArgs(argText, &args)) return error();
    auto arg = [&](size_t i) { return i < args.size() ? args[i].text : std::string(); };

    if (cmd == "AT" || cmd == "ATH" || cmd == "ATH0" || name == "AT+COLP=" || cmd == "AT+CUSD=1" ||
        cmd == "AT+CUSD=0") {
        return ok();
    }
    if (cmd == "ATZ" || cmd == "ATE0" || cmd == "ATE1") {
        ok();  // echoed or not as the echo stood when the command came
        echo_ = cmd != "ATE0";
        return;
    }

    // SIM PIN.
    if (name == "AT+CPIN=") {
        if (options_.rejectPin || arg(0) != options_.simPin) return failWith(kSimWrongPin);
        pinRequired_ = false;
        UpdateModuleStatus();
        return ok();
    }
    if (cmd == "AT+CPIN?") return ok({pinRequired_ ? "+CPIN: SIM PIN" : "+CPIN: READY"});
    if (name == "AT+CLCK=") {
        if (Upper(arg(0)) != "SC") return error();
        if (arg(1) == "2") return ok({std::string("+CLCK: ") + (simLocked_ ? "1" : "0")});
        if ((arg(1) != "0" && arg(1) != "1") || options_.rejectPin || arg(2) != options_.simPin) return error();
        simLocked_ = arg(1) == "1";
        pinRequired_ = false;  // the PIN has been given
        UpdateModuleStatus();
        return ok();
    }

    // SMS centre.
    if (name == "AT+CSCA=") {
        if (!simReady()) return;
        const std::string number = arg(0);
        if (number.empty() || !ValidEntryText(number) || (args.size() > 1 && !Digits(arg(1), 3))) return error();
        serviceCentre_ = number;
        serviceCentreType_ = args.size() > 1 ? std::stoi(arg(1)) : (number[0] == '+' ? 145 : 129);
        return ok();
    }
    if (cmd == "AT+CSCA?") {
        if (!simReady()) return;
        return ok({"+CSCA: \"" + serviceCentre_ + "\"," + std::to_string(serviceCentreType_)});
    }

    // SIM phonebook.
    if (name == "AT+CPBS=") {
        if (!simReady()) return;
        return Upper(arg(0)) == "SM" ? ok() : error();
    }
    if (cmd == "AT+CPBS?") {
        if (!simReady()) return;
        const auto used = std::count_if(phonebook_.begin(), phonebook_.end(), [](const PhonebookEntry& e) { return !e.Empty(); });
        return ok({"+CPBS: \"SM\"," + std::to_string(used) + "," + std::to_string(kPhonebookSize)});
    }
    if (cmd == "AT+CPBR=?") return ok({"+CPBR: (1-" + std::to_string(kPhonebookSize) + "),32,129,32"});
    if (name == "AT+CPBR=") {
        if (!simReady()) return;
        if (args.size() > 2 || !Digits(arg(0), 3) || (args.size() == 2 && !Digits(arg(1), 3))) return error();
        const int from = std::stoi(arg(0));
        const int to = args.size() == 2 ? std::stoi(arg(1)) : from;
        if (from < 1 || to < from || to > kPhonebookSize) return error();
        std::vector<std::string> info;
        for (int i = from; i <= to; ++i) {
            const PhonebookEntry& e = phonebook_[static_cast<size_t>(i)];
            if (e.Empty()) continue;
            info.push_back("+CPBR: " + std::to_string(i) + ",\"" + e.number + "\"," + std::to_string(e.type) + ",\"" +
                           e.name + "\"");
        }
        return ok(info);
    }
    if (name == "AT+CPBW=") {
        if (!simReady()) return;
        int index = 0;
        if (arg(0).empty()) {  // no index: the first free entry
            for (int i = 1; i <= kPhonebookSize && !index; ++i)
                if (phonebook_[static_cast<size_t>(i)].Empty()) index = i;
        } else if (Digits(arg(0), 3)) {
            index = std::stoi(arg(0));
        }
        if (args.size() > 2 && !arg(2).empty() && !Digits(arg(2), 3)) return error();
        const int type = args.size() > 2 && !arg(2).empty() ? std::stoi(arg(2)) : 129;
        return SetPhonebook(index, arg(1), arg(3), type) ? ok() : error();
    }

    // Calls and messages.
    if (name == "AT+CUSD=") {  // AT+CUSD=1,"*102#"[,15]: the same network request as ATD
        if (!simReady()) return;
        const std::string code = arg(1);
        if (arg(0) != "1" || code.empty()) return error();
        ok();
        const size_t first = out.size();
        if (code == "*102#") ModuleText("\r\n+CUSD: 0, \"" + options_.balance + "\",15\r\n", out);
        else ModuleText("\r\n+CUSD: 4\r\n", out);
        if (out.size() > first) out[first].gapMs += kBalanceGapMs;
        return;
    }
    if (name == "AT+CMGS=") {
        if (!simReady()) return;
        if (arg(0).empty()) return error();
        smsNumber_ = arg(0);
        smsPrompt_ = true;
        ModuleText((echo_ ? line + "\r" : std::string()) + "\r\n> ", out);
        return;
    }

    // Module and network information.
    if (cmd == "AT+CGSN" || cmd == "AT+GSN") return ok({kImei});
    if (cmd == "AT+CGMR" || cmd == "AT+GMR") return ok({kModuleRevision});
    if (cmd == "AT+SJDR?") return ok({"+SJDR: 1,0,255,0"});
    if (cmd == "AT+CIMI") {
        if (!simReady()) return;
        return ok({kImsi});
    }
    if (cmd == "AT+CBAND?") return ok({"+CBAND: EGSM_DCS_MODE"});
    if (cmd == "AT+COPS?") return ok({status_[1] == 1 ? "+COPS: 0,0,\"Morva Mobil\"" : "+COPS: 0"});
    if (cmd == "AT+CSQ") return ok({"+CSQ: " + std::to_string(status_[3]) + ",0"});
    if (cmd == "AT+CREG?") return ok({"+CREG: 0," + std::to_string(status_[1])});
    if (cmd == "AT+CBC") return ok({"+CBC: 0,85,4012"});

    // Radio and line settings.
    if (name == "AT+CNMP=") {
        if (!Digits(arg(0), 3)) return error();
        networkMode_ = std::stoi(arg(0));
        return ok();
    }
    if (cmd == "AT+CNMP?") return ok({"+CNMP: " + std::to_string(networkMode_)});
    if (name == "AT+IPR=") {
        static const int kRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
        const int rate = Digits(arg(0), 6) ? std::stoi(arg(0)) : 0;
        if (std::find(std::begin(kRates), std::end(kRates), rate) == std::end(kRates)) return error();
        ok();  // answered at the old rate, then the module switches
        lineBaud_ = rate;
        return;
    }
    if (cmd == "AT+IPR?") return ok({"+IPR: " + std::to_string(lineBaud_)});

    // VoLTE configuration: list, load a file, restart.
    if (name == "AT+CMCFG=") {
        const std::string op = Upper(arg(0));
        if (op == "LIST" && args.size() == 1) {
            const bool loaded = !volteFile_.empty();
            std::vector<std::string> info = {
                std::string("+CMCFG: 1,\"generic\",") + (loaded ? "0" : "1"),
                "+CMCFG: 2,\"operator-a\",0",
                "+CMCFG: 3,\"operator-b\",0",
            };
            if (loaded) info.push_back("+CMCFG: 4,\"loaded," + std::to_string(volteFile_.size()) + " bytes\",1");
            return ok(info);
        }
        if (op == "LOAD" && args.size() == 2 && Digits(arg(1), 5)) {
            const size_t size = static_cast<size_t>(std::stoul(arg(1)));
            if (size == 0 || size > kVolteFileMax) return error();
            ok();
            loadLeft_ = size;
            volteLoad_.clear();
            loadLastByte_ = Now();
            return;
        }
        return error();
    }
    if (cmd == "AT+CRESET") {
        ok();
        moduleRestartAt_ = Now() + kModuleRestartSeconds;
        UpdateModuleStatus();
        return;
    }
    error();
}

// ------------------------------------------------------------------ time

void DeviceModel::Spontaneous(const std::string& text, std::vector<Piece>& out) {
    if (options_.silent || text.empty()) return;
    out.push_back({Bytes(text.begin(), text.end()), 0});
}

void DeviceModel::InitStatus() {
    std::fill(status_.begin(), status_.end(), 0);
    status_[0] = 0x01;                               // input 1 active
    status_[3] = options_.noModule ? 0 : 20;         // signal
    status_[4] = 0x82;                               // power supply, memory good
    status_[9] = Encode(23);                         // temperature
    if (options_.typeCode == 'J') {
        status_[12] = 33;   // line voltage, raw
        status_[13] = 0x01; // line voltage present, no external line
        status_[14] = 255;  // no SLIC message
    }
    if (options_.typeCode == 'd' && options_.version >= 25)
        std::copy(std::begin(kLastContactId), std::end(kLastContactId), status_.begin() + 16);
    UpdateModuleStatus();
    RefreshClock(Now());
}

// GSM clock, bytes 5..8 as "hhmm": the time the PC set, running on from then;
// before that the local time.
void DeviceModel::RefreshClock(double now) {
    int minutes = 0;
    const bool set = clockSetAt_ >= 0 && clockText_.size() >= 12 &&
                     std::all_of(clockText_.begin(), clockText_.begin() + 12, [](char c) { return c >= '0' && c <= '9'; });
    if (set) {
        auto two = [&](size_t at) { return (clockText_[at] - '0') * 10 + (clockText_[at + 1] - '0'); };
        const double seconds = two(6) * 3600.0 + two(8) * 60.0 + two(10) + std::max(0.0, now - clockSetAt_);
        minutes = static_cast<int>(static_cast<long long>(seconds / 60) % 1440);
    } else {
        std::time_t t = wallClock_ ? wallClock_() : std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        minutes = local.tm_hour * 60 + local.tm_min;
    }
    const int h = minutes / 60, m = minutes % 60;
    status_[5] = static_cast<uint8_t>('0' + h / 10);
    status_[6] = static_cast<uint8_t>('0' + h % 10);
    status_[7] = static_cast<uint8_t>('0' + m / 10);
    status_[8] = static_cast<uint8_t>('0' + m % 10);
}

// One second of the device's life.
void DeviceModel::StatusStep() {
    ++liveSteps_;
    if (!options_.noModule && liveSteps_ % 3 == 0) {  // the signal drifts by one now and then
        const int drift = static_cast<int>(live_() % 3) - 1;
        status_[3] = static_cast<uint8_t>(std::clamp(int(status_[3]) + drift, 8, 31));
    }
    if (live_() % 8 == 0) status_[0] ^= static_cast<uint8_t>(1u << (live_() % 4));  // an input changes
    if (liveSteps_ % 20 == 0) {
        const int drift = static_cast<int>(live_() % 3) - 1;
        status_[9] = Encode(std::clamp(Decode(status_[9]) + drift, 18, 27));
    }
    if (options_.typeCode == 'J' && liveSteps_ % 5 == 0) status_[12] = static_cast<uint8_t>(32 + live_() % 3);
}

// The next line of module traffic shown in monitor mode, now and then with
// a NUL or BEL byte of line noise in it.
std::string DeviceModel::MonitorLine() {
    std::string text;
    switch (monitorLine_++ % 11) {
    case 0:
    case 8: text = "+CREG: 0," + std::to_string(status_[1]); break;
    case 1:
    case 9: text = "+CSQ: " + std::to_string(status_[3]) + ",0"; break;
    case 2:
    case 10: text = "OK"; break;
    case 3:
    case 5: text = "RING"; break;
    case 4:
    case 6: text = std::string("+CLIP: \"") + kMonitorCaller + "\",145,\"\",0,\"\",0"; break;
    default: text = "NO CARRIER"; break;
    }
    std::string line = "\r\n" + text + "\r\n";
    switch (live_() % 6) {
    case 0: line.insert(0, 1, '\0'); break;
    case 1: line.insert(2, 1, '\x07'); break;
    default: break;
    }
    return line;
}

std::vector<Piece> DeviceModel::Poll(double now) {
    std::vector<Piece> out;
    if (!liveStarted_) {
        liveStarted_ = true;
        liveLast_ = now;
    }
    liveLast_ = std::max(liveLast_, now - kCatchUpSeconds);
    if (monitor_) monitorNext_ = std::max(monitorNext_, now - kCatchUpSeconds);
    // Events in time order, so the outcome does not depend on how often the
    // runner polls.
    constexpr double kNever = std::numeric_limits<double>::infinity();
    for (;;) {
        const double step = liveLast_ + 1.0;
        const double line = monitor_ ? monitorNext_ : kNever;
        const double restart = moduleRestartAt_ >= 0 ? moduleRestartAt_ : kNever;
        const double load = loadLeft_ > 0 ? loadLastByte_ + kLoadTimeoutSeconds : kNever;
        const double next = std::min({step, line, restart, load});
        if (next > now) break;
        if (next == restart) {
            FinishModuleRestart(out);
        } else if (next == load) {
            loadLeft_ = 0;
            volteLoad_.clear();
            LogRequest("VoLTE file incomplete (dropped)", {});
            if (modemMode_ && ModuleAnswers()) Spontaneous("\r\nERROR\r\n", out);
        } else if (next == step) {
            liveLast_ = step;
            StatusStep();
        } else {
            if (ModuleAnswers()) Spontaneous(MonitorLine(), out);
            monitorNext_ += 0.2 + 0.3 * static_cast<double>(live_() % 1000) / 1000.0;
        }
    }
    RefreshClock(now);
    return out;
}

}  // namespace morvane::devsim
