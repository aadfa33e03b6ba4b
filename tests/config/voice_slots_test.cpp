// Voice message slots: the WAV check of a chosen file, what play plays, the
// recording countdown and its end, stop, missing audio devices, and the
// conversion of recordings into the device's WAV form; the sound slots a
// configurator activation prepares.
#include "config/voice_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "config/configurator.h"
#include "foundation/settings_store.h"
#include "foundation/side_files.h"
#include "foundation/startup.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::TempDir;

// Collects each message the slots show, in order.
struct FakeView : View {
    std::vector<std::string> messages;
    void Message(const std::string& text) override { messages.push_back(text); }
};

// Records what the slots ask of the sound service.
struct FakeAudio : VoiceAudio {
    // Each flag can be switched off by a test. startOk is returned by StartRecording, so a test
    // can make a recording fail to start.
    bool output = true;
    bool input = true;
    bool startOk = true;
    std::vector<std::string> calls;
    bool CanPlay() const override { return output; }
    bool CanRecord() const override { return input; }
    void Play(int slot, const std::string& path) override {
        calls.push_back("play " + std::to_string(slot) + " " + path);
    }
    void Stop(int slot) override { calls.push_back("stop " + std::to_string(slot)); }
    bool StartRecording(int slot, const std::string& saveAs) override {
        calls.push_back("record " + std::to_string(slot) + " " + saveAs);
        return startOk;
    }
    void FinishRecording(int slot) override { calls.push_back("finish " + std::to_string(slot)); }
};

