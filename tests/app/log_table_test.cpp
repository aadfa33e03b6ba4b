// The event log's texts, its CSV export and import, the GPS fix of a note
// and the signal history file.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "app/log_table.h"

#include "foundation/language.h"
#include "support/test_support.h"

namespace morvane {
namespace {

// Texts for language code 1. The English expectations below come from it.
const LogTexts& English() { return LogTextsFor(1); }

TEST(LogTexts, EventCodesAndTheirTexts) {
    // Codes without a text give "Ismeretlen/" followed by the number, for example 99 gives
    // "Ismeretlen/99".
    const std::pair<int, const char*> english[] = {
        {1, "Input 1."},      {4, "Input 4."},       {9, "Tamper"},           {10, "Ext. power monitor"},
        {13, "Hőméséklet max"}, {15, "Anti-Jammer System"}, {33, "Incoming calls identified"},
        {48, "GSM sinal lost"}, {50, "Close (GSM)"},    {51, "Close"},           {52, "Open (GSM)"},
        {70, "Close (Auto)"}, {71, "Open (Auto)"},   {73, "Microcontroller START/RESTAR"},
        {79, "OUT4"},         {94, "LAN ERROR:"},    {253, "RESET No Signal"}, {254, "Debug info"},
        {0, "Ismeretlen/0"},  {5, "Ismeretlen/5"},   {99, "Ismeretlen/99"},    {255, "Ismeretlen/255"},
    };
    for (const auto& [code, text] : english) EXPECT_EQ(EventText(code, English()), text) << code;
    // Catalogue texts follow the language; fixed ones do not.
    const LogTexts& hu = LogTextsFor(0);
    EXPECT_EQ(EventText(1, hu), "Bemenet 1.");
    EXPECT_EQ(EventText(52, hu), "Nyitás (GSM)");
    EXPECT_EQ(EventText(66, hu), "SMS Send OK.");
    EXPECT_EQ(EventText(99, hu), "Ismeretlen/99");
    // Another language: headers, export header and page captions from its
    // catalogue, the fixed texts as they are.
    const LogTexts& de = LogTextsFor(2);
    EXPECT_EQ(de.headers[0], "EREIGNIS");
    EXPECT_EQ(de.csvHeader, "Alarm;Datum;Signalstärke (0-31);Netzstatus;Notiz/Parameter;");
    EXPECT_EQ(EventText(1, de), "Eingang 1");
    EXPECT_EQ(EventText(9, de), "Sabotage");
    EXPECT_EQ(EventText(52, de), MessageIn(2, Msg::Open) + " (GSM)");
    EXPECT_EQ(EventText(66, de), "SMS Send OK.");
    EXPECT_EQ(LogTextsFor(12).headers[0], "EVENT");
}

TEST(LogTexts, DateAndNetworkColumns) {
    // Twelve digits in the order YYMMDDhhmmss. "240315093005" gives year 2024 with the century
    // prefixed, dots after the date parts, three spaces, then the colon-separated time.
    EXPECT_EQ(LogDateText("240315093005"), "2024.03.15.   09:30:05");
    // Only states 0, 1 and 3 have names. Any other state shows as "Fault:" followed by its number.
    const std::pair<int, const char*> states[] = {
        {0, "Not connected"}, {1, "Connected"}, {2, "Fault:2"}, {3, "Roaming"}, {200, "Fault:200"}};
    for (const auto& [state, text] : states) EXPECT_EQ(NetworkText(state, English()), text) << state;
}

TEST(LogTexts, ARecordsColumns) {
    // Layout used here: byte 0 is the event code, bytes 2 to 13 the date digits, byte 17 the
    // signal, byte 18 the network state, and the note starts at byte 20.
    LogRecord r;
    r.row = 7;
    r.bytes.fill(0x00);
    r.bytes[0] = 99;
    const std::string date = "240315093005";
    std::copy(date.begin(), date.end(), r.bytes.begin() + 2);
    r.bytes[17] = 31;
    r.bytes[18] = 2;
    // The note ends at its first 0xFF; code page 1250 "ő" is 0xF5.
    const std::string note = "IN1 \xF5";
    std::copy(note.begin(), note.end(), r.bytes.begin() + 20);
    // The 0xFF ends the note, so the 'x' after it never appears.
    r.bytes[25] = 0xFF;
    r.bytes[26] = 'x';
    EXPECT_EQ(FormatLogRecord(r, English()),
              (std::array<std::string, 5>{"Ismeretlen/99", "2024.03.15.   09:30:05", "31", "Fault:2", "IN1 ő"}));
}

// Rows are one-based, so rows[0] goes to row 1.
LogTable Table(const std::vector<std::array<std::string, 5>>& rows) {
    LogTable t;
    for (size_t i = 0; i < rows.size(); ++i) t.SetRow(int(i + 1), rows[i]);
    return t;
}

// Each cell is followed by ';', each line ends in CRLF, and a ";;;;;" line closes the file.
TEST(LogCsv, ExportWritesTheHeaderTheRowsAndOneEmptyLine) {
    test::TempDir dir;
    const LogTable t = Table({{"Input 1.", "2024.03.15.   09:30:05", "21", "Connected", "IN1"},
                              {"Close", "2024.03.15.   09:31:00", "20", "Roaming", "Hőfok"},
                              {"Ismeretlen/99", "2024.03.15.   09:32:00", "0", "Fault:2", ""}});
    ASSERT_TRUE(t.Export(dir.File("log.csv"), English()).ok);
    // The literal is split after \xF5 because "\xF5fok" would read the 'f' as a further hex digit.
    EXPECT_EQ(test::ReadFile(dir.File("log.csv")),
              "Alarm;Date;Network power (0-31);Network status;note/parameters;\r\n"
              "Input 1.;2024.03.15.   09:30:05;21;Connected;IN1;\r\n"
              "Close;2024.03.15.   09:31:00;20;Roaming;H\xF5"
              "fok;\r\n"
              "Ismeretlen/99;2024.03.15.   09:32:00;0;Fault:2;;\r\n"
              ";;;;;\r\n");
}

// The round trip covers a note containing separators, an all-empty row and accented text. The
// second export must match the first byte for byte.
TEST(LogCsv, ExportImportExportGivesTheSameFile) {
    test::TempDir dir;
    const LogTable t = Table({{"Input 1.", "2024.03.15.   09:30:05", "21", "Connected", "IN1"},
                              {"Open (GSM)", "2024.03.15.   09:31:00", "20", "Roaming", "a;b; c;"},
                              {"", "", "", "", ""},
                              {"SMS Send OK.", "2024.03.15.   09:32:00", "0", "Fault:2", "Árvíztűrő"}});
    ASSERT_TRUE(t.Export(dir.File("a.csv"), English()).ok);
    LogTable back;
    const LogTable::ImportResult r = back.Import(dir.File("a.csv"));
    ASSERT_TRUE(r.file.ok) << r.file.error;
    EXPECT_EQ(r.lines, 4);
    ASSERT_EQ(back.RowCount(), 4);
    for (int row = 1; row <= 4; ++row) EXPECT_EQ(back.Row(row), t.Row(row)) << row;
    ASSERT_TRUE(back.Export(dir.File("b.csv"), English()).ok);
    EXPECT_EQ(test::ReadFile(dir.File("b.csv")), test::ReadFile(dir.File("a.csv")));
}

TEST(LogCsv, ImportRules) {
    // Each case gives the file text, the expected header (its first line) and the expected rows.
    // Each row's first cell is the row number the import assigns.
    struct Case {
        const char* what;
        std::string file;
        std::string header;
        std::vector<LogCells> rows;
    } cases[] = {
        {"LF line ends, an export's last line dropped", "H\nA;B;C;D;E;\n;;;;;\n", "H",
         {{"1", "A", "B", "C", "D", "E"}}},
        {"a last line with data is kept", "H\r\nA;B;C;D;E;\r\nF;G;H;I;J;\r\n", "H",
         {{"1", "A", "B", "C", "D", "E"}, {"2", "F", "G", "H", "I", "J"}}},
        {"short lines leave the rest empty", "H\nA;B\n\n;;;;;", "H",
         {{"1", "A", "B", "", "", ""}, {"2", "", "", "", "", ""}}},
        {"the note keeps its separators", "H\nA;B;C;D;x;y;z;\n", "H", {{"1", "A", "B", "C", "D", "x;y;z"}}},
        {"a note without a final separator", "H\nA;B;C;D;note\n", "H", {{"1", "A", "B", "C", "D", "note"}}},
        {"the first field cut at 100 characters", "H\n" + std::string(120, 'e') + ";B;C;D;E;\n", "H",
         {{"1", std::string(100, 'e'), "B", "C", "D", "E"}}},
        {"code page 1250", "Riaszt\xE1s\nH\xF5;B;C;D;E;\n", "Riasztás", {{"1", "Hő", "B", "C", "D", "E"}}},
        {"UTF-8 with its mark", "\xEF\xBB\xBFRiasztás\nHő;B;C;D;E;\n", "Riasztás", {{"1", "Hő", "B", "C", "D", "E"}}},
        {"a mark added twice", "\xEF\xBB\xBF\xEF\xBB\xBFRiasztás\nHő;B;C;D;E;\n", "Riasztás", {{"1", "Hő", "B", "C", "D", "E"}}},
        {"only a header", "Alarm;Date;\r\n", "Alarm;Date;", {}},
    };
    test::TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        test::WriteFile(dir.File("in.csv"), k.file);
        // Each import starts from a table with one "old" row, so every case shows that import
        // replaces the rows instead of appending.
        LogTable t = Table({{"old", "", "", "", ""}});
        ASSERT_TRUE(t.Import(dir.File("in.csv")).file.ok);
        EXPECT_EQ(t.ImportedHeader(), k.header);
        // The imported header heads the next export.
        EXPECT_EQ(t.Header(English()), k.header);
        ASSERT_EQ(t.RowCount(), int(k.rows.size()));
        for (size_t i = 0; i < k.rows.size(); ++i) EXPECT_EQ(t.Row(int(i + 1)), k.rows[i]) << i;
    }
}

TEST(LogCsv, AMissingFileChangesNothing) {
    test::TempDir dir;
    LogTable t = Table({{"A", "B", "C", "D", "E"}});
    // A missing file leaves the existing row and the imported header as they were. The error text
    // names the file.
    const LogTable::ImportResult r = t.Import(dir.File("none.csv"));
    EXPECT_FALSE(r.file.ok);
    EXPECT_NE(r.file.error.find("none.csv"), std::string::npos);
    EXPECT_EQ(t.RowCount(), 1);
    EXPECT_FALSE(t.ImportedHeader());
}

// A file of 100000 lines loads in well under a second; a longer one is cut
// at 100000 and says so.
TEST(LogCsv, HundredThousandLines) {
    test::TempDir dir;
    std::string text = "Alarm;Date;Network power (0-31);Network status;note/parameters;\r\n";
    // 100001 data lines sit between the header and the export's closing ";;;;;" line, one more
    // than the limit.
    for (int i = 0; i < 100001; ++i)
        text += "GPS Time Stamp;2024.03.15.   09:30:05;21;Connected;N4729.873E01903.2471 1503240930050120802" +
                std::to_string(i % 100) + ";\r\n";
    text += ";;;;;\r\n";
    test::WriteFile(dir.File("big.csv"), text);
    LogTable t;
    const auto start = std::chrono::steady_clock::now();
    const LogTable::ImportResult r = t.Import(dir.File("big.csv"));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The time is printed and also recorded with RecordProperty, so it shows up in gtest's XML
    // report.
    std::cout << "[ measured ] import of 100000 lines: " << ms << " ms\n";
    RecordProperty("import_ms", std::to_string(ms));
    ASSERT_TRUE(r.file.ok);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.lines, 100000);
    EXPECT_EQ(t.RowCount(), 100000);
    // The first cell holds the row number, so the last kept row reads "100000".
    EXPECT_EQ(t.Row(100000)[0], "100000");
    EXPECT_LT(ms, 1000.0);
}

