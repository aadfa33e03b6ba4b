#include "link/identity.h"
#include "foundation/language.h"

namespace morvane {

void Identity::Step(int txCel) {
    DeviceContext& d = engine_.Device();
    switch (txCel) {
    case kStartAction: {
        const int action = d.StartAction;
        if (action == DeviceContext::kStartRead || action == DeviceContext::kStartDefaults) {
            d.StartAction = DeviceContext::kStartUsed;
            engine_.SetTxCel(0);
            startActionDue_(action);
        }
        break;
    }
    case kVersion:
        engine_.Port().SetBaudRate(engine_.BaseRate());
        engine_.SendFrame(0x00, cmd::ReadByte, 0xFE, 0x00);
        engine_.SetStatus(MessageText(Msg::GsmCheck));
        break;
    case kImei:
        engine_.SendText("AT+CGSN\r");
        break;
    default:
        if (const ModuleInfoStep* step = FindModuleInfoStep(txCel)) {
            engine_.SendText(step->request);
            engine_.SetSequencerWait(20);
        }
        break;
    }
}

// The module's text answers: an answer without its keyword, or still too
// short, waits for more bytes (or for the re-send to clear it).
bool Identity::Reply(int txCel) {
    if (txCel == kImei) {
        if (const std::optional<std::string> answer = ImeiAnswer(engine_.Received())) {
            engine_.SetTxCel(0);
            engine_.ClearReceive();
            engine_.Messages().Message(MessageText(Msg::ImeiNumber) + *answer);
            imeiRead_(ImeiDigits(*answer));
        }
        return true;
    }
    const ModuleInfoStep* step = FindModuleInfoStep(txCel);
    if (!step) return false;
    if (auto text = ModuleInfoText(*step, engine_.Received())) {
        moduleInfo_.SetField(step->field, *text);
        engine_.SetSequencerWait(1);
        engine_.SetTxCel(txCel == kInfoLast ? 0 : txCel + 1);
        engine_.ClearReceive();
    }
    return true;
}

bool Identity::Frame(int txCel, const uint8_t* f) {
    if (txCel != kVersion) return false;
    if (f[0] == kAnswerMark && f[2] == engine_.TxBuffer()[2]) VersionAnswer(f[3]);
    return true;
}

void Identity::VersionAnswer(uint8_t b3) {
    DeviceContext& d = engine_.Device();
    if (b3 > 10) d.DeviceVersion = b3;
    reportedVersion_ = d.DeviceVersion;
    engine_.SetRxCount(0);
    engine_.SetTxCel(0);
    // Under the "ALL" filter old firmware is shaped as a current one.
    if (d.DeviceVersion < 70 && d.DeviceFilter == "ALL") d.DeviceVersion = 90;
    if (versionMessageAsked_) {
        versionMessageAsked_ = false;
        versionMessagePending_ = true;
    }
    identified_(reportedVersion_);
    // The link timer runs the start action once the answer's wait has run out.
    if (d.StartAction == DeviceContext::kStartRead || d.StartAction == DeviceContext::kStartDefaults)
        engine_.SetTxCel(kStartAction);
}

void Identity::Tick(int, bool handedOver) {
    if (!handedOver || !versionMessagePending_) return;
    versionMessagePending_ = false;
    // The number the device reported, also when the "ALL" selection shapes
    // the pages as for a newer firmware.
    const int v = reportedVersion_;
    engine_.Messages().Message(MessageText(Msg::ModuleSoftwareVersion) + std::to_string(v / 10) + "." + std::to_string(v % 10));
}

void Identity::StartIdentity(bool withMessage) {
    if (withMessage) versionMessageAsked_ = true;
    engine_.Begin(kVersion, true);
    if (withMessage) engine_.SetProgressOwner(2);
}

}  // namespace morvane
