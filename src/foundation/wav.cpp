/*
 * Builds and inspects RIFF/WAVE files as bytes. MakeMono8BitWav puts a fixed 44-byte header for
 * 8-bit, one-channel PCM ahead of the samples. InspectWav walks an existing file's chunks to
 * report its format and where the sample bytes lie. Writing uses the little-endian helpers PutLe
 * and PutTag, and reading uses Le. InspectWav never loads the whole file: it seeks to each 8-byte
 * chunk header in turn and stops at the first data chunk.
 */
#include "foundation/wav.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace morvane {

namespace {

// Appends the low `bytes` bytes of v, least significant first; v = 0x1234 with 2 bytes appends
// 0x34 then 0x12.
void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Copies exactly four characters, so the tag needs no terminator and anything after the fourth
// character is not written.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// Starts from the last byte and shifts each earlier byte in below it, so {0x34, 0x12} with 2 bytes
// gives 0x1234.
uint32_t Le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

}  // namespace

std::vector<uint8_t> MakeMono8BitWav(const std::vector<uint8_t>& samples, uint32_t rate) {
    const auto n = static_cast<uint32_t>(samples.size());
    // pad is 1 for an odd sample count and 0 for an even one.
    const uint32_t pad = n & 1;
    std::vector<uint8_t> w;
    w.reserve(44 + samples.size() + pad);
    PutTag(w, "RIFF");
    // The RIFF size counts everything after its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk, 8
    // for the data header, then samples and pad; 3 samples give 36 + 3 + 1 = 40.
    PutLe(w, 36 + n + pad, 4);
    PutTag(w, "WAVE");
    PutTag(w, "fmt ");
    PutLe(w, 16, 4);    // format chunk size
    PutLe(w, 1, 2);     // PCM
    PutLe(w, 1, 2);     // one channel
    PutLe(w, rate, 4);  // samples per second
    // One channel at one byte a sample makes the byte rate equal to the sample rate.
    PutLe(w, rate, 4);  // bytes per second
    PutLe(w, 1, 2);     // block align
    PutLe(w, 8, 2);     // bits per sample
    PutTag(w, "data");
    // The data chunk size leaves the pad byte out, while the RIFF size above counts it.
    PutLe(w, n, 4);
    w.insert(w.end(), samples.begin(), samples.end());
    if (pad) w.push_back(0);
    return w;
}

WavLayout InspectWav(const std::string& path) {
    WavLayout w;
    // Opening at the end lets tellg give the file size without reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        // A failed open that leaves errno at 0 is reported with the text of ENOENT.
        w.problem = std::strerror(errno ? errno : ENOENT);
        return w;
    }
    const std::streamoff end = in.tellg();
    if (end < 0) {
        w.problem = "cannot be read";
        return w;
    }
    w.fileSize = static_cast<uint64_t>(end);
    // readAt refuses any range that ends past the file size before it seeks, and is true only when
    // all n bytes arrive, so a chunk size that overstates the file is caught here rather than by a
    // short read.
    auto readAt = [&](uint64_t at, uint8_t* into, size_t n) {
        if (at + n > w.fileSize) return false;
        in.seekg(static_cast<std::streamoff>(at));
        in.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(n));
        return static_cast<size_t>(in.gcount()) == n;
    };
    uint8_t head[12];
    if (!readAt(0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        w.problem = "not a WAV file (no RIFF/WAVE header)";
        return w;
    }
    bool haveFormat = false;
    // The first chunk header follows the 12-byte RIFF/WAVE header; the loop ends only by
    // returning, at the data chunk or at a header the file cannot hold.
    for (uint64_t at = 12;;) {
        uint8_t chunk[8];
        if (!readAt(at, chunk, sizeof chunk)) {
            w.problem = "no data chunk";
            return w;
        }
        // Bytes 4 to 7 of the chunk header are its size, and its body starts 8 bytes after the
        // header.
        const uint64_t size = Le(chunk + 4, 4);
        const uint64_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t f[16];
            // Only the first 16 bytes of the format chunk are read: format at 0, channels at 2,
            // rate at 4, bits per sample at 14; byte rate and block align are skipped.
            if (size < sizeof f || !readAt(body, f, sizeof f)) {
                w.problem = "the format chunk is cut short";
                return w;
            }
            w.format = static_cast<uint16_t>(Le(f, 2));
            w.channels = static_cast<uint16_t>(Le(f + 2, 2));
            w.rate = Le(f + 4, 4);
            w.bitsPerSample = static_cast<uint16_t>(Le(f + 14, 2));
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Offset and length are stored before the checks, so a result with a problem still
            // says where the data chunk was.
            w.dataOffset = body;
            w.dataLength = size;
            if (!haveFormat) {
                w.problem = "no format chunk before the samples";
            } else if (size == 0) {
                w.problem = "no samples (the data chunk is empty)";
            } else if (size > w.fileSize - body) {
                w.problem = "the data chunk gives " + std::to_string(size) + " bytes of samples, the file holds " +
                            std::to_string(w.fileSize - body) + " after its header";
            }
            return w;
        }
        // The next chunk follows the body plus a pad byte for an odd size: a 5-byte chunk at 12
        // puts the next header at 12 + 8 + 5 + 1 = 26. A size that jumps past the file ends the
        // walk with "no data chunk".
        at = body + size + (size & 1);
    }
}

}  // namespace morvane
