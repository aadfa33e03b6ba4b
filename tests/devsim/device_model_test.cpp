/*
 * Drives the simulated device through its byte interface: each test builds request frames with
 * Frame, BlockFrame or PageRead, hands them to DeviceModel::Feed or Receive, and checks the reply
 * bytes and the model's state through accessors such as Read, ReadRange, Locked and ModemMode.
 * Options set before construction choose the type code, firmware number, stored PC code and fault
 * injection, so every test builds its own model. Frames carry four bytes and a check pair, and
 * block writes add a 256-byte payload whose sum travels in the header's first byte.
 */
#include "devsim/bytes_text.h"
#include "devsim/devsim.h"

#include <gtest/gtest.h>

#include <string>

namespace morvane::devsim {
namespace {

// Returns a copy of a followed by b; neither input changes.
Bytes Join(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// The low byte of the page number goes in byte 2 and the high byte in byte 3, so page 0x3542 is
// sent as 00 F7 42 35 followed by its check pair.
Bytes PageRead(uint16_t page) { return Frame(0, 0xF7, page & 0xFF, page >> 8); }

TEST(DeviceModelFrames, CheckPairMatchesTheProtocolExamples) {
    // In each expected frame the fifth byte is 255 minus the sixth, e.g. 0xE9 + 0x16 = 0xFF, so
    // even the all-zero frame ends 00 FF rather than 00 00.
    EXPECT_EQ(Frame(0x02, 0x04, 0x10, 0x01), (Bytes{0x02, 0x04, 0x10, 0x01, 0xE9, 0x16}));
    EXPECT_EQ(Frame(0x00, 0x00, 0xFE, 0x00), (Bytes{0x00, 0x00, 0xFE, 0x00, 0x02, 0xFD}));
    EXPECT_EQ(Frame(0x55, 0xF5, 0x00, 0x00), (Bytes{0x55, 0xF5, 0x00, 0x00, 0xB6, 0x49}));
    EXPECT_EQ(Frame(0x00, 0x00, 0x00, 0x00), (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}));
}

TEST(DeviceModelIdentity, ProbeAnswersWithTheTypeLetter) {
    const Bytes probe{0x00, 0x00, 0xFF, 0x00, 0x01, 0xFE};
    // The value 200 checks that a type code outside the printable letters comes back unchanged in
    // byte 3.
    for (int letter : {int('H'), int('N'), int('Q'), int('d'), int('>'), 200}) {
        SCOPED_TRACE(letter);
        Options o;
        o.typeCode = letter;
        DeviceModel m(o);
        Bytes reply = m.Feed(probe);
        // A probe reply is a whole six-byte frame with 0xAB first and the configured type code in
        // byte 3.
        ASSERT_EQ(reply.size(), 6u);
        EXPECT_TRUE(FrameValid(reply.data()));
        EXPECT_EQ(reply[3], letter);
        EXPECT_EQ(reply[0], 0xAB);
    }
}

TEST(DeviceModelIdentity, VersionReadAnswersAsTheConfiguratorExpects) {
    for (int version : {93, 72, 5}) {
        Options o;
        o.version = version;
        DeviceModel m(o);
        // The version read keeps the request's bytes 1 and 2, puts 0xAB first and the firmware
        // number in byte 3.
        EXPECT_EQ(m.Feed(Frame(0x00, 0x00, 0xFE, 0x00)), Frame(0xAB, 0x00, 0xFE, uint8_t(version)));
    }
}

TEST(DeviceModelIdentity, ResynchronisesOnNoiseAndIgnoresBadCheckPairs) {
    DeviceModel m;
    Bytes bad = Frame(0x00, 0x00, 0xFE, 0x00);
    // Flipping one bit of the last byte breaks the check pair, so the model must drop the frame
    // without any reply.
    bad[5] ^= 1;
    EXPECT_TRUE(m.Feed(bad).empty());
    // Noise, a frame with a wrong check pair, then a good probe split in two.
    Bytes input = Join(Bytes{0x13, 0xAB, 0x00}, Join(bad, Frame(0x00, 0x00, 0xFF, 0x00)));
    // The split after seven bytes falls inside the bad frame; the model has to keep partial bytes
    // between Feed calls, skip the noise and the bad frame, and answer the probe only once its
    // last byte arrives.
    Bytes first(input.begin(), input.begin() + 7), rest(input.begin() + 7, input.end());
    Bytes reply = m.Feed(first);
    EXPECT_TRUE(reply.empty());
    reply = m.Feed(rest);
    EXPECT_EQ(reply, Frame(0xAB, 0x00, 0xFF, 'H'));
    // Pending false shows no bytes are left buffered once the probe is answered.
    EXPECT_FALSE(m.Pending());
}

TEST(DeviceModelMemory, PageReadCarriesTheDataAndTheirSum) {
    DeviceModel m;
    Bytes data(256);
    for (int i = 0; i < 256; ++i) data[i] = uint8_t(i * 3 + 1);
    // Configuration page numbers count 16-byte units, so page 0x30 starts at address 0x300, while
    // bus channel pages count 256-byte units, so page 0x3542 starts at 0x354200.
    m.WriteRange(0x300, data);       // configuration page 3: page number 0x30
    m.WriteRange(0x354200, data);    // bus channel 3: page 0x3542
    for (uint16_t page : {uint16_t(0x30), uint16_t(0x3542)}) {
        SCOPED_TRACE(page);
        Bytes reply = m.Feed(PageRead(page));
        // A page read answers with the 256 data bytes followed by one sum byte, with no frame
        // header.
        ASSERT_EQ(reply.size(), 257u);
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 256), data);
        EXPECT_EQ(reply[256], Sum(data.data(), 256));
    }
}

