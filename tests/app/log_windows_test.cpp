// The event log window's and the signal strength window's cores on a
// configurator session against the simulated device in the same process:
// reads into the grid from row 1, stopping, the record limit, the GPS view
// of type 'L', the erase command with its question and the signal history.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/configurator_session.h"
#include "app/log_windows.h"
#include "devsim/devsim.h"
#include "foundation/view.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using Bytes = std::vector<uint8_t>;

// Unlike Harness, the transport here always feeds the model.
struct LogHarness {
    test::TempDir dir;
    test::ScopedEnv store{"MORVANE_SETTINGS", dir.File("settings.ini")};
    RecordingView view;
    ConfiguratorSession session{view, "\\software\\GSM\\test", dir.Path()};
    devsim::DeviceModel model;
    std::vector<Bytes> sent;
    std::deque<Bytes> replies;
    LogWindowCore log{session};
    SignalWindowCore signal{session};

    explicit LogHarness(devsim::Options o = {}) : model(o) {
        Configurator& form = session.Form();
        form.DeviceType = o.typeCode;
        form.DeviceVersion = o.version;
        form.PortHandedOver = true;
        form.StartAction = Configurator::kStartNothing;
        // Language code 1 gives the English event texts expected in the tests below.
        form.LanguageCode = "1";
        Engine().SetTransport([this](std::span<const uint8_t> b) {
            sent.emplace_back(b.begin(), b.end());
            Bytes r = model.Feed(sent.back());
            if (!r.empty()) replies.push_back(std::move(r));
        });
    }
    LinkEngine& Engine() { return session.Link().Engine(); }
    // Answers and link timer ticks until done() or the limit.
    template <typename Done>
    void RunUntil(Done done, int maxTicks = 200000) {
        for (int ticks = 0; ticks < maxTicks;) {
            if (!replies.empty()) {
                Bytes r = std::move(replies.front());
                replies.pop_front();
                Engine().ReplyBytes(r);
                continue;
            }
            if (done()) return;
            Engine().LinkTick();
            ++ticks;
        }
    }
    void RunToIdle() { RunUntil([this] { return Engine().TxCel() == 0; }); }
    // Column 0 holds the row number and column 5 the note.
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> out;
        for (int r = 1; r <= log.Table().RowCount(); ++r) out.push_back(log.Table().Row(r)[size_t(column)]);
        return out;
    }
};

