/*
 * Checks the device link's frame builders and send path against hand-worked bytes. The first tests
 * call the builders directly on a TxBufferArray and compare the result with tables. SendFixture
 * then wires a DeviceLink to a Configurator, a ConfigImage and a RecordingView, and replaces its
 * transport with a recorder. Each of those tests sets some link state, triggers a send and
 * inspects the recorded bytes and counters. The sequencer tests set TxCel, the transfer index and
 * the port speed, run one SequencerStep per case, and check the request sent, the wait and the
 * next state.
 */
#include "link/frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "config/configurator.h"
#include "foundation/view.h"
#include "config/config_image.h"
#include "app/link_wiring.h"
#include "link/device_link.h"

namespace morvane {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the first n bytes of the buffer, the length a builder reported, so they can be compared
// with an expected byte list.
Bytes Sent(const TxBufferArray& tx, int n) { return Bytes(tx.begin(), tx.begin() + n); }

// Every expected pair follows K = (A + C + B + D - 1) mod 256 and K' = 255 - K, so K' + K is
// always 0xFF. For example, 02 04 10 01 sums to 0x17, which gives K = 0x16 and K' = 0xE9. The ok
// and bad frames below differ only in K: A = 0xAB alone sums to 0xAB, so K must be 0xAA.
TEST(FramesTest, CheckPairExamples) {
    struct Case {
        // The fields are in wire order, A, C, B, D, followed by the expected K' and K.
        uint8_t a, c, b, d, kk, k;
    } cases[] = {
        {0x02, 0x04, 0x10, 0x01, 0xE9, 0x16}, {0x00, 0x00, 0xFE, 0x00, 0x02, 0xFD}, {0x55, 0xF5, 0x00, 0x00, 0xB6, 0x49},
        {0x00, 0xFF, 0xAA, 0x00, 0x57, 0xA8}, {0x02, 0x02, 0x00, 0x00, 0xFC, 0x03}, {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},
        {0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0xFB},  // the sum wraps more than once
    };
    for (const Case& c : cases) {
        TxBufferArray tx{};
        ASSERT_EQ(BuildFrame(tx, c.a, c.c, c.b, c.d), 6);
        EXPECT_EQ(Sent(tx, 6), (Bytes{c.a, c.c, c.b, c.d, c.kk, c.k}));
        EXPECT_TRUE(FrameValid(tx.data()));
    }
    const uint8_t ok[] = {0xAB, 0, 0, 0, 0x55, 0xAA};
    const uint8_t bad[] = {0xAB, 0, 0, 0, 0x55, 0xAB};
    EXPECT_TRUE(FrameValid(ok));
    EXPECT_FALSE(FrameValid(bad));
}

// In the first case the data sum 0x7F80 leaves A = 0x80. The header sum 0x80 + 0xF6 + 0x35 + 0x04
// = 0x1AF then gives K = 0xAE and K' = 0x51. The frame is 262 bytes: 6 of header and 256 of data.
TEST(FramesTest, BlockFrameHeaderCarriesDataSumAndCheckOverHeaderOnly) {
    // Header A C B D K' K: A is the data sum mod 256, the check pair covers
    // the header only (expected bytes worked out by hand).
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        Bytes header;
    } cases[] = {
        {"0, 1, .. 255", {}, {0x80, 0xF6, 0x35, 0x04, 0x51, 0xAE}},            // sum 32640 = 0x7F80
        {"5 then 255 ones", {}, {0x04, 0xF6, 0x35, 0x04, 0xCD, 0x32}},          // sum 260
        {"all 0xFF", std::vector<uint8_t>(256, 0xFF), {0x00, 0xF6, 0x35, 0x04, 0xD1, 0x2E}},
    };
    // The data for the first two cases is filled in here rather than in the table. The second case
    // sums to 5 + 255 = 260, so A = 0x04.
    for (int i = 0; i < 256; ++i) cases[0].data.push_back(uint8_t(i));
    cases[1].data.assign(256, 0x01);
    cases[1].data[0] = 0x05;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TxBufferArray tx{};
        ASSERT_EQ(BuildBlockFrame(tx, cmd::PageWrite, 0x35, 0x04, c.data.data()), 262);
        EXPECT_EQ(Sent(tx, 6), c.header);
        EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), tx.begin() + 6));
    }
    // A filled block is the same frame as its data written out.
    TxBufferArray filled{}, built{};
    BuildFilledBlockFrame(filled, cmd::PageWrite, 0x35, 0x04, 0xFF);
    BuildBlockFrame(built, cmd::PageWrite, 0x35, 0x04, cases[2].data.data());
    // All 262 bytes are compared, header included, so the filled builder must produce the same
    // data sum as 256 written-out 0xFF bytes, which is 0 mod 256.
    EXPECT_TRUE(std::equal(filled.begin(), filled.begin() + 262, built.begin()));
}

