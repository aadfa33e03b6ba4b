#include "link/device_link.h"

namespace morvane {

DeviceLink::DeviceLink(DeviceContext& device, std::span<uint8_t> memory, View& view) : engine_(device, memory, view) {
    for (Conversation* c : std::initializer_list<Conversation*>{&transfer_, &identity_, &gsm_, &sim_, &commands_, &status_,
                                                                &monitor_, &log_, &sound_, &firmware_, &bench_})
        engine_.Add(*c);
    engine_.SetRelay(&relay_);
    // Texts typed in the monitor window go over the relay as device data.
    monitor_.SetRelayPath([this](std::span<const uint8_t> bytes) { relay_.SendTyped(bytes); });
}

}  // namespace morvane
