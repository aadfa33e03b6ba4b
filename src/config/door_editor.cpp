/*
 * Keeps the door controller editor's controls, held in the same SettingsModel under "Tdoor." and
 * "Tdoor2." keys, in step with the configurator's own controls. CopyIntoConfigurator pushes the
 * editor's values into the configurator, and RefreshFromConfigurator pulls them back. SetHeartbeat
 * and SetGateUnit keep dependent controls consistent while the user edits. DoorUserList copies
 * data rows by value between its own grid and the configurator's number list page, and mirrors
 * five rights boxes. Its loading_ flag and the page's RowLoading flag stop a row selection from
 * writing rights back.
 */
#include "config/door_editor.h"

#include "foundation/strings.h"

namespace morvane::door {

namespace {
// Gate bits 0..3 and the DTMF bit, used as BoxName arguments wherever all five boxes are walked.
const int kRightsBits[] = {0, 1, 2, 3, kDtmfBit};
}  // namespace

std::string Key(const std::string& name) { return "Tdoor." + name; }
std::string Key2(const std::string& name) { return "Tdoor2." + name; }

void CopyIntoConfigurator(SettingsModel& m, int deviceType) {
    // 1. The gates.
    for (int n = 1; n <= kGates; ++n) {
        const std::string num = std::to_string(n);
        // The editor's three modes cannot show the configurator's other
        // output functions ("GSM hiba" and on): its list is then empty, and
        // the configurator's function stays as it is.
        const int type = m.Value(Key(NumberedName("ComboKi", n)));
        if (type >= 0) m.SetOutputType(n, type, deviceType);
        m.SetOutputUnit(n, m.Value(Key("KI" + num + "SECMIN")));
        m.SetOutputTimeValue(n, m.Value(Key(NumberedName("SpinKI", n))));
        m.SetChecked(NumberedName("CheckBox1KI", n), m.Checked(Key(NumberedName("CheckBox1KI", n))));
        m.SetChecked(NumberedName("CheckBox3KI", n), m.Checked(Key(NumberedName("CheckBox3KI", n))));
    }
    m.SetChecked("CheckBox5KI1", m.Checked(Key("CheckBox5KI1")));
    // The power-failure notice and the heartbeat box.
    m.SetMask("SMSst10", uint8_t((m.Mask("SMSst10") & ~1u) | (m.Checked(Key2("door_powerSMS")) ? 1u : 0u)));
    m.SetValue("ComboBox20", m.Value(Key2("ComboBox20")));
    m.SetText("riasztas10", m.Text(Key2("riasztas10")));
    m.SetChecked("best101", m.Checked(Key2("best101")));
    const bool life = m.Checked(Key2("door_life"));
    m.SetChecked("CheckBox11", life);
    // 2. The heartbeat's recipients.
    m.SetMask("SMSst11", life ? uint8_t(m.Mask("SMSst11") | 1u) : uint8_t(0));
    // 3. Heartbeat text and values, forwarding, codes, the number.
    m.SetText("riasztas11", m.Text(Key2("riasztas11")));
    for (const char* k : {"SpinEdit1", "SpinEdit2", "SpinEdit3"}) {
        m.SetValue(k, m.Value(Key2(k)));
        // The three configurator spins are editable only while the heartbeat is on.
        m.SetEnabled(k, life);
    }
    m.SetChecked("CheckEgyeb2", m.Checked(Key2("door_SMSforward")));
    // The configurator's forwarding selection and ForwardingTarget are forced to 0 whatever the
    // editor held, and the combo is enabled only if CheckEgyeb2, just copied, is ticked.
    m.SetValue("ComboBox11", 0);
    m.ForwardingTarget = 0;
    m.SetEnabled("ComboBox11", m.Checked("CheckEgyeb2"));
    m.SetText("Edit1", m.Text(Key("Edit1")));
    m.SetText("Edit30", m.Text(Key("Edit30")));
    m.SetText("MaskEdit1", m.Text(Key2("MaskEdit1")));
    m.RefreshRecipientLists();
}

void RefreshFromConfigurator(SettingsModel& m) {
    for (int n = 1; n <= kGates; ++n) {
        const std::string num = std::to_string(n);
        m.SetValue(Key(NumberedName("ComboKi", n)), m.Value(NumberedName("ComboKi", n)));
        // The editor's unit is always reset to 0 here, while the time is taken as stored in
        // OutputTime, at index n − 1.
        m.SetValue(Key("KI" + num + "SECMIN"), 0);
        SettingControl& spin = m.At(Key(NumberedName("SpinKI", n)));
        // The limit is set before the value is written: 65000 for gate 1 and 65535 for the others.
        spin.maxValue = n == 1 ? 65000 : 65535;
        m.SetValue(spin.Key(), m.OutputTime[size_t(n - 1)]);
        m.SetChecked(Key(NumberedName("CheckBox1KI", n)), m.Checked(NumberedName("CheckBox1KI", n)));
        m.SetChecked(Key(NumberedName("CheckBox3KI", n)), m.Checked(NumberedName("CheckBox3KI", n)));
    }
    m.SetChecked(Key("CheckBox5KI1"), m.Checked("CheckBox5KI1"));
    m.SetChecked(Key2("door_powerSMS"), (m.Mask("SMSst10") & 1) != 0);
    m.SetValue(Key2("ComboBox20"), m.Value("ComboBox20"));
    m.SetText(Key2("riasztas10"), m.Text("riasztas10"));
    m.SetChecked(Key2("best101"), m.Checked("best101"));
    // The heartbeat state comes from bit 0 of SMSst11, not from CheckBox11.
    const bool life = (m.Mask("SMSst11") & 1) != 0;
    m.SetText(Key2("riasztas11"), m.Text("riasztas11"));
    for (const char* k : {"SpinEdit1", "SpinEdit2", "SpinEdit3"}) m.SetValue(Key2(k), m.Value(k));
    // SetHeartbeat ticks door_life and enables the three Tdoor2 spins to match.
    SetHeartbeat(m, life);
    m.SetChecked(Key2("door_SMSforward"), m.Checked("CheckEgyeb2"));
    m.SetValue("ComboBox11", 0);
    m.ForwardingTarget = 0;
    m.SetText(Key("Edit1"), m.Text("Edit1"));
    m.SetText(Key("Edit30"), m.Text("Edit30"));
    m.SetText(Key2("MaskEdit1"), m.Text("MaskEdit1"));
}

void SetHeartbeat(SettingsModel& m, bool on) {
    m.SetChecked(Key2("door_life"), on);
    for (const char* k : {"SpinEdit1", "SpinEdit2", "SpinEdit3"}) m.SetEnabled(Key2(k), on);
}

void SetGateUnit(SettingsModel& m, int gate, int unit) {
    m.SetValue(Key("KI" + std::to_string(gate) + "SECMIN"), unit);
    SettingControl& spin = m.At(Key(NumberedName("SpinKI", gate)));
    // Unit 1 caps the time at 1092; any other unit uses 65000 for gate 1 and 65535 for the others.
    spin.maxValue = unit == 1 ? 1092 : (gate == 1 ? 65000 : 65535);
    // The current value is written back through SetValue after the limit changes.
    m.SetValue(spin.Key(), spin.value);
}

DoorUserList::DoorUserList(NumberListPage& list, ControlSet& configuratorControls)
    : list_(list), cfg_(configuratorControls) {
    // All five boxes start unticked, and DTMF starts disabled until FollowDtmfRule sees a gate box
    // ticked.
    for (int bit : kRightsBits) boxes_[BoxName(bit)].checked = false;
    boxes_[BoxName(kDtmfBit)].enabled = false;
}

void DoorUserList::CopyFromConfigurator() {
    const NumberListGrid& from = list_.Grid();
    grid_.rows.resize(from.rows.size());
    // Row 0 is the header and is skipped; the editor grid takes the source's row count.
    for (size_t r = 1; r < from.rows.size(); ++r) grid_.rows[r] = from.rows[r];
}

void DoorUserList::CopyToConfigurator() {
    NumberListGrid& to = list_.Grid();
    // Only rows present in both grids are copied, so a size mismatch drops the extra rows.
    for (size_t r = 1; r < grid_.rows.size() && r < to.rows.size(); ++r) to.rows[r] = grid_.rows[r];
}

void DoorUserList::SelectRow(int row) {
    // Row 0 and rows past the grid are ignored, leaving the selection as it was.
    if (row < 1 || row >= grid_.RowCount()) return;
    grid_.currentRow = row;
    // Both guards stay set through the step, so any BoxClicked that arrives meanwhile only updates
    // the boxes and returns before writing to the configurator.
    loading_ = true;
    list_.RowLoading = true;
    list_.Grid().currentRow = row;
    list_.SelectRow(row);
    for (int bit : kRightsBits) {
        // A configurator box that is not found reads as unticked.
        const ControlState* s = cfg_.Find(BoxName(bit));
        boxes_.SetChecked(BoxName(bit), s && s->checked);
    }
    // -1 matches no bit, so with no gate ticked the DTMF box is also unticked.
    FollowDtmfRule(-1);
    list_.RowLoading = false;
    loading_ = false;
}

void DoorUserList::FollowDtmfRule(int clickedBit) {
    bool anyGate = false;
    // Only bits 0..kGates−1, the gate boxes, count towards enabling DTMF.
    for (int bit = 0; bit < kGates; ++bit) anyGate = anyGate || boxes_[BoxName(bit)].checked;
    boxes_.SetEnabled(BoxName(kDtmfBit), anyGate);
    // When DTMF itself was clicked it keeps its new tick even though no gate box is ticked; it is
    // only disabled.
    if (!anyGate && clickedBit != kDtmfBit) boxes_.SetChecked(BoxName(kDtmfBit), false);
}

void DoorUserList::BoxClicked(int bit, bool on) {
    boxes_.SetChecked(BoxName(bit), on);
    FollowDtmfRule(bit);
    if (loading_) return;
    const int row = grid_.currentRow;
    // The editor row is copied into the configurator only when it is valid in both grids.
    if (row >= 1 && row < grid_.RowCount() && row < list_.Grid().RowCount())
        list_.Grid().rows[size_t(row)] = grid_.rows[size_t(row)];
    list_.Grid().currentRow = row;
    // The configurator reselects the row under its loading guard. The five box states are then
    // written into its boxes, and BoxesChanged runs last.
    list_.RowLoading = true;
    list_.SelectRow(row);
    list_.RowLoading = false;
    for (int b : kRightsBits) cfg_.SetChecked(BoxName(b), boxes_[BoxName(b)].checked);
    list_.BoxesChanged();
}

int DoorUserList::Search(const std::string& text) {
    // The search stops at kRecords or the end of the grid. An empty text matches row 1, because
    // find("") returns 0.
    for (int r = 1; r <= NumberListGrid::kRecords && r < grid_.RowCount(); ++r) {
        if (grid_.rows[size_t(r)].number.find(text) != std::string::npos) {
            SelectRow(r);
            return r;
        }
    }
    return 0;
}

}  // namespace morvane::door
