#include "config/firmware_images.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace morvane {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Trim(std::string s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string ProgramDataFolder() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string exe(buf, size_t(n));
    const auto slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    return exe.substr(0, slash) + "/../share/morvane/firmware";
}

}  // namespace

std::optional<std::vector<uint8_t>> ConvertFirmwareText(std::string_view text, std::string* error) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    size_t i = 0;
    while (i < text.size()) {
        char pair[2];
        int got = 0;
        for (int looked = 0; looked < 8 && got < 2 && i < text.size(); ++looked, ++i)
            if (static_cast<unsigned char>(text[i]) >= 0x20) pair[got++] = text[i];
        if (got < 2) break;
        const int hi = HexValue(pair[0]), lo = HexValue(pair[1]);
        if (hi < 0 || lo < 0) {
            if (error)
                *error = "not a hexadecimal pair at byte " + std::to_string(out.size()) + ": \"" +
                         std::string(pair, 2) + "\"";
            return std::nullopt;
        }
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

int FirmwareSlotFor(int kind, int reportedFirmware, int deviceVersion) {
    switch (kind) {
    case 9: return 0;
    case 10: return reportedFirmware >= 93 ? 1 : 6;
    case 12: return 3;
    case 13: return 4;
    case 14: return 5;
    case 15: return deviceVersion == 92 ? 0 : 2;  // slot 7 holds no image in this edition
    default: return -1;
    }
}

std::string FirmwareSlotFileName(int slot) { return "slot" + std::to_string(slot) + ".hex"; }

FirmwareVersions::FirmwareVersions()
    : versions_{{"Tarvex", "9.5.10", 95},   {"Zelbrin", "9.1.8", 91},    {"Quendor", "9.5.9", 95},
                {"Halvoret", "9.5.9", 95},  {"Tarvex 4G", "9.5.10", 95}, {"Zarir", "92_3_debug", 0}} {}

bool FirmwareVersions::Parse(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        const auto a = line.find(';');
        if (a == std::string::npos) continue;
        const auto b = line.find(';', a + 1);
        FirmwareVersion v;
        v.family = Trim(line.substr(0, a));
        v.text = Trim(line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
        if (b != std::string::npos) {
            const std::string n = Trim(line.substr(b + 1));
            if (!n.empty() && n.size() <= 3 && n.find_first_not_of("0123456789") == std::string::npos)
                v.number = std::atoi(n.c_str());
        }
        bool replaced = false;
        for (FirmwareVersion& old : versions_)
            if (old.family == v.family) old = v, replaced = true;
        if (!replaced) versions_.push_back(v);
    }
    return true;
}

bool FirmwareVersions::Load(const std::string& folder) {
    std::ifstream in(folder + "/" + kFirmwareManifestName, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    return Parse(s.str());
}

const FirmwareVersion* FirmwareVersions::Find(const std::string& family) const {
    for (const FirmwareVersion& v : versions_)
        if (v.family == family) return &v;
    return nullptr;
}

std::string FirmwareVersions::FamilyOfType(int type) {
    switch (type) {
    case 'N': return "Tarvex 4G";
    case 'H': return "Tarvex";
    case 'I': return "Zelbrin";
    case 'J': return "Quendor";
    case 'K': return "Halvoret";
    case 'L': return "Zarir";
    default: return {};
    }
}

std::vector<std::string> FirmwareFolders() {
    if (const char* d = std::getenv("MORVANE_FIRMWARE_DIR"); d && *d) return {d};
    std::vector<std::string> out;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) out.push_back(std::string(x) + "/morvane/firmware");
    else if (const char* h = std::getenv("HOME"); h && *h) out.push_back(std::string(h) + "/.local/share/morvane/firmware");
    if (std::string p = ProgramDataFolder(); !p.empty()) out.push_back(p);
    return out;
}

FirmwareImage LoadFirmwareFile(const std::string& path) {
    FirmwareImage img;
    img.path = path;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        img.message = "Firmware image " + path + ": " + std::strerror(errno ? errno : ENOENT);
        return img;
    }
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    std::string why;
    auto bytes = ConvertFirmwareText(text, &why);
    if (!bytes) {
        img.message = "Firmware image " + path + ": " + why;
        return img;
    }
    if (bytes->size() != kFirmwareImageSize) {
        img.message = "Firmware image " + path + ": " + std::to_string(bytes->size()) + " bytes once converted, " +
                      std::to_string(kFirmwareImageSize) + " expected";
        return img;
    }
    img.bytes = std::move(*bytes);
    img.ok = true;
    return img;
}

FirmwareImage LoadFirmwareSlot(int slot, const std::vector<std::string>& folders) {
    const std::string name = FirmwareSlotFileName(slot);
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + name;
        if (access(path.c_str(), F_OK) == 0) return LoadFirmwareFile(path);
    }
    FirmwareImage img;
    std::string where;
    for (const std::string& f : folders) where += (where.empty() ? "" : ", ") + f;
    img.message = "Firmware image " + name + " not found (looked in " + (where.empty() ? "no folder" : where) + ")";
    return img;
}

DownloadOffer OfferDownload(const ProcessorMatch& match, const FirmwareVersions& versions) {
    DownloadOffer o;
    if (!match.matched) return o;
    const int reported = match.answer.b2;
    if (match.tarvex4g) {
        o.enabled = true;
        const FirmwareVersion* v = versions.Find("Tarvex 4G");
        const int n = v ? v->number : 0;
        if (n < reported || reported < 93) {
            o.caption = kOldFirmwareCaption;
            o.noNewFirmware = true;
        }
        return o;
    }
    if (match.compareFamily.empty()) {
        o.enabled = true;
        return o;
    }
    const FirmwareVersion* v = versions.Find(match.compareFamily);
    const int n = v ? v->number : 0;
    o.enabled = n >= reported;
    o.noNewFirmware = !o.enabled;
    return o;
}

std::string DownloadStartCaption(const FirmwareVersions& versions) {
    const FirmwareVersion* v = versions.Find("Tarvex");
    return std::string("Download Start") + " (" + (v ? v->text : std::string()) + ")";
}

std::string DownloadStartCaptionFor(const std::string& caption, int type, const FirmwareVersions& versions) {
    const FirmwareVersion* v = versions.Find(FirmwareVersions::FamilyOfType(type));
    if (!v) return caption;
    return caption + " " + v->text;
}

}  // namespace morvane
