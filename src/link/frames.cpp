/*
 * Builds the link's requests in the one transmit buffer and returns the number of bytes to send.
 * The request kinds are six-byte frames with their check pair, 262-byte block frames, the clock
 * frame, the PC code block, raw blocks and text. A block frame's A byte is the sum of its 256 data
 * bytes, so the data must be in place before CompleteBlockFrame. FrameValid checks an incoming
 * frame with the same check used for building.
 */
#include "link/frames.h"

#include <algorithm>
#include <ctime>

namespace morvane {

// Adding 256 keeps an all-zero frame from going negative: -1 + 256 gives 255. Example: 00 F8 00 00
// gives K 247 and K' 8.
uint8_t CheckK(uint8_t a, uint8_t c, uint8_t b, uint8_t d) {
    const int sum = int(a) + int(c) + int(b) + int(d) - 1;
    return static_cast<uint8_t>((sum + 256) % 256);
}

bool FrameValid(const uint8_t* p) {
    const uint8_t k = CheckK(p[0], p[1], p[2], p[3]);
    return p[5] == k && p[4] == static_cast<uint8_t>(255 - k);
}

// The unsigned total is cut to its low byte: bytes 200 and 100 give 44.
uint8_t ByteSum(std::span<const uint8_t> bytes) {
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += b;
    return static_cast<uint8_t>(sum & 0xFF);
}

int BuildFrame(TxBufferArray& tx, uint8_t a, uint8_t c, uint8_t b, uint8_t d) {
    tx[0] = a;
    tx[1] = c;
    tx[2] = b;
    tx[3] = d;
    const uint8_t k = CheckK(a, c, b, d);
    tx[4] = static_cast<uint8_t>(255 - k);
    tx[5] = k;
    return kFrameSize;
}

int CompleteBlockFrame(TxBufferArray& tx, uint8_t c, uint8_t b, uint8_t d) {
    // A = data sum; a framed device echoes this byte to acknowledge the block.
    BuildFrame(tx, ByteSum({tx.data() + 6, kBlockDataSize}), c, b, d);
    return kBlockFrameSize;
}

int BuildBlockFrame(TxBufferArray& tx, uint8_t c, uint8_t b, uint8_t d, const uint8_t* data) {
    std::copy_n(data, kBlockDataSize, tx.begin() + 6);
    return CompleteBlockFrame(tx, c, b, d);
}

int BuildFilledBlockFrame(TxBufferArray& tx, uint8_t c, uint8_t b, uint8_t d, uint8_t fill) {
    std::fill_n(tx.begin() + 6, kBlockDataSize, fill);
    return CompleteBlockFrame(tx, c, b, d);
}

int BuildClockFrame(TxBufferArray& tx, std::chrono::system_clock::time_point when) {
    BuildFrame(tx, 0x00, cmd::Clock, 0x00, 0x00);
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_mon counts from 0, hence +1. Each field becomes two ASCII digits at offsets 6..17: minute
    // 7 gives '0' '7'.
    const int fields[6] = {tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    for (int i = 0; i < 6; ++i) {
        tx[6 + 2 * i] = static_cast<uint8_t>('0' + fields[i] / 10);
        tx[7 + 2 * i] = static_cast<uint8_t>('0' + fields[i] % 10);
    }
    return kClockFrameSize;
}

int BuildPcCodeFrame(TxBufferArray& tx, const std::string& code) {
    // Zeroing first leaves zeros after a short code; a code longer than 256 characters is cut.
    std::fill_n(tx.begin() + 6, kBlockDataSize, 0);
    const size_t n = std::min<size_t>(code.size(), kBlockDataSize);
    std::copy_n(code.begin(), n, tx.begin() + 6);
    return CompleteBlockFrame(tx, cmd::PcCode, 0, 0);
}

int BuildRawBlock(TxBufferArray& tx, const uint8_t* data) {
    std::copy_n(data, kBlockDataSize, tx.begin());
    return kBlockDataSize;
}

int BuildText(TxBufferArray& tx, const std::string& text) {
    // Text longer than the 1536-byte buffer is cut, and the count returned is what was copied.
    const size_t n = std::min(text.size(), tx.size());
    std::copy_n(text.begin(), n, tx.begin());
    return static_cast<int>(n);
}

}  // namespace morvane