// The 18-byte clock frame is a 6-byte header, with C = 0xFC so K = 0xFB, followed by twelve ASCII
// digits YYMMDDhhmmss. tm_mon counts from 0, so 2 becomes "03".
TEST(FramesTest, ClockFrameLayout) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 7;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_sec = 3;
    // With tm_isdst at -1, mktime decides daylight time itself, so the time point it returns
    // carries exactly the fields set above.
    tm.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    TxBufferArray tx{};
    ASSERT_EQ(BuildClockFrame(tx, when), 18);
    EXPECT_EQ(Sent(tx, 6), (Bytes{0x00, 0xFC, 0x00, 0x00, 0x04, 0xFB}));
    EXPECT_EQ(std::string(tx.begin() + 6, tx.begin() + 18), "260307090503");
}

// ByteToHex gives two upper-case digits. The PC code frame puts the text's byte sum in A and 0xF2
// in C, then the text from byte 6, with zeros up to byte 261. Filling the buffer with 0x77 first
// shows which bytes the builder wrote.
TEST(FramesTest, HexAndPcCodeBlock) {
    EXPECT_EQ(ByteToHex(0x0A), "0A");
    EXPECT_EQ(ByteToHex(0xE9), "E9");
    TxBufferArray tx;
    tx.fill(0x77);
    BuildPcCodeFrame(tx, "AB");
    EXPECT_EQ(tx[0], uint8_t('A' + 'B'));
    EXPECT_EQ(tx[1], 0xF2);
    EXPECT_EQ(tx[6], 'A');
    EXPECT_EQ(tx[8], 0);
    EXPECT_EQ(tx[261], 0);
    EXPECT_EQ(tx[262], 0x77);  // bytes after the frame are never touched
}

// The link's send path with a recording transport.
struct SendFixture : ::testing::Test {
    // Members are constructed in declaration order. The link needs the form, the image bytes and
    // the view, and the binding needs the link, so these four must stay in this order.
    Configurator form{"\\software\\GSM\\test"};
    ConfigImage image;
    RecordingView view;
    DeviceLink link{form, image.Bytes(), view};
    LinkFormBinding binding{link, form};
    std::vector<Bytes> sent;
    void SetUp() override {
        // Each transport call is stored as one entry, so sent.size() counts requests and each
        // entry holds exactly what one request put on the wire.
        link.Engine().SetTransport([this](std::span<const uint8_t> b) { sent.emplace_back(b.begin(), b.end()); });
    }
};

// SendRequest(n) sends only the first n buffer bytes, and BuildText overwrites only its own bytes.
// The tail of the 262-byte frame therefore stays behind "AT\r".
TEST_F(SendFixture, SendRequestSendsOnlyTheCountAndKeepsStaleBytes) {
    BuildFilledBlockFrame(link.Engine().TxBuffer(), cmd::PageWrite, 0, 0x10, 0x42);
    link.Engine().SendRequest(262);
    BuildText(link.Engine().TxBuffer(), "AT\r");
    link.Engine().SendRequest(3);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (Bytes{'A', 'T', '\r'}));
    EXPECT_EQ(link.Engine().TxBuffer()[3], 0x10);  // the old frame's D byte is still there
    EXPECT_EQ(link.Engine().TxBuffer()[100], 0x42);
}

