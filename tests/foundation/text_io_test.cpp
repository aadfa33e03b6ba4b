/*
 * Checks ReplaceFileAtomically, which writes to a temporary file beside the target and renames it
 * over the target, together with ReadWholeFile and the not-a-regular-file error. The tests cover
 * the mode and symlink choices in ReplaceOptions, zero runs left as holes that must still read
 * back exactly, failures that must leave the old entry and no temporary file, refusal of FIFOs and
 * devices, a size bound on reading, and a child process ended by SIGXFSZ partway through a write.
 */
#include "foundation/text_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>

#include "support/test_support.h"

namespace morvane {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;
namespace fs = std::filesystem;

// Returns the permission bits of path, including setuid, setgid and sticky, or 0 when stat fails,
// so a missing file matches none of the expected modes.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(ReplaceFileAtomically, OptionsChooseTheModeAndWhatALinkGets) {
    enum class Before { kNothing, kFile, kLink, kDanglingLink };
    struct Case {
        const char* name;
        Before before;
        ReplaceOptions options;
        unsigned mode;   // of the file written
        bool linkStays;  // the path is still the link, its target holds the text
    };
    // Without keepMode the file gets 0644 whatever was there before. With keepMode, an existing
    // file's 0640 is kept, and mode 0600 applies only when nothing exists yet. Without
    // followSymlink, a link is replaced by a plain file and its old target still holds old; with
    // it, the text is written to the target through the link.
    const Case cases[] = {
        {"new file", Before::kNothing, {}, 0644, false},
        {"new private file", Before::kNothing, {.mode = 0600, .keepMode = true}, 0600, false},
        {"mode is not kept", Before::kFile, {}, 0644, false},
        {"mode is kept", Before::kFile, {.mode = 0600, .keepMode = true}, 0640, false},
        {"link is replaced", Before::kLink, {}, 0644, false},
        {"link is followed", Before::kLink, {.keepMode = true, .followSymlink = true}, 0640, true},
        {"link to a file not there yet", Before::kDanglingLink, {.mode = 0600, .keepMode = true, .followSymlink = true},
         0600, true},
    };
    const std::string text = "new\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("a.txt");
        const std::string target = dir.File("target.txt");
        // The link is relative, so following it must resolve against the link's own folder, not
        // the working directory.
        if (c.before == Before::kDanglingLink) fs::create_symlink("target.txt", path);  // relative, as users make them
        if (c.before == Before::kFile || c.before == Before::kLink) {
            const std::string file = c.before == Before::kLink ? target : path;
            WriteFile(file, "old");
            ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
            if (c.before == Before::kLink) fs::create_symlink(target, path);
        }
        // A return of 0 means success; the failure tests below get errno values back.
        ASSERT_EQ(ReplaceFileAtomically(path, AsBytes(text), c.options), 0);
        EXPECT_EQ(ReadFile(path), text);
        EXPECT_EQ(fs::is_symlink(path), c.linkStays);
        EXPECT_EQ(ModeOf(c.linkStays ? target : path), c.mode);
        if (c.before == Before::kLink && !c.linkStays) {
            EXPECT_EQ(ReadFile(target), "old");
        }
        // No temporary file is left beside it.
        size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++entries;
        // The link cases count both the link and its target; the others count only the file.
        EXPECT_EQ(entries, c.before == Before::kLink || c.before == Before::kDanglingLink ? 2u : 1u);
    }
}

// Zero blocks are left as holes; what reads back must be every byte, also
// where the parts' seams and the data do not fall on block boundaries.
TEST(ReplaceFileAtomically, ZeroStretchesReadBackAsWritten) {
    TempDir dir;
    const std::string path = dir.File("image.dat");
    auto bytes = [](size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); };
    // Three whole 4096-byte blocks plus 100 bytes, all zero except one byte at 5000, inside the
    // range 4096 to 8191.
    std::vector<uint8_t> mixed(3 * 4096 + 100, 0);
    mixed[5000] = 0x11;           // inside the second block
    mixed[mixed.size() - 1] = 0;  // ends in a partial zero block
    // In the seams case, 4000 + 4096 + 96 reaches the block boundary at 8192 across a part border;
    // the 3 bytes of 0xFF then push the last zero run off the grid until it ends at 16384.
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> parts;
    } cases[] = {
        {"all zero, whole blocks", {bytes(3 * 4096, 0)}},
        {"all zero, partial last block", {bytes(2 * 4096 + 7, 0)}},
        {"data between zero blocks", {bytes(4096, 0), bytes(10, 0xAB), bytes(8192, 0)}},
        {"seams off the boundaries", {bytes(4000, 0), bytes(4096 + 96, 0), bytes(3, 0xFF), bytes(4093 + 4096, 0)}},
        {"one zero byte", {bytes(1, 0)}},
        {"mixed", {mixed}},
        {"nothing", {}},
    };
    // Every case rewrites the same path, so a shorter file after a longer one must leave no tail;
    // nothing after mixed must read back empty.
    for (const Case& c : cases) {
        std::vector<std::span<const uint8_t>> spans;
        std::string expected;
        for (const auto& p : c.parts) {
            spans.emplace_back(p);
            expected.append(p.begin(), p.end());
        }
        // ByteParts presents the spans as one run of bytes in their given order.
        ASSERT_EQ(ReplaceFileAtomically(path, ByteParts(spans)), 0) << c.what;
        EXPECT_EQ(ReadFile(path), expected) << c.what;
    }
}

