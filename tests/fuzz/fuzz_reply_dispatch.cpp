// Random byte streams into the link's receive handler, in every request state.
//
// Input layout:
//   bytes 0-1  the request state: with the top bit set the low 15 bits are
//              taken as the state itself, otherwise they pick idle or one of
//              the states the link's conversations own
//   byte 2     device type (index into the type letters)
//   byte 3     firmware number
//   byte 4     flags: connection type (bits 0-1), Contact ID option off (2),
//              status reads (3), read after the version answer (4), 4800 baud
//              (5), short write (6), clock only (7)
//   then       chunks: a size byte and that many bytes; size 0 stands for a
//              link-timer expiry (the request of the state is sent again)
//
// The link runs without a port: its Transport discards what it sends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "config/configurator.h"
#include "foundation/view.h"
#include "config/config_image.h"
#include "app/link_wiring.h"
#include "link/device_link.h"

namespace {

using namespace morvane;

constexpr char kTypes[] = "GHIJKLNOPQdF";

// The image is 4 MiB; one copy serves every run (its content does not
// decide where the handler writes).
ConfigImage& SharedImage() {
    static ConfigImage image;
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Keep the user's settings out of reach.
    setenv("MORVANE_SETTINGS", "/tmp/morvane-fuzz-settings.ini", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const unsigned sel = unsigned(data[0]) << 8 | data[1];
    const uint8_t flags = data[4];

    Configurator form("\\software\\GSM\\fuzz");
    form.DeviceType = kTypes[data[2] % (sizeof kTypes - 1)];
    form.DeviceVersion = data[3];
    form.ConnectionType = (flags & 3) == 3 ? 0 : flags & 3;
    form.Use4800Baud = (flags & 0x20) != 0;
    form.StartAction = (flags & 0x10) ? Configurator::kStartRead : Configurator::kStartNothing;
    form.PortHandedOver = true;
    RecordingView view;
    DeviceLink link(form, SharedImage().Bytes(), view);
    LinkFormBinding binding(link, form);
    link.Engine().SetTransport([](std::span<const uint8_t>) {});
    // Any number, or one of the states the conversations own (or idle).
    const std::vector<int> states = link.Engine().AllStates();
    const size_t pick = sel % (states.size() + 1);
    const int state = (sel & 0x8000) ? int(sel & 0x7FFF) : pick == 0 ? 0 : states[pick - 1];
    if (flags & 4) form.Controls()[linkctl::ContactIdOption].checked = false;
    link.Engine().SetStatusReadFlag((flags & 8) != 0);
    if (flags & 0x40) link.Transfer().StartPstnSend();
    if (flags & 0x80) link.Transfer().StartClockSync();
    link.Engine().SetLinkOpen(true);

    // The state's request goes out first, as the sequencer would have sent it.
    link.Engine().SetTxCel(state);
    link.Engine().SequencerStep();
    if (link.TxCel() == 0) link.Engine().SetTxCel(state);  // a state that sends once and idles still gets the bytes

    size_t at = 5;
    while (at < size) {
        const size_t want = data[at++];
        if (want == 0) {
            if (link.TxCel() != 130 && link.TxCel() != 403) link.Engine().SetRxCount(0);
            link.Engine().SequencerStep();
            continue;
        }
        const size_t n = std::min(want, size - at);
        link.Engine().ReplyBytes(std::span<const uint8_t>(data + at, size_t(int(n))));
        at += n;
    }
    return 0;
}
