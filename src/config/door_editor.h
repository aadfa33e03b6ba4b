#pragma once
// The door controller editor's rules: a compact front page over the
// configurator. Its own controls are the model's "Tdoor.<name>" (gate pages,
// security codes) and "Tdoor2.<name>" (power-failure notice, heartbeat, SMS
// forwarding, notification number); they go into the configurator's
// controls before a write and come back from them after a read. Its user
// list mirrors the configurator's incoming number list.
#include <string>

#include "config/list_files.h"
#include "config/number_list.h"
#include "config/settings_model.h"
#include "foundation/view.h"

namespace morvane::door {

inline constexpr int kGates = 4;
// The rights boxes of the selected row: "1. kapu vezérlése".."4. kapu
// vezérlése" and "DTMF vezérlés", the configurator's CONTR bits 0..3 and 6.
inline constexpr int kDtmfBit = 6;

std::string Key(const std::string& name);   // "Tdoor.<name>"
std::string Key2(const std::string& name);  // "Tdoor2.<name>"

// "Elküldés" before the configurator's own: gates, notices, heartbeat (its
// recipient: item 0 of SMSst11 when on, none when off), forwarding (target
// "Phone1"), codes and phone number 1. A gate whose mode list shows nothing
// (the configurator's function is one the list does not hold) keeps the
// configurator's function.
void CopyIntoConfigurator(SettingsModel& m, int deviceType);
// After a read or a file load: the configurator's values back; every unit
// shows "Sec" with the time in seconds; the forwarding target becomes 0.
void RefreshFromConfigurator(SettingsModel& m);
// "Életjel küldés" in the second window: the three values follow the box.
void SetHeartbeat(SettingsModel& m, bool on);
// A gate's unit or time changed in the editor: the value keeps its range.
void SetGateUnit(SettingsModel& m, int gate, int unit);

// The user list: the editor's grid and its five rights boxes.
class DoorUserList {
public:
    DoorUserList(NumberListPage& list, ControlSet& configuratorControls);

    NumberListGrid& Grid() { return grid_; }
    const NumberListGrid& Grid() const { return grid_; }
    // The editor's boxes, named as the configurator's ("CONTR1".."CONTR4", "CONTR7").
    ControlSet& Boxes() { return boxes_; }
    static std::string BoxName(int bit) { return numkey::Box(bit); }

    // Both columns of every data row from the configurator's grid, and back.
    void CopyFromConfigurator();
    void CopyToConfigurator();
    // A row becomes selected: the configurator loads the row's rights
    // (under its loading guard) and the five boxes follow them.
    void SelectRow(int row);
    int SelectedRow() const { return grid_.currentRow; }
    // A rights box clicked (its new state given): "DTMF vezérlés" is
    // enabled with any gate box and unticked without; then, unless a row is
    // loading, the boxes go into the configurator's, which store the row's
    // rights byte.
    void BoxClicked(int bit, bool on);
    // The search button: the first row whose number contains the text
    // becomes selected; 0 and no change when none does.
    int Search(const std::string& text);

private:
    void FollowDtmfRule(int clickedBit);

    NumberListPage& list_;
    ControlSet& cfg_;
    NumberListGrid grid_;
    ControlSet boxes_;
    bool loading_ = false;
};

}  // namespace morvane::door
