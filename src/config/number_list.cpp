/*
 * Backs the incoming number list page: a grid of numbers whose rows map to 16-byte image records,
 * and boxes that show the selected row's rights byte and zone byte. SelectRow loads a record into
 * the boxes with RowLoading set. Box changes arrive through BoxesChanged, which marks the list
 * changed and stores both bytes straight into the image. Edited numbers reach the image only in
 * StartWrite. A read arrives through BlockRead and ends with ReadFinished; a write ends with
 * WriteFinished. NumberListChanged drives the two list buttons' colours and the unsaved warning in
 * PageLeft.
 */
#include "config/number_list.h"

#include <algorithm>

#include "config/device_charmap.h"
#include "config/memory_map.h"
#include "config/page_rules.h"

namespace morvane {

namespace {

// The first n characters of a UTF-8 text.
std::string FirstChars(const std::string& utf8, int n) {
    size_t i = 0;
    int count = 0;
    while (i < utf8.size()) {
        // Only lead bytes (not 10xxxxxx continuation bytes) count, and the loop stops at the lead
        // byte of character n+1. For "ábc" (C3 A1 62 63) with n=2, it breaks at i=3 and returns
        // "áb".
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            if (count == n) break;
            ++count;
        }
        ++i;
    }
    return utf8.substr(0, i);
}

}  // namespace

// Bit 0 gives "CONTR1" and bit 6 gives "CONTR7".
std::string numkey::Box(int bit) { return "CONTR" + std::to_string(bit + 1); }

NumberListPage::NumberListPage(Configurator& form, ConfigImage& image, View& view)
    : form_(form), image_(image), view_(view) {
    ControlSet& c = form_.Controls();
    // The default zone items are set only when the control does not exist yet, so an existing
    // choice is kept.
    if (!c.Has(numkey::Zone)) {
        c[numkey::Zone].items = {"Everytime enabled", "Time Zona1", "Time Zona2", "Time Zona3"};
        c[numkey::Zone].itemIndex = 0;
    }
    // The IN3 box starts disabled, matching zone index 0 ("Everytime enabled").
    if (!c.Has(numkey::In3Enabled)) c[numkey::In3Enabled].enabled = false;
}

// On older firmware the rights byte is treated as zero, unless DemoMode is on.
bool NumberListPage::FirmwareBlocksRights() const { return form_.DeviceVersion < 87 && !form_.DemoMode; }

bool NumberListPage::HasNumber(int row) const { return ValidRow(row) && !grid_.rows[size_t(row)].number.empty(); }

// There is no range check here; every caller first checks the row with ValidRow or HasNumber.
uint8_t NumberListPage::StoredRights(int row) const { return image_[NumberListRowOffset(row) + mm::kNumberListRights]; }
uint8_t NumberListPage::StoredZone(int row) const { return image_[NumberListRowOffset(row) + mm::kNumberListZone]; }

// ---------------------------------------------------------------- page events

void NumberListPage::PageEntered() {
    ControlSet& c = form_.Controls();
    c.SetVisible(linkctl::ReadButton, false);
    c.SetVisible(linkctl::SendButton, false);
    c.SetColor(pagekey::ListRead, kHoverButtonColor);
    c.SetColor(pagekey::ListWrite, kNormalButtonColor);
    NumberListChanged = false;
}

void NumberListPage::SubPageEntered(const std::string& caption) {
    ControlSet& c = form_.Controls();
    bool shown;
    // Any other caption leaves the window's buttons as they are.
    if (caption == "Time Zona") shown = true;
    else if (caption == "Saját memóriás" || caption == "SIM kártya számok (kompatibilitás régi modulokkal)") shown = false;
    else return;
    c.SetVisible(linkctl::ReadButton, shown);
    c.SetVisible(linkctl::SendButton, shown);
}

void NumberListPage::PageLeft() {
    ControlSet& c = form_.Controls();
    c.SetVisible(linkctl::ReadButton, true);
    c.SetVisible(linkctl::SendButton, true);
    // This only warns; the unsaved edits stay in the grid.
    if (NumberListChanged) view_.Message(kNumberNotSavedText);
}

// ---------------------------------------------------------------- rows and boxes

void NumberListPage::FollowZone() {
    ControlSet& c = form_.Controls();
    // IN3 is usable only with a zone 1..3. Without a zone it is also unchecked, so bit 3 cannot
    // stay set in the zone byte.
    const bool zone = c[numkey::Zone].itemIndex > 0;
    if (c[numkey::In3Enabled].enabled != zone) c.SetEnabled(numkey::In3Enabled, zone);
    if (!zone && c[numkey::In3Enabled].checked) c.SetChecked(numkey::In3Enabled, false);
}

