// The simulated device with its sample configuration, read and decoded by
// morvane-cli as the main job does: the pages show the sample's values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devsim/sample_config.h"
#include "foundation/sim_process.h"
#include "support/test_support.h"

namespace morvane {
namespace {

// The test runs twice. In the first case it starts a simulator itself with --sample-config. In the
// second the tool starts its own through --sim, with the sample configuration asked for by the
// environment variable. Each run reads the memory into a file and decodes it as type H.
TEST(CliSampleDevice, ReadAndDecodeShowTheSampleConfiguration) {
    struct Case {
        const char* name;
        bool option;  // --sample-config on a device of the test's own, or the
                      // environment through the tool's --sim
    };
    // Each case has its own temporary folder and simulator, so the two reads share no file or
    // device.
    for (const Case& c : {Case{"option", true}, Case{"environment", false}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        SimProcess sim;
        std::vector<std::string> args = {test::BinDir() + "/morvane-cli"};
        std::vector<std::string> env = test::ProgramEnv(dir);
        if (c.option) {
            ASSERT_TRUE(sim.Start({"--type", "H", "--sample-config"}, test::BinDir() + "/morvane-devsim")) << sim.Error();
            args.insert(args.end(), {"--port", sim.PortPath()});
        } else {
            args.insert(args.end(), {"--sim", "H"});
            env.push_back("MORVANE_DEVSIM_SAMPLE_CONFIG=1");
        }
        args.insert(args.end(), {"--timeout", "20", "read", "--out", dir.File("sample.dat")});
        const test::ProgramResult read = test::RunProgram(args, env, 120000);
        ASSERT_EQ(read.status, 0) << read.err;
        // decode is given only the type and the file the read wrote, so it sees what the read
        // saved.
        const test::ProgramResult decoded =
            test::RunCli(dir, {"--type", "H", "decode", dir.File("sample.dat")}, 60000);
        ASSERT_EQ(decoded.status, 0) << decoded.err;
        // The phone numbers are checked against the sample's own table: MaskEdit1 to MaskEdit8
        // hold kSamplePhoneNumbers[0] to [7].
        for (int n = 0; n < 8; ++n) {
            const std::string line = "\"MaskEdit" + std::to_string(n + 1) + "\": \"" +
                                     devsim::kSamplePhoneNumbers[n] + "\"";
            EXPECT_NE(decoded.out.find(line), std::string::npos) << line;
        }
        // These are fixed sample values as decode prints them: the port is a quoted string and
        // S1GPRS is a bare true.
        for (const char* line : {"\"Edit2\": \"Minta Kft.\"", "\"riasztas\": \"Riasztas: bejarati ajto\"",
                                 "\"APNNAME1\": \"internet\"", "\"IPCIM1\": \"alarm.example.com\"",
                                 "\"IPPORT1\": \"53500\"", "\"S1GPRS\": true"})
            EXPECT_NE(decoded.out.find(line), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace morvane
