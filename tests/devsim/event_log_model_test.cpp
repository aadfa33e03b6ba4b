// The simulated device's event log and signal history: record files, the
// empty and the full log, the log page answer, the history chunks and the
// erase pages.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "devsim/devsim.h"
#include "support/test_support.h"

namespace morvane::devsim {
namespace {

// The row goes low byte first in bytes 2 and 3 of a log read frame, so row 16384 is sent as 00 40.
Bytes LogPage(DeviceModel& m, int row) { return m.Feed(Frame(0x00, 0x08, uint8_t(row & 0xFF), uint8_t(row >> 8))); }

TEST(DeviceEventLog, RecordFileFieldsAndRawRecords) {
    test::TempDir dir;
    test::WriteFile(dir.File("log.txt"),
                    "# code;date;signal;network;note\r\n"
                    "66;240315093005;21;1;+36301234567\r\n"
                    "\n"
                    "1;240315093006;0;3;a;b\n"
                    "hex:0100013234\n");
    // Of the five lines the '#' comment and the blank line are skipped, leaving two field lines
    // and one hex line, hence three records.
    DeviceModel m;
    std::string error;
    ASSERT_TRUE(m.LoadLogRecords(dir.File("log.txt"), &error)) << error;
    EXPECT_EQ(m.LogLength(), 3u);
    const Bytes r0 = m.LogRecordAt(0);
    EXPECT_EQ(r0[0], 66);
    // A record is 64 bytes: code at 0, the twelve date characters at 2..13, signal at 17, network
    // at 18 and the note from 20, here followed by a zero byte.
    EXPECT_EQ(std::string(r0.begin() + 2, r0.begin() + 14), "240315093005");
    EXPECT_EQ(r0[17], 21);
    EXPECT_EQ(r0[18], 1);
    EXPECT_EQ(std::string(r0.begin() + 20, r0.begin() + 32), "+36301234567");
    EXPECT_EQ(r0[32], 0x00);
    const Bytes r1 = m.LogRecordAt(1), r2 = m.LogRecordAt(2);
    // Separators after the fourth field stay part of the note.
    EXPECT_EQ(std::string(r1.begin() + 20, r1.begin() + 23), "a;b");
    // A hex line gives raw record bytes; the byte after the five given ones reads zero.
    EXPECT_EQ(Bytes(r2.begin(), r2.begin() + 6), (Bytes{1, 0, 1, '2', '4', 0}));
    // Loading replaces the sample log, so slot 3 reads erased.
    EXPECT_EQ(m.LogRecordAt(3), Bytes(64, 0xFF));  // the sample's fourth record is gone

    // A page asked with row 4 holds records 3, 2, 1, 0.
    const Bytes page = LogPage(m, 4);
    ASSERT_EQ(page.size(), 256u);
    // Record 3 is absent, so the page starts with 64 bytes of 0xFF and ends with record 0.
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 64), Bytes(64, 0xFF));
    EXPECT_EQ(Bytes(page.begin() + 192, page.end()), r0);
}

TEST(DeviceEventLog, MalformedLinesAreNamedAndChangeNothing) {
    test::TempDir dir;
    // Each error names the line as ":n:"; 44 characters is the room from the note's offset 20 to
    // the record's end at 64.
    const std::pair<std::string, const char*> cases[] = {
        {"66;2403150930;21;1;x\n", ":1: the date takes 12 characters"},
        {"\n66;240315093005;21\n", ":2: expected code;YYMMDDhhmmss;signal;network;note"},
        {"256;240315093005;21;1;\n", ":1: code, signal and network are numbers 0..255"},
        {"hex:0g\n", ":1: not a hexadecimal digit"},
        {"66;240315093005;21;1;" + std::string(45, 'n') + "\n", ":1: the note takes up to 44 characters"},
    };
    for (const auto& [file, why] : cases) {
        SCOPED_TRACE(file);
        test::WriteFile(dir.File("bad.txt"), file);
        DeviceModel m;
        std::string error;
        EXPECT_FALSE(m.LoadLogRecords(dir.File("bad.txt"), &error));
        EXPECT_NE(error.find(why), std::string::npos) << error;
        // A failed load leaves the four sample records in place.
        EXPECT_EQ(m.LogLength(), 4u);
    }
}

