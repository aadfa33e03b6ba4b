/*
 * Reads and writes the configuration files kept outside the device: the "*.dat" file (image head,
 * six 128-byte customer text records, then the image tail from 0x400), the 1024-byte own profile
 * and the hex memory export. Every write goes through WriteFileParts, which hands a list of byte
 * spans to ReplaceFileAtomically, so a save can stream straight out of the image without
 * assembling the file first. Every read goes through ReadUpTo, which caps the byte count and
 * refuses anything that is not a regular file.
 */
#include "config/config_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/settings_values.h"
#include "foundation/side_files.h"
#include "foundation/text_io.h"
#include "config/device_charmap.h"
#include "link/frames.h"

namespace morvane {

namespace {

std::string SystemError(const std::string& path, int err) { return path + ": " + FileErrorText(err); }

FileResult Failure(std::string message) { return FileResult{false, std::move(message)}; }


// Reads up to `limit` bytes of the file. Sets `error` and returns false when
// the file cannot be opened or read.
bool ReadUpTo(const std::string& path, size_t limit, std::vector<uint8_t>& out, std::string& error) {
    // Not blocking at the open: a FIFO is refused, not waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = SystemError(path, errno);
        return false;
    }
    struct stat st {};
    // A directory, FIFO or device is refused here, before any read, with EISDIR for a directory
    // and kNotRegularFile for the rest.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = SystemError(path, S_ISREG(st.st_mode) ? errno : S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile);
        ::close(fd);
        return false;
    }
    // The buffer starts at the full limit and is cut to the bytes actually read, so a short file
    // gives a shorter vector, not an error; the caller decides whether it is long enough.
    out.assign(limit, 0);
    size_t got = 0;
    while (got < limit) {
        ssize_t n = ::read(fd, out.data() + got, limit - got);
        if (n < 0) {
            // A read interrupted by a signal is retried without losing the bytes already counted.
            if (errno == EINTR) continue;
            error = SystemError(path, errno);
            ::close(fd);
            out.clear();
            return false;
        }
        // Zero means end of file; a file longer than limit is never read past it, because the loop
        // stops once limit bytes are in.
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    return true;
}

}  // namespace

namespace {
FileResult WriteFileParts(const std::string& path, ByteParts parts) {
    // Configuration files hold the APN and server passwords: a new file is
    // readable by its owner only, an existing one keeps its mode, and a link
    // is written through to its target.
    ReplaceOptions options;
    options.mode = 0600;
    options.keepMode = true;
    options.followSymlink = true;
    // A nonzero result is an errno-style code, turned into "<path>: <reason>"; zero returns the
    // default FileResult, ok with an empty error.
    int err = ReplaceFileAtomically(path, parts, options);
    if (err != 0) return Failure(SystemError(path, err));
    return {};
}
}  // namespace

FileResult WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::span<const uint8_t> all(bytes);
    return WriteFileParts(path, ByteParts(&all, 1));
}

