#include "config/sound_uploads.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "config/voice_slots.h"
#include "foundation/side_files.h"

namespace morvane {

namespace {

// The pages and block counts of the voice slots 1..7.
struct SlotArea {
    int page;
    int blocks;
};
constexpr SlotArea kSlotAreas[kVoiceSlotCount] = {{0x100, 511}, {0x300, 255}, {0x400, 255}, {0x500, 255},
                                                  {0x600, 255}, {0x700, 255}, {0x800, 255}};

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string InFolder(const std::string& folder, const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return SideFilePath(folder, path);
}

uint32_t Le(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

}  // namespace

std::string SoundTestFolder() {
    if (const char* t = std::getenv("TMPDIR"); t && *t) return t;
    return "/tmp";
}

std::string VoiceMenuFile(const std::string& languageCode) {
    if (languageCode == "4") return "MENU_IT.wav";
    if (languageCode == "0") return "MENU_HU.wav";
    return "MENU_EN.wav";
}

std::string FindStartFile(const std::string& startDir, const std::string& name) {
    if (DIR* d = opendir(startDir.c_str())) {
        std::string found;
        while (dirent* e = readdir(d)) {
            if (SameNoCase(e->d_name, name)) {
                found = e->d_name;
                if (found == name) break;  // the exact spelling first
            }
        }
        closedir(d);
        if (!found.empty()) return SideFilePath(startDir, found);
    }
    return SideFilePath(startDir, name);
}

std::optional<std::string> SlotUploadFile(int slot, const std::string& fieldText, const std::string& startDir) {
    if (slot < 1 || slot > kVoiceSlotCount || fieldText.empty()) return std::nullopt;
    if (fieldText == InternalSoundText) return FindStartFile(startDir, "Sound" + std::to_string(slot) + ".wav");
    return InFolder(startDir, fieldText);
}

std::string SoundFormatWarning(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint8_t head[256];
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const size_t got = static_cast<size_t>(in.gcount());
    for (size_t i = 0; i + 24 <= got; ++i) {
        if (std::memcmp(head + i, "fmt ", 4) != 0) continue;
        const uint8_t* f = head + i + 8;
        const bool device = Le(f, 2) == 1 && Le(f + 2, 2) == 1 && Le(f + 4, 4) == 8000 && Le(f + 14, 2) == 8;
        return device ? std::string() : std::string(kSoundFormatText);
    }
    return {};
}

SoundPlanResult PlanSoundUpload(SoundUpload kind, int slot, const std::string& file, const std::string& startDir,
                                const std::string& languageCode) {
    SoundPlanResult r;
    SoundUploadPlan p;
    bool header = true;
    switch (kind) {
    case SoundUpload::kSlot:
        if (slot < 1 || slot > kVoiceSlotCount || file.empty()) return r;
        p.path = file;
        p.page = kSlotAreas[slot - 1].page;
        p.blocks = kSlotAreas[slot - 1].blocks;
        p.keepFF = false;
        break;
    case SoundUpload::kWriteAll:
        p.path = file.empty() ? FindStartFile(startDir, kSoundAllFile) : InFolder(startDir, file);
        p.page = kSoundAllPage;
        p.blocks = kSoundAllBlocks;
        p.keepFF = true;
        header = false;
        break;
    case SoundUpload::kVoiceMenu:
        p.path = file.empty() ? FindStartFile(startDir, VoiceMenuFile(languageCode)) : InFolder(startDir, file);
        p.page = kVoiceMenuPage;
        p.blocks = kVoiceMenuBlocks;
        break;
    case SoundUpload::kSiren:
        p.path = file.empty() ? SideFilePath(SoundTestFolder(), "foszirena.wav") : InFolder(startDir, file);
        p.page = 0xF00;
        p.blocks = 255;
        p.testChainStep = 4;
        break;
    case SoundUpload::kDtmf:
        p.path = file.empty() ? SideFilePath(SoundTestFolder(), "dtmf.wav") : InFolder(startDir, file);
        p.page = 0xFE0;
        p.blocks = 255;
        p.testChainStep = 3;
        break;
    }
    std::ifstream in(p.path, std::ios::binary);
    if (!in) {
        r.message = "Cannot open file \"" + p.path + "\": " + std::strerror(errno ? errno : ENOENT);
        return r;
    }
    if (header) {
        uint8_t head[256];
        in.read(reinterpret_cast<char*>(head), sizeof head);
        const auto tag = FindWavDataTag({head, static_cast<size_t>(in.gcount())});
        if (!tag) {
            r.message = kBadSoundFormatText;
            return r;
        }
        // The samples start after the tag and its four-byte size.
        p.offset = static_cast<long>(*tag + 8);
        r.warning = SoundFormatWarning(p.path);
    }
    if (kind == SoundUpload::kVoiceMenu || kind == SoundUpload::kSiren || kind == SoundUpload::kDtmf) {
        struct stat st{};
        if (::stat(p.path.c_str(), &st) == 0) p.progressMax = static_cast<int>(st.st_size / 256);
    }
    r.plan = p;
    return r;
}

}  // namespace morvane
