/*
 * Runs the voice slot page. A fixed table gives each slot's field name and recording length, and
 * VoiceSlots drives play, stop and record through the host's VoiceAudio while keeping buttons and
 * the countdown label in the ControlSet consistent. Only one recording runs at a time: recording_
 * holds its slot (0 for none), and while it is set the other slots' buttons are disabled and Play
 * and Record do nothing. The countdown timer calls Tick each second, and EndRecording runs at zero
 * or on Stop for the recording slot. The WAV helpers check a chosen file for a data tag and
 * convert PCM or float WAV data to 8000 Hz 8-bit mono.
 */
#include "config/voice_slots.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <utility>

#include "foundation/language.h"
#include "foundation/side_files.h"
#include "foundation/wav.h"

namespace morvane {

namespace {

// Only this many leading bytes are searched for the data tag.
constexpr size_t kHeadBytes = 256;
constexpr uint32_t kDeviceRate = 8000;

constexpr const char* kNoAudioText = "No audio device: voice playback and recording are off";
constexpr const char* kNoOutputText = "No audio output device: voice playback is off";
constexpr const char* kNoInputText = "No audio input device: voice recording is off";
constexpr const char* kRecordFailedText = "Voice recording could not start";

bool ValidSlot(int slot) { return slot >= 1 && slot <= kVoiceSlotCount; }

// Little-endian unsigned value of n bytes (1..4). The last byte is shifted in first, so {0x34,
// 0x12} gives 0x1234.
uint32_t Le(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// One sample of the given coding as a value in [-1, 1].
double Sample(const uint8_t* p, bool isFloat, int bytes) {
    // Float samples are used as they are, except that NaN and infinities become 0. Any width other
    // than 4 is read as an 8-byte double.
    if (isFloat) {
        if (bytes == 4) {
            uint32_t bits = Le(p, 4);
            float f;
            std::memcpy(&f, &bits, 4);
            return std::isfinite(f) ? f : 0.0;
        }
        uint64_t bits = static_cast<uint64_t>(Le(p, 4)) | (static_cast<uint64_t>(Le(p + 4, 4)) << 32);
        double d;
        std::memcpy(&d, &bits, 8);
        return std::isfinite(d) ? d : 0.0;
    }
    switch (bytes) {
        // 8-bit PCM is unsigned with 128 as zero: 0 gives -1.0 and 255 gives 127/128.
        case 1: return (static_cast<int>(p[0]) - 128) / 128.0;
        case 2: return static_cast<int16_t>(Le(p, 2)) / 32768.0;
        case 3: {
            // Shifting left 8 and then right 8 on int32 extends the sign bit; for example 0xFFFFFF
            // becomes -1, giving -1/8388608.
            int32_t v = static_cast<int32_t>(Le(p, 3) << 8) >> 8;
            return v / 8388608.0;
        }
        // The remaining width, 4 bytes, is read as signed 32-bit.
        default: return static_cast<int32_t>(Le(p, 4)) / 2147483648.0;
    }
}

}  // namespace

std::string BadSoundFormatMessage() { return Tr("SoundTexts|BadFormat", kBadSoundFormatText); }

// Built on the first call and returned by reference; slot n is at index n-1.
const std::array<VoiceSlotInfo, kVoiceSlotCount>& VoiceSlotTable() {
    static const std::array<VoiceSlotInfo, kVoiceSlotCount> table = {{
        {1, "Edit16", "Azonosító üzenet:", 16},
        {2, "Edit9", "Bemenet 1:", 8},
        {3, "Edit13", "Bemenet 2:", 8},
        {4, "Edit14", "Bemenet 3:", 8},
        {5, "Edit15", "Bemenet 4:", 8},
        {6, "Edit20", "Tápfesz.:", 8},
        {7, "Edit19", "Tamper:", 8},
    }};
    return table;
}

std::string VoicePlayButton(int slot) { return "VoicePlay" + std::to_string(slot); }
std::string VoiceStopButton(int slot) { return "VoiceStop" + std::to_string(slot); }
std::string VoiceRecordButton(int slot) { return "VoiceRec" + std::to_string(slot); }

// ---------------------------------------------------------------- WAV files

std::optional<size_t> FindWavDataTag(std::span<const uint8_t> head) {
    // The tag must end within n bytes, so with 256 bytes the last offset tried is 252.
    const size_t n = std::min(head.size(), kHeadBytes);
    for (size_t i = 0; i + 4 <= n; ++i)
        if (std::memcmp(head.data() + i, "data", 4) == 0) return i;
    return std::nullopt;
}

WavCheck CheckWavFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return WavCheck::kUnreadable;
    uint8_t head[kHeadBytes];
    in.read(reinterpret_cast<char*>(head), sizeof head);
    // Only a hard read error counts as unreadable. A file shorter than 256 bytes sets eof, but the
    // bytes it did give are still searched.
    if (in.bad()) return WavCheck::kUnreadable;
    const auto got = static_cast<size_t>(in.gcount());
    return FindWavDataTag({head, got}) ? WavCheck::kOk : WavCheck::kNoDataTag;
}

std::vector<uint8_t> MakeDeviceWav(const std::vector<uint8_t>& samples) {
    return MakeMono8BitWav(samples, kDeviceRate);
}

std::optional<std::vector<uint8_t>> ToDeviceWav(const std::vector<uint8_t>& wav) {
    // At least the 12-byte RIFF/WAVE header is needed.
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    const uint8_t* fmt = nullptr;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    size_t pos = 12;
    // Walks the chunks from offset 12; each chunk is an id, a 4-byte size and a body padded to
    // even length. The walk stops at the data chunk, so an fmt chunk after it is never seen.
    while (pos + 8 <= wav.size()) {
        const uint8_t* id = wav.data() + pos;
        // Bytes left after this chunk's 8-byte header.
        const size_t room = wav.size() - pos - 8;
        size_t size = Le(id + 4, 4);
        if (std::memcmp(id, "data", 4) == 0) {
            // A recording that was not finalised may carry no true size.
            if (size > room) size = room;
            data = id + 8;
            dataSize = size;
            break;
        }
        // Any other chunk claiming more bytes than remain rejects the whole file.
        if (size > room) return std::nullopt;
        // fmt chunks under 16 bytes are skipped; if several appear before data, the last one is
        // used.
        if (std::memcmp(id, "fmt ", 4) == 0 && size >= 16) fmt = id + 8;
        pos += 8 + size + (size & 1);
    }
    if (!fmt || !data) return std::nullopt;
    uint32_t tag = Le(fmt, 2);
    const uint32_t channels = Le(fmt + 2, 2);
    const uint32_t rate = Le(fmt + 4, 4);
    const uint32_t align = Le(fmt + 12, 2);
    const uint32_t bits = Le(fmt + 14, 2);
    // fmt - 4 is the chunk's own size field; with 40 or more bytes, the sub-format's first two
    // bytes at offset 24 replace the tag.
    if (tag == 0xFFFE && Le(fmt - 4, 4) >= 40) tag = Le(fmt + 24, 2);  // extensible: the sub-format
    const bool isFloat = tag == 3;
    if (tag != 1 && !isFloat) return std::nullopt;
    if (channels == 0 || rate == 0) return std::nullopt;
    // Rounds up: 12-bit samples take 2 bytes, 20-bit take 3.
    const int bytes = static_cast<int>((bits + 7) / 8);
    if (isFloat ? (bits != 32 && bits != 64) : (bits == 0 || bits > 32)) return std::nullopt;
    // align is the frame stride and must hold one sample per channel.
    if (align < channels * static_cast<uint32_t>(bytes)) return std::nullopt;

    // A partial trailing frame is dropped.
    const size_t frames = dataSize / align;
    std::vector<double> mono(frames);
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* p = data + f * align;
        double sum = 0;
        for (uint32_t c = 0; c < channels; ++c) sum += Sample(p + c * bytes, isFloat, bytes);
        // All channels count equally in the mono mix.
        mono[f] = sum / channels;
    }
    // Scales by 8000/rate and rounds down: 44100 frames at 44100 Hz give 8000 samples, and 4000
    // frames at 4000 Hz also give 8000.
    const size_t outCount = static_cast<size_t>(static_cast<uint64_t>(frames) * kDeviceRate / rate);
    std::vector<uint8_t> out(outCount);
    for (size_t i = 0; i < outCount; ++i) {
        double v;
        if (rate >= kDeviceRate) {
            // Average the source samples that fall into this output sample.
            const size_t from = static_cast<size_t>(static_cast<uint64_t>(i) * rate / kDeviceRate);
            size_t to = static_cast<size_t>(static_cast<uint64_t>(i + 1) * rate / kDeviceRate);
            // Keeps at least one source frame per output and never reads past the end. At 44100
            // Hz, output 0 averages frames 0..4 (from 0, to 5) and output 1 averages frames 5..10.
            to = std::min(std::max(to, from + 1), frames);
            double sum = 0;
            for (size_t k = from; k < to; ++k) sum += mono[k];
            v = sum / static_cast<double>(to - from);
        } else {
            // When raising the rate, each output interpolates linearly between neighbouring
            // frames, and the last frame is repeated where no next one exists. At 4000 Hz, output
            // 1 lies at 0.5, halfway between frames 0 and 1.
            const double at = static_cast<double>(i) * rate / kDeviceRate;
            const auto k = static_cast<size_t>(at);
            const double frac = at - static_cast<double>(k);
            v = k + 1 < frames ? mono[k] * (1 - frac) + mono[k + 1] * frac : mono[k];
        }
        // Maps [-1, 1] onto unsigned 8-bit: -1 gives 0, 0 gives 128, and 1 gives 256, which is
        // then clamped to 255.
        const long s = std::lround(128.0 + std::clamp(v, -1.0, 1.0) * 128.0);
        out[i] = static_cast<uint8_t>(std::clamp(s, 0L, 255L));
    }
    return MakeDeviceWav(out);
}

