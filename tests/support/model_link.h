#pragma once
// The configurator's link against the simulated device in the same process
// (no port): every request the link sends is answered by the device model
// and the answer is fed back, one event per answer (or per byte).
#include <deque>
#include <string>
#include <vector>

#include "app/link_wiring.h"
#include "config/config_image.h"
#include "config/configurator.h"
#include "devsim/devsim.h"
#include "foundation/view.h"
#include "link/device_link.h"

namespace morvane::test {

struct ModelLink {
    Configurator form{"\\software\\GSM\\test"};
    ConfigImage image;
    RecordingView view;
    DeviceLink link{form, image.Bytes(), view};
    LinkFormBinding binding{link, form};
    devsim::DeviceModel model;
    bool answer = true;
    std::vector<devsim::Bytes> sent;
    std::deque<devsim::Bytes> replies;

    explicit ModelLink(devsim::Options o = {}) : model(o) {
        form.DeviceType = o.typeCode;
        form.DeviceVersion = o.version;
        form.StartAction = Configurator::kStartNothing;
        form.PortHandedOver = true;
        link.Engine().SetTransport([this](std::span<const uint8_t> b) {
            const uint8_t* p = b.data();
            const int n = int(b.size());
            sent.emplace_back(p, p + n);
            if (!answer) return;
            devsim::Bytes r = model.Feed(sent.back());
            if (!r.empty()) replies.push_back(std::move(r));
        });
    }
    bool byteWise = false;  // answers arrive one byte per receive event
    // Feeds the device's answers back until the link is idle; runs the link
    // timer only when no answer is waiting. Returns the timer ticks used.
    int RunToIdle(int maxTicks = 20000) {
        return RunUntil([this] { return link.TxCel() == 0; }, maxTicks);
    }
    template <typename Done>
    int RunUntil(Done done, int maxTicks = 20000) {
        int ticks = 0;
        while (ticks < maxTicks) {
            if (!replies.empty()) {
                devsim::Bytes& r = replies.front();
                if (byteWise && r.size() > 1) {
                    const uint8_t b = r.front();
                    r.erase(r.begin());
                    link.Engine().ReplyBytes(std::span<const uint8_t>(&b, size_t(1)));
                    continue;
                }
                devsim::Bytes whole = std::move(r);
                replies.pop_front();
                link.Engine().ReplyBytes(std::span<const uint8_t>(whole.data(), size_t(int(whole.size()))));
                continue;
            }
            if (done()) break;
            link.Engine().LinkTick();
            ++ticks;
        }
        return ticks;
    }
    // The requests sent, as text (AT commands) or hex (frames).
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        for (const devsim::Bytes& r : sent) {
            const bool text = !r.empty() && r[0] == 'A';
            out.push_back(text ? std::string(r.begin(), r.end()) : devsim::Hex(r));
        }
        return out;
    }
    void Feed(const devsim::Bytes& b) { link.Engine().ReplyBytes(std::span<const uint8_t>(b.data(), size_t(int(b.size())))); }
};

}  // namespace morvane::test
