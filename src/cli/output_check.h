#pragma once
// The output file of a command that reads a device first: checked before
// the device is asked, so that a read of minutes does not end in a file
// that cannot be written.
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "foundation/text_io.h"

namespace morvane::cli {

// Refuses a path the atomic write would refuse (a folder, a FIFO, a device
// node), and makes the temporary file the write will make beside the file
// (beside the target of a link), removing it again: a folder that is
// missing, read-only or full is named before any device is asked.
inline std::optional<int> CheckOutput(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto st = fs::status(path, ec);
    if (!ec && st.type() != fs::file_type::not_found && st.type() != fs::file_type::regular) {
        std::cerr << "error: " << path << ": " << FileErrorText(kNotRegularFile) << "\n";
        return kExitFile;
    }
    // Link by link, as the save follows them.
    fs::path target = path;
    for (int hops = 0; hops < 40 && fs::is_symlink(target, ec); ++hops) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    errno = 0;
    const std::string probe = WriteTemporaryBeside(target.string(), {}, 0600);
    if (probe.empty()) {
        std::cerr << "error: " << path << ": " << FileErrorText(errno ? errno : EIO) << "\n";
        return kExitFile;
    }
    ::unlink(probe.c_str());
    return std::nullopt;
}

}  // namespace morvane::cli