TEST(ReplaceFileAtomically, FailureIsReportedAndLeavesWhatWasThere) {
    TempDir dir;
    const std::string path = dir.File("missing/a.txt");
    const std::string text = "x";
    // A missing parent folder gives ENOENT.
    EXPECT_EQ(ReplaceFileAtomically(path, AsBytes(text)), ENOENT);
    // The name is taken by a folder: rename cannot put a file over it.
    fs::create_directories(dir.File("b.txt"));
    // The folder must survive, and with no temporary file left, the directory count is 1.
    EXPECT_NE(ReplaceFileAtomically(dir.File("b.txt"), AsBytes(text)), 0);
    EXPECT_TRUE(fs::is_directory(dir.File("b.txt")));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(ReplaceFileAtomically, WhatIsNotARegularFileIsRefusedAndLeftAlone) {
    TempDir dir;
    const std::string text = "x";
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    fs::create_symlink(dir.File("fifo"), dir.File("link"));
    fs::create_symlink("/dev/null", dir.File("null-link"));
    struct Case {
        const char* path;
        ReplaceOptions options;
    };
    // A FIFO named directly, and links followed to a FIFO and to /dev/null, must each return
    // kNotRegularFile without touching what the path leads to.
    const Case cases[] = {
        {"fifo", {}},
        {"link", {.followSymlink = true}},
        {"null-link", {.followSymlink = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReplaceFileAtomically(dir.File(c.path), AsBytes(text), c.options), kNotRegularFile);
    }
    EXPECT_TRUE(fs::is_fifo(dir.File("fifo")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++entries;
    // Three entries means fifo, link and null-link, with nothing written beside them.
    EXPECT_EQ(entries, 3u);
    // Reading one is refused at once instead of waiting for a writer.
    errno = 0;
    // For a FIFO, ReadWholeFile returns an empty optional and sets errno to EINVAL.
    EXPECT_FALSE(ReadWholeFile(dir.File("fifo")));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(RegularFileError(dir.File("fifo")), kNotRegularFile);
    EXPECT_EQ(FileErrorText(kNotRegularFile), "not a regular file");
}

TEST(ReadWholeFile, AFileOverTheBoundOrALinkToADeviceIsNotRead) {
    TempDir dir;
    WriteFile(dir.File("a.txt"), "12345");
    fs::create_symlink("/dev/zero", dir.File("zero-link"));
    // The bound is inclusive: 5 bytes with a limit of 5 are read, while a limit of 4 fails with
    // EFBIG.
    EXPECT_EQ(ReadWholeFile(dir.File("a.txt"), 5), "12345");
    errno = 0;
    EXPECT_FALSE(ReadWholeFile(dir.File("a.txt"), 4));
    EXPECT_EQ(errno, EFBIG);
    // A device behind a link would otherwise be read until memory runs out.
    errno = 0;
    EXPECT_FALSE(ReadWholeFile(dir.File("zero-link"), 1 << 20));
    EXPECT_EQ(errno, EINVAL);
}

TEST(ReplaceFileAtomically, ASignalThatEndsTheSaveTakesTheTemporaryFileAlong) {
    TempDir dir;
    const std::string path = dir.File("a.txt");
    WriteFile(path, "old");
    // The fork lets the signal end only the child, so the parent can then check the folder.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file size limit ends the program with SIGXFSZ in the middle
        // of writing the temporary file.
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // 1 MiB is far beyond the 4096-byte limit, so the write is stopped partway through.
        const std::string big(1 << 20, 'n');
        ReplaceFileAtomically(path, AsBytes(big));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    // The old content and a single entry show that the rename never happened and that the
    // temporary file went with the child.
    EXPECT_EQ(ReadFile(path), "old");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace morvane
