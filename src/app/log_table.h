#pragma once
// The event log's rows without a window: the texts a record is shown with
// (event names, date, network state), the grid's rows with their CSV export
// and import, the GPS fix in a note of a type 'L' device, and the signal
// strength history's values with their file.
//
// CSV files: fields separated by ";", each field followed by one; written
// with CR LF in code page 1250, read with CR LF or LF, as UTF-8 when the file
// is valid UTF-8 and as code page 1250 otherwise.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_files.h"
#include "link/event_log.h"

namespace morvane {

// The catalogue texts of the log (headers, page captions, message slots):
// the language switch replaces them; the fixed texts of the event table are
// not among them.
struct LogTexts {
    std::array<std::string, 5> headers;  // grid columns 1..5
    std::string csvHeader;               // first line of an export
    std::array<std::string, 4> inputPages;
    std::string tamperPage;
    std::string powerPage;
    std::string jammerPage;
    std::string callsIdentified{};  // message slots 47 to 53, 55 and 56
    std::string callsRejected{};
    std::string signalLost{};
    std::string gsmLogged{};
    std::string notConnected{};
    std::string connected{};
    std::string roaming{};
    std::string close{};
    std::string open{};
};
// 0 Hungarian (the design texts), 1 English (the texts the event table
// gives); the other codes take the headers from their catalogue and the
// page captions from the configurator's (English where a catalogue does not
// name one). Codes outside 0..11 are English.
const LogTexts& LogTextsFor(int language);

// The log's own catalogue entries (the grid's headers, the export's first
// line): context and Hungarian design text.
struct LogCatalogueText {
    std::string context;
    std::string design;
};
std::vector<LogCatalogueText> LogCatalogueTexts();

// Column 1: the event table's text, "Ismeretlen/" and the code otherwise.
std::string EventText(int code, const LogTexts& texts);
// Column 2: "20YY.MM.DD.   hh:mm:ss" of the twelve date characters.
std::string LogDateText(std::string_view digits);
// Column 4: the network state's text, "Fault:" and the number otherwise.
std::string NetworkText(int state, const LogTexts& texts);
// Columns 1..5 of a record (texts in UTF-8; the device's in code page 1250).
std::array<std::string, 5> FormatLogRecord(const LogRecord& record, const LogTexts& texts);

// ---------------------------------------------------------------- the grid's rows

using LogCells = std::array<std::string, 6>;  // column 0 the row number, 1..5 the texts

class LogTable {
public:
    // Lines an import takes at most after the header.
    static constexpr int kImportLimit = 100000;
    // Characters of the first field an import keeps.
    static constexpr size_t kFirstFieldMax = 100;

    // Data rows (the grid's row count less its header row).
    int RowCount() const { return int(rows_.size()); }
    // Row 1..RowCount().
    const LogCells& Row(int row) const { return rows_[size_t(row - 1)]; }
    void Clear() { rows_.clear(); }
    // A record shown in `row` (1 and up): the row count becomes `row`, rows
    // skipped on the way stay empty.
    void SetRow(int row, const std::array<std::string, 5>& texts);

    // The export's first line: the catalogue header, or the header of the
    // last import.
    std::string Header(const LogTexts& texts) const { return importedHeader_.value_or(texts.csvHeader); }
    const std::optional<std::string>& ImportedHeader() const { return importedHeader_; }

    // The export as UTF-8 text: the header, a line per row, then the line of
    // five empty fields that ends every export.
    std::string ExportText(const LogTexts& texts) const;
    FileResult Export(const std::string& path, const LogTexts& texts) const;

    struct ImportResult {
        FileResult file;
        int lines = 0;           // rows taken
        bool truncated = false;  // the file had more lines than kImportLimit
    };
    // Replaces the rows with the lines of the text (UTF-8, CR LF or LF). The
    // first line becomes the header. A last line without any text in its
    // fields (an export's end) is not taken. The first field is cut at 100
    // characters; a note that holds ";" keeps them: everything after the
    // fourth separator up to the line's final ";" is the note.
    ImportResult ImportText(const std::string& text);
    ImportResult Import(const std::string& path);

private:
    std::vector<LogCells> rows_;
    std::optional<std::string> importedHeader_;
};

// The file's text as UTF-8: kept when it is valid UTF-8, taken as code page
// 1250 otherwise.
std::string FileTextToUtf8(std::string content);

// ---------------------------------------------------------------- GPS fix

// What selecting a note cell of a type 'L' device shows: the caption and the
// map query built from the note N (character offsets from 0):
//   "Speed: " N[33..35] " csomo  GMT: " N[21..22] "/" N[23..24] "/20" N[25..26]
//   " " N[27..28] ":" N[29..30] ":" N[31..32] "  Altitude: " N[38..41]
//   "m  Satelite: " N[36..37]
//   "maps?q=" N[0] N[1..2] "%C2%B0" N[3..8] "," N[10..12] "%C2%B0" N[13..19]
//   "+(" caption ")&iwloc=A&hl=en"
// Parts beyond the note's end are empty. The position is there only when the
// latitude and longitude fields are numbers of a real place; N[0] 'S' and
// N[9] 'W' make them negative.
struct GpsFix {
    std::string caption;
    std::string query;
    std::optional<double> latitude;
    std::optional<double> longitude;
    bool HasPosition() const { return latitude && longitude; }
};
GpsFix ParseGpsNote(std::string_view note);
// The position on OpenStreetMap, with a marker.
std::string MapUrl(const GpsFix& fix);

// ---------------------------------------------------------------- signal history file

// One value per line, CR LF.
std::string SignalHistoryText(const std::vector<SignalPoint>& points);
FileResult ExportSignalHistory(const std::string& path, const std::vector<SignalPoint>& points);

}  // namespace morvane
