#include "foundation/wav.h"

namespace morvane {

namespace {

void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> MakeMono8BitWav(const std::vector<uint8_t>& samples, uint32_t rate) {
    const auto n = static_cast<uint32_t>(samples.size());
    const uint32_t pad = n & 1;
    std::vector<uint8_t> w;
    w.reserve(44 + samples.size() + pad);
    PutTag(w, "RIFF");
    PutLe(w, 36 + n + pad, 4);
    PutTag(w, "WAVE");
    PutTag(w, "fmt ");
    PutLe(w, 16, 4);    // format chunk size
    PutLe(w, 1, 2);     // PCM
    PutLe(w, 1, 2);     // one channel
    PutLe(w, rate, 4);  // samples per second
    PutLe(w, rate, 4);  // bytes per second
    PutLe(w, 1, 2);     // block align
    PutLe(w, 8, 2);     // bits per sample
    PutTag(w, "data");
    PutLe(w, n, 4);
    w.insert(w.end(), samples.begin(), samples.end());
    if (pad) w.push_back(0);
    return w;
}

}  // namespace morvane
