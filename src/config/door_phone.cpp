/*
 * Runs the door-phone editor, whose controls live under the kWindow prefix in the same
 * SettingsModel. CopyIntoConfigurator copies the editor's values into the configurator, applies a
 * fixed door-phone preset and rebuilds the voice recipients from the phone numbers that are set.
 * ForwardingItems and RefreshForwardingList build the forwarding combo's entries from those
 * numbers. WrapHour, SetNightHour, SetForwarding and TakeDecoded keep the editor's controls
 * consistent after a read.
 */
#include "config/door_phone.h"

#include "foundation/strings.h"

namespace morvane::doorphone {

std::string Key(const std::string& name) { return std::string(kWindow) + "." + name; }

const std::vector<std::string>& PhoneCaptions() {
    static const std::vector<std::string> captions = {"Lakás1:",  "Lakás 1 tartalék:", "Lakás 2:",  "Lakás 2 tartalék:",
                                                      "Lakás 3:", "Lakás 3 tartalék:", "Lakás 4: ", "Lakás 4 tartalék:"};
    return captions;
}

const std::vector<std::string>& LanguageItems() {
    static const std::vector<std::string> items = {"Magyar",       "English", "Deutsch", "Slovenský SK",
                                                   "Italiano",     "Slovenský SI", "Dutch", "Český"};
    return items;
}

void CopyIntoConfigurator(SettingsModel& m) {
    // 1. The editor's values.
    for (int n = 1; n <= kPhones; ++n) {
        const std::string name = NumberedName("MaskEdit", n);
        m.SetText(name, m.Text(Key(name)));
    }
    m.SetValue("SpinEdit4", m.Value(Key("SpinEdit4")));
    m.SetValue("SpinEdit18", m.Value(Key("SpinEdit18")));
    m.SetChecked("CheckEgyeb2", m.Checked(Key("CheckEgyeb2")));
    m.SetValue("ComboBox11", m.Value(Key("ComboBox11")));
    // A negative index, meaning no selection, leaves ForwardingTarget as it was.
    if (m.Value("ComboBox11") >= 0) m.ForwardingTarget = m.Value("ComboBox11");
    m.SetEnabled("ComboBox11", m.Checked("CheckEgyeb2"));
    m.SetText("Edit1", m.Text(Key("Edit1")));
    // The output times through the configurator's unit of each output.
    m.SetOutputTimeValue(1, m.Value(Key("SpinKI1")));
    m.SetOutputTimeValue(2, m.Value(Key("SpinKI2")));
    for (const char* k : {"CheckBox1KI1", "CheckBox1KI2", "CheckBox3KI1", "CheckBox3KI2"})
        m.SetChecked(k, m.Checked(Key(k)));

    // 2. The door-phone preset.
    m.SetValue("SpinEdit5", 4);
    m.SetChecked("CheckEgyeb6", true);
    for (int k = 1; k <= 4; ++k) {
        m.SetChecked("best" + std::to_string(k) + "3", false);
        m.SetValue("BE" + std::to_string(k) + "inv", 1);  // "Alaphelyzetben nyitott"
    }
    m.SetValue("ComboBox12", 1);  // "Alacsony"

    // 3. and 4. The recipients: the voice list of input k calls flat k.
    for (int k = 1; k <= kFlats; ++k) {
        m.SetMask(NumberedName("VOICEst", k), 0);
        m.SetMask(NumberedName("SMSst", k), 0);
    }
    m.RefreshRecipientLists();
    for (int n = 1; n <= kPhones; ++n) {
        if (!m.PhoneSet(n)) continue;
        // Phones pair up per flat: phone n goes to list (n + 1) / 2 as bit n − 1, so phones 3 and
        // 4 set bits 2 and 3 of the second VOICEst list.
        const std::string list = NumberedName("VOICEst", (n + 1) / 2);
        m.SetMask(list, uint8_t(m.Mask(list) | (1u << (n - 1))));
    }
}

std::vector<std::string> ForwardingItems(const SettingsModel& m) {
    std::vector<std::string> items;
    for (int n = 1; n <= kPhones; ++n) {
        const std::string& number = m.Text(Key(NumberedName("MaskEdit", n)));
        // A number that is empty or starts with a space gets the numbered "Phone" entry instead;
        // trailing spaces are trimmed from the others.
        if (!number.empty() && number[0] != ' ') items.push_back(TrimRight(number, " "));
        else items.push_back(NumberedName("Phone", n));
    }
    return items;
}

void RefreshForwardingList(SettingsModel& m) {
    SettingControl& c = m.At(Key("ComboBox11"));
    // The index is saved and restored around replacing the items, so the selection keeps its
    // position through a rebuild.
    const int index = c.value;
    c.items = ForwardingItems(m);
    c.value = index;
}

// Wraps like a spin control: −1 gives 23, and any hour above 23 gives 0.
int WrapHour(int hour) {
    if (hour < 0) return 23;
    if (hour > 23) return 0;
    return hour;
}

void SetNightHour(SettingsModel& m, const std::string& name, int hour) { m.SetValue(Key(name), WrapHour(hour)); }

void SetForwarding(SettingsModel& m, bool on) {
    m.SetChecked(Key("CheckEgyeb2"), on);
    m.SetEnabled(Key("ComboBox11"), on);
}

void TakeDecoded(SettingsModel& m) {
    SetForwarding(m, m.Checked(Key("CheckEgyeb2")));
    // After a decode, the forwarding combo's enabled state follows its box again, and both night
    // hours are pulled back into 0..23.
    for (const char* name : {"SpinEdit2", "SpinEdit3"}) SetNightHour(m, name, m.Value(Key(name)));
}

}  // namespace morvane::doorphone