// ---------------------------------------------------------------- rules

std::string VoicePlayTarget(const std::string& fieldText, int slot, const std::string& startDir) {
    // Any other text is used as the path unchanged, without joining it to the start directory.
    if (fieldText.empty() || fieldText == InternalSoundText) return SideFilePath(startDir, SoundFileName(slot));
    return fieldText;
}

VoiceSlots::VoiceSlots(ControlSet& controls, View& view, VoiceAudio& audio, std::string startDirectory)
    : controls_(controls), view_(view), audio_(audio), startDir_(std::move(startDirectory)) {
    // The timer is declared disabled with a 1000 ms period; each firing is one Tick.
    countdown_.OnTimer = [this] { Tick(); };
}

std::string VoiceSlots::FieldName(int slot) {
    return ValidSlot(slot) ? VoiceSlotTable()[static_cast<size_t>(slot - 1)].field : std::string();
}

int VoiceSlots::RecordSeconds(int slot) {
    return ValidSlot(slot) ? VoiceSlotTable()[static_cast<size_t>(slot - 1)].recordSeconds : 0;
}

std::string VoiceSlots::SoundPath(int slot) const { return SideFilePath(startDir_, SoundFileName(slot)); }

bool VoiceSlots::ChooseFile(int slot, const std::string& path) {
    if (!ValidSlot(slot)) return false;
    // Only the data tag is checked here; rate, bit depth and channel count are checked when
    // PlanSoundUpload prepares the upload.
    switch (CheckWavFile(path)) {
        case WavCheck::kOk:
            controls_.SetText(FieldName(slot), path);
            return true;
        case WavCheck::kNoDataTag:
            view_.Message(BadSoundFormatMessage());
            break;
        case WavCheck::kUnreadable:
            view_.Message("Cannot open file \"" + path + "\"");
            break;
    }
    // On either failure the field is emptied, so SlotUploadFile then gives nothing to upload for
    // this slot.
    controls_.SetText(FieldName(slot), "");
    return false;
}

