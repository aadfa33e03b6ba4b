/*
 * Loads and saves the SIM phonebook and the incoming number list, either as ";"-separated CSV or
 * as the line-per-field ".sim" layout. Files are code page 1250 on disk. ReadListLines first turns
 * a UTF-8 file into code page 1250 lines, so every parser works on one encoding, and each field
 * goes back to UTF-8 when it is stored in a grid; WriteListLines does the reverse. Row 0 of each
 * grid is a header row and is never read from or written to a file. The number list's CSV also
 * carries two bytes per record in the configuration image, written on load and read on save.
 */
#include "config/list_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "foundation/strings.h"
#include "foundation/text_io.h"
#include "config/device_charmap.h"

namespace morvane {

namespace {

// The file's lines as code page 1250 text (see the header), or the error.
bool ReadListLines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
    // Cleared first, so a failure that sets no errno is reported with the EIO text instead of a
    // stale code.
    errno = 0;
    std::optional<std::string> content = ReadWholeFile(path, kMaxListFileBytes);
    if (!content) {
        error = path + ": " + (errno == EFBIG ? "larger than a list file can be (" + std::to_string(kMaxListFileBytes) +
                                                    " bytes at most)"
                                              : std::string(std::strerror(errno ? errno : EIO)));
        return false;
    }
    lines = SplitLines(*content);
    // Only a file that is valid UTF-8 as a whole is converted; otherwise its bytes are taken as
    // code page 1250 already.
    if (IsUtf8(*content)) {
        for (std::string& l : lines) l = Utf8ToCp1250(l);
    }
    return true;
}

// Missing lines read as empty, so a short file gives blank fields instead of an error.
std::string LineAt(const std::vector<std::string>& lines, size_t i) { return i < lines.size() ? lines[i] : std::string(); }

FileResult WriteListLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) {
        out += Utf8ToCp1250(l);
        // Every line, the last included, ends in CR LF.
        out += "\r\n";
    }
    return WriteFileAtomically(path, out);
}

// Reads ";"-separated fields of a line. A field ends at the next ";" within
// its maximum length, else after that many characters (the character after
// them is then skipped as if it were the separator).
class FieldReader {
public:
    explicit FieldReader(const std::string& line) : line_(line) {}
    // Example: on "abcdefg;x", Next(3) gives "abc" and skips "d". A second Next(3) gives "efg",
    // because the ';' lies outside its limit; it then skips that ';' and lands on "x".
    std::string Next(size_t maxLength) {
        if (pos_ >= line_.size()) return {};
        size_t limit = std::min(line_.size(), pos_ + maxLength);
        size_t sep = line_.find(';', pos_);
        std::string field;
        if (sep != std::string::npos && sep < limit) {
            field = line_.substr(pos_, sep - pos_);
            pos_ = sep + 1;
        } else {
            field = line_.substr(pos_, limit - pos_);
            pos_ += maxLength + 1;
        }
        return field;
    }
    // Rest keeps any further ';' in the text.
    std::string Rest() const { return pos_ < line_.size() ? line_.substr(pos_) : std::string(); }

private:
    // A reference: the reader must not outlive the line it was built on.
    const std::string& line_;
    size_t pos_ = 0;
};

// A decimal number with optional blanks around it and an optional sign.
std::optional<long> ParseNumber(const std::string& text) {
    // One leading sign is allowed, and ParseDecimal decides the rest. Example: " -2 " gives -2.
    std::string t = Trim(text);
    const bool negative = t.starts_with('-');
    if (negative || t.starts_with('+')) t.erase(0, 1);
    std::optional<int> v = ParseDecimal(t);
    if (!v) return std::nullopt;
    return negative ? -long(*v) : long(*v);
}

std::string NotANumber(const std::string& path, const std::string& text) {
    return path + ": '" + Cp1250ToUtf8(text) + "' is not a valid number";
}

