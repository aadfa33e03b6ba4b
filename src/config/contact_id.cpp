/*
 * Converts the Contact ID settings between the editable ContactIdTables and the configuration
 * image: 256 zone rows and 256 event rows of 64 bytes each, plus the account number and
 * per-channel codes at fixed offsets in the configuration area. Code characters travel one byte
 * each through DigitCode and DigitChar, and names are stored as code page 1250 bytes and read back
 * as UTF-8. EncodeContactId and DecodeContactId pick the tables, the block or both by CidParts,
 * and each private encoder has a decoder that mirrors it. Grid edits pass through NormaliseCell
 * before they land in a CidRow, and the SMS mask helpers touch only rows whose code cell is not
 * empty.
 */
#include "config/contact_id.h"

#include <stdexcept>
#include <vector>

#include "foundation/view.h"
#include "config/device_charmap.h"

namespace morvane {
namespace {

// Names are stored as typed, one code page 1250 byte a character.

std::vector<char32_t> CodePoints(const std::string& s) {
    // NextCodePoint must move i past each character, since the loop has no step of its own, so the
    // result holds one entry per decoded character.
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) out.push_back(NextCodePoint(s, i));
    return out;
}

// The inverse of CodePoints, used to turn a trimmed or upper-cased code point list back into
// UTF-8.
std::string Utf8(const std::vector<char32_t>& cps) {
    std::string out;
    for (char32_t cp : cps) AppendUtf8(out, cp);
    return out;
}

// The stored byte of a character. Characters outside the code page, and the
// two bytes that end a stored name (0 and 0xFF), become "?".
uint8_t Cp1250Byte(char32_t cp) {
    const uint8_t b = Cp1250FromCodePoint(cp);
    return b == 0 || b == 0xFF ? uint8_t('?') : b;
}

// The characters of a grid cell as one-byte codes for DigitCode; characters
// beyond ASCII give a byte DigitCode does not know.
std::string CodeChars(const std::string& code) {
    std::string out;
    // A non-ASCII character becomes '\xFF', which matches no case in DigitCode and so is stored as
    // 255; for example "É12" gives the bytes 255, 1, 2.
    for (char32_t cp : CodePoints(code)) out += cp < 0x80 ? char(cp) : '\xFF';
    return out;
}

// Stores `count` digit codes of the text's first characters; missing ones 255.
void StoreDigits(ConfigImage& image, uint32_t offset, const std::string& chars, size_t count) {
    // Extra characters beyond count are dropped. For example, "130" with count 3 is stored as 1,
    // 3, 10, because DigitCode maps '0' to 10.
    for (size_t i = 0; i < count; ++i) image[offset + i] = i < chars.size() ? DigitCode(chars[i]) : 0xFF;
}

std::string ReadDigits(const ConfigImage& image, uint32_t offset, size_t count) {
    std::string s;
    // Always returns exactly count characters, and unused 0xFF bytes come back as 'x'. A zone code
    // "12" stored as 1, 2, 255, 255, 255 therefore reads back as "12xxx".
    for (size_t i = 0; i < count; ++i) s += DigitChar(image[offset + i]);
    return s;
}

// Name at bytes 6..63: up to 58 characters, one 0xFF after a shorter name.
void StoreName(ConfigImage& image, uint32_t row, const std::string& name) {
    // Bytes 0..5 of a row hold the code and its trailing bytes, so the name always starts at byte
    // 6.
    const uint32_t at = row + 6;
    size_t n = 0;
    for (char32_t cp : CodePoints(name)) {
        // A name of exactly 58 characters fills bytes 6..63 to the end of the 64-byte row and gets
        // no terminator.
        if (n == kCidNameMax) break;
        image[at + n++] = Cp1250Byte(cp);
    }
    // Without this terminator, ReadName would carry on into whatever bytes an earlier, longer name
    // left behind.
    if (n < kCidNameMax) image[at + n] = 0xFF;
}

std::string ReadName(const ConfigImage& image, uint32_t row) {
    std::string s;
    for (size_t i = 0; i < kCidNameMax; ++i) {
        const uint8_t b = image[row + 6 + i];
        // Either end byte stops the read, which is why Cp1250Byte keeps 0 and 0xFF out of stored
        // names.
        if (b == 0xFF || b == 0) break;
        AppendUtf8(s, Cp1250ToCodePoint(b));
    }
    return s;
}

// kAll is 3, the union of kTables (1) and kBlock (2), so it passes both tests.
bool Has(CidParts parts, CidParts part) { return (int(parts) & int(part)) != 0; }

void EncodeTables(const ContactIdTables& t, ConfigImage& image) {
    for (int r = 1; r <= kCidRows; ++r) {
        const uint32_t at = ZoneRowOffset(r);
        const CidRow& row = t.zones[r];
        // Only the first byte is set to mark the row unused, and the rest of the row keeps its old
        // bytes. DecodeTables checks only this byte.
        if (row.code.empty()) {
            image[at] = 0xFF;
            continue;
        }
        StoreDigits(image, at, CodeChars(row.code), kZoneCodeLength);
        image[at + 5] = 0;
        // A row without a name gets a generated one, so a zone with code "12345" and an empty name
        // reads back with the name "Partition+zone: 12345".
        StoreName(image, at, row.name.empty() ? "Partition+zone: " + row.code : row.name);
    }
    for (int r = 1; r <= kCidRows; ++r) {
        const uint32_t at = EventRowOffset(r);
        const CidRow& row = t.events[r];
        if (row.code.empty()) {
            image[at] = 0xFF;
            continue;
        }
        std::string chars = CodeChars(row.code);
        // chars has at least one entry because the code is not empty. A leading 'E' is stored as
        // digit 1, so "E130" becomes the bytes 1, 1, 3, 10, and DecodeTables turns the leading '1'
        // back into 'E'.
        if (chars[0] == 'E') chars[0] = '1';
        StoreDigits(image, at, chars, kEventCodeLength);
        // The recipient mask sits in byte 4, straight after the four event code bytes.
        image[at + 4] = t.smsMask[r];
        image[at + 5] = 0;
        StoreName(image, at, row.name.empty() ? "Event code: " + row.code : row.name);
    }
}

void DecodeTables(const ConfigImage& image, ContactIdTables& t) {
    for (int r = 1; r <= kCidRows; ++r) {
        const uint32_t at = ZoneRowOffset(r);
        CidRow& row = t.zones[r];
        // An unused row clears both of its cells. Any other row is read even if its code bytes
        // hold values that DigitChar shows as 'x'.
        if (image[at] == 0xFF) {
            row = {};
            continue;
        }
        row.code = ReadDigits(image, at, kZoneCodeLength);
        row.name = ReadName(image, at);
    }
    for (int r = 1; r <= kCidRows; ++r) {
        const uint32_t at = EventRowOffset(r);
        CidRow& row = t.events[r];
        if (image[at] == 0xFF) {
            row = {};
            t.smsMask[r] = 0;
            continue;
        }
        row.code = ReadDigits(image, at, kEventCodeLength);
        // 'R' and '3' share digit code 3, so any event code whose first stored digit is 3 reads
        // back with a leading 'R'.
        if (row.code[0] == '1') row.code[0] = 'E';
        else if (row.code[0] == '3') row.code[0] = 'R';
        t.smsMask[r] = image[at + 4];
        row.name = ReadName(image, at);
    }
}

// Slot, event code and zone code of each reporting channel; a null zone is
// the fixed "001".
struct SlotField {
    int slot;
    std::string ContactIdChannelCodes::*event;
    std::string ContactIdChannelCodes::*zone;
};
// Slots are 8 bytes apart, with the event code at 1040 + 8 × slot and the zone code three bytes
// later; tamper (slot 8) uses bytes 1104 and 1107.
constexpr SlotField kSlots[] = {
    {0, &ContactIdChannelCodes::cidBe1, &ContactIdChannelCodes::zonaBe1},
    {1, &ContactIdChannelCodes::cidBe2, &ContactIdChannelCodes::zonaBe2},
    {2, &ContactIdChannelCodes::cidBe3, &ContactIdChannelCodes::zonaBe3},
    {3, &ContactIdChannelCodes::cidBe4, &ContactIdChannelCodes::zonaBe4},
    {8, &ContactIdChannelCodes::cidTamper, &ContactIdChannelCodes::zonaTamper},
    {9, &ContactIdChannelCodes::cidTap, &ContactIdChannelCodes::zonaTap},
    {15, &ContactIdChannelCodes::gprsElet, nullptr},
    {16, &ContactIdChannelCodes::cidElet, nullptr},
    {17, &ContactIdChannelCodes::cidNyit, nullptr},
};

void EncodeBlock(const ContactIdChannelCodes& c, ConfigImage& image) {
    // The four account digits go at offset 1024, and a shorter account leaves 0xFF in the unused
    // positions.
    StoreDigits(image, kCidAccountOffset, CodeChars(c.account), 4);
    for (const SlotField& s : kSlots) {
        StoreDigits(image, CidSlotEventOffset(s.slot), CodeChars(c.*s.event), 3);
        // A channel without a zone field always writes "001", which is stored as 10, 10, 1.
        StoreDigits(image, CidSlotZoneOffset(s.slot), s.zone ? CodeChars(c.*s.zone) : "001", 3);
    }
}

void DecodeBlock(const ConfigImage& image, ContactIdChannelCodes& c) {
    c.account = ReadDigits(image, kCidAccountOffset, 4);
    for (const SlotField& s : kSlots) {
        c.*s.event = ReadDigits(image, CidSlotEventOffset(s.slot), 3);
        // Fixed zones are not read back, because the struct has no field to hold them.
        if (s.zone) c.*s.zone = ReadDigits(image, CidSlotZoneOffset(s.slot), 3);
    }
}

}  // namespace