FileResult WriteFileAtomically(const std::string& path, const std::string& bytes) {
    // The text's bytes are copied into the vector as they are, with no code page conversion.
    return WriteFileAtomically(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// ---------------------------------------------------------------- "*.dat"

size_t ConfigFileHeadSize(int deviceType) {
    return deviceType == 'd' ? ConfigImage::kDoorRecordCount * ConfigImage::kDoorRecordSize : 1024;
}

size_t ConfigFileSize(int deviceType) {
    // For any type but 'd' the head is 1024 bytes, so 1024 + 6 * 128 + 0x3E0000 = 4,065,024 bytes
    // in all.
    return ConfigFileHeadSize(deviceType) + kCustomerTextCount * kTextRecordSize + kConfigFileTailSize;
}

std::array<uint8_t, kTextRecordSize> EncodeTextRecord(const std::string& text) {
    std::array<uint8_t, kTextRecordSize> record{};
    std::string bytes = Utf8ToCp1250(text);
    // The cut counts code page 1250 bytes, one per character, so a 130-character name keeps its
    // first 127; byte 0 and everything after the text stay 0 from the zero-initialised record.
    size_t n = std::min(bytes.size(), kTextRecordLength);
    std::memcpy(record.data() + 1, bytes.data(), n);
    return record;
}

std::string DecodeTextRecord(const uint8_t* record) {
    const uint8_t* begin = record + 1;
    // The search stops at the record's end, so a record with no 0 after byte 0 yields all 127
    // bytes.
    const uint8_t* end = std::find(begin, record + kTextRecordSize, uint8_t(0));
    return Cp1250ToUtf8(std::string(begin, end));
}

std::vector<uint8_t> BuildConfigFile(const ConfigImage& image, int deviceType, const CustomerTexts& texts) {
    const size_t head = ConfigFileHeadSize(deviceType);
    std::vector<uint8_t> out;
    out.reserve(ConfigFileSize(deviceType));
    out.insert(out.end(), image.Data(), image.Data() + head);
    // Unlike SaveConfigFile, empty texts stay empty here and encode as all-zero records.
    for (const std::string& t : texts) {
        auto record = EncodeTextRecord(t);
        out.insert(out.end(), record.begin(), record.end());
    }
    const uint8_t* tail = image.Data() + kConfigFileTailStart;
    out.insert(out.end(), tail, tail + kConfigFileTailSize);
    return out;
}

FileResult SaveConfigFile(const std::string& path, const ConfigImage& image, int deviceType, CustomerTexts& texts) {
    // The spaces go into a copy, so `texts` changes only after a successful write.
    CustomerTexts written = texts;
    for (std::string& t : written) {
        if (t.empty()) t = " ";
    }
    // Written from the image in place: the file is 4 MiB, and a copy of it
    // first would cost as much as the write.
    std::vector<uint8_t> records;
    records.reserve(kCustomerTextCount * kTextRecordSize);
    for (const std::string& t : written) {
        auto record = EncodeTextRecord(t);
        records.insert(records.end(), record.begin(), record.end());
    }
    // Three spans in file order: head, text records, tail; the head and tail point into the image
    // itself.
    const std::span<const uint8_t> parts[] = {
        {image.Data(), ConfigFileHeadSize(deviceType)},
        records,
        {image.Data() + kConfigFileTailStart, kConfigFileTailSize},
    };
    FileResult r = WriteFileParts(path, parts);
    // The page shows the spaces once the file has been written.
    if (r.ok) texts = written;
    return r;
}

ConfigFileLoad LoadConfigFile(const std::string& path, ConfigImage& image, int deviceType) {
    ConfigFileLoad load;
    const size_t head = ConfigFileHeadSize(deviceType);
    // The head plus the six text records is the least a file must hold; the tail may be short or
    // absent.
    const size_t fixed = head + kCustomerTextCount * kTextRecordSize;
    std::vector<uint8_t> bytes;
    if (!ReadUpTo(path, ConfigFileSize(deviceType), bytes, load.error)) return load;
    if (bytes.size() < fixed) {
        load.error = path + ": the file ends before the configuration data is complete";
        return load;
    }
    // Nothing is copied into the image until the length check has passed, so every error return
    // leaves the image as it was.
    std::memcpy(image.Data(), bytes.data(), head);
    for (int j = 0; j < kCustomerTextCount; ++j) load.texts[j] = DecodeTextRecord(bytes.data() + head + j * kTextRecordSize);
    load.tailBytes = bytes.size() - fixed;
    // This copy comes after the head's, so for type 'd', whose head runs to 8191, the tail's bytes
    // are the ones left from 0x400 on wherever the file holds them.
    std::memcpy(image.Data() + kConfigFileTailStart, bytes.data() + fixed, load.tailBytes);
    load.ok = true;
    return load;
}

std::string ConfigFileSizeError(const std::string& path, int deviceType) {
    struct stat st {};
    // stat follows a symbolic link, so a link to a file of the right size passes.
    if (::stat(path.c_str(), &st) != 0) return SystemError(path, errno);
    if (!S_ISREG(st.st_mode)) return SystemError(path, S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile);
    const size_t expected = ConfigFileSize(deviceType);
    // Only an exact size passes; a longer file is refused here, though LoadConfigFile alone would
    // read its first ConfigFileSize bytes.
    if (static_cast<uintmax_t>(st.st_size) == expected) return {};
    return path + ": " + std::to_string(st.st_size) + " bytes; a configuration file of this device type holds " +
           std::to_string(expected);
}

LoadedFirmware FirmwareOfLoadedImage(const ConfigImage& image) {
    LoadedFirmware fw;
    fw.version = image[254];
    // For example, version byte 123 and build byte 255 give "Firmware: 12.3.0".
    fw.build = image[252] == 255 ? 0 : image[252];
    fw.text = "Firmware: " + std::to_string(fw.version / 10) + "." + std::to_string(fw.version % 10) + "." +
              std::to_string(fw.build);
    return fw;
}

// ---------------------------------------------------------------- "custom.dat"

void OwnProfile::SetTiltas(bool ticked) {
    tiltas_ = ticked;
    // The menu state and the stored setting change together, so the next Activate sees the same
    // choice.
    Settings::SetCustomTicked(ticked);
}

FileResult OwnProfile::Save(const ConfigImage& image) const {
    std::vector<uint8_t> bytes(image.Data(), image.Data() + kCustomProfileSize);
    return WriteFileAtomically(SideFilePath(startDir_, CustomProfileFile), bytes);
}

bool OwnProfile::Activate(ConfigImage& image) {
    // Only SetTiltas clears tiltas_, and it clears the setting with it, so a stored tick always
    // re-ticks here.
    if (Settings::CustomTicked()) tiltas_ = true;
    if (tiltas_) return false;
    std::vector<uint8_t> bytes;
    std::string error;
    // The read error text is dropped: a missing or unreadable file just reports false.
    if (!ReadUpTo(SideFilePath(startDir_, CustomProfileFile), kCustomProfileSize, bytes, error)) return false;
    // A file shorter than 1024 bytes changes nothing; a longer one gives only its first 1024
    // bytes.
    if (bytes.size() < kCustomProfileSize) return false;
    std::memcpy(image.Data(), bytes.data(), kCustomProfileSize);
    return true;
}

// ---------------------------------------------------------------- "config.php"

std::string MemoryExportText(const ConfigImage& image) {
    std::string out;
    out.reserve(kMemoryExportLength);
    for (int k = 0; k < int(ConfigImage::kConfigPages); ++k) {
        out += "dddddddd00";
        // k becomes one decimal digit, so page 0 starts "dddddddd000000#".
        out += char('0' + k);
        out += "000#";
        // Two hex characters per byte make each segment 10 + 1 + 4 + 512 = 527 characters, the
        // figure behind kMemoryExportLength.
        out += BytesToHex(image.Bytes().subspan(PageOffset(ConfigPageNumber(k)), 256));
    }
    return out;
}

FileResult ExportMemory(const std::string& startDir, const ConfigImage& image) {
    return WriteFileAtomically(SideFilePath(startDir, MemoryExportFile), MemoryExportText(image));
}

}  // namespace morvane
