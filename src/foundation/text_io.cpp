#include "foundation/text_io.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace morvane {

std::string EnvText(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string HomeDirectory() {
    std::string home = EnvText("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::vector<std::string_view> SplitLineViews(std::string_view content) {
    std::vector<std::string_view> lines;
    while (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    lines.reserve(size_t(std::count(content.begin(), content.end(), '\n')) + 1);
    size_t start = 0;
    while (start < content.size()) {
        const size_t end = content.find('\n', start);
        const size_t stop = end == std::string_view::npos ? content.size() : end;
        size_t len = stop - start;
        if (len > 0 && content[stop - 1] == '\r') --len;
        lines.push_back(content.substr(start, len));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> SplitLines(const std::string& content) {
    const std::vector<std::string_view> views = SplitLineViews(content);
    return {views.begin(), views.end()};
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    const uint8_t* data = bytes.data();
    size_t size = bytes.size();
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace {
class TemporaryGuard;
std::string WriteTemporaryBeside(const std::string& path, ByteParts parts, unsigned mode, TemporaryGuard* guard);
}  // namespace

std::string WriteTemporaryBeside(const std::string& path, std::span<const uint8_t> data, unsigned mode) {
    return WriteTemporaryBeside(path, ByteParts(&data, 1), mode, nullptr);
}

namespace {
void NoteTemporary(TemporaryGuard* guard, const std::string& path);

// Writes the parts one after the other into the new, empty file, but leaves
// each aligned 4 KiB stretch that is all zero bytes as a hole: it reads back
// as zeros and costs neither the write nor the flush to the disk (an image
// file is mostly memory the device has not used). 0 or the errno value.
int WriteLeavingHoles(int fd, ByteParts parts) {
    constexpr size_t kBlock = 4096;
    static const uint8_t kZeros[kBlock] = {};
    off_t offset = 0;  // where the next byte goes
    bool holeAtEnd = false;
    for (std::span<const uint8_t> part : parts) {
        size_t done = 0;
        while (done < part.size()) {
            // Up to the next block boundary of the file.
            const size_t inBlock = size_t(offset) % kBlock;
            const size_t take = std::min(kBlock - inBlock, part.size() - done);
            const bool zero = inBlock == 0 && take == kBlock && std::memcmp(part.data() + done, kZeros, kBlock) == 0;
            if (zero) {
                holeAtEnd = true;
            } else {
                // Gather the following stretch that is not a whole zero block.
                size_t end = done + take;
                while (end < part.size()) {
                    const size_t next = std::min(kBlock, part.size() - end);
                    if (next == kBlock && std::memcmp(part.data() + end, kZeros, kBlock) == 0) break;
                    end += next;
                }
                if (::lseek(fd, offset, SEEK_SET) < 0) return errno;
                if (!WriteAll(fd, part.subspan(done, end - done))) return errno;
                offset += off_t(end - done);
                done = end;
                holeAtEnd = false;
                continue;
            }
            offset += off_t(take);
            done += take;
        }
    }
    // A file that ends in a hole gets its length all the same.
    if (holeAtEnd && ::ftruncate(fd, offset) != 0) return errno;
    return 0;
}

std::string WriteTemporaryBeside(const std::string& path, ByteParts parts, unsigned mode, TemporaryGuard* guard) {
    std::filesystem::path target(path);
    std::string tmpl = (target.parent_path() / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return {};
    NoteTemporary(guard, tmpl);
    ::fchmod(fd, static_cast<mode_t>(mode));
    int err = WriteLeavingHoles(fd, parts);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(tmpl.c_str());
        errno = err;
        return {};
    }
    return tmpl;
}
}  // namespace

namespace {

// The temporary file of the save in progress, for the signal handler: it is
// removed when a signal ends the program before the rename.
char g_pendingTemporary[4096];
volatile sig_atomic_t g_pendingSet = 0;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ};
struct sigaction g_previous[std::size(kCleanupSignals)];

void RemoveTemporaryOnSignal(int sig) {
    if (g_pendingSet) ::unlink(g_pendingTemporary);
    g_pendingSet = 0;
    // Give the signal its earlier meaning and deliver it again.
    for (size_t i = 0; i < std::size(kCleanupSignals); ++i)
        if (kCleanupSignals[i] == sig) ::sigaction(sig, &g_previous[i], nullptr);
    ::raise(sig);
}

// Watches the ending signals while a temporary file exists. Saves run on one
// thread at a time (the user-interface thread or the command line).
class TemporaryGuard {
public:
    TemporaryGuard() {
        struct sigaction sa {};
        sa.sa_handler = RemoveTemporaryOnSignal;
        sigemptyset(&sa.sa_mask);
        for (size_t i = 0; i < std::size(kCleanupSignals); ++i) {
            ::sigaction(kCleanupSignals[i], nullptr, &g_previous[i]);
            // A signal the program ignores stays ignored.
            installed_[i] = g_previous[i].sa_handler != SIG_IGN;
            if (installed_[i]) ::sigaction(kCleanupSignals[i], &sa, nullptr);
        }
    }
    ~TemporaryGuard() {
        g_pendingSet = 0;
        for (size_t i = 0; i < std::size(kCleanupSignals); ++i)
            if (installed_[i]) ::sigaction(kCleanupSignals[i], &g_previous[i], nullptr);
    }
    void Set(const std::string& path) {
        if (path.size() >= sizeof g_pendingTemporary) return;
        std::memcpy(g_pendingTemporary, path.c_str(), path.size() + 1);
        g_pendingSet = 1;
    }
    void Clear() { g_pendingSet = 0; }

private:
    bool installed_[std::size(kCleanupSignals)] = {};
};

void NoteTemporary(TemporaryGuard* guard, const std::string& path) {
    if (guard) guard->Set(path);
}

// 0 when the path is new or names a regular file (or, unless following, a
// link); otherwise kNotRegularFile or the errno value of lstat/stat.
int TargetError(const std::string& path, bool followed) {
    struct stat st {};
    if ((followed ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISREG(st.st_mode) || (!followed && S_ISLNK(st.st_mode))) return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
}

}  // namespace

std::string FileErrorText(int err) {
    if (err == kNotRegularFile) return "not a regular file";
    return std::strerror(err);
}

int RegularFileError(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    return S_ISREG(st.st_mode) ? 0 : S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
}

int ReplaceFileAtomically(const std::string& path, std::span<const uint8_t> data, const ReplaceOptions& options) {
    return ReplaceFileAtomically(path, ByteParts(&data, 1), options);
}

int ReplaceFileAtomically(const std::string& path, ByteParts parts, const ReplaceOptions& options) {
    std::string target = path;
    bool followed = false;
    if (options.followSymlink) {
        // Link by link, so that a link whose file does not exist yet gets
        // that file rather than being replaced itself.
        std::filesystem::path at = target;
        std::error_code ec;
        for (int hops = 0; std::filesystem::is_symlink(at, ec); ++hops) {
            if (hops == 40) return ELOOP;
            const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
            if (ec) return ec.value();
            at = next.is_absolute() ? next : at.parent_path() / next;
            followed = true;
        }
        if (followed) {
            const std::filesystem::path resolved = std::filesystem::weakly_canonical(at, ec);
            if (ec) return ec.value();
            target = resolved.string();
        }
    }
    if (int err = TargetError(target, followed)) return err;
    unsigned mode = options.mode;
    struct stat st {};
    if (options.keepMode && ::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
    TemporaryGuard guard;
    std::string tmp = WriteTemporaryBeside(target, parts, mode, &guard);
    if (tmp.empty()) return errno;
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return err;
    }
    guard.Clear();
    // Make the rename itself durable; a failure here does not undo the save.
    std::string folder = std::filesystem::path(target).parent_path().string();
    int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes) {
    // Not blocking at the open, so a FIFO is refused instead of waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISREG(st.st_mode) ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = err;
        return std::nullopt;
    }
    if (uint64_t(st.st_size) > maxBytes) {
        ::close(fd);
        errno = EFBIG;
        return std::nullopt;
    }
    std::string content;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            errno = err;
            return std::nullopt;
        }
        if (n == 0) break;
        if (content.size() + size_t(n) > maxBytes) {
            ::close(fd);
            errno = EFBIG;
            return std::nullopt;
        }
        content.append(buf, size_t(n));
    }
    ::close(fd);
    return content;
}

}  // namespace morvane
