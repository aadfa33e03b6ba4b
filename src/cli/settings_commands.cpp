#include "cli/settings_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "foundation/startup.h"
#include "foundation/text_io.h"
#include "config/settings_json.h"

namespace morvane::cli {

namespace {

std::string StartDirectoryOf(const Options& o) { return ResolveStartDirectory(o.startDir); }

// A settings JSON larger than this is no settings file (one that names
// every setting and both code tables in full is a few hundred kilobytes).
constexpr size_t kMaxSettingsJsonBytes = size_t(4) << 20;

// Each setting the JSON names as the saved file holds it: a value the
// encoding changed (a text it cut or whose characters the device cannot
// show, a value the device type does not keep) or does not store at all is
// named on standard error with what is stored. The code tables are left
// out: the file lists every row of them, the JSON only the rows it changes.
void ReportChangedValues(const nlohmann::json& given, const nlohmann::ordered_json& stored) {
    for (const auto& [page, fields] : given.items()) {
        if (!fields.is_object() || !stored.contains(page)) continue;
        for (const auto& [key, value] : fields.items()) {
            if (!stored[page].contains(key)) continue;
            if (value.is_array() && std::any_of(value.begin(), value.end(), [](const auto& e) { return e.is_object(); }))
                continue;
            const nlohmann::json kept = nlohmann::json::parse(stored[page][key].dump());
            if (kept != value)
                std::cerr << "note: " << page << " / " << key << ": " << value.dump() << " is stored as " << kept.dump()
                          << "\n";
        }
    }
}

// The reason a file could not be read, for a file of the given kind.
std::string ReadError(const std::string& path, int err, const char* kind, size_t maxBytes) {
    if (err == EINVAL) return path + ": " + FileErrorText(kNotRegularFile);
    if (err == EFBIG)
        return path + ": larger than " + kind + " can be (" + std::to_string(maxBytes) + " bytes at most)";
    return path + ": " + std::strerror(err ? err : EIO);
}

// The settings of the JSON over the configuration file --base names. The
// new file is the base file byte for byte, except where the settings the
// JSON changes are stored: only the bytes whose encoding differs between
// the base's own settings and the changed ones are taken, and a customer
// text record only when its text changed. A JSON that repeats the base's
// settings gives the base file unchanged.
int EncodeOverBase(const Options& o, const std::string& jsonPath, const std::string& text) {
    ConsoleView view(o.yes);
    std::unique_ptr<ConfiguratorSession> s = LoadSession(view, o, *o.base);
    if (!s) return kExitFile;
    const int type = s->Form().DeviceType;
    errno = 0;
    std::optional<std::string> file = ReadWholeFile(*o.base, ConfigFileSize(type));
    if (!file || file->size() != ConfigFileSize(type)) {
        std::cerr << "error: " << ReadError(*o.base, file ? EIO : errno, "a configuration file", ConfigFileSize(type))
                  << "\n";
        return kExitFile;
    }
    const SettingsModel before = s->Model();
    try {
        s->Model() = SettingsFromJsonText(text, type, before);
    } catch (const SettingsJsonError& e) {
        for (const std::string& p : e.Problems()) std::cerr << "error: " << jsonPath << ": " << p << "\n";
        return kExitFile;
    } catch (const std::exception& e) {
        std::cerr << "error: " << jsonPath << ": " << e.what() << "\n";
        return kExitFile;
    }
    const SettingsModel& after = s->Model();
    const CodecContext ctx = s->Context();
    auto was = std::make_unique<ConfigImage>(s->Image());
    auto now = std::make_unique<ConfigImage>(s->Image());
    EncodeSettings(before, *was, ctx);
    EncodeSettings(after, *now, ctx);
    const size_t head = ConfigFileHeadSize(type);
    const size_t tailAt = head + kCustomerTextCount * kTextRecordSize;
    for (size_t i = 0; i < kConfigFileTailStart + kConfigFileTailSize; ++i) {
        if ((*was)[i] == (*now)[i]) continue;
        // Door records repeat part of the last part in the head: both copies.
        if (i < head) (*file)[i] = char((*now)[i]);
        if (i >= kConfigFileTailStart) (*file)[tailAt + i - kConfigFileTailStart] = char((*now)[i]);
    }
    const CustomerTexts texts = s->Texts();
    s->Model() = before;
    const CustomerTexts baseTexts = s->Texts();
    for (int i = 0; i < kCustomerTextCount; ++i) {
        if (texts[size_t(i)] == baseTexts[size_t(i)]) continue;
        // An empty text is saved as a single space, as every save does.
        const auto record = EncodeTextRecord(texts[size_t(i)].empty() ? " " : texts[size_t(i)]);
        std::copy(record.begin(), record.end(), file->begin() + std::ptrdiff_t(head + size_t(i) * kTextRecordSize));
    }
    FileResult r = WriteFileAtomically(*o.out, *file);
    if (!r.ok) {
        std::cerr << "error: " << r.error << "\n";
        return kExitFile;
    }
    if (auto saved = LoadSession(view, o, *o.out))
        ReportChangedValues(nlohmann::json::parse(text, nullptr, false), SettingsToJson(saved->Model()));
    return kExitOk;
}

}  // namespace

int ConfigFileTypeOf(const Options& o, const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size == ConfigFileSize('d')) return 'd';
    return o.type;
}

