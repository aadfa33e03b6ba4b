#include "app/link_wiring.h"
#include "foundation/language.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

#include "config/device_charmap.h"
#include "config/feature_table.h"
#include "config/module_texts.h"

namespace morvane {

LinkFormBinding::LinkFormBinding(DeviceLink& link, Configurator& form) : link_(link), form_(form) {
    ControlSet& c = form_.Controls();
    if (!c.Has(linkctl::ContactIdOption)) {
        c[linkctl::ContactIdOption].checked = true;
        c[linkctl::ContactIdOption].visible = false;
    }
    c[linkctl::Progress].visible = false;

    LinkEngine& e = link_.Engine();
    ConfigTransfer& t = link_.Transfer();
    auto on = [this](Connection&& k) { connections_.push_back(std::move(k)); };
    on(e.Status().Connect([this](const std::string& text) { form_.StatusPanels[3] = text; }));
    on(e.StateShown().Connect(
        [this](int txCel) { form_.Controls().SetText(linkctl::StateLabel, "TxCel: " + std::to_string(txCel)); }));
    on(e.TickShown().Connect([this](int txCel) {
        form_.Controls().SetText(linkctl::StateLabel2, "TXcel: " + std::to_string(txCel));
        Ticked();
    }));
    on(e.Resent().Connect(
        [this](int n) { form_.Controls().SetText(linkctl::ResendLabel, "TX_re_semd: " + std::to_string(n)); }));
    on(e.PortOpened().Connect([this](const std::string& name) { form_.StatusPanels[0] = name; }));
    // A vanished port stopped the transfer: the buttons come back, the
    // progress bars go.
    on(e.PortLost().Connect([this](int, const std::string&) {
        form_.Controls().SetEnabled(linkctl::SendButton, true);
        form_.Controls().SetEnabled(linkctl::ReadButton, true);
        form_.Controls().SetVisible(linkctl::Progress, false);
        form_.Controls().SetVisible(linkctl::SoundProgress, false);
    }));
    on(t.ButtonsEnabled().Connect([this](bool enabled) {
        form_.Controls().SetEnabled(linkctl::SendButton, enabled);
        form_.Controls().SetEnabled(linkctl::ReadButton, enabled);
    }));
    on(t.ProgressShown().Connect([this](bool shown) { form_.Controls().SetVisible(linkctl::Progress, shown); }));
    on(t.ClockSet().Connect([this] { form_.Controls().SetColor("Memory FILL", 0x00FF00); }));
    on(link_.Identify().Identified().Connect([this](int reported) { Identified(reported); }));
    on(link_.Gsm().WindowEnabled().Connect([this](bool on) { form_.Controls().SetEnabled(linkctl::Window, on); }));
    on(link_.Sound().ProgressShown().Connect(
        [this](bool shown) { form_.Controls().SetVisible(linkctl::SoundProgress, shown); }));
    on(link_.Sound().ChainStepDone().Connect([this](int step) {
        form_.Controls().SetColor(step == 3 ? "DTMF VOICE" : "Sirena VOICE", 0x00FF00);
    }));
}

// The firmware version answer: the status bar shows the version the device
// gave, the transfer buttons come on and the pages take the shape of the
// firmware (after the "ALL" override).
void LinkFormBinding::Identified(int reportedVersion) {
    form_.StatusPanels[3].clear();
    form_.StatusPanels[2] = FirmwareText(reportedVersion);
    form_.Controls().SetEnabled(linkctl::SendButton, true);
    form_.Controls().SetEnabled(linkctl::ReadButton, true);
    form_.Controls().SetVisible("ExtensionPanelType", false);
    ApplyFeatureTable(form_.Controls(), form_.DeviceVersion, form_.DeviceType);
    const int hint = NewFirmwareHintFor(form_.DeviceType, form_.DeviceVersion);
    if (hint >= 0) newFirmwareHint_ = hint != 0;
}

void LinkFormBinding::Ticked() {
    if (--hintCountdown_ < 0) {
        hintCountdown_ = 5;
        ShowFirmwareHint();
    }
    ControlSet& c = form_.Controls();
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    c.SetText(linkctl::ClockLabel, text);
    const ControlState* client = c.Find(linkctl::ClientEdit);
    c.SetText(linkctl::ClientLabel, MessageText(Msg::Client) + " " + (client ? client->text : std::string()));
}

// While a built-in firmware image is newer than the device's, the label
// "Van új elérhető firmware!" blinks (every sixth tick it turns on or off)
// beside a visible "Firmware" button; otherwise both stay hidden. The hint
// lasts until a version answer says the device is up to date.
void LinkFormBinding::ShowFirmwareHint() {
    ControlSet& c = form_.Controls();
    hintLit_ = newFirmwareHint_ && !hintLit_;
    const ControlState* label = c.Find(linkctl::NewFirmwareLabel);
    if (!label || label->text.empty()) c.SetText(linkctl::NewFirmwareLabel, "Van új elérhető firmware!");
    c.SetVisible(linkctl::NewFirmwareLabel, hintLit_);
    c.SetVisible(linkctl::FirmwareButton, newFirmwareHint_);
}

// The names go out in the code page of the device's texts.
void DeviceLinkCommands::StartPhonebookWrite() {
    std::array<SimCommands::Entry, SimCommands::kEntries + 1> rows{};
    const int last = phonebook_ ? std::min(SimCommands::kEntries, phonebook_->RowCount() - 1) : 0;
    const int type = link_.Engine().Device().DeviceType;
    for (int r = 1; r <= last; ++r) {
        const PhonebookRow& row = phonebook_->rows[size_t(r)];
        rows[size_t(r)] = {row.number, PhonebookNameToModule(row.name, type)};
    }
    link_.Sim().StartPhonebookWrite(rows);
}

std::vector<Connection> AttachPhonebook(DeviceLink& link, PhonebookGrid& grid, PhonebookProgress& progress,
                                        Configurator& form) {
    std::vector<Connection> connections;
    SimCommands& sim = link.Sim();
    connections.push_back(sim.EntryRead().Connect(
        [&grid, &form](int row, const std::string& index, const std::string& number, const std::string& name) {
            if (row < 1 || row > SimCommands::kEntries) return;
            // The grid ends after the row just read. The module's texts are
            // in the code page of the device's texts.
            grid.rows.resize(size_t(row) + 1);
            grid.rows[size_t(row)] = PhonebookRow{Cp1250ToUtf8(index), Cp1250ToUtf8(number),
                                                  PhonebookNameFromModule(name, form.DeviceType)};
        }));
    connections.push_back(sim.PhonebookProgress().Connect([&progress] { ++progress.position; }));
    connections.push_back(sim.PhonebookRowRefused().Connect(
        [&progress](int row, const std::string& answer) { progress.refused.emplace_back(row, answer); }));
    connections.push_back(sim.PhonebookRowShown().Connect([&progress](int row) { progress.currentRow = row; }));
    connections.push_back(sim.PhonebookDone().Connect([&form](bool) {
        ControlSet& c = form.Controls();
        c.SetVisible(pagekey::SimProgress, false);
        SetListTransferButtons(c, true);
    }));
    return connections;
}

std::vector<Connection> AttachNumberList(DeviceLink& link, NumberListPage& page) {
    std::vector<Connection> connections;
    connections.push_back(link.Transfer().NumberListBlock().Connect([&page](int index, std::span<const uint8_t> block) {
        page.BlockRead(index, block.data());
        // The link moves on by 16 pages after this call: this was the last block.
        if (index + 16 >= ConfigImage::kNumberListEndPage) page.ReadFinished();
    }));
    connections.push_back(link.Transfer().NumberListWritten().Connect([&page] { page.WriteFinished(); }));
    return connections;
}

}  // namespace morvane