// Connection type 2 sends each request as upper-case hex text on the Internet data-request signal
// rather than through the transport, and starts a poll countdown of 50.
TEST_F(SendFixture, InternetModeSendsHexText) {
    form.ConnectionType = 2;
    std::string hex;
    Connection relay = link.Internet().DataRequest().Connect([&](const std::string& h) { hex = h; });
    link.Engine().SendRequest(BuildFrame(link.Engine().TxBuffer(), 0x02, 0x04, 0x10, 0x01));
    EXPECT_EQ(hex, "02041001E916");
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(link.Internet().PollCountdown(), 50);
}

TEST_F(SendFixture, ByteWriteSkipRule) {
    struct Case {
        int index;
        bool reseller;
        bool skipped;
    } cases[] = {{74, false, false}, {75, false, true},  {76, false, false}, {253, false, false}, {254, false, true},
                 {255, false, true}, {383, false, false}, {384, false, true}, {399, false, true}, {400, false, false},
                 {384, true, false}, {399, true, false}, {75, true, true},   {255, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ByteWriteSkipped(c.index, c.reseller), c.skipped);
        sent.clear();
        link.Engine().SetSettings(LinkSettings{"", "", c.reseller});
        link.Transfer().SetByteTransfer(c.index, c.index, 30);
        // Twenty known bytes from the start index cover the longest skipped run, 384..399, so
        // whichever byte actually goes out has a known value.
        for (int i = 0; i < 20; ++i) image[size_t(c.index + i)] = uint8_t(0x50 + i);
        link.Transfer().RequestByteWrite();
        ASSERT_EQ(sent.size(), 1u);
        // A skipped byte moves all three counters on; the next written byte goes out.
        int expect = c.index;
        while (ByteWriteSkipped(expect, c.reseller)) ++expect;
        EXPECT_EQ(link.Engine().TransferIndex(), expect);
        EXPECT_EQ(link.Transfer().ByteAddress(), expect);
        EXPECT_EQ(link.Transfer().BytesLeft(), 30 - (expect - c.index));
        const Bytes& f = sent[0];
        // A byte-write frame carries the address high byte in A, 0x01 in C, the low byte in B and
        // the data in D. For example, starting at 254 without the flag skips 254 and 255, so 256
        // goes out as A = 1 and B = 0, with 28 bytes left.
        EXPECT_EQ(f[0], expect >> 8);
        EXPECT_EQ(f[1], 0x01);
        EXPECT_EQ(f[2], expect & 0xFF);
        EXPECT_EQ(f[3], image[size_t(expect)]);
    }
    // A run of skipped bytes (384..399 without the reseller flag) is passed over at once.
    sent.clear();
    link.Engine().SetSettings(LinkSettings{"", "", false});
    link.Transfer().SetByteTransfer(384, 384, 100);
    link.Transfer().RequestByteWrite();
    ASSERT_EQ(sent.size(), 1u);
    // The sixteen skipped bytes take the count from 100 down to 84, and address 400 goes out with
    // B = 400 & 0xFF = 0x90.
    EXPECT_EQ(sent[0][2], 400 & 0xFF);
    EXPECT_EQ(link.Transfer().BytesLeft(), 84);
}

