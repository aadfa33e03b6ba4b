// The link over a real pseudo-terminal: the simulated device on the other
// side, hosted by PollLoop as the command-line tool does.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "config/configurator.h"
#include "link/poll_loop.h"
#include "foundation/view.h"
#include "config/config_image.h"
#include "devsim/devsim.h"
#include "app/link_wiring.h"
#include "link/device_link.h"
#include "support/link_support.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

using Form = test::LinkForm;

// Compares the image with the model's memory over [from, to) at the same offsets. The tests call
// it only while holding device.Lock().
bool SameBytes(const ConfigImage& image, const devsim::DeviceModel& model, uint32_t from, uint32_t to) {
    return std::equal(image.Data() + from, image.Data() + to, model.Memory().begin() + from);
}

// A fixed seed gives the same device memory on every run, and bytes 0xFE and 0xFF keep the values
// the model set. The read is checked over 0..0x800, 0x350000..0x350400 and 0x354000..0x355000. The
// write is checked over one page more at 0x350000.
TEST(LinkE2ETest, FullReadAndWriteAgainstTheSimulatedDevice) {
    test::TempDir dir;
    test::ScopedEnv settings("MORVANE_SETTINGS", dir.File("settings.ini"));
    devsim::Options o;
    o.typeCode = 'H';
    o.version = 93;
    devsim::DeviceModel model(o);
    std::mt19937 rng(7);
    for (uint32_t a = 0; a < 0x800; ++a)
        if (a != 0xFE && a != 0xFF) model.Write(a, uint8_t(rng()));
    for (uint32_t a = 0x350000; a < 0x355000; ++a) model.Write(a, uint8_t(rng()));
    test::PtyLinkForm pty(model, 'H', 93);
    ASSERT_TRUE(pty.started) << pty.error;
    devsim::PtyDevice& device = pty.device;
    Form& f = pty.f;
    PollLoop& loop = pty.loop;

    f.link.Transfer().StartRead();
    // RunUntil returns false on timeout. TxCel back at 0 marks the end of the transfer.
    ASSERT_TRUE(loop.RunUntil([&] { return f.link.TxCel() == 0; }, 60s)) << "TxCel " << f.link.TxCel();
    EXPECT_EQ(f.form.StatusPanels[3], "Successful readout!");
    EXPECT_TRUE(f.link.Engine().LinkOpen());
    {
        auto lock = device.Lock();
        EXPECT_TRUE(SameBytes(f.image, model, 0, 0x800));
        EXPECT_TRUE(SameBytes(f.image, model, 0x350000, 0x350400));
        EXPECT_TRUE(SameBytes(f.image, model, 0x354000, 0x355000));
    }

    for (uint32_t a = 0; a < 0x800; ++a)
        if (a != 0xFE && a != 0xFF) f.image[a] = uint8_t(rng());
    for (uint32_t a = 0x350000; a < 0x355000; ++a) f.image[a] = uint8_t(rng());
    f.link.Transfer().StartWrite();
    ASSERT_TRUE(loop.RunUntil([&] { return f.link.TxCel() == 0; }, 60s)) << "TxCel " << f.link.TxCel();
    EXPECT_EQ(f.form.StatusPanels[3], "Data sent successful!");
    {
        auto lock = device.Lock();
        EXPECT_TRUE(SameBytes(f.image, model, 0, 0x800));
        EXPECT_TRUE(SameBytes(f.image, model, 0x350000, 0x350500));
        EXPECT_TRUE(SameBytes(f.image, model, 0x354000, 0x355000));
        // A twelve-character clock text on the device shows that the write also sent the clock
        // frame.
        EXPECT_EQ(model.ClockText().size(), 12u);
    }
    // The idle wait runs out and the link closes its port.
    ASSERT_TRUE(loop.RunUntil([&] { return !f.link.Engine().LinkOpen(); }, 30s));
    EXPECT_FALSE(f.link.Engine().Port().IsOpen());
}

// Full read and write of each transfer form over a pseudo-terminal: the
// requests the device received follow the orders, and the image and the
// device's memory agree afterwards.
struct PtyTransferCase {
    char type;
    int version;
    bool cid;
};

class PtyTransferTest : public ::testing::TestWithParam<PtyTransferCase> {};

