#pragma once
// Small text and environment helpers shared by the settings store, the side
// files and the start-up values.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The variable's value, or empty.
std::string EnvText(const char* name);
// $HOME, else the password database's home, else "/".
std::string HomeDirectory();
// Lines without their endings (LF or CR LF); leading UTF-8 byte order marks
// are skipped (an editor may add one to a file that has one already). The
// views point into `content`.
std::vector<std::string_view> SplitLineViews(std::string_view content);
// The same lines as strings of their own.
std::vector<std::string> SplitLines(const std::string& content);
// Writes every byte to the descriptor, retrying after interruptions; false
// on an error (errno tells why).
bool WriteAll(int fd, std::span<const uint8_t> data);
// The characters of a text as bytes.
inline std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
// Writes the bytes to a new temporary file with the permission bits `mode`
// in the folder of `path`, flushed to disk; returns its name, or empty with
// errno set.
std::string WriteTemporaryBeside(const std::string& path, std::span<const uint8_t> data, unsigned mode = 0644);

struct ReplaceOptions {
    // Permission bits of the file written.
    unsigned mode = 0644;
    // A file that exists keeps its permission bits instead.
    bool keepMode = false;
    // A path that is a symbolic link has its target replaced; the link stays.
    // Otherwise the link itself is replaced by the file.
    bool followSymlink = false;
};
// Replaces the whole content of `path` (temporary file beside it, fsync,
// rename over the target, fsync of the folder), so a reader never sees it
// half written. Returns 0, or the errno value of the failure; then the old
// file, if any, is left as it was and no temporary file remains. A path
// that names something other than a regular file (a FIFO, a device node, a
// folder; with followSymlink, a link to one of them) is refused with
// kNotRegularFile (EISDIR for a folder) and left alone. A signal that ends the program during the
// save (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ) removes the temporary
// file first.
int ReplaceFileAtomically(const std::string& path, std::span<const uint8_t> data, const ReplaceOptions& options = {});
// The same for a file made of several pieces, written one after the other
// (no copy of the whole content is made first).
using ByteParts = std::span<const std::span<const uint8_t>>;
int ReplaceFileAtomically(const std::string& path, ByteParts parts, const ReplaceOptions& options = {});
// Failure value of ReplaceFileAtomically and RegularFileError for a path
// that is not a regular file (not an errno value).
inline constexpr int kNotRegularFile = 0x10000;
// The reason of a failure value in words (strerror, or "not a regular file").
std::string FileErrorText(int err);
// 0 when `path` names a regular file (after links); otherwise the errno value
// of stat, EISDIR for a folder, or kNotRegularFile.
int RegularFileError(const std::string& path);
// The whole file; nullopt when it cannot be opened or read, or is not a
// regular file (errno tells why; EINVAL for what is not a regular file), or
// is larger than `maxBytes` (EFBIG; checked before reading and while
// reading, so a file that grows is not read past the bound either).
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes = SIZE_MAX);

}  // namespace morvane
