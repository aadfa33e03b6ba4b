#pragma once
// What the owner of a device link hands it: the device as the launcher
// found it (type, firmware, connection, start action) and the link's
// settings (ports, the reseller rule). The identity answer updates the
// firmware number; everything else is the owner's to change.
#include <string>

namespace morvane {

class DeviceContext {
public:
    // StartAction values.
    static constexpr int kStartRead = 0;      // perform "Olvasás" after the identity read
    static constexpr int kStartDefaults = 1;  // "Elküldés" and the default code tables and zones
    static constexpr int kStartNothing = 2;   // fast start
    static constexpr int kStartUsed = 255;    // taken once already

    // Connection types.
    static constexpr int kUsb = 0;
    static constexpr int kBluetooth = 1;
    static constexpr int kInternet = 2;

    virtual ~DeviceContext() = default;

    int DeviceType = 0;          // type letter as a character code
    int DeviceVersion = 0;       // firmware number, 92 meaning 9.2
    bool DemoMode = false;       // no device: the sequencer sends nothing
    int StartAction = kStartRead;
    int ConnectionType = kUsb;   // 0 "USB", 1 "Bluetooth", 2 "Internet"
    std::string DeviceFilter;    // the launcher's device filter ("ALL" accepts every model)
    bool Use4800Baud = false;    // the launcher's "GPS" box: 4800 baud instead of 9600
    // Set when the launcher has closed its own port for good: only then may the
    // configurator open its port (the two are never open at the same time).
    bool PortHandedOver = false;

    // "Contact ID tábla küldése/olvasása": whether full transfers move the
    // Contact ID tables. The owner answers from its option.
    virtual bool ContactIdOptionOn() const { return true; }
};

struct LinkSettings {
    std::string storedPort;    // the "comport" setting ("" means "COM1")
    std::string portOverride;  // "specfunc.txt" line 2, or a device path given by the caller
    bool resellerFlag = false; // "company" begins with "*": bytes 384..399 are written
};

}  // namespace morvane
