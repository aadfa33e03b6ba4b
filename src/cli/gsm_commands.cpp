// The service commands of the command line: the device identity, the GSM
// module commands, the device restart and the clock, each on the same
// session and sequences as the configurator's menu items.
#include "foundation/language.h"
#include <iostream>
#include <string>

#include "app/service_commands.h"
#include "cli/commands.h"
#include "cli/device_command.h"
#include "cli/stop_signals.h"
#include "config/list_files.h"
#include "config/module_texts.h"
#include "link/module_info.h"
#include "link/monitor.h"

namespace morvane::cli {

namespace {


// A stop signal (SIGINT, SIGTERM) ended a run of the link early.
bool gInterrupted = false;

// Runs the link as DeviceCommand::Run does; a stop signal ends the run
// early (status 4), and the command then takes the device out of GSM modem
// mode (LeaveAfterSignal).
std::optional<int> Run(DeviceCommand& cmd, const std::string& what, const std::function<bool()>& done,
                       const std::function<int()>& progress = nullptr) {
    const std::optional<int> status = cmd.Run(what, [&] { return StopSignals::Count() > 0 || done(); }, progress);
    if (status || StopSignals::Count() == 0) return status;
    gInterrupted = true;
    return kExitTransfer;
}

// A text of a file or an argument as it may be shown: control characters
// written as \r, \n or \xNN.
std::string Visible(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (b < 0x20 || b == 0x7F) out += std::string("\\x") + digits[b >> 4] + digits[b & 15];
        else out += c;
    }
    return out;
}

int Failed(const DeviceCommand& cmd, const std::string& why) {
    std::cerr << "error: " << cmd.PortName() << ": " << why << "\n";
    return kExitTransfer;
}

std::string TrimLineEnds(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return text;
}

ListFormat FormatOfPath(const std::string& path) {
    const bool sim = path.size() >= 4 && path.compare(path.size() - 4, 4, ".sim") == 0;
    return sim ? ListFormat::Sim : ListFormat::Csv;
}

int Imei(DeviceCommand& cmd) {
    DeviceLink& link = cmd.Session().Link();
    std::optional<std::string> imei;
    Connection c = link.Identify().ImeiRead().Connect([&imei](const std::string& digits) { imei = digits; });
    cmd.Session().Service().Imei();
    if (auto status = Run(cmd, "IMEI query", [&] { return link.TxCel() == 0; })) return *status;
    if (!imei) return Failed(cmd, "the module did not tell its IMEI");
    std::cout << "imei=" << *imei << "\n";
    return kExitOk;
}

int Info(DeviceCommand& cmd) {
    DeviceLink& link = cmd.Session().Link();
    GsmModuleInfo& info = link.Identify().ModuleInfo();
    info.Open();
    cmd.Session().Service().ModuleInfo();
    if (auto status = Run(cmd, "module information", [&] { return link.TxCel() == 0; })) return *status;
    static const std::pair<const char*, const char*> keys[] = {
        {"software", modinfo::Software},       {"jammer", modinfo::Jammer},
        {"imei", modinfo::Imei},               {"sim_number", modinfo::SimNumber},
        {"sms_centre", modinfo::ServiceNumber}, {"network_type", modinfo::NetworkType},
        {"network_name", modinfo::NetworkName},
    };
    for (const auto& [key, field] : keys) std::cout << key << "=" << info.Text(field) << "\n";
    return kExitOk;
}

int PhonebookRead(DeviceCommand& cmd, const std::string& path) {
    ConfiguratorSession& s = cmd.Session();
    s.ReadPhonebook();
    if (auto status = Run(cmd, "SIM phonebook read", [&] { return s.Link().TxCel() == 0; })) return *status;
    FileResult r = SavePhonebook(path, FormatOfPath(path), s.Phonebook());
    if (!r.ok) {
        std::cerr << "error: " << r.error << "\n";
        return kExitFile;
    }
    int filled = 0;
    for (size_t i = 1; i < s.Phonebook().rows.size(); ++i) filled += !s.Phonebook().rows[i].number.empty();
    std::cerr << "note: " << filled << " phonebook entries read\n";
    return kExitOk;
}

// The file's rows (loaded and checked before the port was touched). Names
// the SIM will give back otherwise are named on standard error; rows the
// module refuses are named as they come and the others are written.
int PhonebookWrite(DeviceCommand& cmd, const PhonebookGrid& book) {
    ConfiguratorSession& s = cmd.Session();
    s.Phonebook() = book;
    for (const PhonebookNameChange& c : ChangedPhonebookNames(book, s.Form().DeviceType))
        std::cerr << "note: phonebook row " << c.row << ": the name \"" << c.name << "\" goes to the SIM as \""
                  << c.readBack << "\"\n";
    bool written = false;
    Connection c = s.Link().Sim().PhonebookDone().Connect([&written](bool read) { written = !read; });
    Connection refused = s.Link().Sim().PhonebookRowRefused().Connect([&cmd](int row, const std::string& answer) {
        std::cerr << "error: " << cmd.PortName() << ": the module refused phonebook row " << row << ": "
                  << Visible(answer) << "\n";
    });
    if (!s.WritePhonebook()) return kExitFile;
    if (auto st = Run(cmd, "SIM phonebook write", [&] { return s.Link().TxCel() == 0; })) return *st;
    if (!written) return Failed(cmd, "the phonebook write did not end");
    const auto& rows = s.PhonebookBar().refused;
    if (rows.empty()) return kExitOk;
    std::string list;
    for (const auto& [row, answer] : rows) list += (list.empty() ? "" : ", ") + std::to_string(row);
    return Failed(cmd, "the module refused phonebook rows " + list + "; the other rows were written");
}

int PinOff(DeviceCommand& cmd, const std::string& pin) {
    ConfiguratorSession& s = cmd.Session();
    DeviceLink& link = s.Link();
    int result = -1;  // 1 removed, 0 refused
    Connection c = link.Sim().PinDone().Connect([&result](bool ok) { result = ok ? 1 : 0; });
    if (!s.Service().SimPinOff(pin)) return kExitUsage;
    // The PIN answer is waited for over many link timer rounds.
    if (auto status = Run(cmd, "PIN removal", [&] { return result >= 0 && link.TxCel() == 0; },
                              [&] { return link.Sim().PinWaitLeft(); }))
        return *status;
    if (result != 1) return Failed(cmd, MessageText(Msg::PinCodeError));
    return kExitOk;
}

int SmsCentre(DeviceCommand& cmd, const std::string& number) {
    ConfiguratorSession& s = cmd.Session();
    bool set = false;
    Connection c = s.Link().Sim().ServiceCentreNotice().Connect([&set](const std::string&) { set = true; });
    if (!s.Service().ServiceCentre(number)) return kExitUsage;
    if (auto status = Run(cmd, "SMS centre setting", [&] { return set; })) return *status;
    return kExitOk;
}

int Balance(DeviceCommand& cmd) {
    ConfiguratorSession& s = cmd.Session();
    std::optional<std::string> text;
    Connection c = s.Link().Gsm().Balance().Connect([&text](const GsmCommands::BalanceView& v) {
        if (v.answered) text = v.text;
    });
    s.Service().Balance();
    if (auto status = Run(cmd, "balance query", [&] { return text && s.Link().TxCel() == 0; })) return *status;
    std::cout << "balance=" << TrimLineEnds(*text) << "\n";
    return kExitOk;
}

int Lte(DeviceCommand& cmd, bool enable) {
    ConfiguratorSession& s = cmd.Session();
    std::optional<bool> taken;
    Connection c = s.Link().Gsm().LteDone().Connect([&taken](bool ok) { taken = ok; });
    s.Service().Lte(enable);
    if (auto status = Run(cmd, "LTE setting", [&] { return s.Link().TxCel() == 0; })) return *status;
    if (!taken) return Failed(cmd, "the LTE setting did not end");
    if (!*taken) return Failed(cmd, "the module refused the setting (!!ERROR!!)");
    return kExitOk;
}

// A command that ends in endState; when `done` is given, the event it
// connects to must have come by then.
using DoneEvent = std::function<Connection(std::function<void()>)>;
int Simple(DeviceCommand& cmd, const char* what, const std::function<bool()>& start, int endState,
           const DoneEvent& done = nullptr) {
    ConfiguratorSession& s = cmd.Session();
    bool ended = false;
    Connection c;
    if (done) c = done([&ended] { ended = true; });
    if (!start()) return kExitRefused;
    if (auto st = Run(cmd, what, [&] { return s.Link().TxCel() == endState; })) return *st;
    if (done && !ended) return Failed(cmd, std::string("the ") + what + " did not end");
    return kExitOk;
}

int RunGsm(DeviceCommand& cmd, const Options& o, const PhonebookGrid& book);

// The texts that go to the module, checked before the port is touched: the
// PIN and the number given (status 2), the rows of a phonebook file
// (status 5, each row and field named). A phonebook file is loaded into
// `book`.
std::optional<int> CheckInputs(const Options& o, PhonebookGrid& book) {
    const std::string& sub = o.files[0];
    const std::string arg = o.files.size() > 1 ? o.files.back() : std::string();
    if (sub == "pin-off" && !ValidSimPin(arg)) {
        std::cerr << "error: " << MessageText(Msg::InvalidPinCode) << ": a PIN is four digits\n";
        return kExitUsage;
    }
    if ((sub == "call" || sub == "sms" || sub == "sms-centre") && !ValidModuleNumber(arg)) {
        std::cerr << "error: gsm " << sub << ": \"" << Visible(arg)
                  << "\" is no phone number: digits, a leading + and the dial characters * # p w only\n";
        return kExitUsage;
    }
    if (sub != "phonebook" || o.files[1] != "write") return std::nullopt;
    const FileResult r = LoadPhonebook(arg, FormatOfPath(arg), book);
    if (!r.ok) {
        std::cerr << "error: " << r.error << "\n";
        return kExitFile;
    }
    const std::vector<PhonebookFault> faults = CheckPhonebookRows(book);
    for (const PhonebookFault& f : faults) {
        std::cerr << "error: " << arg << ": row " << f.row << ": ";
        if (f.number)
            std::cerr << "the number \"" << Visible(f.text)
                      << "\" may hold only digits, a leading + and the dial characters * # p w\n";
        else
            std::cerr << "the name \"" << Visible(f.text) << "\" may hold no control characters and no quotes\n";
    }
    if (!faults.empty()) return kExitFile;
    return std::nullopt;
}

// After a stop signal: the monitor off request (00 FB 00 00) until the
// device confirms it, which takes the line back from the module; a second
// signal or a device that does not confirm ends the wait (the caller sends
// the leave frame 02 02 00 00 in any case).
// The exit status when the port was lost on the way.
std::optional<int> LeaveAfterSignal(DeviceCommand& cmd) {
    LinkEngine& engine = cmd.Session().Link().Engine();
    engine.ClearReceive();
    engine.SetTxCel(Monitor::kOff);
    engine.SequencerStep();
    const int before = StopSignals::Count();
    const std::optional<int> off =
        cmd.Run("GSM modem mode exit", [&] { return engine.TxCel() == 0 || StopSignals::Count() > before; });
    engine.SetTxCel(0);
    return off == kExitNoDevice ? off : std::nullopt;
}

}  // namespace

