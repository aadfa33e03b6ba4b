// The status polling cycle (5), the register write of "Tesztelés END" (250)
// and the monitor (80, 81, 82, typed texts) on the in-memory engine: every
// request is recorded, the simulated device answers when asked to, the link
// timer ticks by hand.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "config/config_image.h"
#include "config/configurator.h"
#include "devsim/devsim.h"
#include "foundation/view.h"
#include "link/device_link.h"
#include "link/frames.h"

namespace morvane {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes FrameBytes(uint8_t a, uint8_t c, uint8_t b, uint8_t d) { return devsim::Frame(a, c, b, d); }
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct LiveLink {
    Configurator form{"\\software\\GSM\\test"};
    ConfigImage image;
    RecordingView view;
    DeviceLink link{form, image.Bytes(), view};
    devsim::DeviceModel model;
    bool answer = true;  // the device answers each request at once
    std::vector<Bytes> sent;
    std::deque<Bytes> replies;

    static devsim::Options Device(int type, int version) {
        devsim::Options o;
        o.typeCode = type;
        o.version = version;
        return o;
    }
    LiveLink(int type, int version) : model(Device(type, version)) {
        form.DeviceType = type;
        form.DeviceVersion = version;
        form.PortHandedOver = true;
        LinkEngine& e = engine();
        e.SetLinkOpen(true);
        e.SetTransport([this](std::span<const uint8_t> b) {
            sent.emplace_back(b.begin(), b.end());
            if (!answer) return;
            Bytes r = model.Feed(sent.back());
            if (!r.empty()) replies.push_back(std::move(r));
        });
    }
    LinkEngine& engine() { return link.Engine(); }
    void Feed(const Bytes& b) { engine().ReplyBytes(b); }
    // Feeds waiting answers back; one link timer tick when none waits.
    void Step() {
        if (!replies.empty()) {
            Bytes r = std::move(replies.front());
            replies.pop_front();
            Feed(r);
        } else {
            engine().LinkTick();
        }
    }
    template <typename Done>
    bool RunUntil(Done done, int maxSteps = 5000) {
        for (int i = 0; i < maxSteps; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    // The status window's opening as the link sees it: the cycle at byte 0,
    // TxCel 5 with the status read flag.
    void OpenStatus() {
        link.Status().RestartCycle();
        engine().SetTxCel(StatusPoll::kStatusByte);
        engine().SetStatusReadFlag(true);
    }
};

// ---------------------------------------------------------------- status cycle

TEST(StatusPollTest, CycleReadsSixteenBytesThenPausesFiveTicks) {
    LiveLink l('H', 93);
    // The device keeps its clock in bytes 5..8 itself.
    const std::vector<int> mine = {0, 1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15};
    for (int i : mine) l.model.SetStatus(size_t(i), uint8_t(0x10 + i));
    std::vector<int> blocks;
    Connection c = l.link.Status().BlockComplete().Connect([&](int n) { blocks.push_back(n); });
    l.OpenStatus();
    // Nothing goes out at the opening: the link timer sends the first read.
    EXPECT_TRUE(l.sent.empty());
    ASSERT_TRUE(l.RunUntil([&] { return !blocks.empty(); }));
    ASSERT_EQ(l.sent.size(), 16u);
    EXPECT_EQ(l.sent.front(), Bytes({0x02, 0x02, 0x00, 0x00, 0xFC, 0x03}));
    EXPECT_EQ(l.sent[1], Bytes({0x02, 0x02, 0x01, 0x00, 0xFB, 0x04}));
    EXPECT_EQ(l.sent.back(), Bytes({0x02, 0x02, 0x0F, 0x00, 0xED, 0x12}));
    EXPECT_EQ(blocks, std::vector<int>{16});
    for (int i : mine) EXPECT_EQ(l.link.Status().Block()[size_t(i)], 0x10 + i) << i;
    EXPECT_EQ(l.link.Status().Alive(), StatusPoll::kAliveTicks);
    EXPECT_EQ(l.engine().TransferIndex(), 0);
    EXPECT_EQ(l.link.Status().ByteAddress(), 0x200);
    EXPECT_EQ(l.link.Status().BytesLeft(), 16);
    EXPECT_EQ(l.engine().TxCel(), StatusPoll::kStatusByte);
    // The pause: five ticks send nothing, the sixth starts the next cycle at byte 0.
    for (int t = 0; t < 5; ++t) l.engine().LinkTick();
    EXPECT_EQ(l.sent.size(), 16u);
    l.engine().LinkTick();
    ASSERT_EQ(l.sent.size(), 17u);
    EXPECT_EQ(l.sent.back(), Bytes({0x02, 0x02, 0x00, 0x00, 0xFC, 0x03}));
}

// An answer that is not the asked byte's (other address, or not an answer)
// changes nothing; the same request goes out again after five ticks.
TEST(StatusPollTest, ForeignAnswerIsIgnoredAndTheRequestRepeated) {
    struct Case {
        const char* name;
        Bytes answer;
    };
    const std::vector<Case> cases = {
        {"other address", FrameBytes(0xAB, 0x02, 0x05, 0x77)},
        {"not an answer", FrameBytes(0xAA, 0x02, 0x03, 0x77)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveLink l('H', 93);
        l.answer = false;
        l.OpenStatus();
        l.engine().LinkTick();
        for (uint8_t b = 0; b < 3; ++b) l.Feed(FrameBytes(0xAB, 0x02, b, uint8_t(0x40 + b)));
        ASSERT_EQ(l.sent.size(), 4u);
        const Bytes request = l.sent.back();
        EXPECT_EQ(request, FrameBytes(0x02, 0x02, 0x03, 0x00));
        l.Feed(c.answer);
        EXPECT_EQ(l.engine().TransferIndex(), 3);
        EXPECT_EQ(l.link.Status().BytesLeft(), 13);
        EXPECT_EQ(l.link.Status().Block()[3], 0);
        EXPECT_EQ(l.engine().RxCount(), 6) << "the frame stays in the buffer";
        for (int t = 0; t < 5; ++t) l.engine().LinkTick();
        EXPECT_EQ(l.sent.size(), 4u);
        l.engine().LinkTick();
        ASSERT_EQ(l.sent.size(), 5u);
        EXPECT_EQ(l.sent.back(), request);
        l.Feed(FrameBytes(0xAB, 0x02, 0x03, 0x43));
        EXPECT_EQ(l.link.Status().Block()[3], 0x43);
        EXPECT_EQ(l.engine().TransferIndex(), 4);
    }
}

// A 'd' device from firmware 25 reads the last Contact ID too, from its
// second cycle on; older firmware and other types stay at 16 bytes.
TEST(StatusPollTest, CycleLengthByTypeAndFirmware) {
    struct Case {
        int type;
        int version;
        std::vector<int> cycles;
    };
    const std::vector<Case> cases = {{'d', 25, {16, 32, 32}}, {'d', 24, {16, 16, 16}}, {'H', 93, {16, 16, 16}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, char(c.type)) + " " + std::to_string(c.version));
        LiveLink l(c.type, c.version);
        std::vector<int> blocks;
        Connection conn = l.link.Status().BlockComplete().Connect([&](int n) { blocks.push_back(n); });
        l.OpenStatus();
        ASSERT_TRUE(l.RunUntil([&] { return blocks.size() == 3; }));
        EXPECT_EQ(blocks, c.cycles);
        const uint8_t last = uint8_t(c.cycles.back() - 1);
        EXPECT_EQ(l.sent.back(), FrameBytes(0x02, 0x02, last, 0x00));
        if (c.cycles.back() == 32) {
            EXPECT_EQ(l.sent.back(), Bytes({0x02, 0x02, 0x1F, 0x00, 0xDD, 0x22}));
        }
        // Opening again starts over with 16 bytes at byte 0.
        l.OpenStatus();
        EXPECT_EQ(l.link.Status().BytesLeft(), 16);
        EXPECT_EQ(l.link.Status().ByteAddress(), 0x200);
        EXPECT_EQ(l.engine().TransferIndex(), 0);
    }
}

TEST(StatusPollTest, RegisterWriteShowsRegOkAndHandsOn) {
    LiveLink l('H', 93);
    l.answer = false;
    int written = 0;
    Connection c = l.link.Status().RegisterWritten().Connect([&] { ++written; });
    l.engine().SetTxCel(StatusPoll::kRegisterWrite);
    l.engine().LinkTick();
    ASSERT_EQ(l.sent.size(), 1u);
    EXPECT_EQ(l.sent[0], FrameBytes(0x00, 0x01, 0x4B, 0xBB));
    l.Feed(FrameBytes(0xAA, 0x01, 0x4B, 0xBB));  // not an answer
    EXPECT_EQ(written, 0);
    EXPECT_EQ(l.engine().TxCel(), StatusPoll::kRegisterWrite);
    l.engine().SetRxCount(0);
    l.Feed(FrameBytes(0xAB, 0x00, 0x4B, 0xBB));
    EXPECT_EQ(written, 1);
    EXPECT_EQ(l.engine().TxCel(), TestBench::kErase);
}

// ---------------------------------------------------------------- monitor

TEST(MonitorTest, OnPassesTextThroughAndOffLeavesModemMode) {
    LiveLink l('H', 93);
    l.answer = false;
    std::string text;
    Connection c = l.link.MonitorMode().Text().Connect([&](const std::string& t) { text += t; });
    l.engine().SetTxCel(Monitor::kOn);
    l.engine().LinkTick();
    ASSERT_EQ(l.sent.size(), 1u);
    EXPECT_EQ(l.sent[0], FrameBytes(0x00, 0xFB, 0x01, 0x00));
    l.Feed(FrameBytes(0xAB, 0xAC, 0x00, 0x01));
    EXPECT_EQ(l.engine().TxCel(), Monitor::kRunning);
    EXPECT_EQ(l.engine().RxCount(), 0);

    // Each reception goes to the text at once, bytes 0..9 left out.
    struct Case {
        Bytes received;
        std::string appended;
    };
    const std::vector<Case> cases = {
        {Text("OK\r\n"), "OK\r\n"},
        {Bytes{'A', 0x00, 'B', 0x09, 'C', 0x0A, 0x0D, 0x0B}, "ABC\n\r\x0B"},
        {Bytes{0x01, 0x02}, ""},
        {Bytes{0xE1, 'x'}, "\xE1x"},
    };
    for (const Case& k : cases) {
        text.clear();
        l.Feed(k.received);
        EXPECT_EQ(text, k.appended);
        EXPECT_EQ(l.engine().RxCount(), 0);
    }
    // Six bytes of traffic are text too, not a frame.
    text.clear();
    l.Feed(Text("RING\r\n"));
    EXPECT_EQ(text, "RING\r\n");
    EXPECT_EQ(l.engine().TxCel(), Monitor::kRunning);

    // Off: 00 FB 00 00 until AB AC, then 02 02 00 00 FC 03 and idle.
    l.engine().SetTxCel(Monitor::kOff);
    l.engine().SetSequencerWait(0);
    l.engine().LinkTick();
    ASSERT_EQ(l.sent.size(), 2u);
    EXPECT_EQ(l.sent[1], Bytes({0x00, 0xFB, 0x00, 0x00, 0x05, 0xFA}));
    l.Feed(FrameBytes(0xAB, 0x00, 0x00, 0x00));  // not the confirmation
    EXPECT_EQ(l.engine().TxCel(), Monitor::kOff);
    for (int t = 0; t < 6; ++t) l.engine().LinkTick();
    ASSERT_EQ(l.sent.size(), 3u) << "repeated until the device confirms";
    EXPECT_EQ(l.sent[2], l.sent[1]);
    l.Feed(FrameBytes(0xAB, 0xAC, 0x00, 0x00));
    ASSERT_EQ(l.sent.size(), 4u);
    EXPECT_EQ(l.sent[3], Bytes({0x02, 0x02, 0x00, 0x00, 0xFC, 0x03}));
    EXPECT_EQ(l.engine().TxCel(), 0);
}

// "Send AT" and "SMS end": the text and its ending in one write; the
// request state, its wait and the transmit buffer stay.
TEST(MonitorTest, TypedTextsGoOutWholeWithoutTouchingTheRequest) {
    LiveLink l('H', 93);
    l.answer = false;
    l.engine().SetTxCel(Monitor::kRunning);
    l.engine().SetSequencerWait(17);
    l.engine().SendFrame(0x00, 0xFB, 0x01, 0x00);
    const TxBufferArray before = l.engine().TxBuffer();
    l.sent.clear();
    Monitor& m = l.link.MonitorMode();

    EXPECT_TRUE(m.SendTyped("AT+CGSN", Monitor::kCommandEnd));
    EXPECT_TRUE(m.SendTyped("Hello", Monitor::kSmsEnd));
    EXPECT_FALSE(m.SendTyped("", Monitor::kCommandEnd));
    ASSERT_EQ(l.sent.size(), 2u);
    EXPECT_EQ(l.sent[0], Text("AT+CGSN\r"));
    EXPECT_EQ(l.sent[0].size(), 8u);
    EXPECT_EQ(l.sent[1], Bytes({'H', 'e', 'l', 'l', 'o', 0x1A}));
    EXPECT_EQ(l.engine().TxCel(), Monitor::kRunning);
    EXPECT_EQ(l.engine().SequencerWait(), 17);
    EXPECT_EQ(l.engine().TxBuffer(), before);

    // "Internet": only through the relay's path, never to the port.
    l.form.ConnectionType = DeviceContext::kInternet;
    m.SetRelayPath(nullptr);
    EXPECT_FALSE(m.SendTyped("AT", Monitor::kCommandEnd));
    std::vector<Bytes> relayed;
    m.SetRelayPath([&](std::span<const uint8_t> b) { relayed.emplace_back(b.begin(), b.end()); });
    EXPECT_TRUE(m.SendTyped("AT", Monitor::kCommandEnd));
    EXPECT_EQ(relayed, std::vector<Bytes>{Text("AT\r")});
    EXPECT_EQ(l.sent.size(), 2u);
}

// "Monitor+AT" reaches 82 through GSM modem mode; the "AT" check's answer
// leaves nothing in front of the first pass-through text, whether that
// arrives before or after the next tick.
TEST(MonitorTest, ModemModeEntryLeavesNoByteInFrontOfTheText) {
    for (const bool tickFirst : {false, true}) {
        SCOPED_TRACE(tickFirst ? "tick first" : "text first");
        LiveLink l('H', 93);
        std::string text;
        Connection c = l.link.MonitorMode().Text().Connect([&](const std::string& t) { text += t; });
        l.link.Gsm().StartModuleCommand(Monitor::kRunning, false);
        ASSERT_TRUE(l.RunUntil([&] { return l.engine().TxCel() == Monitor::kRunning && l.replies.empty(); }));
        EXPECT_EQ(text, "");
        if (tickFirst) l.engine().LinkTick();
        l.Feed(Text("RING\r\n"));
        EXPECT_EQ(text, "RING\r\n");
        // The module's answer to a typed command.
        text.clear();
        l.link.MonitorMode().SendTyped("AT+CGSN", Monitor::kCommandEnd);
        ASSERT_TRUE(l.RunUntil([&] { return l.replies.empty(); }));
        EXPECT_NE(text.find(devsim::kImei), std::string::npos) << text;
        EXPECT_EQ(text.rfind("AT+CGSN\r", 0), 0u) << text;
    }
}

}  // namespace
}  // namespace morvane