// Writes content as raw bytes and replaces any earlier file. The temporary stream closes at the
// end of the statement, so the file is complete before the next read.
void Spit(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

class VoiceSlotsTest : public ::testing::Test {
protected:
    // Captures status text and gives every slot field a path, so a test can tell a field left
    // alone from one that was rewritten.
    void SetUp() override {
        slots_.OnStatus = [this](const std::string& t) { status_ = t; };
        for (int n = 1; n <= kVoiceSlotCount; ++n) controls_.SetText(VoiceSlots::FieldName(n), "/music/own.wav");
    }
    const std::string& Field(int n) { return controls_[VoiceSlots::FieldName(n)].text; }
    bool Enabled(const std::string& name) { return controls_[name].enabled; }
    // Every button of every slot but `except` has the given state.
    void ExpectPlayers(bool enabled, int except = 0) {
        for (int n = 1; n <= kVoiceSlotCount; ++n) {
            if (n == except) continue;
            EXPECT_EQ(Enabled(VoicePlayButton(n)), enabled) << n;
            EXPECT_EQ(Enabled(VoiceStopButton(n)), enabled) << n;
            EXPECT_EQ(Enabled(VoiceRecordButton(n)), enabled) << n;
        }
    }
    const ControlState& Countdown() { return controls_[kVoiceCountdownLabel]; }

    TempDir dir_;
    ControlSet controls_;
    FakeView view_;
    FakeAudio audio_;
    // Declared after the members it uses, so they are built before slots_ takes them.
    VoiceSlots slots_{controls_, view_, audio_, dir_.Path()};
    std::string status_;
};

TEST(VoiceSlotTable, SlotsFollowTheConfiguratorsFieldsAndLengths) {
    for (int n = 1; n <= kVoiceSlotCount; ++n) {
        EXPECT_EQ(VoiceSlots::FieldName(n), Configurator::kVoiceSlotEdits[static_cast<size_t>(n - 1)]);
        // Slot 1 records for 16 seconds and every other slot for 8.
        EXPECT_EQ(VoiceSlots::RecordSeconds(n), n == 1 ? 16 : 8);
    }
    // Numbers outside the slots give an empty name.
    EXPECT_EQ(VoiceSlots::FieldName(0), "");
    EXPECT_EQ(VoiceSlots::FieldName(8), "");
}

// The "data" tag must lie wholly in the first 256 bytes.
TEST_F(VoiceSlotsTest, ChosenFileIsTakenOnlyWithDataTagInFirst256Bytes) {
    const std::string base(BaseWavBytes().begin(), BaseWavBytes().end());
    struct Case {
        const char* name;
        std::string content;
        bool taken;
        const char* message;
    };
    // A tag at 252 ends exactly at 256 and passes, while one at 253 runs past it and is refused.
    // The match is case-sensitive, and a file of only "data" is enough.
    const Case cases[] = {
        {"base.wav", base, true, nullptr},
        {"tag at 252 ends at byte 256", std::string(252, 'x') + "data" + std::string(100, 0), true, nullptr},
        {"tag at 253 straddles the limit", std::string(253, 'x') + "data" + std::string(100, 0), false,
         "Bad format"},
        {"tag after the first 256 bytes", std::string(300, 'x') + "data", false, "Bad format"},
        {"only the tag", "data", true, nullptr},
        {"empty file", "", false, "Bad format"},
        {"upper case tag", std::string(40, 'x') + "DATA", false, "Bad format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.File("chosen.wav");
        Spit(path, c.content);
        // The field is reset each round, so a refused file must clear it rather than leave the
        // earlier text.
        controls_.SetText("Edit13", "Internal");
        view_.messages.clear();
        EXPECT_EQ(slots_.ChooseFile(3, path), c.taken);
        EXPECT_EQ(Field(3), c.taken ? path : "");
        if (c.message)
            EXPECT_EQ(view_.messages, std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(view_.messages.empty());
    }
    // A file that cannot be read is reported and not taken.
    view_.messages.clear();
    // Unreadable input also clears the field, and the message names the file.
    EXPECT_FALSE(slots_.ChooseFile(3, dir_.File("missing.wav")));
    EXPECT_EQ(Field(3), "");
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_NE(view_.messages[0].find("missing.wav"), std::string::npos);
}

TEST_F(VoiceSlotsTest, PlayTakesTheFieldsPathOrTheSlotsOwnRecording) {
    struct Case {
        int slot;
        std::string field;
        std::string played;
    };
    const Case cases[] = {
        {2, "/music/alarm.wav", "/music/alarm.wav"},
        {2, "Internal", dir_.File("sound2.wav")},
        {7, "Internal", dir_.File("sound7.wav")},
        {5, "", dir_.File("sound5.wav")},
        {1, "internal", "internal"},  // only the exact word stands for the own recording
    };
    for (const Case& c : cases) {
        // Exactly "Internal" or an empty field maps to sound<slot>.wav in the directory. Any other
        // text is played as it stands.
        EXPECT_EQ(VoicePlayTarget(c.field, c.slot, dir_.Path()), c.played);
        controls_.SetText(VoiceSlots::FieldName(c.slot), c.field);
        audio_.calls.clear();
        slots_.Play(c.slot);
        EXPECT_EQ(audio_.calls, std::vector<std::string>{"play " + std::to_string(c.slot) + " " + c.played});
    }
}

// Slot 1 records for 16 seconds, the others for 8: the label counts down
// once a second, and the tick after it showed 1 ends the recording.
TEST_F(VoiceSlotsTest, RecordingCountsDownAndEndsAsInternalRecording) {
    for (int slot : {1, 4}) {
        SCOPED_TRACE(slot);
        const int seconds = slot == 1 ? 16 : 8;
        audio_.calls.clear();
        // The recording is saved to the slot's own sound<slot>.wav in the directory.
        slots_.Record(slot);
        EXPECT_EQ(audio_.calls, std::vector<std::string>{"record " + std::to_string(slot) + " " +
                                                         dir_.File("sound" + std::to_string(slot) + ".wav")});
        EXPECT_EQ(slots_.RecordingSlot(), slot);
        EXPECT_TRUE(slots_.CountdownTimer().Enabled());
        EXPECT_EQ(slots_.CountdownTimer().Interval(), 1000);
        EXPECT_TRUE(Countdown().visible);
        ExpectPlayers(false, slot);
        EXPECT_TRUE(Enabled(VoiceStopButton(slot)));

        // The first entry is read right after Record, so it already shows the full seconds.
        // seconds − 1 fires then bring the label to 1.
        std::vector<std::string> shown{Countdown().text};
        for (int t = 1; t < seconds; ++t) {
            slots_.CountdownTimer().Fire();
            shown.push_back(Countdown().text);
        }
        std::vector<std::string> expected;
        for (int s = seconds; s >= 1; --s) expected.push_back(std::to_string(s));
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(slots_.RecordingSlot(), slot);
        // The field still holds the old path while recording, and changes only when the recording
        // ends.
        EXPECT_EQ(Field(slot), "/music/own.wav");
        // While recording the other players and the recording's own play do nothing.
        audio_.calls.clear();
        slots_.Play(slot);
        slots_.Record(2);
        slots_.Stop(slot == 1 ? 2 : 1);
        EXPECT_TRUE(audio_.calls.empty());

        slots_.CountdownTimer().Fire();
        EXPECT_EQ(slots_.RecordingSlot(), 0);
        EXPECT_FALSE(slots_.CountdownTimer().Enabled());
        EXPECT_EQ(audio_.calls.back(), "finish " + std::to_string(slot));
        // The recording slot gets finish and never stop.
        EXPECT_EQ(std::count(audio_.calls.begin(), audio_.calls.end(), "stop " + std::to_string(slot)), 0);
        EXPECT_EQ(audio_.calls.size(), 7u);  // the six other players stopped, then the save
        EXPECT_EQ(Field(slot), "Internal");
        EXPECT_FALSE(Countdown().visible);
        ExpectPlayers(true);
        EXPECT_EQ(Field(2), "/music/own.wav");  // the other fields stay
    }
}

TEST_F(VoiceSlotsTest, StopSavesOnlyARunningRecording) {
    slots_.Record(6);
    // One tick in, long before the countdown ends.
    slots_.CountdownTimer().Fire();
    // Stop on the recording slot saves early: the same finish, field and UI state as when the
    // countdown runs out.
    slots_.Stop(6);
    EXPECT_EQ(audio_.calls.back(), "finish 6");
    EXPECT_EQ(Field(6), "Internal");
    EXPECT_EQ(slots_.RecordingSlot(), 0);
    EXPECT_FALSE(slots_.CountdownTimer().Enabled());
    EXPECT_FALSE(Countdown().visible);
    ExpectPlayers(true);

    // Stopping a playback leaves the chosen file in the field.
    audio_.calls.clear();
    slots_.Play(3);
    slots_.Stop(3);
    // A playback gets a plain stop and no finish.
    EXPECT_EQ(audio_.calls, (std::vector<std::string>{"play 3 /music/own.wav", "stop 3"}));
    EXPECT_EQ(Field(3), "/music/own.wav");
    ExpectPlayers(true);
}

TEST_F(VoiceSlotsTest, RecordingThatCannotStartGivesThePlayersBack) {
    audio_.startOk = false;
    slots_.Record(2);
    EXPECT_EQ(slots_.RecordingSlot(), 0);
    EXPECT_FALSE(slots_.CountdownTimer().Enabled());
    // A failed start sets this status, and no countdown runs.
    EXPECT_EQ(status_, "Voice recording could not start");
    ExpectPlayers(true);
    EXPECT_EQ(Field(2), "/music/own.wav");
}

TEST_F(VoiceSlotsTest, MissingAudioDevicesDisableTheirButtonsAndSaySo) {
    struct Case {
        bool output, input;
        const char* statusWord;  // part of the status text, "" for none
    };
    const Case cases[] = {
        {false, false, "No audio device"},
        {false, true, "output"},
        {true, false, "input"},
        {true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.output) + std::to_string(c.input));
        audio_.output = c.output;
        audio_.input = c.input;
        audio_.calls.clear();
        status_.clear();
        slots_.ApplyDevices();
        // Output and input are reported separately, and when both are missing one shared text is
        // shown.
        if (*c.statusWord)
            EXPECT_NE(status_.find(c.statusWord), std::string::npos) << status_;
        else
            EXPECT_EQ(status_, "");
        for (int n = 1; n <= kVoiceSlotCount; ++n) {
            EXPECT_EQ(Enabled(VoicePlayButton(n)), c.output);
            EXPECT_EQ(Enabled(VoiceRecordButton(n)), c.input);
        }
        // Commands the devices do not allow reach no player.
        slots_.Play(1);
        slots_.Record(1);
        // Play reaches the audio only with an output and Record only with an input, so the call
        // count is the sum of the two flags.
        EXPECT_EQ(audio_.calls.size(), static_cast<size_t>(c.output) + static_cast<size_t>(c.input));
        // A recording that did start is stopped, so the next case begins with no slot recording.
        if (slots_.RecordingSlot()) slots_.Stop(1);
    }
}

// ---------------------------------------------------------------- conversion

std::vector<uint8_t> Wav(int format, int channels, int rate, int bits, const std::vector<uint8_t>& data,
                         uint32_t dataSize) {
    // Builds a RIFF/WAVE file with a 16-byte fmt chunk, an empty LIST/INFO chunk and the data
    // chunk. The data size is passed separately, so a test can write a wrong one.
    std::vector<uint8_t> w;
    auto le = [&w](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&w](const char* t) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(t[i]));
    };
    // Bytes per frame; for example 2 channels × 16 bits gives 4.
    const int align = channels * (bits / 8);
    tag("RIFF");
    // The RIFF size counts "WAVE" (4), the fmt chunk (8 + 16), the LIST chunk (8 + 4) and the data
    // header (8), plus the samples.
    le(static_cast<uint32_t>(4 + 24 + 12 + 8 + data.size()), 4);
    tag("WAVE");
    tag("fmt ");
    le(16, 4);
    le(static_cast<uint32_t>(format), 2);
    le(static_cast<uint32_t>(channels), 2);
    le(static_cast<uint32_t>(rate), 4);
    le(static_cast<uint32_t>(rate * align), 4);
    le(static_cast<uint32_t>(align), 2);
    le(static_cast<uint32_t>(bits), 2);
    tag("LIST");  // a chunk before the data, as recorders write
    le(4, 4);
    tag("INFO");
    tag("data");
    le(dataSize, 4);
    w.insert(w.end(), data.begin(), data.end());
    return w;
}

