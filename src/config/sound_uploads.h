#pragma once
// What each sound upload sends: the file, where its samples start, the
// first device page, the number of 256-byte blocks and how 0xFF bytes go.
// The device's sound memory: voice slots 1..7 from page 0x100, the siren at
// 0xF00, the DTMF sound at 0xFE0, the voice menu from 0x2000; "Write ALL" and
// "Read ALL" cover pages 0x100..0xEFF as one file, "SOUNDall.wav".
#include <optional>
#include <string>

namespace morvane {

inline constexpr const char* kSoundAllFile = "SOUNDall.wav";
inline constexpr int kSoundAllPage = 256;
inline constexpr int kSoundAllBlocks = 3583;
inline constexpr int kVoiceMenuPage = 0x2000;
inline constexpr int kVoiceMenuBlocks = 4351;
inline constexpr const char* kSoundFormatText = "Hangfájl formátuma: 8Khz, 8bit, mono, PCM";
// kSoundFormatText in the current language.
std::string SoundFormatMessage();

enum class SoundUpload { kSlot, kWriteAll, kVoiceMenu, kSiren, kDtmf };

struct SoundUploadPlan {
    std::string path;       // the file sent
    long offset = 0;        // first byte sent (past the data chunk's size field)
    long length = 0;        // bytes sent from there (the samples, or the whole image)
    int page = 0;           // first device page
    int blocks = 0;         // blocks at most
    // KeepFF: set or cleared, or left as it is (nullopt).
    std::optional<bool> keepFF;
    int testChainStep = 0;  // 3 DTMF, 4 siren
    int progressMax = 0;    // the progress bar's maximum; 0: the block count
};

// The folder of the test bench's siren and DTMF files: $TMPDIR when set,
// else /tmp.
std::string SoundTestFolder();
// The voice menu file of a language code: "MENU_IT.wav" for "4",
// "MENU_HU.wav" for "0", "MENU_EN.wav" otherwise.
std::string VoiceMenuFile(const std::string& languageCode);
// A slot's file: empty field: none; "Internal": the file "Sound<n>.wav" of
// the start directory, whatever the letter case of its name there; a
// relative path is taken in the start directory.
std::optional<std::string> SlotUploadFile(int slot, const std::string& fieldText, const std::string& startDir);
// The file of a start-directory name, matched without regard to letter case
// (the name itself when no such file exists).
std::string FindStartFile(const std::string& startDir, const std::string& name);

struct SoundPlanResult {
    std::optional<SoundUploadPlan> plan;
    // Why nothing is sent: the open error, "Rossz formátum" for a file that
    // is not a whole WAV file or does not fit its place, kSoundFormatText
    // for samples the device does not play (both in the current language).
    // Empty: nothing to do.
    std::string message;
    // What is wrong with the file, in words (with "Rossz formátum" and
    // kSoundFormatText).
    std::string reason;
};
// Prepares an upload. file: the slot's file (SlotUploadFile) for kSlot, or
// the file to send instead of the command's own (empty: the command's).
// Everything is checked before anything is sent: a WAV file must be 8000
// samples per second, 8-bit, mono PCM with its samples whole in the file
// and no more of them than its place in the sound memory holds; the "Write
// ALL" image must be exactly as long as the memory it fills (what "Read
// ALL" gives).
SoundPlanResult PlanSoundUpload(SoundUpload kind, int slot, const std::string& file, const std::string& startDir,
                                const std::string& languageCode);

}  // namespace morvane
