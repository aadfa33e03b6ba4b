/*
 * Checks the phonebook and number list files in CSV and SIM form, and the checks made on rows
 * before a phonebook write. Grids keep an unused row 0, so RowCount is one more than the rows of
 * data. Files are written in code page 1250, and loads accept either that or UTF-8 text. A number
 * list also keeps two flag bytes per row in the ConfigImage, at NumberListRowOffset(row) + 14 and
 * + 15. CSV files carry these bytes, while SIM files leave them untouched.
 */
#include "config/list_files.h"
#include "config/module_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace morvane {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(PhonebookFileTest, CsvWriteAndRead) {
    TempDir dir;
    PhonebookGrid grid;
    grid.rows.resize(3);
    grid.rows[1] = {"1", "+36301234567", "Kovács Ödön"};
    grid.rows[2] = {"2", "", ""};
    const std::string path = dir.File("book.csv");
    // CSV rows are number;name in code page 1250 with CR LF endings. The first column is not
    // saved, and an empty row is written as a lone ';'.
    ASSERT_TRUE(SavePhonebook(path, ListFormat::Csv, grid).ok);
    EXPECT_EQ(ReadFile(path), "+36301234567;Kov\xE1" "cs \xD6" "d\xF6n\r\n;\r\n");

    PhonebookGrid loaded;
    ASSERT_TRUE(LoadPhonebook(path, ListFormat::Csv, loaded).ok);
    // Row 0 plus the two saved rows.
    ASSERT_EQ(loaded.RowCount(), 3);
    EXPECT_EQ(loaded.rows[1], (PhonebookRow{"", "+36301234567", "Kovács Ödön"}));
    EXPECT_EQ(loaded.rows[2], (PhonebookRow{"", "", ""}));

    // LF endings, UTF-8 text, lines without ";" (the name starts at
    // character 102), and the first empty line ends the list.
    const std::string longLine = std::string(100, '1') + "XName;x";
    // The long line keeps its 100 digits as the number, drops the X as character 101 and takes
    // "Name;x" as the name. "Éva;Név;más" splits at its first ';', and the empty line keeps
    // "+3611;after" out.
    WriteFile(path, "+36301234567\nÉva;Név;más\n" + longLine + "\n\n+3611;after\n");
    ASSERT_TRUE(LoadPhonebook(path, ListFormat::Csv, loaded).ok);
    ASSERT_EQ(loaded.RowCount(), 4);
    EXPECT_EQ(loaded.rows[1], (PhonebookRow{"", "+36301234567", ""}));
    EXPECT_EQ(loaded.rows[2], (PhonebookRow{"", "Éva", "Név;más"}));
    EXPECT_EQ(loaded.rows[3], (PhonebookRow{"", std::string(100, '1'), "Name;x"}));

    // At most 250 lines.
    WriteFile(path, Repeat("1;a\r\n", 300));
    ASSERT_TRUE(LoadPhonebook(path, ListFormat::Csv, loaded).ok);
    // 300 lines give 250 rows plus row 0.
    EXPECT_EQ(loaded.RowCount(), 251);
}

TEST(PhonebookFileTest, SimWriteAndRead) {
    TempDir dir;
    PhonebookGrid grid;
    grid.rows.resize(3);
    grid.rows[1] = {"", "+3611", "Anna"};
    grid.rows[2] = {"", "06202222222", "Béla"};
    const std::string path = dir.File("book.sim");
    ASSERT_TRUE(SavePhonebook(path, ListFormat::Sim, grid).ok);
    // The first line is the grid's RowCount, 3. A number line and a name line follow for each row,
    // padded with empty pairs up to 250 rows.
    EXPECT_EQ(ReadFile(path), "3\r\n+3611\r\nAnna\r\n06202222222\r\nB\xE9la\r\n" + Repeat("\r\n", 2 * 248));

    PhonebookGrid loaded;
    // This stale row is gone after the load, which sets the row count from the file.
    loaded.rows[5].number = "old";
    ASSERT_TRUE(LoadPhonebook(path, ListFormat::Sim, loaded).ok);
    ASSERT_EQ(loaded.RowCount(), 3);
    EXPECT_EQ(loaded.rows[1], grid.rows[1]);
    EXPECT_EQ(loaded.rows[2], grid.rows[2]);

    // A first line that is not a number stops the load before any change.
    WriteFile(path, "x3\r\n+3611\r\nAnna\r\n");
    FileResult bad = LoadPhonebook(path, ListFormat::Sim, loaded);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, path + ": 'x3' is not a valid number");
    EXPECT_EQ(loaded.RowCount(), 3);
}

