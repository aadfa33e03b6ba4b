/*
 * Runs the sound uploads and the "Read ALL" download on the link's SoundTransfer. Upload asks
 * PlanSoundUpload for a plan and shows its message when there is none. Otherwise it applies the
 * plan's options to the transfer and starts it. ReadAll remembers its target file, and
 * ReadAllEnded, run from the transfer's Ended signal, writes the downloaded bytes there once the
 * transfer completed.
 */
#include "app/sound_commands.h"

#include "config/config_files.h"
#include "config/voice_slots.h"

namespace morvane {

SoundCommands::SoundCommands(DeviceLink& link, Configurator& form, View& view, std::string startDirectory)
    : link_(link), form_(form), view_(view), startDir_(std::move(startDirectory)) {
    // The connection is kept in ended_ alongside the object.
    ended_ = link_.Sound().Ended().Connect([this] { ReadAllEnded(); });
}

bool SoundCommands::UploadSlot(int slot) {
    const ControlState* field = form_.Controls().Find(VoiceSlots::FieldName(slot));
    const auto file = SlotUploadFile(slot, field ? field->text : std::string(), startDir_);
    if (!file) return false;
    // The player is released before the upload opens the slot's file.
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
    const SoundUploadPlan& p = *r.plan;
    SoundTransfer& sound = link_.Sound();
    if (p.keepFF) sound.SetKeepFF(*p.keepFF);
    if (kind == SoundUpload::kSiren || kind == SoundUpload::kDtmf) sound.SetTestChainStep(p.testChainStep);
    std::string error;
    // Clearing the target means that the end of this upload is not taken for the end of a "Read
    // ALL".
    readAllTarget_.clear();
    if (!sound.StartUpload(p.path, p.page, p.blocks, p.offset, p.progressMax, &error, p.length)) {
        view_.Message("Cannot open file \"" + p.path + "\": " + error);
        return false;
    }
    return true;
}

bool SoundCommands::ReadAll(const std::string& path) {
    const std::string target = path.empty() ? FindStartFile(startDir_, kSoundAllFile) : path;
    link_.Engine().ClearReceive();
    if (!link_.Sound().StartDownload({}, kSoundAllPage, kSoundAllBlocks)) return false;
    // The target is set only after the download started, so a failed start leaves no write
    // pending.
    readAllTarget_ = target;
    return true;
}

void SoundCommands::ReadAllEnded() {
    if (readAllTarget_.empty()) return;
    // The target is taken first, so an incomplete transfer drops it and leaves the file as it was.
    const std::string target = std::move(readAllTarget_);
    readAllTarget_.clear();
    SoundTransfer& sound = link_.Sound();
    if (!sound.Completed()) return;
    const FileResult r = WriteFileAtomically(target, sound.Downloaded());
    if (!r.ok) view_.Message(r.error);
    // Sends an empty text on success and the error otherwise; nothing is sent when the transfer
    // did not complete.
    readAllSaved_(r.ok ? std::string() : r.error);
}

}  // namespace morvane
