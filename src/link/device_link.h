#pragma once
// The configurator's device link: the engine with every conversation
// registered on it. Owners reach the engine for the port, the timers and the
// request state, and each conversation for its commands and events.
#include <span>

#include "link/config_transfer.h"
#include "link/device_commands.h"
#include "link/engine.h"
#include "link/event_log.h"
#include "link/firmware.h"
#include "link/gsm_commands.h"
#include "link/identity.h"
#include "link/monitor.h"
#include "link/relay.h"
#include "link/sim_commands.h"
#include "link/sound.h"
#include "link/status.h"
#include "link/test_bench.h"

namespace morvane {

class DeviceLink {
public:
    DeviceLink(DeviceContext& device, std::span<uint8_t> memory, View& view);
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    LinkEngine& Engine() { return engine_; }
    const LinkEngine& Engine() const { return engine_; }
    ConfigTransfer& Transfer() { return transfer_; }
    Identity& Identify() { return identity_; }
    GsmCommands& Gsm() { return gsm_; }
    SimCommands& Sim() { return sim_; }
    DeviceCommands& Commands() { return commands_; }
    StatusPoll& Status() { return status_; }
    Monitor& MonitorMode() { return monitor_; }
    EventLog& Log() { return log_; }
    SoundTransfer& Sound() { return sound_; }
    FirmwareUpdate& Firmware() { return firmware_; }
    TestBench& Bench() { return bench_; }
    Relay& Internet() { return relay_; }

    // The request state, the most asked question of the owners.
    int TxCel() const { return engine_.TxCel(); }

private:
    LinkEngine engine_;
    GsmCommands gsm_{engine_};
    SimCommands sim_{engine_, gsm_};
    ConfigTransfer transfer_{engine_};
    Identity identity_{engine_, gsm_};
    DeviceCommands commands_{engine_};
    StatusPoll status_{engine_};
    Monitor monitor_{engine_};
    EventLog log_{engine_};
    SoundTransfer sound_{engine_};
    FirmwareUpdate firmware_{engine_};
    TestBench bench_{engine_};
    Relay relay_{engine_};
};

}  // namespace morvane