int IdentifyCommand(const Options& o) {
    DeviceCommand cmd(o);
    Detected found;
    if (auto status = cmd.Detect(found)) return *status;
    if (auto status = cmd.Identify(found)) return *status;
    const int v = cmd.Session().Form().DeviceVersion;
    std::cout << "type=" << static_cast<char>(found.letter) << " firmware=" << v / 10 << "." << v % 10 << "\n";
    return kExitOk;
}

// SIGINT and SIGTERM end a command in order once the device is found (the
// detection itself ends at once, as nothing has changed on the device yet):
// the device leaves GSM modem mode as the monitor leaves it, and a command
// still running ends with status 4.
int GsmCommand(const Options& o) {
    PhonebookGrid book;
    if (auto status = CheckInputs(o, book)) return *status;
    DeviceCommand cmd(o);
    if (auto status = DetectAndIdentify(cmd)) return *status;
    gStopSignals = 0;
    gInterrupted = false;
    StopSignals signals;
    int status = RunGsm(cmd, o, book);
    if (StopSignals::Count() > 0) {
        const int state = cmd.Session().Link().TxCel();
        const std::optional<int> lost = LeaveAfterSignal(cmd);
        if (gInterrupted) {
            std::cerr << "error: " << cmd.PortName() << ": stopped by a signal in state " << state << " (TxCel)\n";
            status = lost.value_or(kExitTransfer);
        }
    }
    cmd.LeaveModemMode();
    return status;
}