// A grid and image with rows 1 (full record), 2 (empty) and 3 (number only).
struct NumberListFixture {
    NumberListGrid grid;
    std::unique_ptr<ConfigImage> image = std::make_unique<ConfigImage>();
    NumberListFixture() {
        grid.rows.resize(4);
        grid.rows[1] = {"+36301234567", "Kapu Ádám"};
        grid.rows[3] = {"0611", ""};
        (*image)[NumberListRowOffset(1) + 14] = 0x41;  // OUT1, DTMF
        (*image)[NumberListRowOffset(1) + 15] = 0x0E;  // zone 2, IN4, IN3
        (*image)[NumberListRowOffset(2) + 14] = 0x7F;  // ignored: no number
    }
};

// What a phonebook write sends for a name, and what the module's copy reads
// back as: the device's code page (its substitutions differ by type), cut
// at 16 characters.
TEST(PhonebookFileTest, NamesForTheModule) {
    struct Case {
        int type;
        std::string name, bytes, readBack;
    };
    // bytes is what a write sends, and readBack is those bytes read through the same device type's
    // table.
    const Case cases[] = {
        {'H', "áéóíÉ", "\xE0\xE8\xF2\xEC\xC9", "áéóíÉ"},
        {'N', "áüÖ", "\x7F\x7E\xDC", "áüÖ"},
        {'N', "…", "\x85", "é"},  // the ellipsis has the code of "é" there
        {'H', "…", "\x85", "…"},
        {'H', "Seventeen letters", "Seventeen letter", "Seventeen letter"},
        {'H', "Zoë 日", "Zo\xEB ?", "Zoë ?"},
    };
    PhonebookGrid grid;
    grid.rows.resize(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PhonebookNameToModule(c.name, c.type), c.bytes);
        EXPECT_EQ(PhonebookNameFromModule(c.bytes, c.type), c.readBack);
        grid.rows.assign(2, PhonebookRow{});
        grid.rows[1] = {"", "0630", c.name};
        const auto changes = ChangedPhonebookNames(grid, c.type);
        // A row is reported only when its name would not read back unchanged.
        EXPECT_EQ(changes.size(), c.readBack == c.name ? 0u : 1u);
    }
}

// Only rows a write sends are checked: rows with a number, up to 250.
TEST(PhonebookFileTest, RowsTheModuleCannotTake) {
    PhonebookGrid grid;
    grid.rows.assign(253, PhonebookRow{});
    grid.rows[1] = {"", "+3630*31#p1w2", "Anna"};
    grid.rows[2] = {"", "", "no number\r"};
    grid.rows[3] = {"", "06 30", "Bela"};
    grid.rows[4] = {"", "0630+1", "Cili\"x"};
    grid.rows[5] = {"", "0630", "tab\there"};
    grid.rows[251] = {"", "\x1a", "\r"};
    std::vector<std::pair<int, bool>> faults;
    // Each fault gives a row and whether it concerns the number (true) or the name (false); row 4
    // has both. The number +3630*31#p1w2 passes, while row 2, which has no number, and row 251,
    // past 250, are not checked.
    for (const PhonebookFault& f : CheckPhonebookRows(grid)) faults.emplace_back(f.row, f.number);
    EXPECT_EQ(faults, (std::vector<std::pair<int, bool>>{{3, true}, {4, true}, {4, false}, {5, false}}));
}

TEST(NumberListFileTest, CsvWrite) {
    TempDir dir;
    NumberListFixture f;
    const std::string path = dir.File("list.csv");
    ASSERT_TRUE(SaveNumberList(path, ListFormat::Csv, f.grid, *f.image).ok);
    // After the header, each row is a number, ten fields and the name, ending with ';', and the
    // empty row 2 is an empty line. Row 1's fields 1 and 7 come from bits 0 and 6 of 0x41. Fields
    // 8 and 9 come from bits 2 and 3 of 0x0E, and zone 2 from its bits 0 and 1.
    EXPECT_EQ(ReadFile(path), std::string(NumberListCsvHeader) +
                                  "\r\n+36301234567;1;0;0;0;0;0;1;1;1;2;Kapu \xC1" "d\xE1m;\r\n"
                                  "\r\n0611;0;0;0;0;0;0;0;0;0;0;;\r\n");
}