TEST(GpsFix, CaptionQueryAndPosition) {
    // The expected caption maps the digits after the space as follows: 150324 is the date, 093005
    // the time, 012 the speed, 08 the satellites and 0245 the altitude.
    const std::string note = "N4729.873E01903.2471 150324093005012080245";
    const GpsFix fix = ParseGpsNote(note);
    EXPECT_EQ(fix.caption, "Speed: 012 csomo  GMT: 15/03/2024 09:30:05  Altitude: 0245m  Satelite: 08");
    // %C2%B0 is the URL-encoded UTF-8 degree sign placed after the degrees of each coordinate.
    EXPECT_EQ(fix.query,
              "maps?q=N47%C2%B029.873,019%C2%B003.2471+(Speed: 012 csomo  GMT: 15/03/2024 09:30:05  "
              "Altitude: 0245m  Satelite: 08)&iwloc=A&hl=en");
    ASSERT_TRUE(fix.HasPosition());
    // Minutes are divided by 60, so 47 + 29.873/60 gives about 47.497883.
    EXPECT_NEAR(*fix.latitude, 47 + 29.873 / 60, 1e-9);
    EXPECT_NEAR(*fix.longitude, 19 + 3.2471 / 60, 1e-9);
    // The URL rounds both coordinates to six decimals.
    EXPECT_EQ(MapUrl(fix), "https://www.openstreetmap.org/?mlat=47.497883&mlon=19.054118#map=16/47.497883/19.054118");
}