const std::vector<std::pair<const char*, std::string ContactIdChannelCodes::*>>& ContactIdChannelFields() {
    using C = ContactIdChannelCodes;
    // Built once on the first call. The member pointers let a caller read or write a code by its
    // edit name.
    static const std::vector<std::pair<const char*, std::string C::*>> fields = {
        {"CIDUGYFEL", &C::account},   {"CIDbe1", &C::cidBe1},   {"ZONAbe1", &C::zonaBe1},
        {"CIDbe2", &C::cidBe2},       {"ZONAbe2", &C::zonaBe2}, {"CIDbe3", &C::cidBe3},
        {"ZONAbe3", &C::zonaBe3},     {"CIDbe4", &C::cidBe4},   {"ZONAbe4", &C::zonaBe4},
        {"CIDtamper", &C::cidTamper}, {"ZONAtamper", &C::zonaTamper}, {"CIDtap", &C::cidTap},
        {"ZONAtap", &C::zonaTap},     {"GPRSelet", &C::gprsElet}, {"CIDelet", &C::cidElet},
        {"CIDnyit", &C::cidNyit}};
    return fields;
}

// Several characters share a code: '0' and 'A' both give 10, and 'R' and '3' both give 3. So
// reading back gives '0' and '3' rather than 'A' and 'R'.
uint8_t DigitCode(char c) {
    if (c >= '1' && c <= '9') return uint8_t(c - '0');
    if (c == '0' || c == 'A') return 10;
    if (c >= 'B' && c <= 'F') return uint8_t(c - 'B' + 11);
    if (c == 'R') return 3;
    if (c == '?') return 63;
    return 0xFF;
}