TEST(DeviceModelMemory, PageWriteIsAcknowledgedOnlyWhenCheckPairAndSumAreRight) {
    Bytes data(256, 0x5A);
    data[0] = 0x01;
    // BlockFrame takes the page number high byte first: 0x35, 0x01 names page 0x3501, stored at
    // 0x350100.
    const Bytes good = BlockFrame(0xF6, 0x35, 0x01, data);  // page 0x3501
    Bytes badSum = good;
    // The sum byte is changed and the check pair rebuilt, so the check pair stays valid and only
    // the sum mismatch can cause the rejection.
    badSum[0] ^= 0x10;
    badSum[5] = CheckByte(badSum[0], badSum[1], badSum[2], badSum[3]);
    badSum[4] = uint8_t(255 - badSum[5]);
    Bytes badCheck = good;
    badCheck[4] ^= 0x01;
    Bytes badData = good;
    badData[100] ^= 0xFF;
    struct Case {
        const char* name;
        Bytes frame;
        bool acked;
    } cases[] = {{"good", good, true}, {"wrong sum in header", badSum, false},
                 {"wrong check pair", badCheck, false}, {"damaged data", badData, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceModel m;
        Bytes reply = m.Feed(c.frame);
        if (c.acked) {
            // The acknowledgement is the single sum byte from the header.
            EXPECT_EQ(reply, Bytes{good[0]});
            EXPECT_EQ(m.ReadRange(0x350100, 256), data);
        } else {
            EXPECT_TRUE(reply.empty());
            // A rejected write leaves the page in its erased state, all 0xFF.
            EXPECT_EQ(m.ReadRange(0x350100, 256), Bytes(256, 0xFF));
        }
        // The device is still in step afterwards.
        EXPECT_EQ(m.Feed(Frame(0, 0, 0xFF, 0)).size(), 6u);
    }
}

TEST(DeviceModelMemory, ConfigurationPageWriteLandsInSixteenByteUnitsAndKeepsIdentity) {
    Options o;
    o.typeCode = 'J';
    o.version = 85;
    DeviceModel m(o);
    Bytes data(256, 0x00);
    // Page 0 is written with zeros, yet the firmware number at 0x00FE and the type letter at
    // 0x00FF still read back, so page writes do not reach them.
    EXPECT_EQ(m.Feed(BlockFrame(0xF6, 0x00, 0x00, data)).size(), 1u);  // page 0
    EXPECT_EQ(m.Feed(BlockFrame(0xF6, 0x00, 0x30, Bytes(256, 0x11))).size(), 1u);  // page number 0x30
    EXPECT_EQ(m.Read(0x300), 0x11);
    // Address 0x3000 is where page 0x30 would land in 256-byte units; it stays erased, showing the
    // write went to 0x300.
    EXPECT_EQ(m.Read(0x3000), 0xFF);
    EXPECT_EQ(m.Read(0x00FE), 85);
    EXPECT_EQ(m.Read(0x00FF), 'J');
}

TEST(DeviceModelMemory, ByteWriteIsEchoedForVerification) {
    DeviceModel m;
    // A byte write frame is address high byte, 0x01, address low byte and value; the echo is 0xAB,
    // address high, address low and the value now stored.
    EXPECT_EQ(m.Feed(Frame(0x01, 0x01, 0x2C, 0x42)), Frame(0xAB, 0x01, 0x2C, 0x42));
    EXPECT_EQ(m.Read(0x012C), 0x42);
    // A read carries 0x00 in byte 1 and answers in the same layout as the write echo.
    EXPECT_EQ(m.Feed(Frame(0x01, 0x00, 0x2C, 0x00)), Frame(0xAB, 0x01, 0x2C, 0x42));  // read back
    // The firmware number is not writable: the echo shows the stored value.
    EXPECT_EQ(m.Feed(Frame(0x00, 0x01, 0xFE, 0x10)), Frame(0xAB, 0x00, 0xFE, 93));
}

TEST(DeviceModelRequests, ClockFrameIsAcknowledgedAndRecorded) {
    DeviceModel m;
    // The twelve ASCII digits follow the clock frame outside its check pair.
    Bytes frame = Join(Frame(0x00, 0xFC, 0x00, 0x00), Text("241203093005"));
    // The acknowledgement is itself a frame: 0xAB, 0xAA, two zero bytes and a check pair.
    EXPECT_EQ(m.Feed(frame), (Bytes{0xAB, 0xAA, 0x00, 0x00, 0xAB, 0x54}));
    EXPECT_EQ(m.ClockText(), "241203093005");
    ASSERT_FALSE(m.RequestLog().empty());
    EXPECT_EQ(m.RequestLog().back().name, "clock");
}

TEST(DeviceModelRequests, RecordLogAndBusReplies) {
    Options o;
    o.typeCode = 'd';
    DeviceModel m(o);
    Bytes rec(32);
    for (int i = 0; i < 32; ++i) rec[i] = uint8_t(200 + i);
    m.SetRecord(9, rec);
    // A record read for index 9 answers 39 bytes: a six-byte header with the index in byte 2, the
    // 32 record bytes and their sum.
    Bytes reply = m.Feed(Frame(0x00, 0x40, 9, 0));
    ASSERT_EQ(reply.size(), 39u);
    EXPECT_EQ(reply[2], 9);
    EXPECT_EQ(Bytes(reply.begin() + 6, reply.begin() + 38), rec);
    EXPECT_EQ(reply[38], Sum(rec.data(), 32));

    // Log block for row 4: records 3, 2, 1, 0 from the start of the block.
    Bytes log = m.Feed(Frame(0x00, 0x08, 4, 0));
    // The block holds four 64-byte records, so record 0 begins at offset 192 and its date field at
    // 194.
    ASSERT_EQ(log.size(), 256u);
    EXPECT_EQ(log[0], 73);      // record 3
    EXPECT_EQ(log[192], 66);    // record 0, shown first
    EXPECT_EQ(Bytes(log.begin() + 194, log.begin() + 200), Text("241203"));
    // The log erase page empties the log.
    EXPECT_EQ(m.Feed(BlockFrame(0xF6, 0x10, 0x00, Bytes(256, 0xFF))).size(), 1u);
    // After the erase the same request yields 256 bytes of 0xFF.
    EXPECT_EQ(m.Feed(Frame(0x00, 0x08, 4, 0)), Bytes(256, 0xFF));

    // The bus read answers 256 data bytes and a sum, like a page read.
    Bytes bus = m.Feed(Frame(0x00, 0xF4, 0x0A, 0x00));
    ASSERT_EQ(bus.size(), 257u);
    EXPECT_EQ(bus[0], 253);
    EXPECT_EQ(bus[16], 254);
    EXPECT_EQ(bus[32], 255);
    EXPECT_EQ(bus[256], Sum(bus.data(), 256));
}

TEST(DeviceModelRequests, SecurityLockUntilTheRightCodeArrives) {
    Options o;
    o.pcCode = "4321";
    DeviceModel m(o);
    // The lock notice is a frame with 0xFF in bytes 1 to 3.
    const Bytes notice = Frame(0xAB, 0xFF, 0xFF, 0xFF);
    EXPECT_EQ(m.Feed(PageRead(0)), notice);
    EXPECT_EQ(m.Feed(Frame(0, 0xFD, 0, 0)), notice);
    // Modem entry is refused while locked.
    EXPECT_FALSE(m.ModemMode());
    // The launcher's probe and the version read still identify the device.
    EXPECT_EQ(m.Feed(Frame(0, 0, 0xFF, 0)), Frame(0xAB, 0, 0xFF, 'H'));
    // A code frame gets no reply whether or not the code matches; only Locked shows the result.
    EXPECT_TRUE(m.Feed(BlockFrame(0xF2, 0, 0, Text("1234"))).empty());
    EXPECT_TRUE(m.Locked());
    EXPECT_EQ(m.Feed(PageRead(0)), notice);
    EXPECT_TRUE(m.Feed(BlockFrame(0xF2, 0, 0, Text("4321"))).empty());
    EXPECT_FALSE(m.Locked());
    EXPECT_EQ(m.Feed(PageRead(0)).size(), 257u);
    // A new code written to configuration page 6 takes effect at the next restart.
    Bytes page6 = m.ReadRange(0x600, 256);
    // The code field runs from offset 192 to the page end and is padded with 0xFF, so "77" is a
    // two-character code.
    std::fill(page6.begin() + 192, page6.end(), 0xFF);
    page6[192] = '7';
    page6[193] = '7';
    EXPECT_EQ(m.Feed(BlockFrame(0xF6, 0x00, 0x60, page6)).size(), 1u);
    // Writing the page does not change the lock at once.
    EXPECT_FALSE(m.Locked());
    // This frame restarts the device, which then takes its code from page 6.
    m.Feed(Frame(0, 0xFF, 0xAA, 0));
    EXPECT_EQ(m.Feed(PageRead(0)), notice);
    EXPECT_TRUE(m.Feed(BlockFrame(0xF2, 0, 0, Text("4321"))).empty());
    // After the restart the old code no longer opens the device.
    EXPECT_TRUE(m.Locked());
    EXPECT_TRUE(m.Feed(BlockFrame(0xF2, 0, 0, Text("77"))).empty());
    EXPECT_FALSE(m.Locked());
    // An erased code field leaves the device open after a restart.
    std::fill(page6.begin() + 192, page6.end(), 0xFF);
    m.Feed(BlockFrame(0xF6, 0x00, 0x60, page6));
    m.Feed(Frame(0, 0xFF, 0xAA, 0));
    EXPECT_FALSE(m.Locked());
}

TEST(DeviceModelModem, ModuleAnswersAtTheOffsetsTheConfiguratorReads) {
    DeviceModel m;
    Bytes enter = m.Feed(Frame(0, 0xFD, 0, 0x37));
    ASSERT_EQ(enter.size(), 6u);
    EXPECT_EQ(enter[0], 0xAB);
    EXPECT_TRUE(m.ModemMode());

    EXPECT_EQ(Str(m.Feed(Text("AT\r"))).substr(5, 2), "OK");
    std::string imei = Str(m.Feed(Text("AT+CGSN\r")));
    ASSERT_GE(imei.size(), 28u);
    EXPECT_EQ(imei.substr(3, 4), "CGSN");
    EXPECT_EQ(imei.substr(7, 3), "\r\r\n");
    EXPECT_EQ(imei.substr(25, 3), "\r\n\r");
    EXPECT_EQ(imei.substr(10, 15).find_first_not_of("0123456789"), std::string::npos);
    struct Info {
        const char* cmd;
        size_t minimum;
        size_t textAt;
    } infos[] = {{"AT+CGMR\r", 41, 10}, {"AT+SJDR?\r", 16, 18}, {"AT+CIMI\r", 28, 10},
                 {"AT+CSCA?\r", 41, 19}, {"AT+CBAND?\r", 26, 20}, {"AT+COPS?\r", 26, 20}};
    for (const Info& i : infos) {
        SCOPED_TRACE(i.cmd);
        std::string r = Str(m.Feed(Text(i.cmd)));
        EXPECT_GE(r.size(), i.minimum);
        EXPECT_EQ(r.substr(3, 4), std::string(i.cmd).substr(3, 4));
        EXPECT_NE(r[i.textAt], '\r');
        EXPECT_EQ(r.substr(r.size() - 4), "OK\r\n");
    }
    EXPECT_EQ(Str(m.Feed(Text("ATZ\r"))).substr(6, 2), "OK");
    EXPECT_EQ(Str(m.Feed(Text("AT+CNMP=13\r"))).substr(13, 2), "OK");

    // Leaving modem mode gives the line back to the binary protocol.
    EXPECT_TRUE(m.Feed(Frame(2, 2, 0, 0)).empty());
    EXPECT_FALSE(m.ModemMode());
    EXPECT_EQ(m.Feed(Frame(0, 0, 0xFF, 0)).size(), 6u);
}

TEST(DeviceModelFaults, InjectionIsRepeatableForASeed) {
    // Each run builds a model with the given seed, 20 percent drop, corruption and stray chances
    // and fragmentation, and collects every piece Receive returns for 60 requests that alternate
    // version reads and page reads.
    auto run = [](uint64_t seed) {
        Options o;
        o.seed = seed;
        o.drop = 0.2;
        o.corrupt = 0.2;
        o.stray = 0.2;
        o.fragment = true;
        DeviceModel m(o);
        std::vector<Piece> all;
        for (int i = 0; i < 60; ++i) {
            Bytes req = i % 2 ? PageRead(uint16_t(i)) : Frame(0, 0, 0xFE, 0);
            for (Piece& p : m.Receive(req.data(), req.size())) all.push_back(p);
        }
        return all;
    };
    // Concatenates the bytes of all pieces, ignoring their gaps.
    auto flat = [](const std::vector<Piece>& v) {
        Bytes b;
        for (const Piece& p : v) b.insert(b.end(), p.bytes.begin(), p.bytes.end());
        return b;
    };
    std::vector<Piece> a = run(7), b = run(7), c = run(8);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].bytes, b[i].bytes);
        EXPECT_EQ(a[i].gapMs, b[i].gapMs);
    }
    // A different seed must give a different byte stream.
    EXPECT_NE(flat(a), flat(c));
    // The faults do happen.
    Bytes clean;
    {
        DeviceModel m;
        for (int i = 0; i < 60; ++i) {
            Bytes req = i % 2 ? PageRead(uint16_t(i)) : Frame(0, 0, 0xFE, 0);
            Bytes r = m.Feed(req);
            clean.insert(clean.end(), r.begin(), r.end());
        }
    }
    // The same requests without faults give a stream the faulty run does not match.
    EXPECT_NE(flat(a), clean);
}

