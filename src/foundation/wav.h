#pragma once
// WAV files as the device and the voice slots use them: RIFF/WAVE, PCM,
// one channel, 8 bits a sample.
#include <cstdint>
#include <vector>

namespace morvane {

// A WAV file of the 8-bit samples at the given rate (samples per second).
// An odd number of samples is followed by the pad byte that keeps RIFF
// chunks at an even size.
std::vector<uint8_t> MakeMono8BitWav(const std::vector<uint8_t>& samples, uint32_t rate);

}  // namespace morvane
