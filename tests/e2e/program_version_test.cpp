// The programs' --version: given with no number after it, each program names
// itself and the project's version; given a number, it stays the firmware
// number the scripts pass (also spelt --firmware-version).
#include <gtest/gtest.h>

#include <string>

#include "foundation/sim_process.h"
#include "morvane/build_info.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::BinDir;
using test::RunProgram;
using test::TempDir;

TEST(ProgramVersion, EachToolNamesTheProjectVersion) {
    for (const std::string name : {"morvane-cli", "morvane-devsim", "morvane-relaysim"}) {
        SCOPED_TRACE(name);
        const test::ProgramResult r = RunProgram({BinDir() + "/" + name, "--version"}, {}, 20000);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, name + " " + kProgramVersion + "\n");
        // Another option after it: still the question for the version.
        const test::ProgramResult again = RunProgram({BinDir() + "/" + name, "--version", "--help"}, {}, 20000);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, name + " " + kProgramVersion + "\n");
    }
}

// The simulated device reports the firmware number given in either spelling,
// and the command-line tool records it in the files it makes.
TEST(ProgramVersion, AFirmwareNumberAfterTheOptionIsTheDevicesFirmware) {
    TempDir dir;
    for (const std::string spelling : {"--version", "--firmware-version"}) {
        SCOPED_TRACE(spelling);
        SimProcess sim;
        ASSERT_TRUE(sim.Start({"--type", "H", spelling, "91"}, BinDir() + "/morvane-devsim")) << sim.Error();
        const test::ProgramResult id = test::RunCli(dir, {"--port", sim.PortPath(), "identify"}, 60000);
        EXPECT_EQ(id.status, 0) << id.err;
        EXPECT_EQ(id.out, "type=H firmware=9.1\n");

        test::WriteFile(dir.File("empty.json"), "{}");
        const std::string out = dir.File("fw" + spelling + ".dat");
        const test::ProgramResult enc =
            test::RunCli(dir, {"--type", "H", spelling, "91", "encode", dir.File("empty.json"), "--out", out}, 60000);
        ASSERT_EQ(enc.status, 0) << enc.err;
        const std::string file = test::ReadFile(out);
        ASSERT_GT(file.size(), 254u);
        EXPECT_EQ(uint8_t(file[254]), 91);
    }
}

}  // namespace
}  // namespace morvane