// The row count on line 1 of a ".sim" file, limited to kMaxListGridRows.
std::optional<int> SimRowCount(const std::vector<std::string>& lines) {
    std::optional<long> n = ParseNumber(LineAt(lines, 0));
    // Zero, a negative count or text that is not a number is refused; a count such as "99999" is
    // cut down to kMaxListGridRows.
    if (!n || *n < 1) return std::nullopt;
    return int(std::min<long>(*n, kMaxListGridRows));
}

bool ValidNumberChars(const std::string& number) {
    // An empty number passes.
    return std::all_of(number.begin(), number.end(), [](char c) { return c == '+' || (c >= '0' && c <= '9'); });
}

}  // namespace

// ---------------------------------------------------------------- SIM phonebook

FileResult SavePhonebook(const std::string& path, ListFormat format, const PhonebookGrid& grid) {
    std::vector<std::string> lines;
    if (format == ListFormat::Csv) {
        // CSV writes one "number;name" line per row from row 1, and nothing for the header row.
        for (size_t r = 1; r < grid.rows.size(); ++r) lines.push_back(grid.rows[r].number + ";" + grid.rows[r].name);
    } else {
        // .sim writes the count line, then a number line and a name line for each of kFileEntries
        // entries, blank where the grid has fewer rows, so the file's length does not depend on
        // the grid.
        lines.push_back(std::to_string(grid.RowCount()));
        for (size_t e = 1; e <= PhonebookGrid::kFileEntries; ++e) {
            bool have = e < grid.rows.size();
            lines.push_back(have ? grid.rows[e].number : std::string());
            lines.push_back(have ? grid.rows[e].name : std::string());
        }
    }
    return WriteListLines(path, lines);
}

FileResult LoadPhonebook(const std::string& path, ListFormat format, PhonebookGrid& grid) {
    std::vector<std::string> lines;
    std::string error;
    if (!ReadListLines(path, lines, error)) return {false, error};
    if (format == ListFormat::Csv) {
        grid.rows.resize(1);
        for (size_t i = 0; i < lines.size() && i < PhonebookGrid::kFileEntries; ++i) {
            // The first empty line ends the list, as does reaching kFileEntries lines.
            if (lines[i].empty()) break;
            FieldReader fields(lines[i]);
            PhonebookRow row;
            row.number = Cp1250ToUtf8(fields.Next(100));
            // The name is the rest of the line, so it may itself contain ';'.
            row.name = Cp1250ToUtf8(fields.Rest());
            grid.rows.push_back(std::move(row));
        }
        return {};
    }
    std::optional<int> count = SimRowCount(lines);
    if (!count) return {false, NotANumber(path, LineAt(lines, 0))};
    grid.rows.resize(size_t(*count));
    for (size_t e = 1; e <= PhonebookGrid::kFileEntries && e < grid.rows.size(); ++e) {
        grid.rows[e].number = Cp1250ToUtf8(LineAt(lines, 2 * e - 1));
        grid.rows[e].name = Cp1250ToUtf8(LineAt(lines, 2 * e));
    }
    return {};
}

// ---------------------------------------------------------------- incoming number list

FileResult SaveNumberList(const std::string& path, ListFormat format, const NumberListGrid& grid,
                          const ConfigImage& image) {
    // The header row plus at most kRecords records.
    const size_t rows = std::min<size_t>(grid.rows.size(), NumberListGrid::kRecords + 1);
    std::vector<std::string> lines;
    if (format == ListFormat::Csv) {
        lines.push_back(NumberListCsvHeader);
        for (size_t r = 1; r < rows; ++r) {
            const NumberListRow& row = grid.rows[r];
            // A record without a number is written as an empty line, so later records keep their
            // line positions.
            if (row.number.empty()) {
                lines.emplace_back();
                continue;
            }
            const uint32_t at = NumberListRowOffset(int(r));
            const uint8_t control = image[at + 14];
            const uint8_t zone = image[at + 15];
            std::string line = row.number + ";";
            // Writes bits 0 to 6 of the control byte, then bit 2 and bit 3 of the zone byte, then
            // its low two bits. Example: a zone byte of 6 writes "1;0;2;".
            for (int bit = 0; bit < 7; ++bit) line += (control >> bit) & 1 ? "1;" : "0;";
            line += (zone >> 2) & 1 ? "1;" : "0;";
            line += (zone >> 3) & 1 ? "1;" : "0;";
            line += std::to_string(zone & 3) + ";";
            line += row.name + ";";
            lines.push_back(std::move(line));
        }
    } else {
        // Number and name line per row: the layout the ".sim" loads of both
        // lists read back.
        lines.push_back(std::to_string(grid.RowCount()));
        for (size_t r = 1; r < rows; ++r) {
            lines.push_back(grid.rows[r].number);
            lines.push_back(grid.rows[r].name);
        }
    }
    return WriteListLines(path, lines);
}

