/*
 * Turns a sound upload request into a SoundUploadPlan. PlanSoundUpload picks the file, first
 * device page and block count for the upload kind, then checks the file before anything is sent.
 * Slot files come from SlotUploadFile, and default files come from FindStartFile, which matches
 * names in the start directory without regard to letter case. A WAV file is inspected through
 * InspectWav: it must hold 8-bit mono 8000 Hz PCM whose samples fit the room of blocks × 256
 * bytes. The Write ALL image is sent whole and must match its room exactly. Any failure comes back
 * as a message and a reason, with no plan.
 */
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
#include "foundation/language.h"
#include "foundation/side_files.h"
#include "foundation/text_io.h"
#include "foundation/wav.h"

namespace morvane {

namespace {

// The pages and block counts of the voice slots 1..7.
struct SlotArea {
    int page;
    int blocks;
};
// Slot n uses entry n-1. Slot 1 has 511 blocks from page 0x100 and the others have 255 each, so
// for example slot 2 holds 255 × 256 = 65280 bytes.
constexpr SlotArea kSlotAreas[kVoiceSlotCount] = {{0x100, 511}, {0x300, 255}, {0x400, 255}, {0x500, 255},
                                                  {0x600, 255}, {0x700, 255}, {0x800, 255}};

// Compares byte by byte after tolower on unsigned char, so bytes above 0x7F are never passed as
// negative values; strings of different length never match.
bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An absolute path (leading '/') is kept as given; anything else is joined to the folder through
// SideFilePath.
std::string InFolder(const std::string& folder, const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return SideFilePath(folder, path);
}

}  // namespace

std::string SoundFormatMessage() { return Tr("SoundTexts|FormatNeeded", kSoundFormatText); }

std::string SoundTestFolder() {
    // An empty TMPDIR counts as unset.
    if (const char* t = std::getenv("TMPDIR"); t && *t) return t;
    return "/tmp";
}

std::string VoiceMenuFile(const std::string& languageCode) {
    if (languageCode == "4") return "MENU_IT.wav";
    if (languageCode == "0") return "MENU_HU.wav";
    return "MENU_EN.wav";
}

// Scans every directory entry and remembers each case-insensitive match, stopping early only on
// the exact spelling. With sound1.wav and Sound1.wav both present, a search for Sound1.wav takes
// the exact one; without an exact match, the last match in readdir order is used.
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
    // When the directory cannot be opened or nothing matches, the name is used as given, and the
    // later open in PlanSoundUpload reports the missing file.
    return SideFilePath(startDir, name);
}

std::optional<std::string> SlotUploadFile(int slot, const std::string& fieldText, const std::string& startDir) {
    // A slot outside 1..kVoiceSlotCount or an empty field gives nullopt, which means there is
    // nothing to upload.
    if (slot < 1 || slot > kVoiceSlotCount || fieldText.empty()) return std::nullopt;
    // InternalSoundText stands for the slot's own recording, looked up as Sound<n>.wav; for
    // example slot 3 gives Sound3.wav.
    if (fieldText == InternalSoundText) return FindStartFile(startDir, "Sound" + std::to_string(slot) + ".wav");
    return InFolder(startDir, fieldText);
}

SoundPlanResult PlanSoundUpload(SoundUpload kind, int slot, const std::string& file, const std::string& startDir,
                                const std::string& languageCode) {
    SoundPlanResult r;
    SoundUploadPlan p;
    // Whether the file is a WAV to inspect; only the Write ALL image is sent raw.
    bool header = true;
    switch (kind) {
    case SoundUpload::kSlot:
        // kSlot takes its file already resolved and never falls back. A bad slot or empty file
        // returns no plan with an empty message, which means nothing to do.
        if (slot < 1 || slot > kVoiceSlotCount || file.empty()) return r;
        p.path = file;
        p.page = kSlotAreas[slot - 1].page;
        p.blocks = kSlotAreas[slot - 1].blocks;
        // keepFF is false for slots, true for Write ALL, and left nullopt (unchanged) for the
        // other kinds.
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
        // The siren and DTMF defaults are looked up in SoundTestFolder, not the start directory.
        // testChainStep marks them as step 4 and step 3.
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
    // A FIFO would hold the open; a folder opens but reads nothing.
    if (const int e = RegularFileError(p.path)) {
        r.message = "Cannot open file \"" + p.path + "\": " + FileErrorText(e);
        return r;
    }
    // Opened at the end so that tellg gives the file size.
    std::ifstream in(p.path, std::ios::binary | std::ios::ate);
    if (!in) {
        // The stream can fail with errno still zero; ENOENT is reported then.
        r.message = "Cannot open file \"" + p.path + "\": " + std::strerror(errno ? errno : ENOENT);
        return r;
    }
    // Computed in long; for example Write ALL gives 3583 × 256 = 917248 bytes.
    const long room = long(p.blocks) * 256;
    long fileSize = static_cast<long>(in.tellg());
    if (!header) {
        const long size = fileSize;
        // The raw image must match exactly: a shorter or a longer file is rejected, and the reason
        // gives both sizes.
        if (size != room) {
            r.message = BadSoundFormatMessage();
            r.reason = std::to_string(size) + " bytes; an image of the sound memory (what \"Read ALL\" writes) is " +
                       std::to_string(room);
            return r;
        }
        // offset stays 0, so the whole file is sent.
        p.length = size;
    } else {
        const WavLayout w = InspectWav(p.path);
        if (!w.problem.empty()) {
            r.message = BadSoundFormatMessage();
            r.reason = w.problem;
            return r;
        }
        std::string odd;
        // Collects every mismatch, comma-separated, so one reason names them all, e.g. "the file
        // has 44100 samples per second, 16-bit samples".
        auto differs = [&](bool bad, const std::string& what) {
            if (bad) odd += (odd.empty() ? "" : ", ") + what;
        };
        differs(w.format != 1, "format " + std::to_string(w.format) + " (not PCM)");
        differs(w.rate != 8000, std::to_string(w.rate) + " samples per second");
        differs(w.bitsPerSample != 8, std::to_string(w.bitsPerSample) + "-bit samples");
        differs(w.channels != 1, std::to_string(w.channels) + " channels");
        if (!odd.empty()) {
            r.message = SoundFormatMessage();
            r.reason = "the file has " + odd;
            return r;
        }
        // Fewer samples than the room are accepted; only more are rejected. For example, 70000
        // sample bytes for slot 2 (room 65280) fail.
        if (w.dataLength > uint64_t(room)) {
            r.message = BadSoundFormatMessage();
            r.reason = std::to_string(w.dataLength) + " bytes of samples; its place holds " + std::to_string(room) +
                       " (" + std::to_string(p.blocks) + " blocks of 256)";
            return r;
        }
        fileSize = static_cast<long>(w.fileSize);
        p.offset = static_cast<long>(w.dataOffset);
        p.length = static_cast<long>(w.dataLength);
    }
    // Only the voice menu, siren and DTMF set a progress maximum, one step per 256 file bytes: a
    // 100000-byte file gives 390. The other kinds keep 0, which means the block count.
    if (kind == SoundUpload::kVoiceMenu || kind == SoundUpload::kSiren || kind == SoundUpload::kDtmf)
        p.progressMax = static_cast<int>(fileSize / 256);
    r.plan = p;
    return r;
}

}  // namespace morvane
