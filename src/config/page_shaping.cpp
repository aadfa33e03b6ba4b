/*
 * Builds a fixed table of page shapes, one per device letter, and applies a shape to the
 * configurator's controls. BuildShapes assembles each shape from key lists made by small helpers;
 * PageShapes builds the table once, and FindPageShape searches it by letter. ApplyPageShape shows
 * keys, then hides keys, then presets choice texts and replaces item lists, so a key in both the
 * show and hide lists ends up hidden. ShapeConfigurator also parks the shape's choice presets on
 * the configurator. TakeShapePresets later moves them into the settings model, matching by item
 * text, and then empties the waiting list.
 */
#include "config/page_shaping.h"

#include "config/settings_model.h"

#include "config/configurator.h"

#include <algorithm>
#include <initializer_list>

#include "foundation/strings.h"

namespace morvane {

namespace {

using Keys = std::vector<std::string>;

std::string Page(const std::string& caption) { return "page:" + caption; }
std::string Menu(const std::string& caption) { return "menu:" + caption; }

// The keys are built by NumberedNames from the "page:Bemenet " prefix, the range from..to and a
// "." suffix, to match keys of the form "page:Bemenet 5.".
Keys Inputs(int from, int to) { return NumberedNames(Page("Bemenet "), from, to, "."); }
Keys Outputs(int from, int to) { return NumberedNames(Page("OUT"), from, to); }
Keys VoiceSlots(int from, int to) { return NumberedNames("voice:", from, to); }

// Concatenates the lists in the order given. Duplicates are kept, so a key may be set twice by
// ApplyPageShape.
Keys Join(std::initializer_list<Keys> parts) {
    Keys out;
    for (const Keys& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const std::string kTamper = Page("Tamper");
const std::string kPower = Page("Tápmonitor");
const std::string kSounds = Page("Hangok");
const std::string kTemperature = Page("Hőméséklet");
const std::string kGps = Page("GPS");
const std::string kSpeed = Page("Sebesség");
const std::string kLift = Page("Emelés");
const std::string kCid = Page("CID/SMS");
const std::string kLineSim = Page("Vonalszimulátor");
const std::string kTimeZone = Page("Time Zona");
const std::string kInputsMore = Page("More settings");

// Menu items that the single-input families (Quendor 4G, Pomerand) do not offer.
Keys QuendorMenus() {
    return {Menu("SIM PIN kód kikapcsolása"), Menu("SMS test"),        Menu("GSM óra szinkronozása"),
            Menu("Voice_MENU download"),      Menu("Óra szinkronizálása"), Menu("GSM információk"),
            Menu("SMS service number")};
}

// Each entry is {letter, show, hide, texts, lists}. H, N, K and O share the two-input shown set
// and differ only in what they hide. Q and P share the Quendor hidden set and level presets, and P
// hides more on top of it.
std::vector<PageShape> BuildShapes() {
    const Keys twoInputFamily = Join({Inputs(3, 4), {kPower, kSounds},
                                      {"report:input3", "report:input4", "report:tamper", "report:power"}});
    const Keys twoInputHidden = Join({{kCid, kLineSim}, Inputs(5, 8), {kTemperature, kGps, kSpeed, kLift}});
    const Keys quendorHidden = Join({Inputs(2, 8), Outputs(2, 4),
                                     {kSimPhonebookPageKey, kTimeZone, "TabSheet26"},
                                     VoiceSlots(4, 7), QuendorMenus()});
    // Shared by Q and P. A preset text is matched against the list's items, so a text that is not
    // among them changes only the displayed text and leaves the selected item alone.
    const std::vector<TextPreset> quendorLevels = {{"ComboBox16", "9"}, {"ComboBox17", "7"}};

    std::vector<PageShape> shapes;
    shapes.push_back({'H', twoInputFamily, twoInputHidden, {}, {}});
    // A detected 'N' starts with transmit level "8".
    shapes.push_back({'N', twoInputFamily,
                      Join({twoInputHidden, {"TabSheet26", "Panel71", "TabSheet20", kSimPhonebookPageKey}}),
                      {{"ComboBox17", "8"}}, {}});
    shapes.push_back({'K', twoInputFamily, Join({twoInputHidden, {"TabSheet26", "Panel71"}, Outputs(3, 4)}), {}, {}});
    shapes.push_back({'O', twoInputFamily,
                      Join({twoInputHidden, {"TabSheet26", "Panel71"}, Outputs(3, 4), {kSimPhonebookPageKey}}), {},
                      {}});
    shapes.push_back({'I', {kPower, kSounds},
                      Join({Inputs(3, 8), {kTamper}, Outputs(2, 4), {kTemperature, kGps, kSpeed, kLift},
                            {Menu("BUS panel")}}),
                      {}, {}});
    shapes.push_back({'J', {kCid, kLineSim, kTamper, kPower, kSounds},
                      Join({Inputs(3, 8), {kTemperature, kGps, kSpeed, kLift, kTimeZone, "TabSheet26"}}), {}, {}});
    shapes.push_back({'Q', {kTamper, kPower, kSounds}, quendorHidden, quendorLevels, {}});
    shapes.push_back({'P', {kPower, kSounds},
                      Join({quendorHidden, {kTamper, kInputsMore, "voice:3"},
                            {Menu("Firmware Download"), Menu("GSM Firmware")}}),
                      quendorLevels, {}});
    // The only shape that replaces an item list: the protocol list gets three entries.
    shapes.push_back({'L', {kGps, kPower, kSounds},
                      Join({Inputs(3, 8), {kTamper}, Outputs(2, 4), {kTemperature, kSpeed, kLift}}), {},
                      {{kProtocolListKey, {"Protokol1", "Protokol2", "Protokol3"}}}});
    // The extension module has its own window; the configurator is left as it is.
    shapes.push_back({'>', {}, {}, {}, {}});
    return shapes;
}

}  // namespace

// The table is built on the first call and lives for the rest of the program, so pointers returned
// by FindPageShape stay valid.
const std::vector<PageShape>& PageShapes() {
    static const std::vector<PageShape> shapes = BuildShapes();
    return shapes;
}

// Linear search in which the first match wins. Each letter appears once in the table.
const PageShape* FindPageShape(int deviceType) {
    for (const PageShape& s : PageShapes())
        if (s.letter == deviceType) return &s;
    return nullptr;
}

bool ShapeConfigurator(int deviceType, Configurator& form) {
    // ApplyPageShape returns false only when FindPageShape finds nothing, so the dereference on
    // the next line always has a shape.
    if (!ApplyPageShape(deviceType, form.Controls())) return false;
    form.PendingPresets = FindPageShape(deviceType)->texts;
    return true;
}

void TakeShapePresets(Configurator& form, SettingsModel& model) {
    // A preset is taken only when the model has that control and one of its items equals the text
    // exactly. For example, {"ComboBox17", "8"} selects the index of item "8". Any other preset is
    // skipped without notice.
    for (const TextPreset& t : form.PendingPresets) {
        if (!model.Has(t.control)) continue;
        const std::vector<std::string>& items = model.At(t.control).items;
        auto it = std::find(items.begin(), items.end(), t.text);
        if (it != items.end()) model.SetValue(t.control, int(it - items.begin()));
    }
    // The list is cleared even when some presets were skipped, so later calls do nothing until
    // ShapeConfigurator runs again.
    form.PendingPresets.clear();
}

void PresetChoice(ControlSet& controls, const std::string& control, const std::string& text) {
    // The text is always set. The item index moves only when the text is one of the items;
    // otherwise the previous selection stays behind the new text.
    controls.Change(control, [&](ControlState& c) {
        c.text = text;
        auto it = std::find(c.items.begin(), c.items.end(), text);
        if (it != c.items.end()) c.itemIndex = static_cast<int>(it - c.items.begin());
    });
}

bool ApplyPageShape(int deviceType, ControlSet& controls) {
    const PageShape* shape = FindPageShape(deviceType);
    // For a type without a shape, no control is touched.
    if (!shape) return false;
    for (const std::string& key : shape->show) controls.SetVisible(key, true);
    for (const std::string& key : shape->hide) controls.SetVisible(key, false);
    for (const TextPreset& t : shape->texts) PresetChoice(controls, t.control, t.text);
    // Lists are replaced as a whole, and no selection is adjusted here.
    for (const ListPreset& l : shape->lists) {
        controls.SetItems(l.control, l.items);
    }
    return true;
}

}  // namespace morvane
