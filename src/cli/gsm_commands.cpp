#include <iostream>

#include "cli/commands.h"
#include "cli/device_command.h"

namespace morvane::cli {

int IdentifyCommand(const Options&) { return kExitTransfer; }
int GsmCommand(const Options&) { return kExitTransfer; }
int RestartCommand(const Options&) { return kExitTransfer; }
int ClockSyncCommand(const Options&) { return kExitTransfer; }

}  // namespace morvane::cli