TEST(NumberListFileTest, CsvRead) {
    TempDir dir;
    const std::string path = dir.File("list.csv");
    auto image = std::make_unique<ConfigImage>();
    (*image)[NumberListRowOffset(3) + 14] = 0x55;
    (*image)[NumberListRowOffset(1000) + 15] = 0x55;
    WriteFile(path, std::string(NumberListCsvHeader) +
                        "\r\n"
                        "3630123456;1;0;0;0;0;0;0;0;1;2;Kapu Ádám;;\r\n"
                        "+36-30-1234567;0;1;0;0;0;0;0;1;0;3;;\n"
                        "+3630123456\r\n"
                        "+36301111111;1;1;1;1;1;1;1\r\n"
                        "+36302222222;11;x;1x;;;;;;;0;" +
                        std::string(120, 'N') + "\r\n");
    NumberListGrid grid;
    grid.columnCount = 3;
    NumberListLoad load = LoadNumberList(path, ListFormat::Csv, grid, *image);
    // Line 5 has no zone field: the load stops there, the rows before it stay.
    EXPECT_FALSE(load.ok);
    // The fifth line stops before the zone field, so the load fails there and keeps rows 1 to 3.
    EXPECT_EQ(load.error, path + ": '' is not a valid number (time zone 0..3)");
    ASSERT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.rows[1], (NumberListRow{"3630123456", "Kapu Ádám"}));
    EXPECT_EQ(grid.rows[2], (NumberListRow{"+36-30-1234567", ""}));
    // "+3630123456" has no ';' and reads as an empty row, which clears its flag bytes from 0x55.
    EXPECT_EQ(grid.rows[3], (NumberListRow{"", ""}));
    // The count of shown columns is left as it was by the failed load.
    EXPECT_EQ(grid.columnCount, 3);
    // In row 1, field 1 sets bit 0 of byte 14, and zone 2 with field 9 in bit 3 makes byte 15
    // 0x0A. In row 2, field 2 gives 0x02, and zone 3 with field 8 in bit 2 gives 0x07.
    EXPECT_EQ((*image)[NumberListRowOffset(1) + 14], 0x01);
    EXPECT_EQ((*image)[NumberListRowOffset(1) + 15], 0x0A);
    EXPECT_EQ((*image)[NumberListRowOffset(2) + 14], 0x02);
    EXPECT_EQ((*image)[NumberListRowOffset(2) + 15], 0x07);
    EXPECT_EQ((*image)[NumberListRowOffset(3) + 14], 0x00);  // a line of 12 characters is an empty row

    // Without the broken line: 1000 rows, the flag and the field lengths.
    WriteFile(path, std::string(NumberListCsvHeader) +
                        "\n+36-30-1234567;0;1;0;0;0;0;0;1;0;3;;\n"
                        "+36302222222;11;x;1x;;;;;;;0;" + std::string(120, 'N') + "\n");
    load = LoadNumberList(path, ListFormat::Csv, grid, *image);
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_TRUE(load.importError);
    // The list is read to 1000 rows however short the file is, and currentRow goes back to 1.
    ASSERT_EQ(grid.RowCount(), 1001);
    EXPECT_EQ(grid.columnCount, 3);
    EXPECT_EQ(grid.currentRow, 1);
    // The 120-character name is cut to 101, and this file sets importError.
    EXPECT_EQ(grid.rows[2], (NumberListRow{"+36302222222", std::string(101, 'N')}));
    // '11' and '1x' count as set while 'x' does not, so byte 14 is 0x05; zone 0 leaves byte 15 at
    // 0.
    EXPECT_EQ((*image)[NumberListRowOffset(2) + 14], 0x05);
    EXPECT_EQ((*image)[NumberListRowOffset(2) + 15], 0x00);
    EXPECT_EQ((*image)[NumberListRowOffset(1000) + 15], 0x00);  // the end of the file reads as empty lines

    WriteFile(path, std::string(NumberListCsvHeader) + "\n+36301234567;1;0;0;0;0;0;0;0;0;0;;\n");
    load = LoadNumberList(path, ListFormat::Csv, grid, *image);
    ASSERT_TRUE(load.ok);
    EXPECT_FALSE(load.importError);
    EXPECT_EQ(grid.columnCount, 2);  // no names this time
}