std::unique_ptr<ConfiguratorSession> LoadSession(View& view, const Options& o, const std::string& path) {
    auto s = std::make_unique<ConfiguratorSession>(view, RegistryKey(), StartDirectoryOf(o));
    s->BackupsEnabled = false;
    s->Form().DeviceType = ConfigFileTypeOf(o, path);
    if (const std::string why = ConfigFileSizeError(path, s->Form().DeviceType); !why.empty()) {
        std::cerr << "error: " << why << "\n";
        return nullptr;
    }
    FileResult r = s->LoadFile(path);
    if (!r.ok) {
        std::cerr << "error: " << r.error << "\n";
        return nullptr;
    }
    return s;
}

int DecodeCommand(const Options& o) {
    ConsoleView view(o.yes);
    auto s = LoadSession(view, o, o.files[0]);
    if (!s) return kExitFile;
    std::cout << SettingsToJsonText(s->Model()) << "\n";
    return kExitOk;
}

int EncodeCommand(const Options& o) {
    const std::string& path = o.files[0];
    errno = 0;
    auto text = ReadWholeFile(path, kMaxSettingsJsonBytes);
    if (!text) {
        std::cerr << "error: " << ReadError(path, errno, "a settings file", kMaxSettingsJsonBytes) << "\n";
        return kExitFile;
    }
    if (o.base) return EncodeOverBase(o, path, *text);
    ConsoleView view(o.yes);
    auto session = std::make_unique<ConfiguratorSession>(view, RegistryKey(), StartDirectoryOf(o));
    ConfiguratorSession& s = *session;
    s.BackupsEnabled = false;
    s.Form().DeviceType = o.type;
    s.Form().DeviceVersion = o.version;
    // The file records the firmware the settings were made for.
    s.Image()[254] = uint8_t(o.version);
    try {
        s.Model() = SettingsFromJsonText(*text, s.Form().DeviceType);
    } catch (const SettingsJsonError& e) {
        for (const std::string& p : e.Problems()) std::cerr << "error: " << path << ": " << p << "\n";
        return kExitFile;
    } catch (const std::exception& e) {
        std::cerr << "error: " << path << ": " << e.what() << "\n";
        return kExitFile;
    }
    FileResult r = s.SaveFile(*o.out);
    if (!r.ok) {
        std::cerr << "error: " << r.error << "\n";
        return kExitFile;
    }
    if (auto saved = LoadSession(view, o, *o.out))
        ReportChangedValues(nlohmann::json::parse(*text, nullptr, false), SettingsToJson(saved->Model()));
    return kExitOk;
}

int DiffCommand(const Options& o) {
    ConsoleView view(o.yes);
    auto a = LoadSession(view, o, o.files[0]);
    if (!a) return kExitFile;
    auto b = LoadSession(view, o, o.files[1]);
    if (!b) return kExitFile;
    const auto ja = SettingsToJson(a->Model());
    const auto jb = SettingsToJson(b->Model());
    int differences = 0;
    for (auto page = ja.begin(); page != ja.end(); ++page) {
        const auto other = jb.find(page.key());
        for (auto field = page.value().begin(); field != page.value().end(); ++field) {
            const nlohmann::ordered_json* value = nullptr;
            if (other != jb.end() && other->contains(field.key())) value = &(*other)[field.key()];
            if (value && *value == field.value()) continue;
            ++differences;
            std::cout << page.key() << " / " << field.key() << ": " << field.value().dump() << " -> "
                      << (value ? value->dump() : std::string("(none)")) << "\n";
        }
    }
    return differences ? kExitDiffer : kExitOk;
}

}  // namespace morvane::cli
