#pragma once
// Device identity and GSM module information: the firmware version query
// with the start action that follows it, the IMEI query and the module
// information chain that fills the module information window's fields.
#include <cstdint>
#include <string>

#include "foundation/signal.h"
#include "link/conversation.h"
#include "link/engine.h"
#include "link/gsm_commands.h"
#include "link/module_info.h"

namespace morvane {

class Identity : public Conversation {
public:
    static constexpr int kStartAction = 98;  // the launcher's start action, after the version answer
    static constexpr int kVersion = 99;      // byte 0xFE: the firmware version
    static constexpr int kImei = 290;        // "AT+CGSN" in modem mode
    static constexpr int kInfoFirst = 320;   // the module information chain 320..326
    static constexpr int kInfoLast = 326;

    Identity(LinkEngine& engine, GsmCommands& gsm) : engine_(engine), gsm_(gsm) {}

    static constexpr int kStates[] = {kStartAction,   kVersion,       kImei,          kInfoFirst,     kInfoFirst + 1,
                                      kInfoFirst + 2, kInfoFirst + 3, kInfoFirst + 4, kInfoFirst + 5, kInfoLast};
    static_assert(kInfoLast == kInfoFirst + 6);
    std::span<const int> States() const override { return kStates; }
    void Step(int txCel) override;
    bool Reply(int txCel) override;
    bool Frame(int txCel, const uint8_t* f) override;
    void Tick(int txCel, bool handedOver) override;

    // Firmware version query (99); withMessage: "GSM szoftver verzió", which
    // also shows the version in a message.
    void StartIdentity(bool withMessage = false);
    void OpenModuleInfo() { moduleInfo_.Open(); }          // "GSM információk": the fields emptied
    void StartModuleInfo() { gsm_.StartModuleCommand(kInfoFirst, false); }  // "Újraolvasás"
    void StartImei() { gsm_.StartModuleCommand(kImei, true); }   // "IMEI number"

    // The module information window's fields.
    const GsmModuleInfo& ModuleInfo() const { return moduleInfo_; }
    GsmModuleInfo& ModuleInfo() { return moduleInfo_; }

    // The version answer was applied to the device context; the argument is
    // the version the device reported.
    Signal<int>& Identified() { return identified_; }
    // The start action is due (DeviceContext::kStartRead or kStartDefaults);
    // the owner performs it.
    Signal<int>& StartActionDue() { return startActionDue_; }
    // The module told its IMEI (state 290): its digits. The message with
    // the IMEI has been shown.
    Signal<const std::string&>& ImeiRead() { return imeiRead_; }

private:
    void VersionAnswer(uint8_t b3);

    LinkEngine& engine_;
    GsmCommands& gsm_;
    GsmModuleInfo moduleInfo_;
    int reportedVersion_ = 0;
    bool versionMessageAsked_ = false;    // "GSM szoftver verzió" asked for the message
    bool versionMessagePending_ = false;  // shown at the next tick of a handed-over link
    Signal<int> identified_;
    Signal<int> startActionDue_;
    Signal<const std::string&> imeiRead_;
};

}  // namespace morvane