TEST_P(PtyTransferTest, ReadAndWriteFollowTheOrders) {
    const PtyTransferCase c = GetParam();
    test::TempDir dir;
    test::ScopedEnv settings("MORVANE_SETTINGS", dir.File("settings.ini"));
    devsim::Options o;
    o.typeCode = c.type;
    o.version = c.version;
    devsim::DeviceModel model(o);
    // The seed mixes version and type so each case gets its own memory contents.
    std::mt19937 rng(c.version * 31 + c.type);
    for (uint32_t a = 0; a < 0x2000; ++a)
        if (a != 0xFE && a != 0xFF) model.Write(a, uint8_t(rng()));
    for (uint32_t a = 0x340000; a < 0x355000; ++a) model.Write(a, uint8_t(rng()));
    test::PtyLinkForm pty(model, c.type, c.version);
    ASSERT_TRUE(pty.started) << pty.error;
    devsim::PtyDevice& device = pty.device;
    Form& f = pty.f;
    PollLoop& loop = pty.loop;
    f.form.Controls()[linkctl::ContactIdOption].checked = c.cid;
    const TransferOptions opts{c.type, c.version, c.cid, false};
    // Takes the device's request log under its lock and then clears it, so each phase is compared
    // only against its own requests.
    auto requests = [&] {
        auto lock = device.Lock();
        std::vector<devsim::Bytes> out;
        for (const auto& e : model.RequestLog()) out.push_back(e.bytes);
        model.ClearRequestLog();
        return out;
    };
    // Units map to 256-byte pages through PageOffset. The exceptions are states 100 and 101, whose
    // units are single byte addresses, and state 103, whose units are 32-byte records at u times
    // 32.
    auto sameUnits = [&](const std::vector<TransferPhase>& order) {
        auto lock = device.Lock();
        for (const TransferPhase& p : order)
            for (int u : p.units) {
                uint32_t offset = PageOffset(u), size = 256;
                if (p.txCel == 100 || p.txCel == 101) offset = uint32_t(u), size = 1;
                if (p.txCel == 103) offset = uint32_t(u) * 32, size = 32;
                if (!std::equal(f.image.Data() + offset, f.image.Data() + offset + size,
                                model.Memory().begin() + offset))
                    return ::testing::AssertionFailure() << "state " << p.txCel << " unit " << u;
            }
        return ::testing::AssertionSuccess();
    };

    f.link.Transfer().StartRead();
    ASSERT_TRUE(loop.RunUntil([&] { return f.link.TxCel() == 0; }, 120s)) << "TxCel " << f.link.TxCel();
    EXPECT_EQ(f.form.StatusPanels[3], "Successful readout!");
    EXPECT_EQ(test::Phases(requests()), FullReadOrder(opts));
    EXPECT_TRUE(sameUnits(FullReadOrder(opts)));

    // Type 'd' is only read, so the write phase and its clock check are skipped for it.
    if (c.type != 'd') {
        for (uint32_t a = 0; a < 0x800; ++a)
            if (a != 0xFE && a != 0xFF) f.image[a] = uint8_t(rng());
        for (uint32_t a = 0x340000; a < 0x355000; ++a) f.image[a] = uint8_t(rng());
        f.link.Transfer().StartWrite();
        ASSERT_TRUE(loop.RunUntil([&] { return f.link.TxCel() == 0; }, 120s)) << "TxCel " << f.link.TxCel();
        EXPECT_EQ(test::Phases(requests()), FullWriteOrder(opts));
        EXPECT_TRUE(sameUnits(FullWriteOrder(opts)));
        auto lock = device.Lock();
        EXPECT_EQ(model.ClockText().size(), 12u);
    }
}

// The cases cover types H, J, Q and d, an older H firmware, and J and Q both with and without the
// Contact ID option.
INSTANTIATE_TEST_SUITE_P(Forms, PtyTransferTest,
                         ::testing::Values(PtyTransferCase{'H', 93, true}, PtyTransferCase{'J', 85, true},
                                           PtyTransferCase{'J', 85, false}, PtyTransferCase{'Q', 93, true},
                                           PtyTransferCase{'Q', 93, false}, PtyTransferCase{'H', 72, true},
                                           PtyTransferCase{'d', 90, true}));

