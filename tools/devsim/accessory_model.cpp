// The accessory modules on the simulated line: the eight-output extension
// module (type '>') takes one 256-byte block of its outputs' settings and
// acknowledges it with the block's first header byte; the WiFi/Bluetooth
// module speaks its text protocol instead of the device's; bus modules are
// chosen per slot.
#include <cmath>
#include <cstdlib>

#include "devsim/devsim.h"

namespace morvane::devsim {

// Splits the text at every colon, so "2:temp:-23.5" gives three parts; the first must be a whole
// slot from 1 to 16, returned zero-based, and the 16-byte record starts all zero.
bool ParseBusModule(const std::string& text, size_t* slot, std::vector<uint8_t>* record, std::string* error) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t colon = text.find(':'); ; colon = text.find(':', from)) {
        parts.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    // Accepts only text that strtod consumes to its end and whose value lies in [lo, hi]; empty
    // text fails.
    auto number = [](const std::string& t, double lo, double hi, double* v) {
        char* end = nullptr;
        *v = std::strtod(t.c_str(), &end);
        return !t.empty() && end && *end == 0 && *v >= lo && *v <= hi;
    };
    double s = 0;
    if (parts.size() < 2 || !number(parts[0], 1, 16, &s) || s != std::floor(s)) {
        *error = "a bus module is SLOT:io8:IN:OUT or SLOT:temp:DEGREES with a slot 1..16";
        return false;
    }
    *slot = size_t(s) - 1;
    record->assign(16, 0);
    if (parts[1] == "io8" && parts.size() == 4) {
        double in = 0, out = 0;
        if (!number(parts[2], 0, 255, &in) || !number(parts[3], 0, 255, &out) || in != std::floor(in) ||
            out != std::floor(out)) {
            *error = "io8 inputs and outputs are numbers 0..255";
            return false;
        }
        (*record)[0] = 253;
        (*record)[1] = uint8_t(in);
        (*record)[2] = uint8_t(out);
        return true;
    }
    if (parts[1] == "temp" && parts.size() == 3) {
        double t = 0;
        if (!number(parts[2], -127.75, 127.75, &t) || std::fmod(std::fabs(t) * 4, 1.0) != 0) {
            *error = "a temperature is -127.75..127.75 in steps of 0.25";
            return false;
        }
        const double a = std::fabs(t);
        (*record)[0] = 254;
        (*record)[1] = uint8_t(int(a)) | (t < 0 ? 0x80 : 0);
        (*record)[2] = uint8_t(std::lround((a - std::floor(a)) * 4));
        return true;
    }
    *error = "a bus module is SLOT:io8:IN:OUT or SLOT:temp:DEGREES";
    return false;
}

bool DeviceModel::HandleAccessory(const Bytes& r, std::vector<Piece>& out) {
    // Anything but a 262-byte F6 frame for type '>' returns false, so Dispatch handles it.
    if (options_.typeCode != '>' || r.size() != 262 || r[1] != 0xF6) return false;
    // Returning true consumes the block: nothing is stored, counted or answered.
    if (Sum(r.data() + 6, 256) != r[0]) return true;  // a damaged block is not taken
    outputBlock_.assign(r.begin() + 6, r.end());
    ++outputBlocks_;
    LogRequest("output block", r);
    // With outputNoAck the block is kept but no acknowledgement is sent.
    if (!options_.outputNoAck) Emit(Bytes{r[0]}, Shape::Ack, out);
    return true;
}

bool DeviceModel::HandleWifi(std::vector<Piece>& out) {
    if (!options_.wifiModule) return false;
    // Every buffered byte goes to the WiFi module as text and the buffer is cleared, so the binary
    // parser never runs while the module is enabled.
    const std::string answer = Wifi()->Receive(std::string(input_.begin(), input_.end()));
    input_.clear();
    if (!answer.empty()) out.push_back(Piece{Bytes(answer.begin(), answer.end()), 0});
    return true;
}

}  // namespace morvane::devsim
