/*
 * Reads and writes the helper files in the start directory; SideFilePath joins each file name to
 * that directory. WriteTextLines and WriteBaseWav replace whole files through
 * ReplaceFileAtomically. One silent WAV image, built once by BaseWavBytes, is shared by all sound
 * slots. PrepareSoundFolder first rewrites base.wav from that image, then creates each missing
 * soundN.wav through CreateNewFile, which never replaces a file that already exists. The HTTP
 * trace is only appended to an existing LOGhttp.txt.
 */
#include "foundation/side_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "foundation/strings.h"
#include "foundation/text_io.h"
#include "foundation/wav.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;

// Existed lets the caller tell a kept slot from one created now.
enum class CreateResult { Created, Existed, Failed };

// Creates the file with the bytes only when no file of that name exists;
// an existing file is left alone.
CreateResult CreateNewFile(const std::string& path, std::span<const uint8_t> data) {
    // The bytes go to a temporary file that is then hard-linked to the name. link fails with
    // EEXIST when the name is taken, so the file appears whole or not at all. errno is saved
    // before unlink can change it. Removing the temporary leaves the data under path alone.
    std::string tmp = WriteTemporaryBeside(path, data);
    if (!tmp.empty()) {
        int rc = ::link(tmp.c_str(), path.c_str());
        int err = errno;
        ::unlink(tmp.c_str());
        if (rc == 0) return CreateResult::Created;
        if (err == EEXIST) return CreateResult::Existed;
        // File systems without hard links: create it directly.
    }
    // O_EXCL still refuses an existing file. On this path, though, a reader may see the file while
    // it is half written.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST ? CreateResult::Existed : CreateResult::Failed;
    bool ok = WriteAll(fd, data);
    ok = (::close(fd) == 0) && ok;
    // A partial file is removed, so the next run creates it again instead of finding it Existed.
    if (!ok) {
        ::unlink(path.c_str());
        return CreateResult::Failed;
    }
    return CreateResult::Created;
}

// 100 ms of silence (0x80 is the zero level of 8-bit samples).
std::vector<uint8_t> MakeBaseWav() {
    constexpr uint32_t rate = 8000;
    // 8000 / 10 = 800 samples of 0x80, which is 100 ms at 8000 samples per second.
    return MakeMono8BitWav(std::vector<uint8_t>(rate / 10, 0x80), rate);
}

}  // namespace

std::string SideFilePath(const std::string& startDir, const std::string& name) {
    return startDir + "/" + name;
}

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) {
    auto content = ReadWholeFile(path);
    if (!content) return std::nullopt;
    return SplitLines(*content);
}

bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string content;
    for (const std::string& line : lines) {
        content += line;
        content += "\r\n";
    }
    // {"a","b"} becomes "a\r\nb\r\n", and an empty list writes an empty file. Success means
    // ReplaceFileAtomically returned 0.
    return ReplaceFileAtomically(path, AsBytes(content)) == 0;
}

SpecFunc ReadSpecFunc(const std::string& startDir) {
    SpecFunc out;
    auto lines = ReadTextLines(SideFilePath(startDir, SpecFuncFile));
    if (!lines) return out;
    // Exact, case-sensitive comparison. An empty file leaves both fields at their defaults.
    if (!lines->empty()) out.specialCommands = (*lines)[0] == SpecialCommandsCode;
    if (lines->size() >= 2) {
        // A port name never ends in blanks; a hand-edited file often does.
        std::string port = TrimRight((*lines)[1], " \t");
        // "COM3 " is kept as "COM3". "com3", or a name with leading blanks, is refused.
        if (port.starts_with("COM") || port.starts_with("/dev/")) out.portOverride = port;
    }
    return out;
}

