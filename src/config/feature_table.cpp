/*
 * Shapes the configurator's controls to a device's firmware number and type letter, and works out
 * which firmware image the program holds for a type and whether it is newer. FeatureTable holds
 * rows, each a condition on (version, type) and a list of effects on controls. ApplyFeatureTable
 * walks the rows in order, so a later row can undo an earlier one, then applies two fixed steps of
 * its own. InstalledFirmwareFor picks a slot from the type, looks for the slot's file in the
 * firmware folders, and reads the family's version from the first manifest found.
 * NewFirmwareHintFor compares that version number with the device's.
 */
#include "config/feature_table.h"

#include <filesystem>
#include <system_error>

namespace morvane {

namespace {

// True when t equals one of the letters; the scan stops at the terminator, so t == 0 never
// matches.
bool In(int t, const char* letters) {
    for (const char* p = letters; *p; ++p)
        if (t == *p) return true;
    return false;
}
// The type letters that rows 15 to 21 test with In.
constexpr const char* kFamily = "HIKLNO";
using A = FeatureAction;

}  // namespace

// Both statics are built once, on the first call. A row number appears twice (20, 30) where one
// number has two conditions, and row 28 is done by hand in ApplyFeatureTable.
const std::vector<FeatureRow>& FeatureTable() {
    // The six "Híváskor nem kell felvenni!" options and their page (rows 19 and 24).
    static const std::vector<FeatureEffect> kNoAnswerOptions = {
        {A::Hide, "Híváskor nem kell felvenni! 1"}, {A::Hide, "Híváskor nem kell felvenni! 2"},
        {A::Hide, "Híváskor nem kell felvenni! 3"}, {A::Hide, "Híváskor nem kell felvenni! 4"},
        {A::Hide, "Híváskor nem kell felvenni! 5"}, {A::Hide, "Híváskor nem kell felvenni! 6"},
        {A::Hide, "page:TabSheet26"}};
    // Order matters. With type 'J' and version 77, row 9 hides the line-voltage status items and
    // row 22 shows them again. With type 'I' and version 73, row 5 shows ExtensionPanelType and
    // row 12 hides it. Row 29 always unchecks the call option that row 30 may then show for 'K' or
    // 'O' from 92 on.
    static const std::vector<FeatureRow> rows = {
        {1, [](int v, int) { return v >= 16; }, {{A::Enable, "menu:Monitor"}}},
        {2, [](int v, int t) { return v >= 18 && t == 'F'; }, {{A::Show, "LED-ek kikapcsolása csukot fedőnél"}}},
        {3, [](int v, int) { return v >= 19; }, {{A::Show, "Kimenet mentése memóriába"}}},
        {4, [](int v, int) { return v >= 70; }, {{A::Show, "menu:Naplo kiolvasása"}}},
        {5, [](int v, int) { return v >= 73; }, {{A::Show, "menu:Térerő"}, {A::Show, "ExtensionPanelType"}}},
        {6, [](int v, int) { return v < 73; }, {{A::Hide, "Élesítés impulzussal"}}},
        {7, [](int v, int) { return v < 74; },
         {{A::Hide, "page:Távfelügyelet"}, {A::Hide, "Távfelügyelet értesítés 1"}, {A::Hide, "Távfelügyelet értesítés 2"},
          {A::Hide, "Távfelügyelet értesítés 3"}, {A::Hide, "Távfelügyelet értesítés 4"},
          {A::Hide, "Távfelügyelet értesítés 5"}, {A::Hide, "Távfelügyelet értesítés 6"}}},
        {8, [](int v, int) { return v < 75; },
         {{A::Hide, "Életjel ciklus: [perc]"}, {A::Hide, "Életjel"}, {A::Hide, "Életjel:"}, {A::Hide, "Nyitás/Zárás"},
          {A::Hide, "Nyitás/Zárás:"}}},
        {9, [](int v, int) { return v < 78; },
         {{A::Hide, "status:Vonali feszültség:"}, {A::Hide, "status:°C"}, {A::Hide, "status:LineVoltage"}}},
        {10, [](int v, int) { return v >= 68; }, {{A::Show, "menu:Firmware Download"}}},
        {11, [](int, int t) { return t == 'P'; }, {{A::Hide, "menu:Firmware Download"}, {A::Hide, "menu:BUS panel"}}},
        {12, [](int, int t) { return t == 'I'; },
         {{A::Hide, "LED-ek kikapcsolása csukot fedőnél"}, {A::Hide, "Mikrofon üzemmód bekapcsolva"},
          {A::Hide, "ExtensionPanelType"}, {A::Hide, "status:Output2"}, {A::Hide, "status:Ki 2:"},
          {A::Hide, "status:Ki 3:"}, {A::Hide, "status:Ki 4:"}}},
        {13, [](int, int) { return true; }, {{A::Hide, "page:TabSheet42"}}},
        {14, [](int v, int) { return v < 88; },
         {{A::Hide, "Hangmenü letiltása"}, {A::Hide, "Hanghívás 1. telefonszámra"}, {A::Hide, "Tárcsahang tiltása"},
          {A::Hide, "PC biztonsági kód:"}}},
        {15, [](int v, int t) { return In(t, kFamily) && v < 82; }, {{A::Hide, "page:Nyitás/zárás"}}},
        {16, [](int v, int t) { return In(t, kFamily) && v < 83; },
         {{A::Hide, "Automatikus riasztás bekapcsoláskor"}, {A::Hide, "Automatikus nyitás (órakor)"},
          {A::Hide, "Automatikus zárás (órakor)"}}},
        {17, [](int v, int t) { return In(t, kFamily) && v < 84; }, {{A::Hide, "page:Saját memóriás"}}},
        {18, [](int v, int t) { return In(t, kFamily) && v < 87; },
         {{A::Hide, "SIM kártya összes telefonszám tiltva"}, {A::Hide, "DTMF nyugtázás híváskor 1"},
          {A::Hide, "DTMF nyugtázás híváskor 2"}, {A::Hide, "DTMF nyugtázás híváskor 3"},
          {A::Hide, "DTMF nyugtázás híváskor 4"}, {A::Hide, "DTMF nyugtázás híváskor 5"},
          {A::Hide, "DTMF nyugtázás híváskor 6"}, {A::Hide, "OutputChooser"}, {A::Hide, "page:OUT3"},
          {A::Hide, "page:OUT4"}}},
        {19, [](int v, int t) { return In(t, kFamily) && v < 78; }, kNoAnswerOptions},
        {20, [](int v, int t) { return In(t, kFamily) && v > 80 && t != 'N'; }, {{A::Show, "page:TabSheet20"}}},
        {20, [](int v, int t) { return In(t, kFamily) && v > 80; },
         {{A::Show, "Saját jelzések küldése GPRS-en"}, {A::Hide, "Kisoff jel sikeres átvitel esetén"},
          {A::Hide, "GPRS ügyfélkód"}}},
        {21, [](int v, int t) { return In(t, kFamily) && v < 82; },
         {{A::Hide, "AlarmVoltage"}, {A::Hide, "Riasztási feszültség érték:"}}},
        {22, [](int v, int t) { return t == 'J' && v >= 77; },
         {{A::Show, "page:TabSheet20"}, {A::Show, "status:LineVoltage"}, {A::Show, "status:Vonali feszültség:"},
          {A::Show, "status:°C"}}},
        {23, [](int v, int t) { return t == 'J' && v < 80; },
         {{A::Disable, "RemoteNumber1"}, {A::Clear, "RemoteNumber1"}, {A::Disable, "RemoteNumber2"},
          {A::Clear, "RemoteNumber2"}}},
        {24, [](int v, int t) { return t == 'J' && v < 81; }, kNoAnswerOptions},
        {25, [](int v, int t) { return t == 'J' && v < 84; },
         {{A::Hide, "Minden bejövő=TIP/RING"}, {A::Hide, "SMS után hívásjelzés is"}}},
        {26, [](int v, int t) { return t == 'J' && v >= 84; }, {{A::Hide, "page:Nyitás/zárás"}}},
        {27, [](int v, int t) { return t == 'J' && v < 85; }, {{A::Hide, "page:Saját memóriás"}}},
        {29, [](int, int) { return true; }, {{A::Uncheck, "Halvoret call active"}}},
        {30, [](int, int t) { return t == 'K' || t == 'O'; }, {{A::Show, "Test CALL"}}},
        {30, [](int v, int t) { return (t == 'K' || t == 'O') && v >= 92; }, {{A::Show, "Halvoret call active"}}},
        {31, [](int v, int t) { return v < 18 || t == 'P'; },
         {{A::Hide, "page:Hőméséklet"}, {A::Hide, "status:Hőméséklet:"}}},
    };
    return rows;
}

void ApplyFeatureTable(ControlSet& controls, int version, int type) {
    for (const FeatureRow& row : FeatureTable()) {
        // Rows are independent, so several may touch the same control; the last one that applies
        // wins.
        if (!row.applies(version, type)) continue;
        for (const FeatureEffect& e : row.effects) {
            switch (e.action) {
            case A::Hide: controls.SetVisible(e.control, false); break;
            case A::Show: controls.SetVisible(e.control, true); break;
            case A::Enable: controls.SetEnabled(e.control, true); break;
            case A::Disable: controls.SetEnabled(e.control, false); break;
            case A::Uncheck: controls.SetChecked(e.control, false); break;
            // Clear empties the text; row 23 pairs it with Disable for the remote-number fields.
            case A::Clear: controls.SetText(e.control, ""); break;
            }
        }
    }
    // Row 28: the two timing fields of the second-bank page.
    if (type == 'J' && version >= 85) {
        // These run after the table, so the values stand whatever the rows did to these fields.
        controls.SetText("SecondBankTiming1", "15");
        controls.SetText("SecondBankTiming2", "20");
    }
    // Row 12 also resets the input 3 and 4 type selectors.
    if (type == 'I') {
        controls.SetItemIndex("ComboInput3Type", 0);
        controls.SetItemIndex("ComboInput4Type", 0);
    }
}

// The version matters only for 'H' and 'N', and 'O' shares slot 5 with 'K'. Examples: 'H' on 92
// gets slot 6, 'H' on 95 slot 1, 'N' on 92 slot 7, 'N' on 93 slot 2.
InstalledFirmware InstalledFirmwareFor(int type, int version, const std::vector<std::string>& folders) {
    InstalledFirmware f;
    // The slot the progress window's identification would pick for the type.
    switch (type) {
    case 'H': f.slot = version < 93 ? 6 : 1; break;
    case 'N': f.slot = version == 92 ? 7 : 2; break;
    case 'I': f.slot = 3; break;
    case 'J': f.slot = 4; break;
    case 'K': case 'O': f.slot = 5; break;
    // Other types return slot 0, not installed, empty text and number 0, without touching the
    // folders or the manifest.
    default: return f;
    }
    const std::string name = FirmwareSlotFileName(f.slot);
    // The error_code overloads keep filesystem failures from throwing; a failing check reads as
    // absent.
    std::error_code ec;
    for (const std::string& folder : folders) {
        // The first folder that has the file is the one the download reads.
        if (!std::filesystem::exists(folder + "/" + name, ec)) continue;
        // A path that exists but is not a regular file ends the search with installed false; later
        // folders are not looked at.
        f.installed = std::filesystem::is_regular_file(folder + "/" + name, ec);
        break;
    }
    // A fresh FirmwareVersions starts from the edition's versions, and LoadFirst replaces them
    // only from a manifest that parses.
    FirmwareVersions versions;
    versions.LoadFirst(folders);
    // 'O' has no family of its own, so it is looked up as 'K'.
    const FirmwareVersion* v = versions.Find(FirmwareVersions::FamilyOfType(type == 'O' ? 'K' : type));
    if (v) {
        f.text = v->text;
        f.number = v->number;
    }
    return f;
}

int NewFirmwareHintFor(int type, int version, const std::vector<std::string>& folders) {
    // Returning -1 leaves the caller's hint unchanged for every type outside these six.
    if (!In(type, "HNIJKO")) return -1;
    // A Tarvex is offered the image from 9.3 on only.
    if ((type == 'H' || type == 'N') && version <= 92) return 0;
    const InstalledFirmware f = InstalledFirmwareFor(type, version, folders);
    // The bool converts to 1 or 0. Example: 'J' on 84 with an installed image numbered 95 gives 1;
    // the same with no slot file gives 0, because installed is false.
    return f.installed && f.number > version;
}

// The last digit is the minor part: 105 gives "Firmware: 10.5".
std::string FirmwareText(int version) {
    return "Firmware: " + std::to_string(version / 10) + "." + std::to_string(version % 10);
}

}  // namespace morvane
