/*
 * Typed access to the settings store under the program's key. Every reader goes through Raw, which
 * reads the store with RegistryKey() and the setting's name. Get and EnsureDefault put the
 * setting's default in place of an empty text, and EnsureDefault also writes that default back.
 * Writers go through Set, which returns SettingsStore::Write's result. The free helpers
 * ModeKindOf, ParseCompany, MonitorIndexOf, MonitorScale and EffectiveDeviceFilter turn stored
 * text into values without touching the store. Nothing is cached, so each call reads the file
 * again.
 */
#include "foundation/settings_values.h"

#include "foundation/settings_store.h"
#include "foundation/startup.h"
#include "foundation/strings.h"

namespace morvane {

const std::vector<SettingDef>& AllSettings() {
    using namespace setting;
    // A function-local static, so the list is built once, at the first call.
    static const std::vector<SettingDef> all = {
        ComPort,  Language,  UsbBlue,   Mode,      Device,        StartDate, StartDir,  ContactIdSend,
        Confirm,  Custom,    Company,   Monitor,   TestPhone,     UserEmail, UserPsw,   UserMac,
        UserPlace, WifiSsid, WifiPsw,   BlueToothPort, WebEmail,  WebPass,   WebPlanIdMobile,
        RelayUrl,  AccountUrl};
    return all;
}

ModeKind ModeKindOf(const std::string& modeCode) {
    // Codes match exactly and by case: "zarir" gives Normal because the Zarir code is "ZARIR". An
    // empty or unknown code also gives Normal.
    if (modeCode == AdvancedModeCode) return ModeKind::Advanced;
    if (modeCode == QuartzlineModeCode) return ModeKind::Quartzline;
    if (modeCode == ZarirModeCode) return ModeKind::Zarir;
    return ModeKind::Normal;
}

CompanyInfo ParseCompany(const std::string& value, const std::string& productName1) {
    // "*X" gives {true, "X"}, and a bare "*" gives {true, ""}. Any other text, the default "Qal"
    // included, gives {false, productName1}.
    if (value.starts_with('*')) return {true, value.substr(1)};
    return {false, productName1};
}

int MonitorIndexOf(const std::string& value) {
    auto n = ParseDecimal(value);
    // Only numbers up to 4 are kept: "3" gives 3, while "7" falls back to 2.
    return (n && *n <= 4) ? *n : 2;
}

Scale MonitorScale(int index) {
    // Index 2 and any index outside 0..4 take the default 1/1. For example, 3 scales by 4/3.
    switch (index) {
        case 0: return {1, 2};
        case 1: return {2, 3};
        case 3: return {4, 3};
        case 4: return {5, 3};
        default: return {1, 1};
    }
}

std::string EffectiveDeviceFilter(const std::string& stored, int brandCode, const std::string& firstParam) {
    // With brand 5: param "OSTREL" gives "ALL"; a stored "ALL" with another param gives "0"; a
    // stored "3" stays "3".
    if (brandCode == 0) return stored;
    if (firstParam == "OSTREL") return "ALL";
    return stored == "ALL" ? "0" : stored;
}

std::string FormatStartDate(std::chrono::system_clock::time_point when) {
    // to_time_t drops the fraction of a second. The format gives the date parts joined by dots,
    // then the time with colons.
    return FormatLocalTime(std::chrono::system_clock::to_time_t(when), "%Y.%m.%d %H:%M:%S");
}

std::string Settings::Raw(const SettingDef& def) { return SettingsStore::Read(RegistryKey(), def.name); }

std::string Settings::Get(const SettingDef& def) {
    std::string v = Raw(def);
    // A missing value and an empty one both read as the default, so Get cannot tell them apart.
    return v.empty() ? std::string(def.defaultText) : v;
}

bool Settings::Set(const SettingDef& def, const std::string& text) {
    return SettingsStore::Write(RegistryKey(), def.name, text);
}

std::string Settings::EnsureDefault(const SettingDef& def, const std::string& defaultText) {
    std::string v = Raw(def);
    // The write's result is ignored. Callers act on the returned default even when it was not
    // stored.
    if (!v.empty()) return v;
    Set(def, defaultText);
    return defaultText;
}

std::string Settings::ComPort() { return Get(setting::ComPort); }
bool Settings::SetComPort(const std::string& name) { return Set(setting::ComPort, name); }

// No range check here, unlike LanguageForConfigurator.
std::optional<int> Settings::LanguageNumber() { return ParseDecimal(Raw(setting::Language)); }

int Settings::LanguageForConfigurator() {
    auto n = ParseDecimal(Raw(setting::Language));
    // "11" or text that is not a number falls back to DefaultLanguage.
    return (n && *n <= 10) ? *n : DefaultLanguage;
}

bool Settings::SetLanguage(int code) { return Set(setting::Language, std::to_string(code)); }

std::optional<int> Settings::ConnectionTypeAtStart() {
    std::string v = Raw(setting::UsbBlue);
    // A missing value gives 0 and "1" gives 1. "2" gives nullopt, so the caller leaves the choice
    // unchanged.
    if (v.empty()) return 0;
    auto n = ParseDecimal(v);
    if (n && (*n == 0 || *n == 1)) return n;
    return std::nullopt;
}

bool Settings::SetConnectionType(int index) { return Set(setting::UsbBlue, std::to_string(index)); }

std::string Settings::ModeCode() { return Raw(setting::Mode); }

std::string Settings::DeviceFilterAtStart() { return EnsureDefault(setting::Device); }

bool Settings::ProbeWritePermission(const std::string& stamp) {
    bool written = Set(setting::StartDate, stamp);
    // The read-back confirms that the stamp survived escaping and the file write, not just that
    // Write returned true.
    return written && Raw(setting::StartDate) == stamp;
}

bool Settings::SetStartDir(const std::string& dir) { return Set(setting::StartDir, dir); }

// The default is "1", so an empty value means on; only an exact "0" switches the table off.
bool Settings::ContactIdSend() { return Get(setting::ContactIdSend) != "0"; }
bool Settings::SetContactIdSend(bool on) { return Set(setting::ContactIdSend, on ? "1" : "0"); }

// Uses Raw, so only an exact "1" counts; empty means confirmations stay on.
bool Settings::ConfirmOff() { return Raw(setting::Confirm) == "1"; }
bool Settings::SetConfirmOff(bool off) { return Set(setting::Confirm, off ? "1" : "0"); }

// The comparison is case-sensitive: "true" reads as not ticked.
bool Settings::CustomTicked() { return Raw(setting::Custom) == "True"; }
bool Settings::SetCustomTicked(bool ticked) { return Set(setting::Custom, ticked ? "True" : "False"); }

CompanyInfo Settings::CompanyAtActivation(const std::string& productName1) {
    // An empty value becomes "Qal", which has no '*' and so parses as not a reseller.
    return ParseCompany(EnsureDefault(setting::Company), productName1);
}

// Get supplies "2" for an empty value without writing it.
int Settings::MonitorIndex() { return MonitorIndexOf(Get(setting::Monitor)); }
// Writes "1", not the setting's default "2", so after the window size window opens, the
// configurator also reads index 1.
int Settings::MonitorIndexForWindow() { return MonitorIndexOf(EnsureDefault(setting::Monitor, "1")); }
bool Settings::SetMonitorIndex(int index) { return Set(setting::Monitor, std::to_string(index)); }

}  // namespace morvane
