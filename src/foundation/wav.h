#pragma once
// WAV files as the device and the voice slots use them: RIFF/WAVE, PCM,
// one channel, 8 bits a sample.
#include <cstdint>
#include <string>
#include <vector>

namespace morvane {

// A WAV file of the 8-bit samples at the given rate (samples per second).
// An odd number of samples is followed by the pad byte that keeps RIFF
// chunks at an even size.
std::vector<uint8_t> MakeMono8BitWav(const std::vector<uint8_t>& samples, uint32_t rate);

// What a WAV file's chunks say: its format chunk and where its samples lie.
struct WavLayout {
    // Empty when the file is a RIFF/WAVE file with a format chunk and a data
    // chunk after it that the file holds whole; otherwise what is wrong, in
    // words (the fields below are then what was found so far).
    std::string problem;
    uint16_t format = 0;       // 1: PCM
    uint16_t channels = 0;
    uint32_t rate = 0;         // samples per second
    uint16_t bitsPerSample = 0;
    uint64_t dataOffset = 0;   // the first sample
    uint64_t dataLength = 0;   // bytes of samples (without a pad byte)
    uint64_t fileSize = 0;
};
// Walks the chunks of the file from the RIFF header on. A data chunk whose
// size runs past the end of the file, one without samples, a missing
// format chunk and chunks that do not line up are problems; the size the
// RIFF header gives for the whole file is not looked at (writers get it
// wrong).
WavLayout InspectWav(const std::string& path);

}  // namespace morvane