namespace {
int RunGsm(DeviceCommand& cmd, const Options& o, const PhonebookGrid& book) {
    const std::string& sub = o.files[0];
    const std::string arg = o.files.size() > 1 ? o.files.back() : std::string();
    ServiceCommands& service = cmd.Session().Service();
    if (sub == "imei") return Imei(cmd);
    if (sub == "info") return Info(cmd);
    if (sub == "phonebook") return o.files[1] == "read" ? PhonebookRead(cmd, *o.out) : PhonebookWrite(cmd, book);
    if (sub == "pin-off") return PinOff(cmd, arg);
    if (sub == "sms-centre") return SmsCentre(cmd, arg);
    if (sub == "balance") return Balance(cmd);
    if (sub == "lte") return Lte(cmd, arg == "on");
    const DoneEvent sent = [&cmd](std::function<void()> f) {
        return cmd.Session().Link().Sim().TestSent().Connect(std::move(f));
    };
    if (sub == "sms") return Simple(cmd, "test SMS", [&] { return service.Sms(arg); }, 0, sent);
    if (sub == "call") return Simple(cmd, "test call", [&] { return service.Call(arg, o.voice); }, 0, sent);
    if (sub == "reset")
        return Simple(cmd, "module reset", [&] { service.ResetGsm(); return true; }, GsmCommands::kLeft);
    return kExitUsage;
}
}  // namespace

int RestartCommand(const Options& o) {
    DeviceCommand cmd(o);
    if (auto status = DetectAndIdentify(cmd)) return *status;
    return Simple(cmd, "restart", [&] { return cmd.Session().Service().Restart(); }, 0);
}

int ClockSyncCommand(const Options& o) {
    DeviceCommand cmd(o);
    if (auto status = DetectAndIdentify(cmd)) return *status;
    const DoneEvent clockSet = [&cmd](std::function<void()> f) {
        return cmd.Session().Link().Transfer().ClockSet().Connect(std::move(f));
    };
    return Simple(cmd, "clock setting", [&] { cmd.Session().Service().ClockSync(); return true; }, 0, clockSet);
}

}  // namespace morvane::cli
