#pragma once
// How the configurator's device link meets the configurator: the link's
// events shown in the configurator's controls and status bar, and the
// commands the pages start on the link.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config/configurator.h"
#include "config/list_files.h"
#include "config/number_list.h"
#include "config/page_rules.h"
#include "foundation/signal.h"
#include "link/device_link.h"

namespace morvane {

// Shows the link's work in the configurator's controls: state and re-send
// labels, clock and client labels, the transfer buttons and progress bar,
// the status bar panels, the identity's effects on the pages (the feature
// table) and the new-firmware hint.
class LinkFormBinding {
public:
    LinkFormBinding(DeviceLink& link, Configurator& form);
    LinkFormBinding(const LinkFormBinding&) = delete;
    LinkFormBinding& operator=(const LinkFormBinding&) = delete;

    // A built-in firmware image is newer than the device's: the link timer
    // then blinks "Van új elérhető firmware!" beside the "Firmware" button.
    bool NewFirmwareHint() const { return newFirmwareHint_; }

private:
    void Identified(int reportedVersion);
    void Ticked();
    void ShowFirmwareHint();

    DeviceLink& link_;
    Configurator& form_;
    bool newFirmwareHint_ = false;
    int hintCountdown_ = 5;
    bool hintLit_ = false;  // blink phase of the new-firmware label
    std::vector<Connection> connections_;
};

// The commands the pages start on the configurator's device link; the SIM
// phonebook write sends the rows of the page's grid.
class DeviceLinkCommands : public PageCommands {
public:
    DeviceLinkCommands(DeviceLink& link, const PhonebookGrid& phonebook) : link_(link), phonebook_(&phonebook) {}
    // Without a phonebook page: a phonebook write sends nothing.
    explicit DeviceLinkCommands(DeviceLink& link) : link_(link) {}
    int State() const override { return link_.TxCel(); }
    void StartNumberListRead() override { link_.Transfer().StartNumberListRead(); }
    void StartNumberListWrite() override { link_.Transfer().StartNumberListWrite(); }
    void StartPhonebookRead() override { link_.Sim().StartPhonebookRead(); }
    void StartPhonebookWrite() override;
    void StartPstnSend() override { link_.Transfer().StartPstnSend(); }
    void StartPcCodeChange(const std::string& oldCode, const std::string& newCode) override {
        link_.Transfer().StartPcCodeChange(oldCode, newCode);
    }

private:
    DeviceLink& link_;
    const PhonebookGrid* phonebook_ = nullptr;
};

// The SIM phonebook page on the link: entries read fill the grid (its row
// count follows the read), the progress bar steps, and the end of a read or
// write hides the bar and gives the buttons back. Keep the connections as
// long as the page.
struct PhonebookProgress {
    int position = 0;
    int max = SimCommands::kEntries;
    int currentRow = 0;  // the grid row the write is at
    // Rows the module refused during the write, with its answer.
    std::vector<std::pair<int, std::string>> refused;
};
std::vector<Connection> AttachPhonebook(DeviceLink& link, PhonebookGrid& grid, PhonebookProgress& progress,
                                        Configurator& form);

// The incoming number list page on the link: the pages of the list read
// (115) fill the grid and the last one ends the read; the end of the list
// write (116) ends the write. Keep the connections as long as the page.
std::vector<Connection> AttachNumberList(DeviceLink& link, NumberListPage& page);

}  // namespace morvane