NumberListLoad LoadNumberList(const std::string& path, ListFormat format, NumberListGrid& grid, ConfigImage& image) {
    NumberListLoad load;
    std::vector<std::string> lines;
    if (!ReadListLines(path, lines, load.error)) return load;

    if (format == ListFormat::Sim) {
        std::optional<int> count = SimRowCount(lines);
        if (!count) {
            load.error = NotANumber(path, LineAt(lines, 0));
            return load;
        }
        grid.rows.resize(size_t(*count));
        // Only numbers are taken, from the odd lines; names and image bytes are left as they were.
        for (size_t r = 1; r <= NumberListGrid::kRecords && r < grid.rows.size(); ++r) {
            grid.rows[r].number = Cp1250ToUtf8(LineAt(lines, 2 * r - 1));
        }
        load.ok = true;
        return load;
    }

    grid.columnCount = 2;
    // Starts from the header row alone; columnCount becomes 3 only once a record has a name.
    grid.rows.assign(1, NumberListRow{});
    for (size_t i = 0; i < NumberListGrid::kRecords; ++i) {
        const std::string line = LineAt(lines, i + 1);
        const uint32_t at = NumberListRowOffset(int(i + 1));
        NumberListRow row;
        // A line of 12 characters or fewer counts as an empty record: its two image bytes are
        // zeroed and an empty row is added.
        if (line.size() <= 12) {
            image[at + 14] = 0;
            image[at + 15] = 0;
            grid.rows.push_back(row);
            continue;
        }
        FieldReader fields(line);
        std::string number = fields.Next(100);
        // Characters other than digits and '+' only set importError; the row is still kept.
        if (!ValidNumberChars(number)) load.importError = true;
        row.number = Cp1250ToUtf8(number);
        // Seven control flags, IN4, IN3: a field counts when it starts with "1".
        uint8_t control = 0;
        bool in4 = false, in3 = false;
        for (int f = 0; f < 9; ++f) {
            // The first flag field may take up to 101 characters, the rest up to 11.
            std::string field = fields.Next(f == 0 ? 101 : 11);
            bool set = field.starts_with('1');
            if (f < 7 && set) control |= uint8_t(1u << f);
            if (f == 7) in4 = set;
            if (f == 8) in3 = set;
        }
        std::string zoneText = fields.Next(11);
        std::optional<long> zone = ParseNumber(zoneText);
        // A bad zone stops the load. Earlier records stay in the grid and the image, and this
        // record's two bytes are left unchanged.
        if (!zone || *zone < 0 || *zone > 3) {
            // The rows read so far stay.
            grid.currentRow = 1;
            load.error = NotANumber(path, zoneText) + " (time zone 0..3)";
            return load;
        }
        image[at + 14] = control;
        // Rebuilds the byte SaveNumberList splits up: zone 2 with IN4 set gives 2 + 4 = 6.
        image[at + 15] = uint8_t(*zone + (in4 ? 4 : 0) + (in3 ? 8 : 0));
        std::string name = fields.Next(101);
        if (!name.empty()) {
            row.name = Cp1250ToUtf8(name);
            grid.columnCount = 3;
        }
        grid.rows.push_back(std::move(row));
    }
    grid.currentRow = 1;
    load.ok = true;
    return load;
}

}  // namespace morvane
