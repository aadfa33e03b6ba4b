/*
 * Checks the device-type table keyed by a device letter. LookupDeviceType maps a letter and a
 * stored device filter to a device type, a configurator type, a product text and a start window,
 * and StartOpensWindow must agree with that window. ProductTextFor builds the product text from a
 * name list. WindowClassFor picks the window class from the type and from whether a door box is
 * attached.
 */
#include <gtest/gtest.h>

#include "foundation/device_types.h"
#include "foundation/startup.h"

namespace morvane {
namespace {

// One expected lookup. When known is false the remaining fields are never compared, because the
// loop skips them.
struct TypeRow {
    int letter;
    const char* filter;
    bool known;
    int deviceType;
    int configuratorType;
    const char* text;
    StartWindow window;
};

TEST(DeviceTypes, TableOfLetters) {
    // Letter 'G' is known only with the exact filter "ALL", since lowercase "all" fails. It then
    // reports device type 'H' but configurator type 'G'. 'e' reports type 'd', and letter 0 and
    // 'F' are unknown.
    const TypeRow rows[] = {
        {'H', "0", true, 'H', 'H', "Tarvex GSM", StartWindow::DoorOrConfigurator},
        {'N', "0", true, 'N', 'N', "Tarvex GSM 4G", StartWindow::DoorOrConfigurator},
        {'I', "0", true, 'I', 'I', "Zelbrin GSM", StartWindow::DoorOrConfigurator},
        {'J', "0", true, 'J', 'J', "Quendor GSM", StartWindow::Configurator},
        {'Q', "0", true, 'Q', 'Q', "Quendor GSM_4G", StartWindow::Configurator},
        {'K', "0", true, 'K', 'K', "Halvoret GSM", StartWindow::DoorPhone},
        {'O', "0", true, 'O', 'O', "Halvoret GSM 4G", StartWindow::DoorPhone},
        {'L', "0", true, 'L', 'L', "Tessaly GPS", StartWindow::Configurator},
        {'P', "0", true, 'P', 'P', "Pomerand 4G", StartWindow::Configurator},
        {'>', "0", true, '>', '>', "VUZ-AD8", StartWindow::Extension},
        {'d', "0", true, 'd', 'd', "WiFi-Gate-1", StartWindow::None},
        {'e', "0", true, 'd', 'd', "WiFi-Gate-2", StartWindow::None},
        {'G', "ALL", true, 'H', 'G', "Ostrel", StartWindow::DoorOrConfigurator},
        {'G', "0", false, 0, 0, "", StartWindow::None},
        {'G', "all", false, 0, 0, "", StartWindow::None},
        {'F', "ALL", false, 0, 0, "", StartWindow::None},
        {0, "0", false, 0, 0, "", StartWindow::None},
    };
    for (const TypeRow& r : rows) {
        // Every row runs inside one test, so the trace labels each failure with its letter and
        // filter.
        SCOPED_TRACE(std::string("letter ") + static_cast<char>(r.letter) + " filter " + r.filter);
        auto info = LookupDeviceType(r.letter, ProductNames, r.filter);
        // ASSERT ends the test at the first row whose known-ness differs, so the dereferences
        // below never reach an empty optional.
        ASSERT_EQ(info.has_value(), r.known);
        if (!r.known) continue;
        EXPECT_EQ(info->deviceType, r.deviceType);
        EXPECT_EQ(info->configuratorType, r.configuratorType);
        EXPECT_EQ(info->productText, r.text);
        EXPECT_EQ(info->window, r.window);
        // Start opens a window exactly for the types that offer it.
        EXPECT_EQ(StartOpensWindow(info->deviceType), r.window != StartWindow::None);
    }
    // firstText is checked only for letter 'G' with filter "ALL".
    EXPECT_EQ(LookupDeviceType('G', ProductNames, "ALL")->firstText, "Ostrel module!");
}

TEST(DeviceTypes, FourGSuffixOfTarvexIsAddedOnce) {
    ProductNameList names = ProductNames;
    // A name already ending in " 4G" gets nothing appended, while "4GX" does not count as that
    // ending, so " 4G" is added after it.
    names[0] = "Tarvex GSM 4G";
    EXPECT_EQ(ProductTextFor('N', names), "Tarvex GSM 4G");
    names[0] = "Tarvex GSM 4GX";
    EXPECT_EQ(ProductTextFor('N', names), "Tarvex GSM 4GX 4G");
    // The suffix belongs to the 'N' text only: the Tarvex name itself is unchanged.
    EXPECT_EQ(ProductTextFor('H', ProductNames), "Tarvex GSM");
}

TEST(DeviceTypes, WindowClassPerTypeAndDoorBox) {
    struct Row {
        int type;
        bool door;
        const char* window;
    } rows[] = {
        {'H', false, "TQ7Form1"}, {'H', true, "Tdoor"},     {'N', true, "Tdoor"},    {'I', true, "Tdoor"},
        {'J', true, "TQ7Form1"},  {'Q', false, "TQ7Form1"}, {'K', false, "TDPhone1"}, {'O', true, "TDPhone1"},
        {'>', false, "TQ7IO8"},   {'L', true, "TQ7Form1"},  {'F', false, "TQ7Form1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(1, static_cast<char>(r.type)) + (r.door ? " door" : ""));
        // 'H' is the only type tried both ways: it gives TQ7Form1 without a door box and Tdoor
        // with one. 'J' and 'L' keep TQ7Form1 even with a door box, and 'F', which the lookup
        // rejects, still gets TQ7Form1.
        EXPECT_EQ(WindowClassFor(r.type, r.door), r.window);
    }
}

}  // namespace
}  // namespace morvane