TEST(LinkE2ETest, ModuleInformationOverThePortWithAnswersInPieces) {
    test::TempDir dir;
    test::ScopedEnv settings("MORVANE_SETTINGS", dir.File("settings.ini"));
    devsim::Options o;
    o.fragment = true;  // every answer in up to four pieces with gaps
    o.seed = 11;
    devsim::DeviceModel model(o);
    test::PtyLinkForm pty(model, 'H', 93, 9600);
    ASSERT_TRUE(pty.started) << pty.error;
    Form& f = pty.f;
    PollLoop& loop = pty.loop;
    f.link.Identify().OpenModuleInfo();
    f.link.Identify().StartModuleInfo();
    ASSERT_TRUE(loop.RunUntil([&] { return f.link.TxCel() == 0; }, 60s)) << "TxCel " << f.link.TxCel();
    // Pieces may be taken for a while as incomplete, never as a wrong text.
    EXPECT_EQ(f.link.Identify().ModuleInfo().Text(modinfo::Imei), "356938035643809");
    EXPECT_EQ(f.link.Identify().ModuleInfo().Text(modinfo::Software), "Revision:1418B05MVR200C24");
    EXPECT_EQ(f.link.Identify().ModuleInfo().Text(modinfo::Jammer), "Enabled");
    EXPECT_EQ(f.link.Identify().ModuleInfo().Text(modinfo::SimNumber), "216301234567890");
    EXPECT_EQ(f.link.Identify().ModuleInfo().Text(modinfo::ServiceNumber), "+36309888000\",145");
    EXPECT_EQ(f.link.Identify().ModuleInfo().Text(modinfo::NetworkType), "EGSM_DCS_MODE");
    EXPECT_EQ(f.link.Identify().ModuleInfo().Text(modinfo::NetworkName), "0,\"Morva Mobil\"");

    // The IMEI query reports through the view, as exactly one message.
    f.link.Identify().StartImei();
    ASSERT_TRUE(loop.RunUntil([&] { return f.link.TxCel() == 0; }, 60s)) << "TxCel " << f.link.TxCel();
    EXPECT_EQ(f.view.messages, std::vector<std::string>{"IMEI number:356938035643809"});
}

// Nothing answers on the master side. Ticks are driven by hand, and the wire is drained without
// waiting after each tick, then once more with a wait to catch the last bytes. Once the link gives
// up, it shows ERROR, resets the block error count and enables reading again.
TEST(LinkE2ETest, SilentDeviceAbandonsTheBlockReadAfterThirtyRequests) {
    test::PtyPair pair;
    Form f('H', 93, pair.SlavePath());
    f.link.Transfer().StartRead();
    std::string wire;
    int ticks = 0;
    while (f.link.TxCel() != 0 && ticks < 5000) {
        f.link.Engine().LinkTick();
        ++ticks;
        wire += pair.ReadMaster(0);
    }
    wire += pair.ReadMaster(200);
    EXPECT_EQ(f.link.TxCel(), 0);
    // This is the page-0 read request: 0x00 + 0xF7 sums to 0xF7, so K = 0xF6 and K' = 0x09. It
    // must go out exactly 30 times.
    const std::string request("\x00\xF7\x00\x00\x09\xF6", 6);
    ASSERT_EQ(wire.size(), 30 * request.size());
    for (size_t i = 0; i < wire.size(); i += 6) EXPECT_EQ(wire.substr(i, 6), request);
    EXPECT_EQ(f.form.StatusPanels[3], "ERROR");
    ASSERT_EQ(f.view.messages.size(), 1u);
    EXPECT_EQ(f.view.messages[0], "ERROR Communication");
    EXPECT_EQ(f.link.Transfer().BlockErrorCount(), 0);
    EXPECT_TRUE(f.form.Controls()[linkctl::ReadButton].enabled);
    EXPECT_FALSE(f.form.Controls()[linkctl::Progress].visible);
    // The port is closed after the idle wait.
    for (int i = 0; i < 60 && f.link.Engine().LinkOpen(); ++i) f.link.Engine().LinkTick();
    EXPECT_FALSE(f.link.Engine().LinkOpen());
    EXPECT_FALSE(f.link.Engine().Port().IsOpen());
}

// 2001 bytes arrive after the first request. OnReceive takes all of them off the port and keeps
// none, so RxCount and the queue both end at 0, and the link stays in state 110.
TEST(LinkE2ETest, OversizedInputIsTakenOffThePort) {
    test::PtyPair pair;
    Form f('H', 93, pair.SlavePath());
    f.link.Transfer().StartRead();
    f.link.Engine().LinkTick();  // opens the port and sends the first request
    ASSERT_TRUE(f.link.Engine().Port().IsOpen());
    pair.ReadMaster(200);
    pair.WriteMaster(std::string(2001, '\x11'));
    // Waits up to about two seconds for the pseudo-terminal to deliver all 2001 bytes before
    // OnReceive is called.
    for (int i = 0; i < 200 && f.link.Engine().Port().InQueue() < 2001; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(f.link.Engine().Port().InQueue(), 2001);
    f.link.Engine().OnReceive(2001);
    EXPECT_EQ(f.link.Engine().RxCount(), 0);
    EXPECT_EQ(f.link.Engine().Port().InQueue(), 0);
    EXPECT_EQ(f.link.TxCel(), 110);
}

}  // namespace
}  // namespace morvane
