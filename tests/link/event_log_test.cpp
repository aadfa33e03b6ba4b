// The event log and signal strength history conversations: the log block
// rule (record order, end of log, date sanity, LogRow and its limit), the
// speed switch, the full and recent history reads with their labels, and the
// erase pages, against hand-made replies and the simulated device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "devsim/devsim.h"
#include "link/event_log.h"
#include "link/test_bench.h"
#include "support/link_support.h"
#include "support/model_link.h"

namespace morvane {
namespace {

using devsim::Bytes;

// A log record: code, the date characters, signal, network and note.
Bytes Record(uint8_t code, const std::string& date = "240315093005", uint8_t signal = 20, uint8_t network = 1,
             const std::string& note = "") {
    Bytes r(64, 0x00);
    r[0] = code;
    for (size_t i = 0; i < 12; ++i) r[2 + i] = uint8_t(date[i]);
    r[17] = signal;
    r[18] = network;
    for (size_t i = 0; i < note.size(); ++i) r[20 + i] = uint8_t(note[i]);
    return r;
}

const Bytes kEnd(64, 0xFF);

// A block as the device sends it: records 0..3 (the PC takes 3 first).
Bytes LogBlock(const Bytes& r0, const Bytes& r1, const Bytes& r2, const Bytes& r3) {
    Bytes b;
    for (const Bytes* r : {&r0, &r1, &r2, &r3}) b.insert(b.end(), r->begin(), r->end());
    return b;
}

Bytes WithDateStart(uint8_t first) {
    Bytes r = Record(1);
    r[2] = first;
    return r;
}

// A link on hand-fed replies: nothing answers by itself.
struct LogLink : test::ModelLink {
    std::vector<LogRecord> records;
    std::vector<bool> ended;
    std::vector<SignalPoint> points;
    int historyEnds = 0;
    std::vector<Connection> c;
    explicit LogLink(devsim::Options o = {}) : ModelLink(o) {
        answer = false;
        link.Engine().SetLinkOpen(true);
        EventLog& log = link.Log();
        c.push_back(log.RecordRead().Connect([this](const LogRecord& r) { records.push_back(r); }));
        c.push_back(log.ReadEnded().Connect([this](bool end) { ended.push_back(end); }));
        c.push_back(log.Point().Connect([this](const SignalPoint& p) { points.push_back(p); }));
        c.push_back(log.HistoryEnded().Connect([this] { ++historyEnds; }));
    }
    // The log read asked for its first block.
    void AtFirstBlock() {
        link.Engine().SetTxCel(EventLog::kFirstPage);
        link.Engine().SequencerStep();
        sent.clear();
    }
    std::vector<int> Rows() const {
        std::vector<int> rows;
        for (const LogRecord& r : records) rows.push_back(r.row);
        return rows;
    }
};

TEST(EventLogBlock, RecordsAreTakenLastFirstUntilTheEndOrABadDate) {
    const Bytes a = Record(1), b = Record(2), c = Record(3), d = Record(4);
    struct Case {
        const char* what;
        Bytes block;
        std::vector<int> codes;  // in the order shown
        std::vector<int> rows;
        int logRow;              // after the block
        int txCel;
        std::vector<bool> ended;
    } cases[] = {
        {"a full block", LogBlock(a, b, c, d), {4, 3, 2, 1}, {1, 2, 3, 4}, 8, 501, {}},
        {"an empty first block", LogBlock(kEnd, kEnd, kEnd, kEnd), {}, {}, 4, 0, {true}},
        {"record 1 with date byte 0x01", LogBlock(a, WithDateStart(0x01), c, d), {4, 3}, {1, 2}, 7, 501, {}},
        {"the end after two records", LogBlock(a, kEnd, c, d), {4, 3}, {1, 2}, 6, 0, {true}},
        {"zeros end the log too", LogBlock(a, b, Bytes(64, 0x00), d), {4}, {1}, 5, 0, {true}},
        {"mixed 00 and FF end it", LogBlock(a, b, c, Bytes{0x00, 0xFF, 0x00}), {}, {}, 4, 0, {true}},
        {"a bad date first", LogBlock(a, b, c, WithDateStart(0xAA)), {}, {}, 5, 501, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LogLink l;
        l.AtFirstBlock();
        Bytes block = k.block;
        block.resize(256, 0x00);
        l.Feed(block);
        std::vector<int> codes;
        for (const LogRecord& r : l.records) codes.push_back(r.Code());
        EXPECT_EQ(codes, k.codes);
        EXPECT_EQ(l.Rows(), k.rows);
        EXPECT_EQ(l.link.Log().LogRow(), k.logRow);
        EXPECT_EQ(l.link.TxCel(), k.txCel);
        EXPECT_EQ(l.ended, k.ended);
        // The next block is asked for at once with the new LogRow.
        if (k.txCel == 501) {
            ASSERT_EQ(l.sent.size(), 1u);
            EXPECT_EQ(Bytes(l.sent[0].begin(), l.sent[0].begin() + 4), (Bytes{0x00, 0x08, uint8_t(k.logRow), 0x00}));
        } else {
            EXPECT_TRUE(l.sent.empty());
        }
    }
}

TEST(EventLogBlock, DateSanityTakesOnlyTheFirstCharacter) {
    struct Case {
        uint8_t b2, b3;
        bool shown;
    } cases[] = {{0x02, 0xFF, false}, {0x03, 0x00, true}, {'2', '4', true}, {0xA9, 0xFF, true},
                 {0xAA, 0x00, false}, {0xFF, '4', false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.b2));
        Bytes r = Record(1);
        r[2] = k.b2;
        r[3] = k.b3;
        EXPECT_EQ(LogDateSane(r.data()), k.shown);
    }
}

TEST(EventLogBlock, OtherLengthsWaitForTheResend) {
    LogLink l;
    l.AtFirstBlock();
    l.Feed(Bytes(255, 0x31));
    EXPECT_TRUE(l.records.empty());
    l.Feed(Bytes(2, 0x31));  // 257 bytes: never a block
    EXPECT_TRUE(l.records.empty());
    EXPECT_EQ(l.link.TxCel(), 501);
    EXPECT_EQ(l.link.Engine().RxCount(), 257);
}

// When the wait runs out, the request goes again only once the line has been
// quiet as long: the late bytes of a block are thrown away and cannot make
// up a block with the head of the new answer, nor a whole late block pass for
// the answer to the next request.
TEST(EventLogBlock, TheRequestGoesAgainOnAQuietLine) {
    LogLink l;
    l.AtFirstBlock();
    const Bytes block = LogBlock(Record(1), Record(2), Record(3), Record(4));
    auto tickUntil = [&l](const std::function<bool()>& done) {
        int ticks = 0;
        for (; ticks < 200 && !done(); ++ticks) l.link.Engine().LinkTick();
        return ticks;
    };
    l.Feed(Bytes(block.begin(), block.begin() + 100));
    tickUntil([&] { return l.link.Log().Draining(); });
    EXPECT_TRUE(l.sent.empty());
    EXPECT_EQ(l.link.Engine().RxCount(), 0);
    // The rest of the late block still arrives; it is thrown away.
    l.Feed(Bytes(block.begin() + 100, block.end()));
    EXPECT_TRUE(l.records.empty());
    EXPECT_EQ(l.link.Engine().RxCount(), 0);
    // After a whole quiet wait (10 ticks at 256000 baud) the request goes again.
    const int quiet = tickUntil([&] { return !l.sent.empty(); });
    EXPECT_GT(quiet, 10);
    EXPECT_LE(quiet, 22);
    EXPECT_EQ(l.Requests(), std::vector<std::string>{"00 08 04 00 F4 0B"});
    EXPECT_FALSE(l.link.Log().Draining());
    l.sent.clear();
    l.Feed(block);
    EXPECT_EQ(l.Rows(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(l.records[0].Code(), 4);
    // The next page went at once after the block.
    EXPECT_EQ(l.Requests(), std::vector<std::string>{"00 08 08 00 F0 0F"});

    // A whole block that comes after the wait is thrown away too.
    tickUntil([&] { return l.link.Log().Draining(); });
    l.Feed(block);
    EXPECT_EQ(l.records.size(), 4u);
    tickUntil([&] { return l.sent.size() == 2; });
    EXPECT_EQ(l.Requests(), (std::vector<std::string>{"00 08 08 00 F0 0F", "00 08 08 00 F0 0F"}));
}

TEST(EventLogBlock, TheLastBlockOfTheDeviceIsRead) {
    // The block asked for with 16380 holds records 16376..16379; the one
    // asked for with 16384 the last four.
    LogLink l;
    l.AtFirstBlock();
    l.link.Log().SetLogPage(16380);
    const Bytes full = LogBlock(Record(1), Record(2), Record(3), Record(4));
    l.Feed(full);
    ASSERT_EQ(l.sent.size(), 1u);
    EXPECT_EQ(Bytes(l.sent[0].begin(), l.sent[0].begin() + 4), (Bytes{0x00, 0x08, 0x00, 0x40}));
    l.sent.clear();
    l.Feed(full);
    EXPECT_EQ(l.Rows().back(), 16384);
    EXPECT_EQ(l.link.TxCel(), 0);
    EXPECT_EQ(l.ended, std::vector<bool>{false});
    EXPECT_TRUE(l.sent.empty());
}

TEST(EventLogBlock, ProgressGoesUpByFiveAndStartsAgainPast99) {
    LogLink l;
    l.link.Log().StartRead();
    EXPECT_EQ(l.link.TxCel(), 499);
    l.AtFirstBlock();
    const Bytes full = LogBlock(Record(1), Record(2), Record(3), Record(4));
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        l.Feed(full);
        seen.push_back(l.link.Log().Progress());
    }
    EXPECT_EQ(seen, (std::vector<int>{20, 40, 60, 80, 0, 20}));
}

// 499 switches a version 88 device on USB to 256000 baud first; 501 then
// asks at that rate with the short wait. Version 87 stays at 9600.
TEST(EventLogBlock, SpeedSwitchFromVersion88) {
    for (const int version : {87, 88}) {
        SCOPED_TRACE(version);
        devsim::Options o;
        o.version = version;
        LogLink l(o);
        l.form.ConnectionType = 0;
        l.link.Engine().SetTxCel(EventLog::kSpeedSwitch);
        l.link.Engine().SequencerStep();
        EXPECT_EQ(l.link.TxCel(), 500);
        EXPECT_EQ(l.link.Engine().SequencerWait(), 5);
        l.link.Engine().SequencerStep();
        const std::vector<std::string> expected =
            version >= 88 ? std::vector<std::string>{"55 F5 00 00 B6 49", "00 08 04 00 F4 0B"}
                          : std::vector<std::string>{"00 08 04 00 F4 0B"};
        EXPECT_EQ(l.Requests(), expected);
        EXPECT_EQ(l.link.Engine().At256k(), version >= 88);
        EXPECT_EQ(l.link.Engine().SequencerWait(), version >= 88 ? 10 : 50);
    }
}

// Over a pseudo-terminal at 256000 baud, with a device that loses requests,
// puts stray bytes before replies, sends them in pieces with gaps and now and
// then stops in the middle of a block for longer than the reply wait: every
// record ends up in its row.
TEST(EventLogBlock, AFaultyLineStillGivesEveryRecordInItsRow) {
    devsim::Options o;
    o.seed = 11;
    o.emptyLog = true;
    o.drop = 0.1;
    o.stray = 0.1;
    o.fragment = true;
    o.late = 0.1;
    devsim::DeviceModel model(o);
    constexpr uint32_t kRecords = 200;
    for (uint32_t i = 0; i < kRecords; ++i)
        model.SetLogRecord(i, uint8_t(1 + i % 90), "250315093005", uint8_t(i % 32), 1, "R" + std::to_string(i));
    test::PtyLinkForm pty(model, 'H', 93);
    ASSERT_TRUE(pty.started) << pty.error;
    test::LinkForm& f = pty.f;
    std::vector<std::string> notes(kRecords + 8);
    int maxRow = 0;
    Connection c = f.link.Log().RecordRead().Connect([&](const LogRecord& r) {
        if (r.row >= 1 && r.row <= int(notes.size())) notes[size_t(r.row - 1)] = r.Note();
        maxRow = std::max(maxRow, r.row);
    });
    f.link.Log().StartRead();
    ASSERT_TRUE(pty.loop.RunUntil([&] { return f.link.TxCel() == 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(maxRow, int(kRecords));
    for (uint32_t i = 0; i < kRecords; ++i) EXPECT_EQ(notes[i], "R" + std::to_string(i)) << i;
    auto lock = pty.device.Lock();
    int pages = 0;
    for (const devsim::RequestLogEntry& e : model.RequestLog()) pages += e.bytes.size() == 6 && e.bytes[1] == 0x08;
    EXPECT_GT(pages, int(kRecords / 4) + 1);  // the faults cost requests
}

// ---------------------------------------------------------------- signal strength history

TEST(SignalHistory, FullReadLabelsPointsWhoseCounterHasBits3And4) {
    const std::pair<int, const char*> cases[] = {{1, ""},   {23, ""},  {24, "1"}, {31, "1"}, {32, ""},
                                                 {55, ""},  {56, "2"}, {63, "2"}, {88, "3"}, {120, "5"}};
    for (const auto& [counter, label] : cases) EXPECT_EQ(FullReadLabel(counter), label) << counter;
}

Bytes HistoryBlock(const Bytes& values) {
    Bytes b = values;
    b.resize(256, 0x14);
    b.push_back(devsim::Sum(b.data(), 256));
    return b;
}

TEST(SignalHistory, FullReadTakesBlocksUpToTheFirstFF) {
    LogLink l;
    l.link.Log().StartHistory();
    l.link.Engine().SequencerStep();
    EXPECT_EQ(l.Requests(), std::vector<std::string>{"00 F7 00 30 D9 26"});
    l.sent.clear();
    // A block with a wrong sum is ignored.
    Bytes bad = HistoryBlock({});
    bad.back() ^= 1;
    l.Feed(bad);
    EXPECT_TRUE(l.points.empty());
    l.link.Engine().SetRxCount(0);
    // A whole block: 256 points, the next block asked for.
    l.Feed(HistoryBlock({}));
    ASSERT_EQ(l.points.size(), 256u);
    EXPECT_EQ(l.points[23].label, "1");  // the 24th point
    EXPECT_EQ(l.points[22].label, "");
    EXPECT_EQ(l.link.Log().ChartIndex(), 1);
    EXPECT_EQ(l.Requests(), std::vector<std::string>{"00 F7 01 30 D8 27"});
    // Three values, then the end: both counters start again.
    l.Feed(HistoryBlock({5, 31, 35, 0xFF}));
    EXPECT_EQ(l.points.size(), 259u);
    EXPECT_EQ(l.points.back().value, 35);
    EXPECT_EQ(l.historyEnds, 1);
    EXPECT_EQ(l.link.TxCel(), 0);
    EXPECT_EQ(l.link.Log().ChartIndex(), 0);
    EXPECT_EQ(l.link.Log().PointCounter(), 0);
}

TEST(SignalHistory, FullReadStopsAfter1279Blocks) {
    LogLink l;
    l.link.Log().StartHistory();
    l.link.Log().SetChartIndex(1278);
    l.Feed(HistoryBlock({}));
    EXPECT_EQ(l.link.TxCel(), 0);
    EXPECT_EQ(l.historyEnds, 1);
    EXPECT_TRUE(l.sent.empty());
}

Bytes Answer(uint8_t b2, uint8_t value) { return devsim::Frame(0xAB, 0x00, b2, value); }

Bytes Chunk(const Bytes& values) {
    Bytes c = values;
    c.resize(64, 0xFF);
    c.push_back(devsim::Sum(c.data(), 64));
    return c;
}

TEST(SignalHistory, RecentReadWalksTheChunksBackwards) {
    LogLink l;
    l.link.Log().StartRecentHistory();
    l.link.Engine().SequencerStep();
    l.Feed(Answer(0x5A, 7));  // offset 7 in the half-page
    EXPECT_EQ(l.link.TxCel(), 601);
    l.Feed(Answer(0x5B, 7));  // an odd half-page: the chunk from 6 on, 32 further in
    EXPECT_EQ(l.link.Log().HalfPage(), 6);
    EXPECT_EQ(l.link.Log().StartOffset(), 39);
    EXPECT_EQ(l.link.Engine().TransferIndex(), 134);
    EXPECT_EQ(l.link.TxCel(), 602);
    EXPECT_EQ(l.Requests(), (std::vector<std::string>{"00 00 5A 00 A6 59", "00 00 5B 00 A5 5A"}));
    l.sent.clear();
    l.link.Engine().SequencerStep();
    EXPECT_EQ(l.Requests(), std::vector<std::string>{"00 40 00 86 3A C5"});
    l.sent.clear();

    Bytes values(64);
    for (int i = 0; i < 64; ++i) values[size_t(i)] = uint8_t(i % 32);
    Bytes wrong = Chunk(values);
    wrong.back() ^= 1;
    l.Feed(wrong);  // ignored
    EXPECT_TRUE(l.points.empty());
    l.link.Engine().SetRxCount(0);
    l.Feed(Chunk(values));
    ASSERT_EQ(l.points.size(), 40u);  // offsets 39 down to 0
    EXPECT_EQ(l.points[0].value, 7);
    EXPECT_EQ(l.points[0].label, "0");
    EXPECT_EQ(l.points[1].label, "2");
    EXPECT_EQ(l.points[39].value, 0);
    EXPECT_EQ(l.link.Log().HalfPage(), 4);
    EXPECT_EQ(l.link.Log().StartOffset(), 63);
    EXPECT_EQ(l.Requests(), std::vector<std::string>{"00 40 00 84 3C C3"});

    // A value above 35 ends the read.
    values[60] = 36;
    l.Feed(Chunk(values));
    EXPECT_EQ(l.points.size(), 43u);  // 63, 62, 61
    EXPECT_EQ(l.link.TxCel(), 0);
    EXPECT_EQ(l.historyEnds, 1);
}

TEST(SignalHistory, RecentReadWrapsAndStaysInsideTheChunk) {
    LogLink l;
    l.link.Log().StartRecentHistory();
    l.link.Engine().SequencerStep();
    l.Feed(Answer(0x5A, 40));  // a pointer beyond the half-page
    l.Feed(Answer(0x5B, 1));   // odd: 40 + 32
    EXPECT_EQ(l.link.Log().StartOffset(), 72);
    l.Feed(Chunk(Bytes(64, 9)));
    EXPECT_EQ(l.points.size(), 64u);  // from the chunk's last value
    EXPECT_EQ(l.link.Log().HalfPage(), 125);
    EXPECT_EQ(l.link.Engine().TransferIndex(), 253);
}

TEST(SignalHistory, BothReadsGiveTheDevicesValues) {
    test::ModelLink full;
    std::vector<int> forward, backward;
    Connection a = full.link.Log().Point().Connect([&](const SignalPoint& p) { forward.push_back(p.value); });
    full.link.Log().StartHistory();
    full.RunToIdle();
    test::ModelLink recent;
    Connection b = recent.link.Log().Point().Connect([&](const SignalPoint& p) { backward.push_back(p.value); });
    recent.link.Log().StartRecentHistory();
    recent.RunToIdle();
    ASSERT_EQ(forward.size(), 48u);  // the sample history
    EXPECT_EQ(std::vector<int>(backward.rbegin(), backward.rend()), forward);
}

// ---------------------------------------------------------------- erase

TEST(EventLogErase, ThreePagesThenTheRestart) {
    test::ModelLink m;
    RecordingView& view = m.view;
    std::vector<std::string> statuses;
    Connection s = m.link.Engine().Status().Connect([&](const std::string& t) { statuses.push_back(t); });
    int erased = 0;
    Connection e = m.link.Log().Erased().Connect([&] { ++erased; });
    ASSERT_EQ(m.model.LogLength(), 4u);
    m.link.Log().Erase();
    m.RunToIdle();
    std::vector<std::string> heads;
    for (const Bytes& r : m.sent) heads.push_back(devsim::Hex(Bytes(r.begin(), r.begin() + 4)) + " " + std::to_string(r.size()));
    EXPECT_EQ(heads, (std::vector<std::string>{"00 F6 10 00 262", "00 F6 30 00 262", "00 F6 35 50 262", "00 FF AA 00 6"}));
    EXPECT_EQ(Bytes(m.sent[0].begin() + 6, m.sent[0].end()), Bytes(256, 0xFF));
    EXPECT_EQ(Bytes(m.sent[2].begin() + 6, m.sent[2].end()), Bytes(256, 0x00));
    EXPECT_EQ(statuses, std::vector<std::string>{"Sikeres napló és térerő törlés"});
    EXPECT_EQ(erased, 1);
    EXPECT_EQ(m.model.LogLength(), 0u);
    EXPECT_EQ(m.model.Read(devsim::DeviceModel::kSignalBase), 0xFF);
    EXPECT_EQ(m.model.RestartCount(), 1);
    EXPECT_TRUE(view.messages.empty());
}

TEST(EventLogErase, FromTheTestBenchItHandsBack) {
    test::ModelLink m;
    std::vector<std::string> statuses;
    Connection s = m.link.Engine().Status().Connect([&](const std::string& t) { statuses.push_back(t); });
    m.link.Engine().SetTxCel(TestBench::kErase);
    m.link.Log().Erase();
    EXPECT_EQ(m.link.Engine().CallerState(), 9015);
    m.RunUntil([&] { return m.link.TxCel() == TestBench::kAfterErase; });
    EXPECT_EQ(m.link.TxCel(), 9016);
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(m.sent.size(), 2u);
}

}  // namespace
}  // namespace morvane