TEST(GpsFix, HemispheresAndNotesWithoutAPosition) {
    // S and W give negative latitude and longitude.
    const GpsFix south = ParseGpsNote("S3351.542W07038.1234 010125120000000050012");
    ASSERT_TRUE(south.HasPosition());
    EXPECT_LT(*south.latitude, 0);
    EXPECT_LT(*south.longitude, 0);
    // No position is found for an empty note, plain text, a phone number, letters in the minutes,
    // latitude 91 or minutes 99. Each case also gives an empty URL.
    for (const char* note : {"", "IN1", "+36301234567", "N47xx.873E01903.2471", "N9130.000E01903.2471 1",
                             "N4799.000E01903.2471 1"}) {
        SCOPED_TRACE(note);
        const GpsFix fix = ParseGpsNote(note);
        EXPECT_FALSE(fix.HasPosition());
        EXPECT_EQ(MapUrl(fix), "");
    }
    // Parts beyond a short note's end are empty.
    EXPECT_EQ(ParseGpsNote("IN1").caption, "Speed:  csomo  GMT: //20 ::  Altitude: m  Satelite: ");
}

TEST(SignalFile, OneValuePerLine) {
    test::TempDir dir;
    // Only the values are written, one per CRLF line. The labels are dropped and 35 is written as
    // it is.
    ASSERT_TRUE(ExportSignalHistory(dir.File("s.csv"), {{14, ""}, {0, "1"}, {35, ""}}).ok);
    EXPECT_EQ(test::ReadFile(dir.File("s.csv")), "14\r\n0\r\n35\r\n");
}

}  // namespace
}  // namespace morvane
