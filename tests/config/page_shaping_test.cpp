/*
 * Checks ApplyPageShape, which takes a device type letter and a ControlSet and sets the visibility
 * of page, menu, report and voice keys for that type. Each table row names the keys the shape must
 * show, must hide and must leave alone. Every key starts in the state opposite to the one
 * expected, and the untouched keys are tried from both states. Some types also preset combo boxes
 * or fill the protocol list, while others must not create those entries. Unknown letters return
 * false and add nothing, and no shape in PageShapes lists a key as both shown and hidden.
 */
#include <gtest/gtest.h>

#include <set>

#include "config/page_shaping.h"

namespace morvane {
namespace {

// Every key starts in the state opposite to the one expected, so a key that
// is not touched shows up as a failure.
struct ShapeRow {
    char letter;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
    std::vector<std::string> untouched;  // must keep their state
};

// Key of the SIM number page, used as written in the rows below.
const std::string kSim = "page:SIM kártya számok (kompatibilitás régi modulokkal)";

// A key can be hidden for one type and untouched for another: TabSheet26 is hidden on 'N' but left
// alone on 'H'. The '>' row shows and hides nothing, yet ApplyPageShape must still return true for
// it.
TEST(PageShaping, PagesPerDeviceType) {
    const ShapeRow rows[] = {
        {'H',
         {"page:Bemenet 3.", "page:Bemenet 4.", "page:Tápmonitor", "page:Hangok", "report:input3", "report:power"},
         {"page:CID/SMS", "page:Vonalszimulátor", "page:Bemenet 5.", "page:Bemenet 8.", "page:Hőméséklet",
          "page:GPS", "page:Sebesség", "page:Emelés"},
         {"TabSheet26", "Panel71", "TabSheet20", "page:OUT3", kSim}},
        {'N', {"page:Bemenet 4.", "report:tamper"}, {"TabSheet26", "Panel71", "TabSheet20", kSim, "page:GPS"},
         {"page:OUT3", "page:OUT4"}},
        {'K', {"page:Bemenet 3."}, {"TabSheet26", "Panel71", "page:OUT3", "page:OUT4"}, {"TabSheet20", kSim}},
        {'O', {"page:Hangok"}, {"TabSheet26", "Panel71", "page:OUT3", "page:OUT4", kSim}, {"TabSheet20"}},
        {'I',
         {"page:Tápmonitor", "page:Hangok"},
         {"page:Bemenet 3.", "page:Bemenet 8.", "page:Tamper", "page:OUT2", "page:OUT4", "page:GPS", "menu:BUS panel"},
         {"page:CID/SMS", "TabSheet26"}},
        {'J',
         {"page:CID/SMS", "page:Vonalszimulátor", "page:Tamper", "page:Tápmonitor", "page:Hangok"},
         {"page:Bemenet 3.", "page:Hőméséklet", "page:Emelés", "page:Time Zona", "TabSheet26"},
         {"page:OUT2", "Panel71"}},
        {'Q',
         {"page:Tamper", "page:Tápmonitor", "page:Hangok"},
         {"page:Bemenet 2.", "page:Bemenet 8.", "page:OUT2", "page:OUT4", kSim, "page:Time Zona", "TabSheet26",
          "voice:4", "voice:7", "menu:SIM PIN kód kikapcsolása", "menu:SMS test", "menu:GSM információk"},
         {"voice:3", "page:More settings", "menu:Firmware Download", "page:Bemenet 1."}},
        {'P',
         {"page:Tápmonitor", "page:Hangok"},
         {"page:Bemenet 2.", "page:OUT3", "page:Tamper", "page:More settings", "voice:3", "voice:5",
          "menu:Firmware Download", "menu:GSM Firmware", "menu:SMS test", kSim},
         {"voice:2", "menu:BUS panel"}},
        {'L',
         {"page:GPS", "page:Tápmonitor", "page:Hangok"},
         {"page:Bemenet 3.", "page:Bemenet 8.", "page:Tamper", "page:OUT2", "page:OUT4", "page:Hőméséklet",
          "page:Sebesség", "page:Emelés"},
         {"page:CID/SMS", "TabSheet26"}},
        {'>', {}, {}, {"page:Hangok", "page:GPS", "TabSheet26"}},
    };
    for (const ShapeRow& r : rows) {
        SCOPED_TRACE(std::string("type ") + r.letter);
        // The keys a shape leaves alone keep either state.
        for (const bool before : {false, true}) {
            // A fresh set for each pass. operator[] creates the entries with their starting
            // states.
            ControlSet controls;
            for (const auto& k : r.shown) controls[k].visible = false;
            for (const auto& k : r.hidden) controls[k].visible = true;
            for (const auto& k : r.untouched) controls[k].visible = before;
            ASSERT_TRUE(ApplyPageShape(r.letter, controls));
            for (const auto& k : r.shown) EXPECT_TRUE(controls[k].visible) << k;
            for (const auto& k : r.hidden) EXPECT_FALSE(controls[k].visible) << k;
            for (const auto& k : r.untouched) EXPECT_EQ(controls[k].visible, before) << k;
        }
    }
}

TEST(PageShaping, PresetsAndLists) {
    for (char letter : {'Q', 'P'}) {
        SCOPED_TRACE(letter);
        ControlSet controls;
        // Q and P select item "7" at index 6 of ComboBox17 although index 3 was set. They also set
        // ComboBox16's text to "9" even though that box was given no items.
        controls["ComboBox17"].items = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
        controls["ComboBox17"].itemIndex = 3;
        ASSERT_TRUE(ApplyPageShape(letter, controls));
        EXPECT_EQ(controls["ComboBox17"].text, "7");
        EXPECT_EQ(controls["ComboBox17"].itemIndex, 6);
        EXPECT_EQ(controls["ComboBox16"].text, "9");
    }
    ControlSet l;
    ASSERT_TRUE(ApplyPageShape('L', l));
    // 'L' fills the protocol list with three entries and leaves no ComboBox17 entry. 'H' creates
    // neither ComboBox16 nor the protocol list.
    EXPECT_EQ(l[kProtocolListKey].items, (std::vector<std::string>{"Protokol1", "Protokol2", "Protokol3"}));
    EXPECT_FALSE(l.Has("ComboBox17"));

    ControlSet h;
    ASSERT_TRUE(ApplyPageShape('H', h));
    EXPECT_FALSE(h.Has("ComboBox16"));
    EXPECT_FALSE(h.Has(kProtocolListKey));
}

TEST(PageShaping, UnknownTypeChangesNothingAndShapesDoNotContradictThemselves) {
    ControlSet controls;
    // 'Z' and 'G' both return false, and the set still holds no entry afterwards.
    EXPECT_FALSE(ApplyPageShape('Z', controls));
    EXPECT_FALSE(ApplyPageShape('G', controls));
    EXPECT_TRUE(controls.All().empty());

    for (const PageShape& s : PageShapes()) {
        SCOPED_TRACE(s.letter);
        // The shown keys go into a set so that each hidden key can be looked up in it.
        std::set<std::string> shown(s.show.begin(), s.show.end());
        for (const auto& k : s.hide) EXPECT_EQ(shown.count(k), 0u) << k << " both shown and hidden";
    }
}

}  // namespace
}  // namespace morvane