// A byte-read frame is the address high byte, C, the low byte, then 0. C is 0x00 normally and 0x02
// while the status read flag is set, as the two requests for 0x0205 show.
TEST_F(SendFixture, ByteReadUsesStatusCommandWhileStatusWindowIsOpen) {
    link.Transfer().SetByteTransfer(0, 0x0205, 0);
    link.Transfer().RequestByteRead();
    link.Engine().SetStatusReadFlag(true);
    link.Transfer().RequestByteRead();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + 4), (Bytes{0x02, 0x00, 0x05, 0x00}));
    EXPECT_EQ(Bytes(sent[1].begin(), sent[1].begin() + 4), (Bytes{0x02, 0x02, 0x05, 0x00}));
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// The request each state sends, as built by the sequencer.
TEST_F(SendFixture, SequencerRequestsPerState) {
    // The image bytes set below supply the sums and data bytes the expected requests carry. Page
    // writes put the page's sum in A, so 0x05 at 0x340200 gives A = 0x05 for state 102 at index 2.
    // Likewise, image[40] = 0x66 becomes D of state 20's request at index 40.
    form.ConnectionType = 0;
    form.DeviceVersion = 93;
    link.Engine().SetLinkOpen(true);
    image[0x340000 + 2 * 256] = 0x05;
    // The page at 0x354000 is zeroed before 0x07 is written into it, so state 104's data sum is
    // exactly 0x07.
    std::fill_n(image.Data() + 0x354000, 256, 0);  // over the BUS channel defaults
    image[0x350000 + 64 * 256] = 0x07;
    image[3 * 256] = 0x11;
    image[0x3610 * 256] = 0x13;
    image[40] = 0x66;
    struct Case {
        int state;
        int transferIndex;
        Bytes head;      // the first bytes sent
        size_t size;     // bytes sent
        int wait;        // SequencerWait after the call
        int nextState;   // TxCel after the call
    } cases[] = {
        {10, 0, {0x02, 0x04, 0x10, 0x01, 0xE9, 0x16}, 6, 50, 0},
        {20, 40, {0x00, 0xFD, 0x00, 0x66}, 6, 50, 20},
        {21, 0, {'A', 'T', '\r'}, 3, 50, 21},
        {80, 0, {0x00, 0xFB, 0x01, 0x00}, 6, 50, 80},
        {81, 0, {0x00, 0xFB, 0x00, 0x00}, 6, 50, 81},
        {99, 0, {0x00, 0x00, 0xFE, 0x00, 0x02, 0xFD}, 6, 50, 99},
        {140, 0, {0x00, 0xF4, 0x0A, 0x00}, 6, 150, 140},
        {180, 0, {0x00, 0xEF, 0xFA, 0x00}, 6, 50, 181},
        {181, 0, {0x00, 0x00, 0xFE, 0x00}, 6, 50, 181},
        {200, 0, {0x00, 0xFF, 0xAA, 0x00, 0x57, 0xA8}, 6, 50, 0},
        {202, 0, {0x00, 0xEC, 0xFF, 0x00}, 6, 50, 0},
        {210, 0, {0x00, 0xFC, 0x00, 0x00}, 18, 20, 210},
        {10001, 0, {0x00, 0xF1, 0x39, 0x30}, 262, 50, 0},
        {100000, 0, {0x00, 0xF6, 0x30, 0x00}, 262, 50, 0},
        {102, 2, {0x05, 0xF6, 0x34, 0x02}, 262, 50, 102},
        {103, 7, {0x00, 0x40, 0x07, 0x00}, 6, 10, 103},
        {104, 64, {0x07, 0xF6, 0x35, 0x40}, 262, 50, 104},
        {110, 48, {0x00, 0xF7, 0x30, 0x00}, 6, 50, 110},
        {111, 3, {0x11, 0xF6, 0x00, 0x30}, 262, 50, 111},
        {112, 0x3401, {0x00, 0xF7, 0x01, 0x34}, 6, 50, 112},
        {114, 0x3540, {0x00, 0xF7, 0x40, 0x35}, 6, 50, 114},
        {115, 0x3610, {0x00, 0xF7, 0x10, 0x36}, 6, 50, 115},
        {116, 0x3610, {0x13, 0xF6, 0x36, 0x10}, 262, 50, 116},
        {120, 0, {0x00, 0xF7, 0x60, 0x00}, 6, 50, 120},
        {499, 0, {0x55, 0xF5, 0x00, 0x00, 0xB6, 0x49}, 6, 5, 500},
        {500, 0, {0x00, 0x08, 0x04, 0x00}, 6, 10, 501},
        {510, 0, {0x00, 0xF7, 0xFF, 0x30}, 6, 50, 510},
        {600, 0, {0x00, 0x00, 0x5A, 0x00}, 6, 50, 600},
        {601, 0, {0x00, 0x00, 0x5B, 0x00}, 6, 50, 601},
        {602, 9, {0x00, 0x40, 0x00, 0x09}, 6, 10, 602},
        {1110, 0, {0x00, 0xF6, 0x10, 0x00}, 262, 50, 1110},
        {1111, 0, {0x00, 0xF6, 0x30, 0x00}, 262, 50, 1111},
        {1112, 0, {0x00, 0xF6, 0x35, 0x50}, 262, 50, 1112},
    };
    // 0x3039 appears in state 10001's request as B = 0x39 and D = 0x30.
    link.Commands().SetRs232Number(0x3039);
    link.Log().SetChartIndex(255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        sent.clear();
        // The speed is reset for every case because state 499 changes it and the wait depends on
        // it.
        link.Engine().Port().SetBaudRate(TBaudRate::cbr9600);
        link.Engine().SetTxCel(c.state);
        link.Engine().SetTransferIndex(c.transferIndex);
        // A non-zero receive count before each step checks that every state's step clears it.
        link.Engine().SetRxCount(3);
        link.Engine().SequencerStep();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].size(), c.size);
        EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + long(c.head.size())), c.head);
        if (c.size == 6) {
            EXPECT_TRUE(FrameValid(sent[0].data()));
        }
        EXPECT_EQ(link.Engine().SequencerWait(), c.wait);
        EXPECT_EQ(link.TxCel(), c.nextState);
        EXPECT_EQ(link.Engine().RxCount(), 0);
    }
}