// Repeats one frame's bytes count times.
std::vector<uint8_t> Frames(int count, const std::vector<uint8_t>& frame) {
    std::vector<uint8_t> d;
    for (int i = 0; i < count; ++i) d.insert(d.end(), frame.begin(), frame.end());
    return d;
}

TEST(ToDeviceWav, ConvertsRecordingsTo8kMono8Bit) {
    // Copies the float's bits and emits them low byte first.
    auto f32 = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, 4);
        return std::vector<uint8_t>{uint8_t(b), uint8_t(b >> 8), uint8_t(b >> 16), uint8_t(b >> 24)};
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> wav;
        size_t samples;
        uint8_t value;
    };
    const Case cases[] = {
        // 16-bit stereo at 16 kHz, both channels at half scale: 100 ms.
        {"pcm16 stereo 16k", Wav(1, 2, 16000, 16, Frames(1600, {0x00, 0x40, 0x00, 0x40}), 6400), 800, 192},
        // Channels are mixed: +half and -half give silence.
        {"pcm16 opposite channels", Wav(1, 2, 8000, 16, Frames(80, {0x00, 0x40, 0x00, 0xC0}), 320), 80, 128},
        {"pcm8 mono 8k", Wav(1, 1, 8000, 8, Frames(80, {0x20}), 80), 80, 0x20},
        {"float 48k", Wav(3, 1, 48000, 32, Frames(480, f32(-1.0f)), 1920), 80, 0},
        {"pcm24 mono 4k", Wav(1, 1, 4000, 24, Frames(40, {0, 0, 0x80}), 120), 80, 0},
        {"pcm32 mono 8k full scale", Wav(1, 1, 8000, 32, Frames(8, {0xFF, 0xFF, 0xFF, 0x7F}), 32), 8, 255},
        // A recording whose size field was never filled in.
        {"unfinalised data size", Wav(1, 1, 8000, 16, Frames(40, {0, 0}), 0xFFFFFFFF), 40, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = ToDeviceWav(c.wav);
        ASSERT_TRUE(out);
        // The device form is a 44-byte header plus one byte per sample at 8 kHz, padded to an even
        // length. For example, 1600 frames at 16 kHz are 100 ms, which gives 800 samples.
        ASSERT_EQ(out->size(), 44 + c.samples + (c.samples & 1));
        // For example, 0x4000 is half of full scale, so 128 + 64 = 192. Full negative scale in the
        // float and 24-bit cases gives 0, and positive full scale gives 255.
        EXPECT_EQ(*out, MakeDeviceWav(std::vector<uint8_t>(c.samples, c.value)));
    }
    // The device form of base.wav is base.wav itself.
    EXPECT_EQ(ToDeviceWav(BaseWavBytes()), BaseWavBytes());
}

