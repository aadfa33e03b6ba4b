// The service commands of the command line: the device identity, the GSM
// module commands, the device restart and the clock, each on the same
// session and sequences as the configurator's menu items.
#include <cctype>
#include "foundation/language.h"
#include <iostream>
#include <string>

#include "app/service_commands.h"
#include "cli/commands.h"
#include "cli/device_command.h"
#include "config/list_files.h"
#include "link/module_info.h"

namespace morvane::cli {

namespace {

// Detects the device and reads its firmware version; the exit status on
// failure.
std::optional<int> Connect(DeviceCommand& cmd) {
    Detected found;
    if (auto status = cmd.Detect(found)) return status;
    return cmd.Identify(found);
}

// The last message shown that starts with `head`, or nullopt.
std::optional<std::string> MessageAfter(const ConsoleView& view, const std::string& head) {
    for (auto it = view.messages.rbegin(); it != view.messages.rend(); ++it)
        if (it->starts_with(head)) return it->substr(head.size());
    return std::nullopt;
}

bool Shown(const ConsoleView& view, const std::string& text) {
    for (const std::string& m : view.messages)
        if (m == text) return true;
    return false;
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
    cmd.Session().Service().Imei();
    DeviceLink& link = cmd.Session().Link();
    if (auto status = cmd.Run("IMEI query", [&] { return link.TxCel() == 0; })) return *status;
    const auto imei = MessageAfter(cmd.View(), "IMEI number:");
    if (!imei) return Failed(cmd, "the module did not tell its IMEI");
    std::string digits;
    for (char c : *imei)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    std::cout << "imei=" << digits << "\n";
    return kExitOk;
}

int Info(DeviceCommand& cmd) {
    DeviceLink& link = cmd.Session().Link();
    GsmModuleInfo& info = link.Identify().ModuleInfo();
    info.Open();
    cmd.Session().Service().ModuleInfo();
    if (auto status = cmd.Run("module information", [&] { return link.TxCel() == 0; })) return *status;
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
    if (auto status = cmd.Run("SIM phonebook read", [&] { return s.Link().TxCel() == 0; })) return *status;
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

int PhonebookWrite(DeviceCommand& cmd, const std::string& path) {
    ConfiguratorSession& s = cmd.Session();
    FileResult r = LoadPhonebook(path, FormatOfPath(path), s.Phonebook());
    if (!r.ok) {
        std::cerr << "error: " << r.error << "\n";
        return kExitFile;
    }
    std::string status;
    Connection c = s.Link().Engine().Status().Connect([&status](const std::string& t) { status = t; });
    s.WritePhonebook();
    if (auto st = cmd.Run("SIM phonebook write", [&] { return s.Link().TxCel() == 0; })) return *st;
    if (status != MessageText(Msg::PhonebookWriteOk)) return Failed(cmd, "the phonebook write did not end: " + status);
    return kExitOk;
}

int PinOff(DeviceCommand& cmd, const std::string& pin) {
    ConfiguratorSession& s = cmd.Session();
    DeviceLink& link = s.Link();
    int result = -1;  // 1 removed, 0 refused
    Connection c = link.Sim().PinDone().Connect([&result](bool ok) { result = ok ? 1 : 0; });
    if (!s.Service().SimPinOff(pin)) return kExitUsage;
    // The PIN answer is waited for over many link timer rounds.
    if (auto status = cmd.Run("PIN removal", [&] { return result >= 0 && link.TxCel() == 0; },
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
    if (auto status = cmd.Run("SMS centre setting", [&] { return set; })) return *status;
    return kExitOk;
}

int Balance(DeviceCommand& cmd) {
    ConfiguratorSession& s = cmd.Session();
    std::optional<std::string> text;
    Connection c = s.Link().Gsm().Balance().Connect([&text](const GsmCommands::BalanceView& v) {
        if (v.bannerColor == 0x008000) text = v.text;
    });
    s.Service().Balance();
    if (auto status = cmd.Run("balance query", [&] { return text && s.Link().TxCel() == 0; })) return *status;
    std::cout << "balance=" << TrimLineEnds(*text) << "\n";
    return kExitOk;
}

int Lte(DeviceCommand& cmd, bool enable) {
    ConfiguratorSession& s = cmd.Session();
    s.Service().Lte(enable);
    if (auto status = cmd.Run("LTE setting", [&] { return s.Link().TxCel() == 0; })) return *status;
    const char* done = enable ? "LTE enable successful!" : "LTE disable successful!";
    if (!Shown(cmd.View(), done)) return Failed(cmd, "the module refused the setting (!!ERROR!!)");
    return kExitOk;
}

int Simple(DeviceCommand& cmd, const char* what, const std::function<bool()>& start, int endState,
           const char* expectedStatus) {
    ConfiguratorSession& s = cmd.Session();
    std::string status;
    Connection c = s.Link().Engine().Status().Connect([&status](const std::string& t) { status = t; });
    if (!start()) return kExitRefused;
    if (auto st = cmd.Run(what, [&] { return s.Link().TxCel() == endState; })) return *st;
    if (expectedStatus && status != expectedStatus) return Failed(cmd, std::string("the ") + what + " did not end: " + status);
    return kExitOk;
}

int RunGsm(DeviceCommand& cmd, const Options& o);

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

int GsmCommand(const Options& o) {
    DeviceCommand cmd(o);
    if (auto status = Connect(cmd)) return *status;
    const int status = RunGsm(cmd, o);
    cmd.LeaveModemMode();
    return status;
}

namespace {
int RunGsm(DeviceCommand& cmd, const Options& o) {
    const std::string& sub = o.files[0];
    const std::string arg = o.files.size() > 1 ? o.files.back() : std::string();
    ServiceCommands& service = cmd.Session().Service();
    if (sub == "imei") return Imei(cmd);
    if (sub == "info") return Info(cmd);
    if (sub == "phonebook") return o.files[1] == "read" ? PhonebookRead(cmd, *o.out) : PhonebookWrite(cmd, arg);
    if (sub == "pin-off") return PinOff(cmd, arg);
    if (sub == "sms-centre") return SmsCentre(cmd, arg);
    if (sub == "balance") return Balance(cmd);
    if (sub == "lte") return Lte(cmd, arg == "on");
    if (sub == "sms")
        return Simple(cmd, "test SMS", [&] { return service.Sms(arg); }, 0, MessageText(Msg::TestSmsSend).c_str());
    if (sub == "call")
        return Simple(cmd, "test call", [&] { return service.Call(arg, o.voice); }, 0, "Test send...");
    if (sub == "reset")
        return Simple(cmd, "module reset", [&] { service.ResetGsm(); return true; }, GsmCommands::kLeft, nullptr);
    return kExitUsage;
}
}  // namespace

int RestartCommand(const Options& o) {
    DeviceCommand cmd(o);
    if (auto status = Connect(cmd)) return *status;
    return Simple(cmd, "restart", [&] { return cmd.Session().Service().Restart(); }, 0, nullptr);
}

int ClockSyncCommand(const Options& o) {
    DeviceCommand cmd(o);
    if (auto status = Connect(cmd)) return *status;
    return Simple(cmd, "clock setting", [&] { cmd.Session().Service().ClockSync(); return true; }, 0,
                  MessageText(Msg::TimeSyncDone).c_str());
}

}  // namespace morvane::cli
