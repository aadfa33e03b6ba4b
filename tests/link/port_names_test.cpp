/*
 * Tests how COM names, COM numbers and device paths map onto each other. ComNameForNumber and
 * ComNumber convert both ways, and EnumerateSerialDevices lists the serial devices found in the
 * directory named by MORVANE_DEV_DIR. ResolvePortName turns COMn into the nth listed device. Each
 * test fills a TempDir with files, points the variable at it through ScopedEnv for the test's
 * scope, and then checks the listing order, the COM resolution and which command-line names
 * PortArgument accepts.
 */
#include "link/port_names.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace morvane {
namespace {

using test::ScopedEnv;
using test::TempDir;

// Creates, or truncates and rewrites, a one-byte file so the name exists in the directory.
void Touch(const std::string& path) { std::ofstream(path).put('\0'); }

TEST(PortNames, ComNamesAndNumbers) {
    const struct {
        int n;
        std::string name;
    } stored[] = {{1, "COM1"}, {9, "COM9"}, {10, "\\\\.\\COM10"}, {12, "\\\\.\\COM12"}, {512, "\\\\.\\COM512"}};
    for (const auto& c : stored) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComNameForNumber(c.n), c.name);
        EXPECT_EQ(ComNumber(c.name), c.n);
    }
    // Every number from 1 to 512 must survive the round trip through its name.
    for (int n = 1; n <= 512; ++n) ASSERT_EQ(ComNumber(ComNameForNumber(n)), n);

    const struct {
        std::string name;
        std::optional<int> n;
    } parsed[] = {
        {"COM10", 10},       {"\\\\.\\COM3", 3}, {"com3", std::nullopt}, {"COM", std::nullopt},
        {"COM3a", std::nullopt}, {"COMx", std::nullopt}, {"COM0", std::nullopt}, {"", std::nullopt},
        {" COM3", std::nullopt}, {"\\\\.\\", std::nullopt}, {"/dev/ttyUSB0", std::nullopt},
        {"COM99999999999", std::nullopt},
    };
    for (const auto& c : parsed) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComNumber(c.name), c.n);
    }

    EXPECT_EQ(DisplayPortName("\\\\.\\COM12"), "COM12");
    EXPECT_EQ(DisplayPortName("COM3"), "COM3");
    EXPECT_EQ(DisplayPortName("/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_TRUE(IsDevicePath("/dev/pts/3"));
    EXPECT_FALSE(IsDevicePath("COM3"));
    EXPECT_FALSE(IsDevicePath(""));
}

TEST(PortNames, DevicesAreListedByKindThenNumberAndResolveAsComPorts) {
    TempDir dev;
    // The order here is mixed on purpose. The expected listing groups ttyUSB, ttyACM, rfcomm and
    // ttyS in that order, each sorted by number, so 2 comes before 10.
    for (const char* name : {"ttyS10", "ttyUSB10", "rfcomm0", "ttyUSB2", "ttyS2", "ttyACM0", "ttyUSB0", "ttyS0",
                             // not serial ports of ours
                             "tty0", "ttyUSB", "ttyUSBx", "ttyACM1.lock", "ptmx", "null"}) {
        Touch(dev.File(name));
    }
    std::filesystem::create_directories(dev.File("serial/by-id"));
    // The by-id link name points at ttyUSB2 and becomes that device's detail.
    std::filesystem::create_symlink("../../ttyUSB2", dev.File("serial/by-id/usb-Adapter_A1-if00-port0"));
    ScopedEnv env("MORVANE_DEV_DIR", dev.Path());

    const auto devices = EnumerateSerialDevices();
    const struct {
        const char* name;
        const char* kind;
        const char* detail;
    } expected[] = {
        {"ttyUSB0", "USB serial", ""},       {"ttyUSB2", "USB serial", "usb-Adapter_A1-if00-port0"},
        {"ttyUSB10", "USB serial", ""},      {"ttyACM0", "USB modem (ACM)", ""},
        {"rfcomm0", "Bluetooth", ""},        {"ttyS0", "built-in", ""},
        {"ttyS2", "built-in", ""},           {"ttyS10", "built-in", ""},
    };
    ASSERT_EQ(devices.size(), std::size(expected));
    for (size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(devices[i].path, dev.File(expected[i].name));
        EXPECT_EQ(devices[i].kind, expected[i].kind);
        EXPECT_EQ(devices[i].detail, expected[i].detail);
        // COM(i+1) resolves to the i-th listed entry. For example, COM3 is index 2, which is
        // ttyUSB10.
        EXPECT_EQ(ResolvePortName(ComNameForNumber(static_cast<int>(i) + 1)), dev.File(expected[i].name));
    }
    EXPECT_EQ(ResolvePortName("COM3"), dev.File("ttyUSB10"));
    EXPECT_EQ(ResolvePortName("\\\\.\\COM3"), dev.File("ttyUSB10"));
    // Only eight devices are listed, so COM9 and COM10 resolve to nothing.
    EXPECT_EQ(ResolvePortName("COM9"), std::nullopt);
    EXPECT_EQ(ResolvePortName("\\\\.\\COM10"), std::nullopt);
    EXPECT_EQ(ResolvePortName("/dev/pts/7"), "/dev/pts/7");
    // A bare device name is neither a COM name nor a path, so it does not resolve.
    EXPECT_EQ(ResolvePortName("ttyUSB0"), std::nullopt);
    EXPECT_TRUE(HasVirtualComPort());
}

// Only a ttyUSB or ttyACM device counts. rfcomm and ttyS entries alone give false, as does an
// empty directory.
TEST(PortNames, VirtualComPortNeedsAUsbDevice) {
    const struct {
        std::vector<std::string> files;
        bool expected;
    } cases[] = {
        {{}, false},
        {{"rfcomm0", "ttyS0"}, false},
        {{"rfcomm0", "ttyACM3"}, true},
        {{"ttyUSB7"}, true},
    };
    for (const auto& c : cases) {
        TempDir dev;
        for (const auto& f : c.files) Touch(dev.File(f));
        ScopedEnv env("MORVANE_DEV_DIR", dev.Path());
        EXPECT_EQ(HasVirtualComPort(), c.expected) << c.files.size();
    }
    // A missing directory yields an empty list, so even COM1 has nothing behind it.
    ScopedEnv missing("MORVANE_DEV_DIR", "/nonexistent-morvane-dev");
    EXPECT_TRUE(EnumerateSerialDevices().empty());
    EXPECT_EQ(ResolvePortName("COM1"), std::nullopt);
}

// A command-line port name is a COM name or a path; a name that is neither
// gives nothing to open, whatever the system's first port is.
TEST(PortNames, PortArgumentTakesComNamesAndPathsOnly) {
    TempDir dev;
    Touch(dev.File("ttyS0"));
    Touch(dev.File("ttyUSB0"));
    ScopedEnv env("MORVANE_DEV_DIR", dev.Path());
    const std::string cwd = std::filesystem::current_path().string();
    // Relative names are resolved against the working directory, so the test moves into the device
    // directory and restores the old one at the end.
    std::filesystem::current_path(dev.Path());
    const struct {
        std::string name;
        std::optional<std::string> port;
    } cases[] = {
        {"COM1", "COM1"},
        {"COM7", "COM7"},  // no device behind it: opening it says so
        {"\\\\.\\COM12", "\\\\.\\COM12"},
        {"/dev/pts/3", "/dev/pts/3"},
        {"/no/such/tty", "/no/such/tty"},  // opening it gives the system's reason
        {"ttyUSB0", dev.File("ttyUSB0")},  // an existing relative path
        {"./ttyS0", dev.File("ttyS0")},
        {"not a port", std::nullopt},
        {"ttyUSB9", std::nullopt},
        {"COMx", std::nullopt},
        {"com1", std::nullopt},
        {"COM0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // COM names and absolute paths pass through unchanged, even with no device behind them. A
        // relative name is accepted only if the file exists, and then comes back as its full path
        // under the directory.
        EXPECT_EQ(PortArgument(c.name), c.port);
    }
    // Restores the working directory so later tests do not run inside the temporary directory.
    std::filesystem::current_path(cwd);
}

}  // namespace
}  // namespace morvane