TEST(LogWindowCore, AReadFillsTheGridFromRowOne) {
    LogHarness h;
    int progressChanges = 0;
    Connection c = h.log.ProgressChanged().Connect([&] { ++progressChanges; });
    // The title is given before any read.
    EXPECT_EQ(h.log.Title(), "Naplo kiolvasása");
    h.log.Read();
    EXPECT_TRUE(h.log.ProgressVisible());
    EXPECT_TRUE(h.log.Reading());
    h.RunToIdle();
    EXPECT_EQ(h.Column(0), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(h.Column(1),
              (std::vector<std::string>{"SMS Send OK.", "Input 1.", "GSM logged", "Microcontroller START/RESTAR"}));
    EXPECT_EQ(h.Column(5), (std::vector<std::string>{"+36301234567", "IN1", "", ""}));
    // The end of the log hides the bar.
    EXPECT_FALSE(h.log.ProgressVisible());
    // The progress signal fires more than twice during one read.
    EXPECT_GT(progressChanges, 2);

    // The device's log is erased: the next read shows nothing of the last.
    h.model.ClearLog();
    h.log.Read();
    h.RunToIdle();
    // After ClearLog, the next read leaves no rows from the earlier one.
    EXPECT_EQ(h.log.Table().RowCount(), 0);
}

TEST(LogWindowCore, StoppingLeavesOtherSequencesAlone) {
    LogHarness h;
    h.log.Read();
    // Stop during a log read returns the engine to state 0, hides the bar and resets the progress
    // to 0.
    h.log.Stop();
    EXPECT_EQ(h.Engine().TxCel(), 0);
    EXPECT_FALSE(h.log.ProgressVisible());
    EXPECT_EQ(h.log.Progress(), 0);
    // Closing the window while the configuration is being read.
    h.Engine().SetTxCel(110);
    h.log.Stop();
    // Stop leaves a sequence it did not start running.
    EXPECT_EQ(h.Engine().TxCel(), 110);

    // A file opened during a read replaces the rows; the read stops so that
    // its records do not overwrite them.
    h.Engine().SetTxCel(0);
    test::WriteFile(h.dir.File("in.csv"), "H\nA;B;C;D;E;\n;;;;;\n");
    h.log.Read();
    ASSERT_TRUE(h.log.OpenCsv(h.dir.File("in.csv")).file.ok);
    EXPECT_EQ(h.Engine().TxCel(), 0);
    h.RunToIdle();
    // Only the row from the file remains after the engine goes idle.
    EXPECT_EQ(h.Column(5), std::vector<std::string>{"E"});
}

// The device's whole log: 16384 records, the last one in row 16384.
TEST(LogWindowCore, AFullLogReachesRow16384) {
    devsim::Options o;
    o.fullLog = true;
    LogHarness h(o);
    bool limit = false;
    // For a full log, ReadEnded fires with false, and limit stores its negation.
    Connection c = h.session.Link().Log().ReadEnded().Connect([&](bool end) { limit = !end; });
    h.log.Read();
    h.RunToIdle();
    ASSERT_EQ(h.log.Table().RowCount(), 16384);
    EXPECT_TRUE(limit);
    // Record i lands in row i + 1.
    EXPECT_EQ(h.log.Table().Row(16384)[5], "REC 16383");
    EXPECT_EQ(h.log.Table().Row(1)[5], "REC 00000");
    EXPECT_FALSE(h.log.ProgressVisible());
}

TEST(LogWindowCore, ImpossibleDatesLeaveTheirRowsEmpty) {
    devsim::Options o;
    o.sampleData = false;
    LogHarness h(o);
    // Byte 2 holds the first date digit. Setting it to 0x01 makes record 5's date impossible, so
    // its row stays empty, row number included, while the rows after it still fill in their own
    // places.
    for (uint32_t i = 0; i < 10; ++i) h.model.SetLogRecord(i, 66, "250101120000", 20, 1, "R" + std::to_string(i));
    Bytes bad = h.model.LogRecordAt(5);
    bad[2] = 0x01;
    h.model.SetLogRecordBytes(5, bad);
    h.log.Read();
    h.RunToIdle();
    EXPECT_EQ(h.Column(5), (std::vector<std::string>{"R0", "R1", "R2", "R3", "R4", "", "R6", "R7", "R8", "R9"}));
    EXPECT_EQ(h.Column(0)[5], "");
}

TEST(LogWindowCore, GpsViewOfTypeL) {
    devsim::Options o;
    o.typeCode = 'L';
    o.emptyLog = true;
    LogHarness h(o);
    // GpsShown depends on the device type alone: it is already true before any read, and the
    // default-type harness below gives false.
    EXPECT_TRUE(h.log.GpsShown());
    h.model.SetLogRecord(0, 80, "250315093005", 18, 1, "N4729.873E01903.2471 150325093005012080245");
    h.log.Read();
    h.RunToIdle();
    ASSERT_EQ(h.log.Table().RowCount(), 1);
    // Only row 1 of column 5 yields a fix. Another column, or a row past the table's end, yields
    // nothing.
    EXPECT_FALSE(h.log.SelectCell(1, 4));
    EXPECT_FALSE(h.log.SelectCell(2, 5));
    const auto fix = h.log.SelectCell(1, 5);
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->caption, "Speed: 012 csomo  GMT: 15/03/2025 09:30:05  Altitude: 0245m  Satelite: 08");
    EXPECT_TRUE(fix->HasPosition());

    LogHarness other;
    EXPECT_FALSE(other.log.GpsShown());
}

TEST(EraseCommand, AsksFirst) {
    LogHarness h;
    // A refused question returns false, asks exactly one kEraseQuestion, sends nothing, and leaves
    // all 4 records.
    h.view.confirmAnswer = false;
    EXPECT_FALSE(EraseEventLog(h.session.Link(), h.view));
    EXPECT_EQ(h.view.questions, std::vector<std::string>{kEraseQuestion});
    EXPECT_EQ(h.Engine().TxCel(), 0);
    h.RunToIdle();
    EXPECT_TRUE(h.sent.empty());
    EXPECT_EQ(h.model.LogLength(), 4u);

    h.view.confirmAnswer = true;
    EXPECT_TRUE(EraseEventLog(h.session.Link(), h.view));
    h.RunToIdle();
    EXPECT_EQ(h.model.LogLength(), 0u);
    // After the erase has been confirmed and run, the log is empty and status panel 3 shows the
    // success text.
    EXPECT_EQ(h.session.Form().StatusPanels[3], "Sikeres napló és térerő törlés");
}

TEST(SignalWindowCore, ReadsTheHistoryAndTitlesItWithoutTheAcceleratorMark) {
    LogHarness h;
    EXPECT_EQ(h.signal.Title(), "Térerő");
    // The title follows the menu entry's text with the '&' removed.
    h.session.Form().Controls()["menu:Térerő"].text = "&Signal strength";
    EXPECT_EQ(h.signal.Title(), "Signal strength");

    int ended = 0;
    Connection c = h.signal.Ended().Connect([&] { ++ended; });
    h.signal.Read();
    h.RunToIdle();
    // A read gives 48 points and fires Ended once.
    ASSERT_EQ(h.signal.Points().size(), 48u);
    EXPECT_EQ(h.signal.Points()[0].value, 14);
    EXPECT_EQ(h.signal.Points()[23].label, "1");
    EXPECT_EQ(ended, 1);
    // A second read starts the chart again.
    h.signal.Read();
    // A second Read empties the points at once, before any answer arrives.
    EXPECT_TRUE(h.signal.Points().empty());
    h.signal.Close();
    // Close leaves the engine in state 0.
    EXPECT_EQ(h.Engine().TxCel(), 0);
}

}  // namespace
}  // namespace morvane