TEST(NumberListFileTest, CsvRoundTrip) {
    TempDir dir;
    NumberListFixture f;
    const std::string path = dir.File("list.csv");
    ASSERT_TRUE(SaveNumberList(path, ListFormat::Csv, f.grid, *f.image).ok);
    NumberListGrid grid;
    auto image = std::make_unique<ConfigImage>();
    NumberListLoad load = LoadNumberList(path, ListFormat::Csv, grid, *image);
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_FALSE(load.importError);
    EXPECT_EQ(grid.rows[1], f.grid.rows[1]);
    EXPECT_EQ(grid.rows[3], f.grid.rows[3]);
    for (int r = 1; r <= 3; ++r) {
        const uint32_t at = NumberListRowOffset(r) + 14;
        const bool used = !f.grid.rows[r].number.empty();
        // Used rows get their flags back; the unused row 2, whose image held 0x7F, reads back as
        // 0.
        EXPECT_EQ((*image)[at], used ? (*f.image)[at] : 0) << r;
        EXPECT_EQ((*image)[at + 1], used ? (*f.image)[at + 1] : 0) << r;
    }
}

TEST(NumberListFileTest, SimFiles) {
    TempDir dir;
    NumberListFixture f;
    const std::string path = dir.File("list.sim");
    ASSERT_TRUE(SaveNumberList(path, ListFormat::Sim, f.grid, *f.image).ok);
    // Unlike the phonebook, the list is not padded: the count 4 is followed by rows 1 to 3.
    EXPECT_EQ(ReadFile(path), "4\r\n+36301234567\r\nKapu \xC1" "d\xE1m\r\n\r\n\r\n0611\r\n\r\n");

    // The saved file reads back row for row; names and the image are not touched.
    NumberListGrid grid;
    auto image = std::make_unique<ConfigImage>();
    grid.rows[1].name = "kept";
    NumberListLoad load = LoadNumberList(path, ListFormat::Sim, grid, *image);
    ASSERT_TRUE(load.ok) << load.error;
    ASSERT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.rows[1], (NumberListRow{"+36301234567", "kept"}));
    EXPECT_EQ(grid.rows[2].number, "");
    EXPECT_EQ(grid.rows[3].number, "0611");
    EXPECT_EQ((*image)[NumberListRowOffset(1) + 14], 0);

    // A phonebook ".sim" file loads into the number list as well.
    PhonebookGrid book;
    book.rows.resize(3);
    book.rows[1] = {"", "+3611", "Anna"};
    book.rows[2] = {"", "+3622", "Béla"};
    ASSERT_TRUE(SavePhonebook(dir.File("book.sim"), ListFormat::Sim, book).ok);
    // The phonebook file's count line, 3, sets the list to three rows.
    ASSERT_TRUE(LoadNumberList(dir.File("book.sim"), ListFormat::Sim, grid, *image).ok);
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.rows[2].number, "+3622");

    WriteFile(path, "many\r\n");
    load = LoadNumberList(path, ListFormat::Sim, grid, *image);
    EXPECT_FALSE(load.ok);
    // A count line that is not a number leaves the grid as it was.
    EXPECT_EQ(grid.RowCount(), 3);
}

TEST(ListFileTest, UnreadableAndUnwritable) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder.csv"));
    WriteFile(dir.File("plain"), "x");
    auto image = std::make_unique<ConfigImage>();
    // A folder named like a list file and a path under a plain file both fail to open.
    for (const std::string& path : {dir.File("folder.csv"), dir.File("plain/list.csv")}) {
        SCOPED_TRACE(path);
        PhonebookGrid book;
        FileResult r = LoadPhonebook(path, ListFormat::Csv, book);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.rfind(path + ": ", 0), 0u);
        // The failed load leaves the phonebook at its design size.
        EXPECT_EQ(book.RowCount(), PhonebookGrid::kDesignRows);
        NumberListGrid grid;
        NumberListLoad load = LoadNumberList(path, ListFormat::Csv, grid, *image);
        EXPECT_FALSE(load.ok);
        EXPECT_FALSE(load.error.empty());
        EXPECT_FALSE(SavePhonebook(path, ListFormat::Sim, book).ok);
        EXPECT_FALSE(SaveNumberList(path, ListFormat::Csv, grid, *image).ok);
    }
}

}  // namespace
}  // namespace morvane