TEST(ToDeviceWav, RefusesWhatIsNotPcmWav) {
    const std::vector<uint8_t> good = Wav(1, 1, 8000, 16, Frames(8, {0, 0}), 16);
    auto without = [&good](size_t at, uint8_t v) {
        auto w = good;
        w[at] = v;
        return w;
    };
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(good.begin(), good.begin() + 30),  // cut inside the format chunk
        without(0, 'X'),     // not RIFF
        without(8, 'X'),     // not WAVE
        without(20, 2),      // ADPCM
        without(22, 0),      // no channels
        without(34, 64),     // 64-bit integer samples
        without(43, 0x7F),   // the "LIST" chunk claims more than the file holds
    };
    // The unmodified file is accepted, so each refusal below comes from its one changed byte.
    ASSERT_TRUE(ToDeviceWav(good));
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(ToDeviceWav(bad[i])) << i;
}

// The configurator's activation rewrites "base.wav", marks the slots whose
// sound file exists as "Internal" and fills in the settings left empty.
TEST(ConfiguratorActivation, PreparesTheSoundSlotsAndTheStartValues) {
    test::TempDir dir;
    // Points the settings store at a file in the temporary directory for this scope, so no real
    // settings are read or written.
    test::ScopedEnv store("MORVANE_SETTINGS", dir.File("settings.ini"));
    {
        std::FILE* f = std::fopen(dir.File("sound3.wav").c_str(), "wb");
        std::fputs("not really a sound", f);
        std::fclose(f);
        f = std::fopen(dir.File("base.wav").c_str(), "wb");  // a damaged base sound is rewritten
        std::fputs("x", f);
        std::fclose(f);
    }
    Configurator form(RegistryKey());
    form.Activate(dir.Path());
    // The one-byte base.wav is replaced by an 844-byte file, and the missing sound1.wav is created
    // at the same size.
    EXPECT_EQ(test::ReadFile(dir.File("base.wav")).size(), 844u);
    // The existing sound3.wav is left untouched, even though it is not valid audio.
    EXPECT_EQ(test::ReadFile(dir.File("sound3.wav")), "not really a sound");
    EXPECT_EQ(test::ReadFile(dir.File("sound1.wav")).size(), 844u);
    EXPECT_EQ(form.Controls()["Edit13"].text, "Internal");  // slot 3
    EXPECT_EQ(form.Controls()["Edit16"].text, "");          // slot 1 was created now
    // These keys were empty, so activation wrote their start values.
    EXPECT_EQ(SettingsStore::Read(RegistryKey(), "mode"), "0");
    EXPECT_EQ(SettingsStore::Read(RegistryKey(), "company"), "Qal");
    EXPECT_EQ(SettingsStore::Read(RegistryKey(), "monitor"), "2");
}

}  // namespace
}  // namespace morvane
