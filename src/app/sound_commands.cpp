#include "app/sound_commands.h"

#include "config/voice_slots.h"

namespace morvane {

SoundCommands::SoundCommands(DeviceLink& link, Configurator& form, View& view, std::string startDirectory)
    : link_(link), form_(form), view_(view), startDir_(std::move(startDirectory)) {}

bool SoundCommands::UploadSlot(int slot) {
    const ControlState* field = form_.Controls().Find(VoiceSlots::FieldName(slot));
    const auto file = SlotUploadFile(slot, field ? field->text : std::string(), startDir_);
    if (!file) return false;
    if (ReleasePlayer) ReleasePlayer(slot);
    return Upload(SoundUpload::kSlot, slot, *file);
}

bool SoundCommands::Upload(SoundUpload kind, int slot, const std::string& file) {
    if (kind == SoundUpload::kVoiceMenu) showSoundPage_();
    const SoundPlanResult r = PlanSoundUpload(kind, slot, file, startDir_, form_.LanguageCode);
    if (!r.plan) {
        if (!r.message.empty()) view_.Message(r.message);
        return false;
    }
    if (!r.warning.empty()) {
        form_.StatusPanels[3] = r.warning;
        formatWarning_(r.warning);
    }
    const SoundUploadPlan& p = *r.plan;
    SoundTransfer& sound = link_.Sound();
    if (p.keepFF) sound.SetKeepFF(*p.keepFF);
    if (kind == SoundUpload::kSiren || kind == SoundUpload::kDtmf) sound.SetTestChainStep(p.testChainStep);
    std::string error;
    if (!sound.StartUpload(p.path, p.page, p.blocks, p.offset, p.progressMax, &error)) {
        view_.Message("Cannot open file \"" + p.path + "\": " + error);
        return false;
    }
    return true;
}

bool SoundCommands::ReadAll(const std::string& path) {
    const std::string target = path.empty() ? FindStartFile(startDir_, kSoundAllFile) : path;
    link_.Engine().ClearReceive();
    std::string error;
    if (!link_.Sound().StartDownload(target, kSoundAllPage, kSoundAllBlocks, &error)) {
        view_.Message("Cannot create file \"" + target + "\": " + error);
        return false;
    }
    return true;
}

}  // namespace morvane
