#include <iostream>

#include "cli/commands.h"
#include "cli/device_command.h"

namespace morvane::cli {

int LogCommand(const Options&) {
    std::cerr << "error: log is not available yet\n";
    return kExitTransfer;
}

int SignalCommand(const Options&) {
    std::cerr << "error: signal is not available yet\n";
    return kExitTransfer;
}

}  // namespace morvane::cli