void VoiceSlots::Play(int slot) {
    if (!ValidSlot(slot) || recording_ != 0) return;  // a recording holds the players
    if (!audio_.CanPlay()) {
        Status(kNoOutputText);
        return;
    }
    const ControlState* field = controls_.Find(FieldName(slot));
    // A missing field control counts as empty, which plays the slot's own recording.
    audio_.Play(slot, VoicePlayTarget(field ? field->text : std::string(), slot, startDir_));
}

void VoiceSlots::Record(int slot) {
    if (!ValidSlot(slot) || recording_ != 0) return;
    if (!audio_.CanRecord()) {
        Status(kNoInputText);
        return;
    }
    // The recording slot keeps its own Stop button, the only way to end early; every other slot is
    // locked out before the recording starts.
    for (int n = 1; n <= kVoiceSlotCount; ++n) {
        if (n == slot) continue;
        controls_.SetEnabled(VoicePlayButton(n), false);
        controls_.SetEnabled(VoiceStopButton(n), false);
        controls_.SetEnabled(VoiceRecordButton(n), false);
    }
    // If the recording cannot start, the buttons go back to what the devices allow and recording_
    // stays 0.
    if (!audio_.StartRecording(slot, SoundPath(slot))) {
        EnablePlayers();
        Status(kRecordFailedText);
        return;
    }
    recording_ = slot;
    secondsLeft_ = RecordSeconds(slot);
    controls_.SetText(kVoiceCountdownLabel, std::to_string(secondsLeft_));
    controls_.SetVisible(kVoiceCountdownLabel, true);
    countdown_.SetEnabled(false);  // a fresh second
    countdown_.SetEnabled(true);
}

