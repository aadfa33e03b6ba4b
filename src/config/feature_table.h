#pragma once
// The feature table that shapes the configurator to the firmware number and
// type letter the identity answer gave, and the built-in firmware image
// versions.
#include <string>
#include <vector>

#include "config/firmware_images.h"
#include "foundation/view.h"

namespace morvane {

enum class FeatureAction { Hide, Show, Enable, Disable, Uncheck, Clear };

struct FeatureEffect {
    FeatureAction action;
    const char* control;  // control key: caption, "page:<caption>" or "menu:<caption>"
};

struct FeatureRow {
    int number;
    bool (*applies)(int version, int type);
    std::vector<FeatureEffect> effects;
};

// The rows in the order they are applied.
const std::vector<FeatureRow>& FeatureTable();
// Applies every row whose condition holds (rows only hide or show; nothing
// hidden by an earlier answer is restored).
void ApplyFeatureTable(ControlSet& controls, int version, int type);

// The firmware image the program holds for a device type (the slot file of
// the firmware folders, config/firmware_images.h) and its version from the
// folders' manifest. `version` is the device's firmware number where it
// chooses the slot (a Tarvex before 9.3 takes slot 6, a Tarvex 4G on 9.2
// slot 7).
struct InstalledFirmware {
    int slot = 0;           // 0: the type has no image
    bool installed = false; // the slot's file is in a firmware folder
    std::string text;       // "9.5.10"
    int number = 0;         // 95 (0: none to compare with)
};
InstalledFirmware InstalledFirmwareFor(int type, int version,
                                       const std::vector<std::string>& folders = FirmwareFolders());
// Whether the image the program holds for the type is newer than the
// device's firmware: 1 or 0, and -1 for types that leave the hint as it is.
// With no image installed for the type there is nothing newer to offer (0).
int NewFirmwareHintFor(int type, int version, const std::vector<std::string>& folders = FirmwareFolders());

// "Firmware: 9.3"
std::string FirmwareText(int version);

}  // namespace morvane