TEST(DeviceModelFaults, CorruptionBreaksTheCheckAndSilentAnswersNothing) {
    Options o;
    o.corrupt = 1;
    DeviceModel m(o);
    Bytes frame = m.Feed(Frame(0, 0, 0xFE, 0));
    ASSERT_EQ(frame.size(), 6u);
    // With corruption at 1 every reply is damaged: the frame's check pair fails and the page
    // read's sum byte no longer matches its data.
    EXPECT_FALSE(FrameValid(frame.data()));
    Bytes block = m.Feed(PageRead(0));
    ASSERT_EQ(block.size(), 257u);
    EXPECT_NE(block[256], Sum(block.data(), 256));

    Options s;
    s.silent = true;
    DeviceModel quiet(s);
    EXPECT_TRUE(quiet.Feed(Frame(0, 0, 0xFF, 0)).empty());
    // A silent device still logs the request it ignored.
    EXPECT_EQ(quiet.RequestLog().size(), 1u);
}

TEST(DeviceModelFaults, FaultsThatStartAfterNRequests) {
    const Bytes notice = Frame(0xAB, 0xFF, 0xFF, 0xFF);
    const Bytes probe = Frame(0, 0, 0xFF, 0);
    {
        Options o;
        o.silentAfter = 2;
        DeviceModel m(o);
        EXPECT_EQ(m.Feed(probe).size(), 6u);
        EXPECT_EQ(m.Feed(PageRead(0)).size(), 257u);
        // From the third request on no reply comes, yet RequestCount still counts all four.
        EXPECT_TRUE(m.Feed(PageRead(0x10)).empty());
        EXPECT_TRUE(m.Feed(probe).empty());
        EXPECT_EQ(m.RequestCount(), 4);
    }
    {
        Options o;
        o.closeAfter = 2;
        DeviceModel m(o);
        m.Feed(probe);
        EXPECT_FALSE(m.CloseDue());
        EXPECT_EQ(m.Feed(PageRead(0)).size(), 257u);  // answered, then the line goes
        // CloseDue turns true only once the second request has been answered.
        EXPECT_TRUE(m.CloseDue());
    }
    {
        // Open at the start although a code is stored; locked from request 3.
        Options o;
        o.lockAfter = 2;
        o.pcCode = "4321";
        DeviceModel m(o);
        EXPECT_FALSE(m.Locked());
        EXPECT_EQ(m.Feed(PageRead(0)).size(), 257u);
        EXPECT_EQ(m.Feed(PageRead(0x10)).size(), 257u);
        // From the third request the notice replaces the page, while the probe is still answered
        // and the stored code unlocks as usual.
        EXPECT_EQ(m.Feed(PageRead(0x20)), notice);
        EXPECT_EQ(m.Feed(probe), Frame(0xAB, 0, 0xFF, 'H'));
        EXPECT_TRUE(m.Feed(BlockFrame(0xF2, 0, 0, Text("4321"))).empty());
        EXPECT_EQ(m.Feed(PageRead(0x20)).size(), 257u);
    }
}

}  // namespace
}  // namespace morvane::devsim
