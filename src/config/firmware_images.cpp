/*
 * Turns firmware image text into bytes, finds slot files and version manifests in the firmware
 * folders, and decides what the progress window offers for download. FirmwareFolders gives the
 * search order. LoadFirmwareSlot takes the first folder that holds the slot file; LoadFirmwareFile
 * then reads it with a size cap, converts it with ConvertFirmwareText and checks its exact size.
 * FirmwareVersions starts from built-in family versions that a manifest can override, and
 * OfferDownload and the caption helpers read those versions.
 */
#include "config/firmware_images.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/language.h"
#include "foundation/text_io.h"

namespace morvane {

namespace {

// Accepts both letter cases; -1 marks any other character, which ConvertFirmwareText rejects.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A string of only blanks yields an empty string before any substr is taken.
std::string Trim(std::string s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Why a bounded read failed.
std::string ReadErrorText(int err, size_t maxBytes) {
    // EINVAL and EFBIG get wording of their own; any other code uses the system text, with 0 read
    // as EIO so the message never reports success.
    if (err == EINVAL) return "not a regular file";
    if (err == EFBIG) return "larger than " + std::to_string(maxBytes) + " bytes";
    return std::strerror(err ? err : EIO);
}

std::string ProgramDataFolder() {
    char buf[PATH_MAX];
    // readlink does not terminate the buffer, so the string is built from the returned length,
    // with one byte left spare. Example: /usr/bin/morvane gives
    // /usr/bin/../share/morvane/firmware. Any failure gives an empty path, which FirmwareFolders
    // drops.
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
    // At most one byte comes from every two characters.
    out.reserve(text.size() / 2);
    size_t i = 0;
    while (i < text.size()) {
        char pair[2];
        int got = 0;
        // Up to eight characters are looked at per pair, skipping those below 0x20; a space is
        // kept and so fails as a digit. Example: "0A\r\nFF" gives 0x0A, then the CR and LF are
        // skipped and "FF" gives 0xFF.
        for (int looked = 0; looked < 8 && got < 2 && i < text.size(); ++looked, ++i)
            if (static_cast<unsigned char>(text[i]) >= 0x20) pair[got++] = text[i];
        // A lone trailing digit, or a run of control characters too long to find a pair in, ends
        // the conversion without error; whatever follows is dropped.
        if (got < 2) break;
        const int hi = HexValue(pair[0]), lo = HexValue(pair[1]);
        if (hi < 0 || lo < 0) {
            // The byte number is the count converted so far, which is the index the bad pair would
            // have filled.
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
    // Kind 10 takes slot 1 from 93 on and slot 6 before that.
    case 10: return reportedFirmware >= 93 ? 1 : 6;
    case 12: return 3;
    case 13: return 4;
    case 14: return 5;
    case 15: return deviceVersion == 92 ? 0 : 2;  // slot 7 holds no image in this edition
    default: return -1;
    }
}

std::string FirmwareSlotFileName(int slot) { return "slot" + std::to_string(slot) + ".hex"; }

// The built-in versions, used until a manifest overrides them. The last family has number 0, so
// OfferDownload never finds it newer than a device reporting above 0.
FirmwareVersions::FirmwareVersions()
    : versions_{{"Tarvex", "9.5.10", 95},   {"Zelbrin", "9.1.8", 91},    {"Quendor", "9.5.9", 95},
                {"Halvoret", "9.5.9", 95},  {"Tarvex 4G", "9.5.10", 95}, {"Zarir", "92_3_debug", 0}} {}

bool FirmwareVersions::Parse(const std::string& text, const std::string& name) {
    // The parse works on a copy, so a failing line leaves versions_ as it was. named holds each
    // family seen with its line, to reject repeats.
    std::vector<FirmwareVersion> parsed = versions_;
    std::vector<std::pair<std::string, int>> named;  // family, line
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error_ = "Firmware manifest " + name + " line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    for (const std::string_view raw : SplitLineViews(text)) {
        // Comment and blank lines are counted too, so error line numbers match the file.
        ++lineNo;
        const std::string line = Trim(std::string(raw));
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        for (size_t at = 0;;) {
            const size_t semi = line.find(';', at);
            // Splits on every ';': "A;9.6.1;96" gives three fields, and "x;y;z;w" gives four,
            // which fails below.
            fields.push_back(Trim(line.substr(at, semi == std::string::npos ? std::string::npos : semi - at)));
            if (semi == std::string::npos) break;
            at = semi + 1;
        }
        if (fields.size() < 2 || fields.size() > 3)
            return fail("\"" + line + "\" is not \"family;version text;version number\"");
        FirmwareVersion v;
        v.family = fields[0];
        v.text = fields[1];
        if (v.family.empty()) return fail("no family");
        if (v.text.empty()) return fail("no version text for " + v.family);
        // An empty or missing number leaves 0, even when the entry replaces a built-in one that
        // had a number. The number has at most three digits, so atoi cannot overflow.
        if (fields.size() == 3 && !fields[2].empty()) {
            const std::string& n = fields[2];
            if (n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos)
                return fail("the version number of " + v.family + " \"" + n + "\" is not a number 0 to 999");
            v.number = std::atoi(n.c_str());
        }
        for (const auto& [family, at] : named)
            if (family == v.family) return fail(v.family + " is named again (first on line " + std::to_string(at) + ")");
        named.emplace_back(v.family, lineNo);
        bool replaced = false;
        for (FirmwareVersion& old : parsed)
            if (old.family == v.family) old = v, replaced = true;
        if (!replaced) parsed.push_back(v);
    }
    versions_ = std::move(parsed);
    // Only a successful parse clears an earlier error.
    error_.clear();
    return true;
}

bool FirmwareVersions::Load(const std::string& folder) {
    const std::string path = folder + "/" + kFirmwareManifestName;
    const std::optional<std::string> text = ReadWholeFile(path, kFirmwareManifestMaxBytes);
    if (!text) {
        // errno is read straight after the failed read, before any other call can change it.
        const int err = errno;
        // No manifest here, so false is returned and LoadFirst tries the next folder.
        if (err == ENOENT) return false;
        error_ = "Firmware manifest " + path + ": " + ReadErrorText(err, kFirmwareManifestMaxBytes);
        // Any other failure counts as found: the search stops, the current versions stay, and
        // Error() says why.
        return true;
    }
    // A malformed manifest also returns true; Parse has set Error() and left the versions as they
    // were.
    Parse(*text, path);
    return true;
}

void FirmwareVersions::LoadFirst(const std::vector<std::string>& folders) {
    for (const std::string& f : folders)
        if (Load(f)) break;
}

// The pointer stays valid until a later successful Parse replaces versions_.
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
    // 'O' and any other letter get an empty family, which Find cannot match because Parse rejects
    // an empty family.
    default: return {};
    }
}

std::vector<std::string> FirmwareFolders() {
    // A non-empty MORVANE_FIRMWARE_DIR is the only folder used; an empty value counts as unset.
    if (const char* d = std::getenv("MORVANE_FIRMWARE_DIR"); d && *d) return {d};
    std::vector<std::string> out;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) out.push_back(std::string(x) + "/morvane/firmware");
    else if (const char* h = std::getenv("HOME"); h && *h) out.push_back(std::string(h) + "/.local/share/morvane/firmware");
    // With neither XDG_DATA_HOME nor HOME set and no program path, the list is empty.
    if (std::string p = ProgramDataFolder(); !p.empty()) out.push_back(p);
    return out;
}