TEST(DeviceEventLog, EmptyAndFullLogs) {
    Options empty;
    empty.emptyLog = true;
    EXPECT_EQ(DeviceModel(empty).LogLength(), 0u);
    Options full;
    full.fullLog = true;
    DeviceModel m(full);
    EXPECT_EQ(m.LogLength(), DeviceModel::kLogRecords);
    // Row 16384 asks for the last four; beyond them the device has none.
    const Bytes last = LogPage(m, 16384), beyond = LogPage(m, 16385);
    EXPECT_EQ(Bytes(last.begin(), last.begin() + 64), m.LogRecordAt(16383));
    EXPECT_EQ(Bytes(beyond.begin(), beyond.begin() + 64), Bytes(64, 0xFF));
    Options gps = full;
    gps.typeCode = 'L';
    const Bytes fix = DeviceModel(gps).LogRecordAt(100);
    // A device of type 'L' fills 42 note characters with no zero byte among them.
    const std::string note(fix.begin() + 20, fix.begin() + 62);
    EXPECT_EQ(note.size(), 42u);
    EXPECT_EQ(note[0], 'N');
    EXPECT_EQ(note[9], 'E');
    EXPECT_EQ(note.find('\0'), std::string::npos);
}

TEST(DeviceSignalHistory, PointersAndChunksInHalfPages) {
    DeviceModel m;
    Bytes values;
    for (int i = 0; i < 100; ++i) values.push_back(uint8_t(i % 36));
    m.SetSignalHistory(values);
    // The newest value (99) is in half-page 3 at offset 3.
    EXPECT_EQ(m.Feed(Frame(0x00, 0x00, 0x5B, 0x00))[3], 3);
    EXPECT_EQ(m.Feed(Frame(0x00, 0x00, 0x5A, 0x00))[3], 3);
    // Setting 0x80 in byte 3 asks for a history chunk and the low bits name the half-page, here 2;
    // the answer is 64 bytes and their sum.
    const Bytes chunk = m.Feed(Frame(0x00, 0x40, 0x00, 128 + 2));
    ASSERT_EQ(chunk.size(), 65u);
    EXPECT_EQ(chunk[0], 64 % 36);  // half-page 2 starts at value 64
    EXPECT_EQ(chunk[35], 99 % 36);
    // Values 64..99 fill offsets 0..35, so offset 36 is the first end byte.
    EXPECT_EQ(chunk[36], 0xFF);  // after value 99: the end
    EXPECT_EQ(chunk[64], Sum(chunk.data(), 64));
}

TEST(DeviceEventLog, TheErasePagesEmptyLogAndHistory) {
    DeviceModel m;
    ASSERT_EQ(m.LogLength(), 4u);
    // Each tuple is page high byte, page low byte and fill byte, naming pages 0x1000, 0x3000 and
    // 0x3550.
    const std::tuple<int, int, int> pages[] = {{0x10, 0x00, 0xFF}, {0x30, 0x00, 0xFF}, {0x35, 0x50, 0x00}};
    for (const auto& [b, d, fill] : pages) {
        const Bytes ack = m.Feed(BlockFrame(0xF6, uint8_t(b), uint8_t(d), Bytes(256, uint8_t(fill))));
        // Each write is acknowledged with the single sum byte of its data.
        EXPECT_EQ(ack, Bytes{Sum(Bytes(256, uint8_t(fill)).data(), 256)});
    }
    EXPECT_EQ(m.LogLength(), 0u);
    EXPECT_EQ(m.Read(DeviceModel::kSignalBase), 0xFF);
    EXPECT_EQ(m.Read(0x355000), 0x00);
}

}  // namespace
}  // namespace morvane::devsim