// With the link closed, a step sends nothing but still sets the wait to 50 and shows the state in
// the label. At 256000 baud the wait is 3 instead. In demo mode an open link sends nothing and
// drops the state to 0.
TEST_F(SendFixture, SequencerEntryRules) {
    link.Engine().SetTxCel(110);
    link.Engine().SetSequencerWait(7);
    link.Engine().SequencerStep();  // link closed: nothing sent, the wait is still set
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(link.Engine().SequencerWait(), 50);
    EXPECT_EQ(form.Controls()[linkctl::StateLabel].text, "TxCel: 110");
    link.Engine().Port().SetBaudRate(TBaudRate::cbr256000);
    link.Engine().SequencerStep();
    EXPECT_EQ(link.Engine().SequencerWait(), 3);
    form.DemoMode = true;
    link.Engine().SetLinkOpen(true);
    link.Engine().SequencerStep();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(link.TxCel(), 0);
}

// In every case, state 499 first sets 9600 baud and moves to 500. Only connection 0 with firmware
// 88 sends the speed-switch request; 87 and connection 1 do not. The following step raises the
// speed to 256000 with a wait of 10 only when that request went out; otherwise it stays at 9600
// with a wait of 50.
TEST_F(SendFixture, SpeedSwitchOnlyOnUsbWithNewFirmware) {
    struct Case {
        int connection;
        int version;
        bool switched;
    } cases[] = {{0, 88, true}, {0, 87, false}, {1, 95, false}};
    link.Engine().SetLinkOpen(true);
    for (const Case& c : cases) {
        sent.clear();
        form.ConnectionType = c.connection;
        form.DeviceVersion = c.version;
        link.Engine().Port().SetBaudRate(TBaudRate::cbr256000);
        link.Engine().SetTxCel(499);
        link.Engine().SequencerStep();
        EXPECT_EQ(link.Engine().Port().BaudRate(), TBaudRate::cbr9600);
        EXPECT_EQ(sent.size(), c.switched ? 1u : 0u);
        EXPECT_EQ(link.TxCel(), 500);
        link.Engine().SequencerStep();  // 500 goes on as 501 and reads log page 4
        EXPECT_EQ(link.Engine().Port().BaudRate(), c.switched ? TBaudRate::cbr256000 : TBaudRate::cbr9600);
        EXPECT_EQ(link.Engine().SequencerWait(), c.switched ? 10 : 50);
    }
}

}  // namespace
}  // namespace morvane
