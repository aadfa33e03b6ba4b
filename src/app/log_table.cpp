/*
 * Turns device event-log records into the five grid texts and keeps the grid's rows for CSV export
 * and import, GPS notes and signal-history files. LogTextsFor builds a LogTexts entry for every
 * language code on its first call, from the fixed Hungarian and English sets or from catalogue
 * lookups, and fills the message slots from the message catalogue. EventText, LogDateText and
 * NetworkText read from such an entry, and FormatLogRecord combines them into the texts
 * LogTable::SetRow stores. Export writes the header, one ';'-terminated line per row and a closing
 * empty line; ImportText reverses that and keeps the first line as the header that later exports
 * reuse.
 */
#include "app/log_table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "config/device_charmap.h"
#include "foundation/language.h"
#include "foundation/strings.h"
#include "foundation/text_io.h"

namespace morvane {

namespace {

// The message slots' texts follow from the language's catalogue.
const LogTexts kHungarian = {
    .headers = {"ESEMÉNY", "DÁTUM", "GSM 0-31", "GSM hálózat", "Megjegyzés / paraméterek"},
    .csvHeader = "Riasztás;Dátum;Térerő (0-31);Hálózat állapota;megjegyzés/paraméterek;",
    .inputPages = {"Bemenet 1.", "Bemenet 2.", "Bemenet 3.", "Bemenet 4."},
    .tamperPage = "Tamper",
    .powerPage = "Tápmonitor",
    .jammerPage = "Anti-Jammer",
};

// CatalogueLogTexts starts from a copy of this set and passes each of its texts to TrIn together
// with the context. LogTextsFor returns the English entry for any code out of range.
const LogTexts kEnglish = {
    .headers = {"EVENT", "DATE", "GSM 0-31", "GSM Network", "Note / parameters"},
    .csvHeader = "Alarm;Date;Network power (0-31);Network status;note/parameters;",
    .inputPages = {"Input 1.", "Input 2.", "Input 3.", "Input 4."},
    .tamperPage = "Tamper",
    .powerPage = "Ext. power monitor",
    .jammerPage = "Anti-Jammer System",
};

// The event table's fixed texts.
const char* FixedEventText(int code) {
    // Codes the switch does not list give nullptr, and EventText then falls through to its
    // "Ismeretlen/" text. Codes whose text depends on the language, such as 1..4, 9 or 33, are
    // answered by EventText before this is asked.
    switch (code) {
    case 13: return "Hőméséklet max";
    case 14: return "Hőméséklet min";
    case 54: return "SLIC RESTART";
    case 55: return "CID OK";
    case 56: return "CID CHK ERROR";
    case 57: return "GPRS ERROR";
    case 64: return "JAMMER DETECT";
    case 65: return "JAMMER END";
    case 66: return "SMS Send OK.";
    case 67: return "Incoming SMS";
    case 68: return "SMS send FAIL";
    case 69: return "OUT call (successful)";
    case 72: return "First Alarm (IN1)";
    case 73: return "Microcontroller START/RESTAR";
    case 74: return "OUT control (GPRS)";
    case 75: return "Voice MENU enter";
    case 76: return "OUT1";
    case 77: return "OUT2";
    case 78: return "OUT3";
    case 79: return "OUT4";
    case 80: return "GPS Time Stamp";
    case 81: return "SMS Stop";
    case 82: return "SMS Stop DAY limit";
    case 83: return "Phone RING";
    case 84: return "CALL";
    case 85: return "SLEEP ON";
    case 86: return "SLEEP OFF";
    case 87: return "EXP TEMP Alarm";
    case 88: return "EXP TEMP Alarm restore";
    case 89: return "GPRS ERROR, Restart...";
    case 90: return "GPRS Connect";
    case 91: return "GPRS control";
    case 92: return "Power Switching";
    case 93: return "Cloud GPRS";
    case 94: return "LAN ERROR:";
    case 253: return "RESET No Signal";
    case 254: return "Debug info";
    default: return nullptr;
    }
}

// The first `max` characters of a UTF-8 text.
std::string_view FirstChars(std::string_view text, size_t max) {
    // i counts bytes and n counts characters. Each step passes one lead byte and then every
    // continuation byte (top bits 10), so a multi-byte character is never cut. Example: "ÉVA" with
    // max 2 moves i past the two bytes of É, then past V, giving "ÉV".
    size_t i = 0;
    for (size_t n = 0; i < text.size() && n < max; ++n) {
        ++i;
        while (i < text.size() && (uint8_t(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

// Characters from..to of the note (0-based, both included); what lies beyond
// its end is left out.
std::string_view Chars(std::string_view note, size_t from, size_t to) {
    // Offsets count bytes, not characters. A start at or past the end gives empty text, and substr
    // clips a range that runs over the end, so Chars("ABC", 1, 5) is "BC".
    if (from >= note.size()) return {};
    return note.substr(from, to - from + 1);
}

// Only digits and dots pass, so signs, spaces and exponents are refused before from_chars. The end
// check then rejects text that from_chars stops inside: "1.2.3" parses only "1.2" and gives
// nullopt.
std::optional<double> Number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (!(c >= '0' && c <= '9') && c != '.') return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Degrees and minutes as a signed decimal angle; nullopt for what no place has.
std::optional<double> Angle(std::string_view degrees, std::string_view minutes, bool negative, double limit) {
    const auto d = Number(degrees);
    const auto m = Number(minutes);
    // Minutes of 60 or more are refused. The sign comes only from the hemisphere flag, because
    // Number accepts no sign. Example: degrees "47" and minutes "30.000" give 47.5, or -47.5 with
    // negative set.
    if (!d || !m || *m >= 60.0) return std::nullopt;
    const double v = *d + *m / 60.0;
    // limit is 90 for latitude and 180 for longitude, so 95 degrees of latitude gives nullopt.
    if (v > limit) return std::nullopt;
    return negative ? -v : v;
}

}  // namespace

namespace {

// Contexts of the log window's own texts and of the configurator's page
// captions that name events.
constexpr const char* kLogWindow = "Tq7Form5|";
// Context columns count from 1 for the five text columns; the row-number column 0 has no header
// context.
std::string HeaderContext(size_t column) { return std::string(kLogWindow) + "StringGrid1#" + std::to_string(column); }
std::string CsvHeaderContext() { return std::string(kLogWindow) + "CsvHeader"; }
constexpr std::array<const char*, 4> kInputPages = {"TQ7Form1|Panel56", "TQ7Form1|Panel57", "TQ7Form1|Panel58",
                                                     "TQ7Form1|Panel59"};
constexpr const char* kTamperPage = "TQ7Form1|Panel60";
constexpr const char* kPowerPage = "TQ7Form1|PageControl1#11";
constexpr const char* kJammerPage = "TQ7Form1|PageControl1#21";

// Used for every language code except Hungarian and English. The message slots stay as in
// kEnglish, which is empty, until LogTextsFor fills them.
LogTexts CatalogueLogTexts(int code) {
    LogTexts t = kEnglish;
    for (size_t c = 0; c < t.headers.size(); ++c) t.headers[c] = TrIn(code, HeaderContext(c + 1), kEnglish.headers[c]);
    t.csvHeader = TrIn(code, CsvHeaderContext(), kEnglish.csvHeader);
    for (size_t i = 0; i < t.inputPages.size(); ++i) t.inputPages[i] = TrIn(code, kInputPages[i], kEnglish.inputPages[i]);
    t.tamperPage = TrIn(code, kTamperPage, kEnglish.tamperPage);
    t.powerPage = TrIn(code, kPowerPage, kEnglish.powerPage);
    t.jammerPage = TrIn(code, kJammerPage, kEnglish.jammerPage);
    return t;
}

}  // namespace

// Only the grid headers and the CSV header are listed with their Hungarian texts; the page-caption
// contexts are not part of this list.
std::vector<LogCatalogueText> LogCatalogueTexts() {
    std::vector<LogCatalogueText> out;
    for (size_t c = 0; c < kHungarian.headers.size(); ++c) out.push_back({HeaderContext(c + 1), kHungarian.headers[c]});
    out.push_back({CsvHeaderContext(), kHungarian.csvHeader});
    return out;
}

const LogTexts& LogTextsFor(int language) {
    // The message slots in the language's catalogue.
    static const std::array<LogTexts, kLanguageGreek + 1> texts = [] {
        std::array<LogTexts, kLanguageGreek + 1> all;
        for (int code = 0; code <= kLanguageGreek; ++code) {
            // Hungarian and English take their fixed tables and every other code goes through the
            // catalogue. The message slots below are filled from MessageIn for every code alike.
            LogTexts t = code == kLanguageHungarian ? kHungarian
                         : code == kLanguageEnglish ? kEnglish
                                                    : CatalogueLogTexts(code);
            t.callsIdentified = MessageIn(code, Msg::CallsIdentified);
            t.callsRejected = MessageIn(code, Msg::CallsRejected);
            t.signalLost = MessageIn(code, Msg::SignalLost);
            t.gsmLogged = MessageIn(code, Msg::GsmLogged);
            t.notConnected = MessageIn(code, Msg::NotConnected);
            t.connected = MessageIn(code, Msg::Connected);
            t.roaming = MessageIn(code, Msg::Roaming);
            t.close = MessageIn(code, Msg::Close);
            t.open = MessageIn(code, Msg::Open);
            all[size_t(code)] = std::move(t);
        }
        return all;
    }();
    // A negative or too large code returns English rather than indexing past the array.
    if (language < 0 || language > kLanguageGreek) return texts[kLanguageEnglish];
    return texts[size_t(language)];
}

std::string EventText(int code, const LogTexts& t) {
    // Codes 1..4 map to inputPages[0..3], so code 3 gives the third input page caption.
    if (code >= 1 && code <= 4) return t.inputPages[size_t(code - 1)];
    switch (code) {
    case 9: return t.tamperPage;
    case 10: return t.powerPage;
    case 15: return t.jammerPage;
    case 33: return t.callsIdentified;
    case 34: return t.callsRejected;
    case 48: return t.signalLost;
    case 49: return t.gsmLogged;
    // The close and open events differ only by suffix: 50 and 52 get "(GSM)", 70 and 71 get
    // "(Auto)", and 51 and 53 have no suffix.
    case 50: return t.close + " (GSM)";
    case 51: return t.close;
    case 52: return t.open + " (GSM)";
    case 53: return t.open;
    case 70: return t.close + " (Auto)";
    case 71: return t.open + " (Auto)";
    default: break;
    }
    if (const char* fixed = FixedEventText(code)) return fixed;
    // An unlisted code keeps its number visible: 12 gives "Ismeretlen/12".
    return "Ismeretlen/" + std::to_string(code);
}

// At most twelve characters are taken, and shorter input is padded with spaces so every substr
// below stays in range. Example: "240315083005" gives "2024.03.15.   08:30:05".
std::string LogDateText(std::string_view d) {
    std::string date(d.substr(0, 12));
    date.resize(12, ' ');
    std::string s = "20";
    s += date.substr(0, 2) + "." + date.substr(2, 2) + "." + date.substr(4, 2) + ".   " + date.substr(6, 2) + ":" +
         date.substr(8, 2) + ":" + date.substr(10, 2);
    return s;
}

// Only 0, 1 and 3 have texts. Any other state, 2 included, gives "Fault:" and the number, such as
// "Fault:2".
std::string NetworkText(int state, const LogTexts& t) {
    switch (state) {
    case 0: return t.notConnected;
    case 1: return t.connected;
    case 3: return t.roaming;
    default: return "Fault:" + std::to_string(state);
    }
}

std::array<std::string, 5> FormatLogRecord(const LogRecord& r, const LogTexts& t) {
    // The date and the note come from the device in code page 1250 and are converted. The other
    // texts are already UTF-8 from the tables.
    return {EventText(r.Code(), t), Cp1250ToUtf8(LogDateText(r.DateDigits())), std::to_string(r.SignalLevel()),
            NetworkText(r.NetworkState(), t), Cp1250ToUtf8(r.Note())};
}

// ---------------------------------------------------------------- the grid's rows

void LogTable::SetRow(int row, const std::array<std::string, 5>& texts) {
    // Rows are counted from 1; row 0 or below is ignored.
    if (row < 1) return;
    // resize keeps earlier rows and adds empty ones for skipped numbers. It also drops any rows
    // above `row`: writing row 3 into a five-row table leaves three rows. The row just written is
    // therefore always the last one.
    rows_.resize(size_t(row));
    LogCells& cells = rows_.back();
    cells[0] = std::to_string(row);
    for (size_t i = 0; i < 5; ++i) cells[i + 1] = texts[i];
}

std::string LogTable::ExportText(const LogTexts& texts) const {
    std::string out;
    // 64 bytes per line is only a size hint; longer rows just make the string grow.
    out.reserve(64 + rows_.size() * 64);
    out += Header(texts);
    out += "\r\n";
    for (const LogCells& cells : rows_) {
        // Column 0, the row number, is not exported. Every field, the last one too, is followed by
        // ';'.
        for (size_t i = 1; i < cells.size(); ++i) {
            out += cells[i];
            out += ';';
        }
        out += "\r\n";
    }
    // This closing line of five empty fields is the one ImportText recognises and drops.
    out += ";;;;;\r\n";
    return out;
}

FileResult LogTable::Export(const std::string& path, const LogTexts& texts) const {
    // The UTF-8 text is converted to code page 1250 before writing, and the write's result is
    // returned unchanged.
    return WriteFileAtomically(path, Utf8ToCp1250(ExportText(texts)));
}

std::string FileTextToUtf8(std::string content) {
    // Valid UTF-8 is kept as it is, so a plain ASCII file passes unchanged; anything else is read
    // as code page 1250.
    if (IsUtf8(content)) return content;
    return Cp1250ToUtf8(content);
}

LogTable::ImportResult LogTable::ImportText(const std::string& text) {
    ImportResult result;
    const std::vector<std::string_view> lines = SplitLineViews(text);
    // The first line is kept verbatim as the header, even when it is empty, so later exports use
    // it instead of the catalogue header.
    importedHeader_ = lines.empty() ? std::string() : std::string(lines.front());
    size_t last = lines.size();
    // An export ends with a line of empty fields: it is no row.
    if (last > 1 && lines[last - 1].find_first_not_of("; \t") == std::string_view::npos) --last;
    // Example: a header, two rows and the closing line make four lines; last becomes 3 and count
    // becomes 2.
    size_t count = last > 1 ? last - 1 : 0;
    // Lines beyond kImportLimit are not taken, and the result says so.
    if (count > size_t(kImportLimit)) {
        count = size_t(kImportLimit);
        result.truncated = true;
    }
    rows_.assign(count, LogCells{});
    for (size_t i = 0; i < count; ++i) {
        const std::string_view line = lines[i + 1];
        LogCells& cells = rows_[i];
        cells[0] = std::to_string(i + 1);
        size_t pos = 0;
        // Fields 1..4 each end at a separator. Once a field has no separator, pos goes one past
        // the line's size, which ends the loop and skips the note, so the later cells stay empty.
        for (size_t f = 1; f <= 4 && pos <= line.size(); ++f) {
            const size_t sep = line.find(';', pos);
            const std::string_view field = line.substr(pos, sep == std::string_view::npos ? line.npos : sep - pos);
            // Only the event field is shortened, to kFirstFieldMax characters, by FirstChars.
            cells[f] = f == 1 ? FirstChars(field, kFirstFieldMax) : field;
            pos = sep == std::string_view::npos ? line.size() + 1 : sep + 1;
        }
        // The rest of the line, separators included, is the note, and only one trailing ';' is
        // removed. Example: "A;B;C;D;x;y;" gives the note "x;y".
        if (pos <= line.size()) {
            std::string_view note = line.substr(pos);
            if (note.ends_with(';')) note.remove_suffix(1);
            cells[5] = note;
        }
    }
    result.lines = int(count);
    return result;
}

LogTable::ImportResult LogTable::Import(const std::string& path) {
    // errno is cleared so that the message reflects this read. When ReadWholeFile fails without
    // setting errno, EIO's text is used.
    errno = 0;
    std::optional<std::string> content = ReadWholeFile(path);
    if (!content) {
        ImportResult r;
        r.file = FileResult{false, path + ": " + std::strerror(errno ? errno : EIO)};
        return r;
    }
    // Rows and header change only after a successful read; a failed read leaves the table as it
    // was.
    return ImportText(FileTextToUtf8(std::move(*content)));
}

// ---------------------------------------------------------------- GPS fix

GpsFix ParseGpsNote(std::string_view n) {
    // The caption and the query are built from fixed character offsets whatever the note holds;
    // only the position is checked. Through Chars, a short note gives empty pieces instead of
    // failing.
    GpsFix fix;
    std::string& c = fix.caption;
    c = "Speed: ";
    c.append(Chars(n, 33, 35)).append(" csomo  GMT: ");
    c.append(Chars(n, 21, 22)).append("/").append(Chars(n, 23, 24)).append("/20").append(Chars(n, 25, 26));
    c.append(" ").append(Chars(n, 27, 28)).append(":").append(Chars(n, 29, 30)).append(":").append(Chars(n, 31, 32));
    c.append("  Altitude: ").append(Chars(n, 38, 41)).append("m  Satelite: ").append(Chars(n, 36, 37));

    std::string& q = fix.query;
    q = "maps?q=";
    // %C2%B0 is the percent-encoded UTF-8 degree sign placed between degrees and minutes.
    q.append(Chars(n, 0, 0)).append(Chars(n, 1, 2)).append("%C2%B0").append(Chars(n, 3, 8)).append(",");
    q.append(Chars(n, 10, 12)).append("%C2%B0").append(Chars(n, 13, 19));
    q.append("+(").append(c).append(")&iwloc=A&hl=en");

    // Example: "N4730.000E01905.5000" has N[1..2] "47" and N[3..8] "30.000", giving 47.5. It has
    // N[10..12] "019" and N[13..19] "05.5000", giving about 19.091667.
    fix.latitude = Angle(Chars(n, 1, 2), Chars(n, 3, 8), Chars(n, 0, 0) == "S", 90.0);
    fix.longitude = Angle(Chars(n, 10, 12), Chars(n, 13, 19), Chars(n, 9, 9) == "W", 180.0);
    // One bad angle clears both, so HasPosition never reports half a position.
    if (!fix.latitude || !fix.longitude) fix.latitude = fix.longitude = std::nullopt;
    return fix;
}

std::string MapUrl(const GpsFix& fix) {
    // Without a checked position there is no link, and an empty string is returned.
    if (!fix.HasPosition()) return {};
    char buf[160];
    // The same six-decimal values serve as marker and map centre. snprintf stops at 160 bytes,
    // which is more than four angles of at most ±180 need.
    std::snprintf(buf, sizeof buf, "https://www.openstreetmap.org/?mlat=%.6f&mlon=%.6f#map=16/%.6f/%.6f", *fix.latitude,
                  *fix.longitude, *fix.latitude, *fix.longitude);
    return buf;
}

// ---------------------------------------------------------------- signal history file

std::string SignalHistoryText(const std::vector<SignalPoint>& points) {
    std::string out;
    // Four bytes per value is only a size hint.
    out.reserve(points.size() * 4);
    for (const SignalPoint& p : points) {
        // Only each point's value is written, one per line.
        out += std::to_string(p.value);
        out += "\r\n";
    }
    return out;
}

FileResult ExportSignalHistory(const std::string& path, const std::vector<SignalPoint>& points) {
    return WriteFileAtomically(path, SignalHistoryText(points));
}

}  // namespace morvane
