#pragma once
// How the configurator's device link meets the configurator: the link's
// events shown in the configurator's controls and status bar, and the
// commands the pages start on the link.
#include <functional>
#include <string>
#include <vector>

#include "config/configurator.h"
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

// The commands the pages start on the configurator's device link. The SIM
// phonebook has no conversation on the link yet: its commands start nothing.
class DeviceLinkCommands : public PageCommands {
public:
    explicit DeviceLinkCommands(DeviceLink& link) : link_(link) {}
    int State() const override { return link_.TxCel(); }
    void StartNumberListRead() override { link_.Transfer().StartNumberListRead(); }
    void StartNumberListWrite() override { link_.Transfer().StartNumberListWrite(); }
    void StartPhonebookRead() override {}
    void StartPhonebookWrite() override {}
    void StartPstnSend() override { link_.Transfer().StartPstnSend(); }
    void StartPcCodeChange(const std::string& oldCode, const std::string& newCode) override {
        link_.Transfer().StartPcCodeChange(oldCode, newCode);
    }

private:
    DeviceLink& link_;
};

// The incoming number list page on the link: the pages of the list read
// (115) fill the grid and the last one ends the read; the end of the list
// write (116) ends the write. Keep the connections as long as the page.
std::vector<Connection> AttachNumberList(DeviceLink& link, NumberListPage& page);

}  // namespace morvane