// 0xFF, the code of an unknown or missing character, shows as 'x', like every other byte not
// listed.
char DigitChar(uint8_t code) {
    if (code >= 1 && code <= 9) return char('0' + code);
    if (code == 10) return '0';
    if (code >= 11 && code <= 15) return char('B' + code - 11);
    if (code == 63) return '?';
    return 'x';
}

// Rejects rows such as 0 (the grid header) and 257. The message's range of 1..256 matches
// kCidRows.
static void CheckRow(int row) {
    if (row < 1 || row > kCidRows)
        throw std::out_of_range("Contact ID row " + std::to_string(row) + " is outside 1..256");
}

uint32_t ZoneRowOffset(int row) {
    CheckRow(row);
    // Row 1 starts at the table base and row 256 at base + 255 × 64 = base + 16320.
    return ConfigImage::kCidZoneTable + uint32_t(kCidRowSize) * uint32_t(row - 1);
}

uint32_t EventRowOffset(int row) {
    CheckRow(row);
    return ConfigImage::kCidEventTable + uint32_t(kCidRowSize) * uint32_t(row - 1);
}

// Maps rows 1..256 to array indexes 0..255. Checking first gives the Contact ID message rather
// than std::array's own out_of_range.
size_t CidGrid::Index(int row) {
    CheckRow(row);
    return size_t(row - 1);
}

