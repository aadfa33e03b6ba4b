#pragma once
// The door-phone editor's rules on the settings model. The editor's own
// controls are the model's "TDPhone1.<name>" controls; the configurator's of
// the same name hold the settings the transfer carries.
#include <string>
#include <vector>

#include "config/settings_model.h"

namespace morvane::doorphone {

inline constexpr const char* kWindow = "TDPhone1";
inline constexpr int kPhones = 8;
inline constexpr int kFlats = 4;

// "TDPhone1.<name>".
std::string Key(const std::string& name);

// The captions of the eight phone fields, flat by flat.
const std::vector<std::string>& PhoneCaptions();
// The editor's language list: the first eight languages, item = language code.
const std::vector<std::string>& LanguageItems();

// "Elküldés" before the configurator's own: the editor's values go into the
// configurator's controls of the same names, the door-phone preset is
// applied, every voice and SMS recipient of inputs 1 to 4 is cleared, and
// each filled number n is ticked as item n - 1 in the voice list of input
// (n + 1) / 2, so a ring on input k calls both numbers of flat k.
void CopyIntoConfigurator(SettingsModel& m);

// The forwarding target list as it is entered: item n - 1 shows number n
// when it is filled, else "Phone" and n.
std::vector<std::string> ForwardingItems(const SettingsModel& m);
// Refreshes the list's items and keeps the selected index.
void RefreshForwardingList(SettingsModel& m);

// The night block hours cycle: -1 shows 23, 24 shows 0.
int WrapHour(int hour);
// A change of "órától" or "óráig" (SpinEdit2, SpinEdit3) with the wrap.
void SetNightHour(SettingsModel& m, const std::string& name, int hour);

// "SMS átírányítás": the target list is enabled with the box.
void SetForwarding(SettingsModel& m, bool on);

// After the configurator's decoding has copied a read or a loaded file into
// the editor: the target list follows the forwarding box, and the night
// hours take the wrap (a blank device's byte shows 0, never 24).
void TakeDecoded(SettingsModel& m);

}  // namespace morvane::doorphone