void VoiceSlots::Stop(int slot) {
    if (!ValidSlot(slot)) return;
    if (recording_ != 0) {
        if (slot == recording_) EndRecording();
        return;  // the other players are disabled while recording
    }
    audio_.Stop(slot);
    // No recording runs here, so hiding the label and re-enabling the buttons only restores the
    // idle state.
    HideCountdown();
    EnablePlayers();
}

void VoiceSlots::Tick() {
    // A tick with no recording running just switches the timer off.
    if (recording_ == 0) {
        countdown_.SetEnabled(false);
        return;
    }
    // Decrements first. With 8 seconds the label shows 8, then 7 down to 1, and the eighth tick
    // ends the recording without ever showing 0.
    if (--secondsLeft_ <= 0) {
        EndRecording();
        return;
    }
    controls_.SetText(kVoiceCountdownLabel, std::to_string(secondsLeft_));
}

void VoiceSlots::EndRecording() {
    // The slot is read before recording_ is cleared, because FinishRecording and the field update
    // need it.
    const int slot = recording_;
    countdown_.SetEnabled(false);
    // Cleared before EnablePlayers, so that Play and Record work again afterwards.
    recording_ = 0;
    secondsLeft_ = 0;
    // The other slots' players are stopped before the recording is saved.
    for (int n = 1; n <= kVoiceSlotCount; ++n)
        if (n != slot) audio_.Stop(n);
    audio_.FinishRecording(slot);
    // Setting the field to InternalSoundText makes play and upload use the new recording.
    controls_.SetText(FieldName(slot), InternalSoundText);
    HideCountdown();
    EnablePlayers();
}

void VoiceSlots::HideCountdown() { controls_.SetVisible(kVoiceCountdownLabel, false); }

void VoiceSlots::EnablePlayers() {
    const bool play = audio_.CanPlay();
    const bool record = audio_.CanRecord();
    for (int n = 1; n <= kVoiceSlotCount; ++n) {
        controls_.SetEnabled(VoicePlayButton(n), play);
        // Stop is enabled when either device exists, because it also ends a recording.
        controls_.SetEnabled(VoiceStopButton(n), play || record);
        controls_.SetEnabled(VoiceRecordButton(n), record);
    }
}

void VoiceSlots::ApplyDevices() {
    // During a recording the buttons stay as Record set them, but a missing device is still
    // reported.
    if (recording_ == 0) EnablePlayers();
    const bool play = audio_.CanPlay();
    const bool record = audio_.CanRecord();
    if (!play && !record)
        Status(kNoAudioText);
    else if (!play)
        Status(kNoOutputText);
    else if (!record)
        Status(kNoInputText);
}

void VoiceSlots::Status(const std::string& text) {
    // Does nothing when no OnStatus handler is set.
    if (OnStatus) OnStatus(text);
}

}  // namespace morvane