void NumberListPage::SelectRow(int row) {
    if (!ValidRow(row)) return;
    ControlSet& c = form_.Controls();
    // RowLoading makes BoxesChanged ignore the box changes this load triggers, so selecting a row
    // never writes back to the image.
    RowLoading = true;
    grid_.currentRow = row;
    const bool has = HasNumber(row);
    // Under the firmware rule, all seven rights boxes show cleared.
    const uint8_t rights = has && !FirmwareBlocksRights() ? StoredRights(row) : 0;
    for (int bit = 0; bit < 7; ++bit) c.SetChecked(numkey::Box(bit), (rights >> bit) & 1);
    c.SetText(numkey::NumberLabel, grid_.rows[size_t(row)].number);
    // Example: a stored zone byte 0x0E gives zone index 2, IN4 checked (bit 2) and IN3 checked
    // (bit 3).
    const uint8_t zone = has ? StoredZone(row) : 1;
    c.SetItemIndex(numkey::Zone, zone & 3);
    c.SetChecked(numkey::In4Disabled, (zone & 4) != 0);
    c.SetChecked(numkey::In3Enabled, (zone & 8) != 0);
    // An empty row reads zone byte 1, so both IN boxes come out clear before the defaults below
    // apply.
    if (!has) {
        // An empty row shows the defaults.
        c.SetItemIndex(numkey::Zone, 0);
        c.SetChecked(numkey::Box(0), true);
    }
    // This runs after the zone index is set, so IN3's enabled state matches the shown zone.
    FollowZone();
    RowLoading = false;
}

uint8_t NumberListPage::RightsByte(bool versionRule) const {
    // CopySettingsToAll passes false, which takes the boxes as they are.
    if (versionRule && FirmwareBlocksRights()) return 0;
    const ControlSet& c = form_.Controls();
    uint8_t b = 0;
    for (int bit = 0; bit < 7; ++bit) {
        const ControlState* s = c.Find(numkey::Box(bit));
        // A box missing from the ControlSet counts as unchecked. With boxes 0 and 2 checked, the
        // byte is 0b101 = 5.
        if (s && s->checked) b |= uint8_t(1u << bit);
    }
    return b;
}

uint8_t NumberListPage::ZoneByte() const {
    const ControlSet& c = form_.Controls();
    const ControlState* zone = c.Find(numkey::Zone);
    const ControlState* in4 = c.Find(numkey::In4Disabled);
    const ControlState* in3 = c.Find(numkey::In3Enabled);
    // Example: zone index 2, IN4 checked and IN3 clear gives 2+4 = 6.
    const int index = zone ? std::clamp(zone->itemIndex, 0, 3) : 0;
    return uint8_t(index + (in4 && in4->checked ? 4 : 0) + (in3 && in3->checked ? 8 : 0));
}

void NumberListPage::MarkChanged() {
    NumberListChanged = true;
    // Highlighting the write button shows that a write is pending.
    form_.Controls().SetColor(pagekey::ListRead, kNormalButtonColor);
    form_.Controls().SetColor(pagekey::ListWrite, kHoverButtonColor);
}

void NumberListPage::BoxesChanged() {
    // The rule's own changes of the boxes come back here through the
    // window; they are part of this change.
    if (RowLoading || storing_) return;
    storing_ = true;
    MarkChanged();
    FollowZone();
    // The bytes are read after FollowZone, so an IN3 it cleared is stored cleared.
    storing_ = false;
    const int row = grid_.currentRow;
    if (!ValidRow(row)) return;
    const uint32_t off = NumberListRowOffset(row);
    // With the firmware rule active, the row's rights byte is stored as 0.
    image_[off + mm::kNumberListRights] = RightsByte();
    image_[off + mm::kNumberListZone] = ZoneByte();
}

void NumberListPage::SetBox(int bit, bool on) {
    // A bit outside 0..6 is ignored, and the list is not marked changed.
    if (bit < 0 || bit > 6) return;
    form_.Controls().SetChecked(numkey::Box(bit), on);
    BoxesChanged();
}

void NumberListPage::SetZone(int index) {
    form_.Controls().SetItemIndex(numkey::Zone, std::clamp(index, 0, 3));
    BoxesChanged();
}

void NumberListPage::SetIn4Disabled(bool on) {
    form_.Controls().SetChecked(numkey::In4Disabled, on);
    BoxesChanged();
}

void NumberListPage::SetIn3Enabled(bool on) {
    form_.Controls().SetChecked(numkey::In3Enabled, on);
    BoxesChanged();
}

