/*
 * Checks the texts bound for the GSM module's AT commands, and converts phonebook names between
 * UTF-8 and the device's one-byte code page through a DeviceCharMap built from the device type.
 * The validators only test character sets. CheckPhonebookRows and ChangedPhonebookNames walk the
 * same rows a write sends (rows 1 up to kFileEntries, skipping rows without a number). The first
 * reports fields the module cannot take; the second reports names that a trip to the module and
 * back would alter.
 */
#include "config/module_texts.h"

#include <algorithm>

#include "config/device_charmap.h"

namespace morvane {

bool ValidModuleNumber(std::string_view number) {
    // Only one leading "+" is dropped, so "+" alone becomes empty and fails, and a second "+"
    // fails as a non-dial character.
    if (number.starts_with('+')) number.remove_prefix(1);
    if (number.empty()) return false;
    return std::all_of(number.begin(), number.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == 'p' || c == 'P' || c == 'w' || c == 'W';
    });
}

bool ValidModuleName(std::string_view name) {
    const std::string text(name);
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        // This rejects C0 controls (CR and Ctrl-Z among them), DEL, the C1 range 0x80–0x9F, and
        // the quote that would close the argument; an empty name passes.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == U'"') return false;
    }
    return true;
}

bool ValidSimPin(std::string_view pin) {
    return pin.size() == 4 && std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string PhonebookNameToModule(const std::string& utf8, int deviceType) {
    const DeviceCharMap map(deviceType);
    std::string bytes;
    // Each code point yields one byte, so stopping at kPhonebookNameMax bytes cuts at 16
    // characters: a 20-character name loses its last 4.
    for (size_t i = 0; i < utf8.size() && bytes.size() < kPhonebookNameMax;)
        bytes += char(map.ToDevice(Cp1250FromCodePoint(NextCodePoint(utf8, i))));
    return bytes;
}

std::string PhonebookNameFromModule(const std::string& bytes, int deviceType) {
    const DeviceCharMap map(deviceType);
    std::string pc;
    pc.reserve(bytes.size());
    for (char c : bytes) pc += char(map.FromDevice(uint8_t(c)));
    return Cp1250ToUtf8(pc);
}

namespace {

// The rows a write sends: those of 1..250 the grid has.
size_t LastWrittenRow(const PhonebookGrid& grid) {
    // Row 0 holds no entry, so a grid of n rows gives n-1, capped at kFileEntries; an empty grid
    // gives 0 and the callers' loops do not run.
    return std::min<size_t>(PhonebookGrid::kFileEntries, grid.rows.empty() ? 0 : grid.rows.size() - 1);
}

}  // namespace

std::vector<PhonebookFault> CheckPhonebookRows(const PhonebookGrid& grid) {
    std::vector<PhonebookFault> faults;
    for (size_t r = 1; r <= LastWrittenRow(grid); ++r) {
        const PhonebookRow& row = grid.rows[r];
        if (row.number.empty()) continue;  // not written
        // A row may yield two faults, one for the number and one for the name.
        if (!ValidModuleNumber(row.number)) faults.push_back({int(r), true, row.number});
        if (!ValidModuleName(row.name)) faults.push_back({int(r), false, row.name});
    }
    return faults;
}

std::vector<PhonebookNameChange> ChangedPhonebookNames(const PhonebookGrid& grid, int deviceType) {
    std::vector<PhonebookNameChange> changes;
    for (size_t r = 1; r <= LastWrittenRow(grid); ++r) {
        const PhonebookRow& row = grid.rows[r];
        if (row.number.empty()) continue;
        // The name is sent out and read back through the device code page; it differs when it was
        // cut or used characters the page lacks.
        const std::string back = PhonebookNameFromModule(PhonebookNameToModule(row.name, deviceType), deviceType);
        if (back != row.name) changes.push_back({int(r), row.name, back});
    }
    return changes;
}

}  // namespace morvane