RelayChoice ReadServerIp(const std::string& startDir, const std::string& builtInUrl) {
    RelayChoice out{builtInUrl, {}};
    const std::string path = SideFilePath(startDir, ServerIpFile);
    std::error_code ec;
    // A failure to check also counts as no file. An existing file that is empty or unreadable
    // reaches the else branch and gives "BAD IP: " with nothing after it.
    if (!fs::exists(path, ec)) return out;
    auto lines = ReadTextLines(path);
    std::string line = (lines && !lines->empty()) ? (*lines)[0] : std::string();
    if (line.starts_with("http://") || line.starts_with("https://"))
        out.url = line;
    else
        out.message = "BAD IP: " + line;
    return out;
}

std::string FormatHttpLogLine(std::chrono::system_clock::time_point when, const std::string& text,
                              std::optional<int> txCel) {
    using namespace std::chrono;
    std::time_t t = system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    auto sinceEpochMs = duration_cast<milliseconds>(when.time_since_epoch()).count();
    // Adding 1000 before the second modulo keeps the result in 0..999 for times before the epoch,
    // where % yields a negative value.
    int ms = static_cast<int>(((sinceEpochMs % 1000) + 1000) % 1000);
    // 01:02:03.045 local time gives 3723 seconds, so the head is "3723.045//".
    long seconds = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
    char head[32];
    std::snprintf(head, sizeof head, "%ld.%03d//", seconds, ms);
    std::string line = head;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // "a\r\nb" becomes "a b". A lone CR or LF also becomes one blank.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF -> one blank
        line += (c == '\r' || c == '\n') ? ' ' : c;
    }
    if (txCel) line += " TXcel:" + std::to_string(*txCel);
    return line;
}

bool AppendHttpLog(const std::string& startDir, const std::string& text, std::optional<int> txCel,
                   std::chrono::system_clock::time_point when) {
    // No O_CREAT: a missing trace file stays missing.
    int fd = ::open(SideFilePath(startDir, HttpLogFile).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    // Fails when the file is missing or cannot be opened for writing.
    if (fd < 0) return false;
    // O_APPEND puts the line at the current end even when other writers append as well. A failed
    // close also makes the result false.
    bool ok = WriteAll(fd, AsBytes(FormatHttpLogLine(when, text, txCel) + "\r\n"));
    ok = (::close(fd) == 0) && ok;
    return ok;
}

const std::vector<uint8_t>& BaseWavBytes() {
    // Built once at the first call, then shared by WriteBaseWav and every slot.
    static const std::vector<uint8_t> bytes = MakeBaseWav();
    return bytes;
}

bool WriteBaseWav(const std::string& startDir) {
    const auto& b = BaseWavBytes();
    // Always replaced, unlike the sound slots.
    return ReplaceFileAtomically(SideFilePath(startDir, BaseWavFile), b) == 0;
}

std::string SoundFileName(int slot) { return "sound" + std::to_string(slot) + ".wav"; }

std::array<SoundSlot, SoundSlotCount> PrepareSoundFiles(const std::string& startDir) {
    std::array<SoundSlot, SoundSlotCount> slots{};
    const auto& b = BaseWavBytes();
    for (int i = 0; i < SoundSlotCount; ++i) {
        CreateResult r = CreateNewFile(SideFilePath(startDir, SoundFileName(i + 1)), b);
        // When CreateNewFile fails, both flags stay false for that slot.
        slots[static_cast<size_t>(i)].existed = r == CreateResult::Existed;
        slots[static_cast<size_t>(i)].created = r == CreateResult::Created;
    }
    return slots;
}

std::array<SoundSlot, SoundSlotCount> PrepareSoundFolder(const std::string& startDir) {
    // Its result is ignored: the slots are copied from the bytes in memory, not from base.wav on
    // disk.
    WriteBaseWav(startDir);
    return PrepareSoundFiles(startDir);
}

std::string VoiceMenuFileName(const std::string& languageValue) {
    // Exact match only: " 4" gives English.
    if (languageValue == "4") return "MENU_IT.wav";
    if (languageValue == "0") return "MENU_HU.wav";
    return "MENU_EN.wav";
}

}  // namespace morvane