size_t EventSmsMask::Index(int row) {
    CheckRow(row);
    return size_t(row - 1);
}

// Each part is written only when its bit is set in parts, so the settings conversion can store the
// tables and the block at separate steps.
void EncodeContactId(const ContactIdTables& t, ConfigImage& image, CidParts parts) {
    if (Has(parts, CidParts::kTables)) EncodeTables(t, image);
    if (Has(parts, CidParts::kBlock)) EncodeBlock(t.channels, image);
}

void DecodeContactId(const ConfigImage& image, ContactIdTables& t, CidParts parts) {
    if (Has(parts, CidParts::kTables)) DecodeTables(image, t);
    if (Has(parts, CidParts::kBlock)) DecodeBlock(image, t.channels);
}

// The column is checked first, so a bad column throws even for empty text.
std::string NormaliseCell(CidTable table, int column, const std::string& text) {
    if (column != kCodeColumn && column != kNameColumn)
        throw std::out_of_range("Contact ID grid column " + std::to_string(column) + " is outside 0..1");
    std::vector<char32_t> cps = CodePoints(text);
    if (column == kNameColumn) {
        if (cps.size() > kCidNameMax) cps.resize(kCidNameMax);
        return Utf8(cps);
    }
    const size_t length = table == CidTable::kZones ? kZoneCodeLength : kEventCodeLength;
    if (cps.size() > length) cps.resize(length);
    // Only a code of full length is upper-cased, and only ASCII a–z: the event code "e13" stays as
    // typed, while "e130" becomes "E130".
    if (cps.size() == length)
        for (char32_t& cp : cps)
            if (cp >= 'a' && cp <= 'z') cp -= 'a' - 'A';
    return Utf8(cps);
}

std::string EditCell(ContactIdTables& t, CidTable table, int row, int column, const std::string& text) {
    std::string kept = NormaliseCell(table, column, text);
    // The text is normalised before the row is checked, and CidGrid's operator[] throws for rows
    // outside 1..256, so a bad cell stores nothing.
    CidRow& cell = (table == CidTable::kZones ? t.zones : t.events)[row];
    (column == kCodeColumn ? cell.code : cell.name) = kept;
    return kept;
}

int AssignMaskToAllEvents(ContactIdTables& t, uint8_t mask) {
    int changed = 0;
    for (int r = 1; r <= kCidRows; ++r) {
        // Rows with an empty code are skipped. For three used rows with masks 1, 3 and 3,
        // assigning 3 returns 1.
        if (t.events[r].code.empty()) continue;
        if (t.smsMask[r] != mask) ++changed;
        t.smsMask[r] = mask;
    }
    return changed;
}

bool AssignMaskToAllEvents(ContactIdTables& t, uint8_t mask, View& view, const std::string& question) {
    // When the question is refused nothing changes. The count from the other overload is
    // discarded.
    if (!view.Confirm(question)) return false;
    AssignMaskToAllEvents(t, mask);
    return true;
}

}  // namespace morvane
