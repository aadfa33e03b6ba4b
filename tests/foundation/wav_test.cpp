#include "foundation/wav.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(Wav, HeaderCarriesTheRateAndAnOddDataChunkIsPadded) {
    const std::vector<uint8_t> expected = {
        'R', 'I', 'F', 'F', 40, 0, 0, 0,  // 36 + 3 samples + 1 pad byte
        'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
        1, 0, 1, 0,                        // PCM, one channel
        0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0,  // 11025 samples and bytes per second
        1, 0, 8, 0,                        // block align, bits per sample
        'd', 'a', 't', 'a', 3, 0, 0, 0, 0x10, 0x80, 0xF0, 0};
    EXPECT_EQ(MakeMono8BitWav({0x10, 0x80, 0xF0}, 11025), expected);
    EXPECT_EQ(MakeMono8BitWav({}, 8000).size(), 44u);
}

}  // namespace
}  // namespace morvane
