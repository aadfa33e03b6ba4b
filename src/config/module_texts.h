#pragma once
// Texts that go into the GSM module's AT commands: phonebook numbers and
// names, the SMS centre, test call and test SMS numbers, and the SIM PIN.
// The module takes a command line up to its CR, an SMS text up to Ctrl-Z and
// a quoted argument up to the next quote, so a text that holds any of these
// would end its command early and make the rest a command of its own. Each
// field takes only what it allows; the window and the command-line tool
// refuse anything else before the port is touched.
#include <string>
#include <string_view>
#include <vector>

#include "config/list_files.h"

namespace morvane {

// A phone number: digits, a leading "+" and the dial characters the module
// takes ("*", "#", "p"/"P" pause, "w"/"W" wait); never empty.
bool ValidModuleNumber(std::string_view number);
// A name (UTF-8): no control characters and no double quote.
bool ValidModuleName(std::string_view name);
// A SIM PIN: four digits.
bool ValidSimPin(std::string_view pin);

// Phonebook names go to the module in the code page of the device's texts
// (code page 1250 with the device's substitutions, one byte a character),
// cut at this many characters.
inline constexpr size_t kPhonebookNameMax = 16;

// The bytes of a name as the module gets them.
std::string PhonebookNameToModule(const std::string& utf8, int deviceType);
// The name the module gives back, as UTF-8.
std::string PhonebookNameFromModule(const std::string& bytes, int deviceType);

// A grid row the module cannot take: its row number and which field.
struct PhonebookFault {
    int row = 0;
    bool number = false;  // false: the name
    std::string text;     // the field as it is in the grid
};
// The rows a phonebook write sends (rows 1..250 that hold a number) whose
// number or name the module cannot take.
std::vector<PhonebookFault> CheckPhonebookRows(const PhonebookGrid& grid);

// A name that reads back from the module other than it is in the grid: cut
// at kPhonebookNameMax characters, or holding characters the device's code
// page does not have.
struct PhonebookNameChange {
    int row = 0;
    std::string name;      // as in the grid
    std::string readBack;  // as the module will give it back
};
std::vector<PhonebookNameChange> ChangedPhonebookNames(const PhonebookGrid& grid, int deviceType);

}  // namespace morvane