FirmwareImage LoadFirmwareFile(const std::string& path) {
    FirmwareImage img;
    img.path = path;
    // Not a FIFO that never ends or a device that never stops giving bytes.
    const std::optional<std::string> text = ReadWholeFile(path, kFirmwareTextMaxBytes);
    if (!text) {
        img.message = "Firmware image " + path + ": " + ReadErrorText(errno, kFirmwareTextMaxBytes);
        return img;
    }
    std::string why;
    auto bytes = ConvertFirmwareText(*text, &why);
    if (!bytes) {
        img.message = "Firmware image " + path + ": " + why;
        return img;
    }
    // The converted length must equal kFirmwareImageSize exactly. On every failure, bytes stay
    // empty and ok stays false.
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
        // Only existence is checked. The first folder with the file is used even if the file
        // cannot be read, and its error is reported instead of trying later folders.
        if (access(path.c_str(), F_OK) == 0) return LoadFirmwareFile(path);
    }
    FirmwareImage img;
    std::string where;
    for (const std::string& f : folders) where += (where.empty() ? "" : ", ") + f;
    // In the user's language: the window and the command-line tool show it as it is.
    std::string text = Tr("FirmwareTexts|ImageNotFound", "Firmware image %1 not found (looked in %2)");
    if (where.empty()) where = Tr("FirmwareTexts|NoFolder", "no folder");
    // Replaces the first %1 and %2 in the translated text, so a translation may place them in
    // either order.
    for (const auto& [mark, value] : {std::pair<const char*, const std::string&>{"%1", name}, {"%2", where}})
        if (const size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, value);
    img.message = text;
    return img;
}

DownloadOffer OfferDownload(const ProcessorMatch& match, const FirmwareVersions& versions) {
    DownloadOffer o;
    // Without a processor match, nothing is enabled.
    if (!match.matched) return o;
    // A match with no family to compare against is offered without a version check.
    if (match.compareFamily.empty()) {
        o.enabled = true;
        return o;
    }
    // An image is offered only when it is not older than the firmware the
    // device reports; a family without a version number offers nothing.
    const int reported = match.answer.b2;
    const FirmwareVersion* v = versions.Find(match.compareFamily);
    const int n = v ? v->number : 0;
    // Example: a reported 93 against 95 offers the image; a reported 96 against 95, or a family
    // with number 0, sets noNewFirmware.
    o.noNewFirmware = n < reported;
    // A 4G device before 9.3 runs the 9.2.201 line, which the 4G image is
    // not made for.
    if (match.tarvex4g && reported < 93) o.noNewFirmware = true;
    // Only the 4G device gets the replacement caption; others keep the button's own.
    if (match.tarvex4g && o.noNewFirmware) o.caption = kOldFirmwareCaption;
    o.enabled = !o.noNewFirmware;
    return o;
}

std::string DownloadStartCaption(const FirmwareVersions& versions) {
    const FirmwareVersion* v = versions.Find("Tarvex");
    // With no such family, the caption ends in "()".
    return std::string("Download Start") + " (" + (v ? v->text : std::string()) + ")";
}

std::string DownloadStartCaptionFor(const std::string& caption, int type, const FirmwareVersions& versions) {
    const FirmwareVersion* v = versions.Find(FirmwareVersions::FamilyOfType(type));
    // A type with no family or no known version leaves the caption unchanged; otherwise, for
    // example, "Download Start" becomes "Download Start 9.5.9".
    if (!v) return caption;
    return caption + " " + v->text;
}

}  // namespace morvane
