// The device's maintenance requests: the processor identification, the
// legacy raw transfer (firmware image or sound memory, 256-byte blocks
// without header, each answered with the low byte of the page it went to),
// the FPGA start, and the faults of block acknowledgements. Framed blocks
// are ordinary page writes (command 0xF6) and page reads serve "Read ALL".
#include <algorithm>

#include "devsim/devsim.h"

namespace morvane::devsim {

namespace {
constexpr uint8_t kFirmwareAnswer = 0xAB;
constexpr uint8_t kFirmwareAccepted = 0xAC;
}  // namespace

Bytes DeviceModel::ProcessorAnswer() const {
    const int type = options_.typeCode;
    // An "N" device with the A7672 module reports its processor number + 16.
    const int defaults[4] = {type == 'I' ? 12 : type == 'N' ? 26 : 10, type, options_.version, 3};
    Bytes b(4);
    for (int i = 0; i < 4; ++i) b[size_t(i)] = static_cast<uint8_t>(options_.processor[i] >= 0 ? options_.processor[i] : defaults[i]);
    return b;
}

bool DeviceModel::HandleMaintenance(const Bytes& r, std::vector<Piece>& out) {
    const uint8_t c = r[1], b = r[2], d = r[3];
    switch (c) {
    case 0xF8: {  // processor identification
        const Bytes p = ProcessorAnswer();
        Emit(Frame(p[0], p[1], p[2], p[3]), Shape::Frame, out);
        return true;
    }
    case 0xF9:  // load the FPGA from the image; the device starts again at 9600 baud
        ++fpgaStarts_;
        lastFpgaVariant_ = b;
        lineBaud_ = 9600;
        return true;
    case 0xFA:  // raw blocks follow, from page B:D on
        rawPage_ = int(b) << 8 | d;
        Emit(Frame(kFirmwareAnswer, kFirmwareAccepted, b, d), Shape::Frame, out);
        return true;
    default:
        return false;
    }
}

bool DeviceModel::TakeRawBlock(std::vector<Piece>& out) {
    if (input_.size() < 256) return false;
    const Bytes block(input_.begin(), input_.begin() + 256);
    input_.erase(input_.begin(), input_.begin() + 256);
    ++requests_;
    ++rawBlocks_;
    const int page = rawPage_;
    rawPage_ = (rawPage_ + 1) & 0xFFFF;
    if (options_.silentAfter >= 0 && requests_ > options_.silentAfter) {
        LogRequest("unanswered (silent) raw block", block);
        return true;
    }
    LogRequest("raw block", block);
    WriteRange(PageOffset(static_cast<uint16_t>(page)), block);
    Emit(Bytes{static_cast<uint8_t>(page & 0xFF)}, Shape::Ack, out);
    return true;
}

// True when the acknowledgement is left out; a damaged one is changed in place.
bool DeviceModel::AckFault(Bytes& reply) {
    if (options_.dropAck > 0 && Uniform() < options_.dropAck) {
        LogRequest("acknowledgement dropped", reply);
        return true;
    }
    if (options_.corruptAck > 0 && Uniform() < options_.corruptAck) {
        reply.back() = static_cast<uint8_t>(reply.back() ^ static_cast<uint8_t>(1 + Below(255)));
        LogRequest("acknowledgement damaged", reply);
    }
    return false;
}

}  // namespace morvane::devsim
