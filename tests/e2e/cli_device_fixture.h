#pragma once
// The command-line tool against a simulated device on a pseudo-terminal that
// logs every request it takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/sim_process.h"
#include "support/test_support.h"

namespace morvane::test {

class CliDeviceTest : public ::testing::Test {
protected:
    // Starts the device with its options; it ends by itself after two minutes.
    void StartDevice(std::vector<std::string> args) {
        args.insert(args.end(), {"--log", DeviceLog(), "--exit-after", "120"});
        ASSERT_TRUE(sim.Start(args, BinDir() + "/morvane-devsim")) << sim.Error();
    }
    std::string DeviceLog() const { return dir.File("device.log"); }
    // The requests the device took: "name<TAB>HEX" per line.
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        const std::string log = ReadFile(DeviceLog());
        size_t start = 0;
        while (start < log.size()) {
            size_t end = log.find('\n', start);
            if (end == std::string::npos) end = log.size();
            const std::string line = log.substr(start, end - start);
            const size_t tab = line.find('\t');
            if (tab != std::string::npos) out.push_back(line.substr(tab + 1));
            start = end + 1;
        }
        return out;
    }
    // The bytes of the requests of one name, in order.
    std::vector<std::string> RequestsNamed(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& r : Requests())
            if (r.starts_with(name + "\t")) out.push_back(r.substr(name.size() + 1));
        return out;
    }
    // The tool on the device's port, with the options given before the
    // command's.
    ProgramResult CliOnDevice(std::vector<std::string> lead, std::vector<std::string> args, int timeoutMs) {
        lead.insert(lead.begin(), {"--port", sim.PortPath()});
        args.insert(args.begin(), lead.begin(), lead.end());
        return RunCli(dir, args, timeoutMs);
    }

    TempDir dir;
    SimProcess sim;
};

}  // namespace morvane::test
