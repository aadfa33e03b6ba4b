/*
 * Works out the values the program needs once at start, and the addresses of the relay and the
 * account service. ComputeStartupValues resolves the start directory first because the side-file
 * reads that follow take it as their folder. It then draws a random instance number and builds the
 * COM port list. The relay address comes from the "serverIP.txt" reader, which gets
 * DefaultRelayUrl (setting, else build value) as its fallback. AccountServiceUrl falls back to the
 * setting, then the build value, then an address derived from the relay.
 */
#include "foundation/startup.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "foundation/settings_store.h"
#include "foundation/settings_values.h"
#include "morvane/build_info.h"
#include "foundation/side_files.h"
#include "foundation/text_io.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;


// Keeps a lone "/" so the root stays a path; "/data//" becomes "/data".
std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

const std::string BuiltInRelayUrl = kBuiltInRelayUrl;

std::string DefaultRelayUrl() {
    // A stored setting that is empty counts as unset.
    const std::string stored = Settings::Raw(setting::RelayUrl);
    return stored.empty() ? BuiltInRelayUrl : stored;
}

std::string AccountServiceUrl(const std::string& relayUrl) {
    if (std::string stored = Settings::Raw(setting::AccountUrl); !stored.empty()) return stored;
    // The build value counts only when its first character is not the terminator, that is, when it
    // is not empty.
    if (*kBuiltInAccountUrl) return kBuiltInAccountUrl;
    return AccountUrlBeside(relayUrl);
}

std::string AccountUrlBeside(const std::string& relayUrl) {
    const size_t scheme = relayUrl.find("://");
    // A text without "://", or with nothing before it, has no scheme.
    if (scheme == std::string::npos || scheme == 0) return {};
    const size_t path = relayUrl.find_first_of("/?#", scheme + 3);
    // With no '/', '?' or '#' after the host, npos takes the whole text as the origin.
    const std::string origin = relayUrl.substr(0, path);
    if (origin.size() <= scheme + 3) return {};
    return origin + AccountPath;
}

const std::string& RegistryKey() {
    // Built on the first call only; later calls return the same string.
    static const std::string key = MakeRegistryKey(ProgramName);
    return key;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    static const std::string opt = "--start-dir";
    CommandLine out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A "--start-dir" with no value after it is the last argument and is passed on in args; a
        // later occurrence overrides an earlier one.
        if (a == opt && i + 1 < args.size()) {
            out.startDir = args[++i];
        } else if (a.starts_with(opt + "=")) {
            // The "=" form can give an empty value, which ResolveStartDirectory then ignores.
            out.startDir = a.substr(opt.size() + 1);
        } else {
            out.args.push_back(a);
        }
    }
    return out;
}

std::string ResolveStartDirectory(const std::optional<std::string>& startDirOption) {
    std::string dir = EnvText("MORVANE_START_DIR");
    if (dir.empty() && startDirOption && !startDirOption->empty()) dir = *startDirOption;
    if (dir.empty()) {
        std::string data = EnvText("XDG_DATA_HOME");
        // A relative XDG_DATA_HOME is ignored, as if it were unset.
        if (data.empty() || data.front() != '/') data = HomeDirectory() + "/.local/share";
        dir = data + "/morvane";
    }
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(dir), ec);
    // If the absolute path cannot be formed, the text is kept as given.
    if (!ec) dir = p.lexically_normal().string();
    fs::create_directories(dir, ec);  // a folder that cannot be made shows up as failed file operations
    // The separator is stripped after normalising, because lexically_normal keeps a trailing '/'.
    return WithoutTrailingSeparator(dir);
}

int32_t DrawInstanceNumber() {
    auto now = std::chrono::system_clock::now().time_since_epoch().count();
    auto steady = std::chrono::steady_clock::now().time_since_epoch().count();
    // Mixes both halves of the wall clock, the steady clock and the process id, so two instances
    // started in the same instant still get different seeds.
    std::seed_seq seed{static_cast<uint32_t>(now), static_cast<uint32_t>(static_cast<uint64_t>(now) >> 32),
                       static_cast<uint32_t>(steady), static_cast<uint32_t>(::getpid())};
    std::mt19937 gen(seed);
    // The bounds are inclusive, hence the limit minus one.
    std::uniform_int_distribution<int32_t> dist(0, InstanceNumberLimit - 1);
    return dist(gen);
}

std::vector<std::string> MakeComPortItems() {
    std::vector<std::string> items;
    items.reserve(ComPortItemCount);
    for (int n = 1; n <= ComPortItemCount; ++n) items.push_back("COM" + std::to_string(n));
    return items;
}

StartupValues ComputeStartupValues(const std::optional<std::string>& startDirOption) {
    StartupValues v;
    v.StartDirectory = ResolveStartDirectory(startDirOption);
    v.InstanceNumber = DrawInstanceNumber();
    v.PortOverride = ReadSpecFunc(v.StartDirectory).portOverride;
    v.ComPortItems = MakeComPortItems();
    RelayChoice relay = ReadServerIp(v.StartDirectory, DefaultRelayUrl());
    v.RelayUrl = relay.url;
    v.RelayMessage = relay.message;
    return v;
}

}  // namespace morvane