std::string NumberListPage::EditNumber(int row, const std::string& text) {
    // The cut is 14 characters, not bytes. With an invalid row, the label still changes and the
    // list is still marked changed.
    const std::string kept = FirstChars(text, kNumberCharacters);
    if (ValidRow(row)) grid_.rows[size_t(row)].number = kept;
    form_.Controls().SetText(numkey::NumberLabel, "Number: " + kept);
    MarkChanged();
    return kept;
}

int NumberListPage::CopySettingsToAll() {
    const uint8_t rights = RightsByte(false);
    const uint8_t zone = ZoneByte();
    int changed = 0;
    for (int row = 1; row <= kRows; ++row) {
        // Rows without a number keep their stored bytes.
        if (!HasNumber(row)) continue;
        const uint32_t off = NumberListRowOffset(row);
        image_[off + mm::kNumberListRights] = rights;
        image_[off + mm::kNumberListZone] = zone;
        ++changed;
    }
    return changed;
}

int NumberListPage::Search(const std::string& text) {
    // ValidRow stops the scan at the grid's end. An empty text is found in every number, so it
    // selects row 1.
    for (int row = 1; row <= kRows && ValidRow(row); ++row) {
        if (grid_.rows[size_t(row)].number.find(text) != std::string::npos) {
            SelectRow(row);
            return row;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- transfers

void NumberListPage::ShowTransfer(uint32_t ownColor, const char* own) {
    ControlSet& c = form_.Controls();
    c.SetColor(own, ownColor);
    SetListTransferButtons(c, false);
    c.SetVisible(numkey::Progress, true);
    if (OnDoorProgress) OnDoorProgress(true);
}

void NumberListPage::StartRead(PageCommands& commands) {
    ShowTransfer(kSelectedButtonColor, pagekey::ListRead);
    // The column count is set before the read starts filling rows.
    grid_.columnCount = 2;
    commands.StartNumberListRead();
}

void NumberListPage::StartWrite(PageCommands& commands) {
    NumberListChanged = false;
    ShowTransfer(kSelectedButtonColor, pagekey::ListWrite);
    // Rows 1001..1024 fail HasNumber, so their records get only the 0xFF end marker.
    for (int row = 1; row <= kWrittenRows; ++row) {
        const uint32_t off = NumberListRowOffset(row);
        if (!HasNumber(row)) {
            // Only the first byte is set, which marks the record empty; its rights and zone bytes
            // stay.
            image_[off] = 0xFF;
            continue;
        }
        std::string bytes = Utf8ToCp1250(grid_.rows[size_t(row)].number);
        // Thirteen bytes leave room for the 0xFF marker at byte 13, ahead of rights at 14 and zone
        // at 15.
        if (bytes.size() > size_t(kStoredCharacters)) bytes.resize(size_t(kStoredCharacters));
        std::copy(bytes.begin(), bytes.end(), image_.Data() + off);
        image_[off + uint32_t(bytes.size())] = 0xFF;
    }
    commands.StartNumberListWrite();
}

void NumberListPage::BlockRead(int transferIndex, const uint8_t* block) {
    const int first = transferIndex - ConfigImage::kNumberListFirstPage;
    for (int r = 0; r < 16; ++r) {
        const int row = first + r + 1;
        if (!ValidRow(row)) continue;
        // Record r of the block starts 16*r bytes in.
        const uint8_t* rec = block + 16 * r;
        // The number ends at the first 0xFF (or 0) within its 14 bytes; the
        // bytes after them are the row's rights and zone.
        std::string bytes;
        for (int i = 0; i < kNumberCharacters && rec[i] != 0xFF && rec[i] != 0; ++i) bytes.push_back(char(rec[i]));
        // Only the number goes into the grid; rights and zone are read from the image through
        // StoredRights and StoredZone.
        grid_.rows[size_t(row)].number = Cp1250ToUtf8(bytes);
    }
}

void NumberListPage::EndTransfer() {
    ControlSet& c = form_.Controls();
    c.SetVisible(numkey::Progress, false);
    if (OnDoorProgress) OnDoorProgress(false);
    SetListTransferButtons(c, true);
}

void NumberListPage::ReadFinished() {
    EndTransfer();
    // Selecting row 1 loads its record into the boxes once the read has finished.
    SelectRow(1);
    form_.Controls().SetColor(pagekey::ListRead, kHoverButtonColor);
    form_.Controls().SetColor(pagekey::ListWrite, kNormalButtonColor);
}

void NumberListPage::WriteFinished() {
    // The boxes already hold the selected row's bytes, which went out with
    // the list: the list now counts as saved.
    EndTransfer();
    NumberListChanged = false;
    form_.Controls().SetColor(pagekey::ListRead, kNormalButtonColor);
    form_.Controls().SetColor(pagekey::ListWrite, kNormalButtonColor);
}

}  // namespace morvane
