#include <iostream>

#include "cli/commands.h"
#include "cli/device_command.h"

namespace morvane::cli {

int StatusCommand(const Options&) {
    std::cerr << "error: status is not available yet\n";
    return kExitTransfer;
}

int MonitorCommand(const Options&) {
    std::cerr << "error: monitor is not available yet\n";
    return kExitTransfer;
}

}  // namespace morvane::cli
