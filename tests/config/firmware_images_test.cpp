// The processor identification table with the version comparison, the image
// text conversion and its refusals, the slot of each firmware kind, and the
// sound uploads' preparation (files, header skip, pages, the 0xFF rule).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "config/firmware_images.h"
#include "config/sound_uploads.h"
#include "foundation/language.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using namespace std::string_literals;

// The offer is enabled when b2 does not exceed the image's number, and noNewFirmware is set when
// it does. Quendor at 95 is offered against b2 95 but not against 96. A kind of 0 with a bare
// "Processor:" label means no match, and no offer.
TEST(FirmwareIdentification, TableAndVersionComparison) {
    struct Case {
        int b0, b1, b2;
        bool a7672, recovery;
        const char* label;
        int kind;
        bool enabled, noNew;
        const char* caption;
    } cases[] = {
        // "Q": any b0 is processor 10; compared with the Quendor image (95).
        {3, 'Q', 95, true, false, "Processor: J10/Quendor_4G", 13, true, false, ""},
        {10, 'Q', 96, true, false, "Processor: J10/Quendor_4G", 13, false, true, ""},
        {10, 'H', 93, true, false, "Processor: J10/ Tarvex GSM", 10, true, false, ""},
        {10, 'H', 96, true, false, "Processor: J10/ Tarvex GSM", 10, false, true, ""},
        // "N" with the A7672 box reports b0 + 16; 4G: compared with the 4G
        // image (95), and before 9.3 the device runs the 9.2.201 line.
        {26, 'N', 94, true, false, "Processor: J10/ Tarvex GSM 4G", 15, true, false, ""},
        {26, 'N', 95, true, false, "Processor: J10/ Tarvex GSM 4G", 15, true, false, ""},
        {26, 'N', 92, true, false, "Processor: J10/ Tarvex GSM 4G", 15, false, true, "Sw: 9.2.201"},
        {10, 'N', 96, false, false, "Processor: J10/ Tarvex GSM 4G", 15, false, true, "Sw: 9.2.201"},
        {26, 'N', 94, false, false, "Processor:26", 0, false, false, ""},
        {11, 'X', 50, true, false, "Processor: J11", 11, true, false, ""},
        {12, 'I', 91, true, false, "Processor: K22/ Zelbrin GSM", 12, true, false, ""},
        {12, 'I', 92, true, false, "Processor: K22/ Zelbrin GSM", 12, false, true, ""},
        {10, 'K', 90, true, false, "Processor: J10/ Halvoret GSM", 14, true, false, ""},
        // The Zarir image has no version number: never newer.
        {10, 'L', 90, true, false, "Processor: J10/ Tarvex GSM", 9, false, true, ""},
        // 200: a 4G device that starts the download at once, when it is offered.
        {10, 200, 94, true, false, "Processor: J10/ Tarvex GSM 4G", 15, true, false, ""},
        {10, 200, 99, true, false, "Processor: J10/ Tarvex GSM 4G", 15, false, true, "Sw: 9.2.201"},
        {13, 'H', 90, true, false, "Processor:13", 0, false, false, ""},
        // Recovery devices (29, 68): no product names, no comparison.
        {10, 'Q', 99, true, true, "Processor: J10/Quendor_4G", 13, true, false, ""},
        {10, 'N', 99, true, true, "Processor: J10", 15, true, false, ""},
        {12, 'I', 99, true, true, "Processor: K22", 12, true, false, ""},
        {10, 'K', 90, true, true, "Processor: ???", 0, false, false, ""},
    };
    // A default FirmwareVersions holds the edition's numbers, as no manifest is parsed here.
    const FirmwareVersions versions;
    for (const Case& c : cases) {
        // Labels repeat across cases, so b1 and b2 are added to tell failures apart.
        SCOPED_TRACE(std::string(c.label) + " b1=" + std::to_string(c.b1) + " b2=" + std::to_string(c.b2));
        const ProcessorMatch m = MatchProcessor({uint8_t(c.b0), uint8_t(c.b1), uint8_t(c.b2), 1}, c.a7672, c.recovery);
        EXPECT_EQ(m.label, c.label);
        EXPECT_EQ(m.kind, c.kind);
        const DownloadOffer o = OfferDownload(m, versions);
        EXPECT_EQ(o.enabled, c.enabled);
        EXPECT_EQ(o.noNewFirmware, c.noNew);
        EXPECT_EQ(o.caption, c.caption);
    }
}

// The manifest gives family;text;number on each line and skips '#' lines. A family it leaves out
// keeps the edition's number, and an empty number is allowed.
TEST(FirmwareIdentification, ManifestVersionsDecide) {
    FirmwareVersions v;
    v.Parse("# families\nTarvex;9.6.1;96\nZarir;92_3_debug;\n");
    EXPECT_EQ(v.Find("Tarvex")->text, "9.6.1");
    EXPECT_EQ(v.Find("Quendor")->number, 95);  // not named: the edition's
    const ProcessorMatch m = MatchProcessor({10, 'H', 96, 0}, true, false);
    // With Tarvex raised to 96, b2 96 is now offered; against the edition's number the same device
    // was not.
    EXPECT_TRUE(OfferDownload(m, v).enabled);
    EXPECT_EQ(DownloadStartCaption(v), "Download Start (9.6.1)");
    // Zarir's entry has text but no number, so only its text is appended. Quendor, not named in
    // this manifest, adds nothing.
    EXPECT_EQ(DownloadStartCaptionFor("X", 'L', v), "X 92_3_debug");
    EXPECT_EQ(DownloadStartCaptionFor("X", 'Q', v), "X");
}

TEST(FirmwareIdentification, AMalformedManifestLineIsAnErrorNamingTheLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"Tarvex;;\n", "versions.txt line 1: no version text for Tarvex"},
        {"# ok\nQuendor;9.6.0;96\nTarvex;9.5.10;abc\n", "line 3: the version number of Tarvex \"abc\""},
        {"Tarvex;9.5.10;1000\n", "line 1: the version number of Tarvex \"1000\""},
        {"\nTarvex 9.5.10\n", "line 2: \"Tarvex 9.5.10\" is not"},
        {"Tarvex;9.5.10;95;x\n", "line 1: \"Tarvex;9.5.10;95;x\" is not"},
        {";9.5.10;95\n", "line 1: no family"},
        {"Tarvex;9.6.0;96\r\nTarvex;9.5.10;95\r\n", "line 2: Tarvex is named again (first on line 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FirmwareVersions v;
        // Parse fails as a whole: the well-formed Quendor line of the second case is not taken
        // either, so both families keep 95.
        EXPECT_FALSE(v.Parse(c.text));
        EXPECT_NE(v.Error().find(c.error), std::string::npos) << v.Error();
        // Nothing of a malformed manifest is taken.
        EXPECT_EQ(v.Find("Tarvex")->number, 95);
        EXPECT_EQ(v.Find("Quendor")->number, 95);
    }
}

// A FIFO and a link to /dev/zero are both reported as not a regular file. A file one byte over
// kFirmwareTextMaxBytes is reported as larger than that.
TEST(FirmwareImageText, OnlyBoundedRegularFilesAreRead) {
    test::TempDir dir;
    const std::string fifo = dir.File("slot1.hex");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.File("slot2.hex").c_str()), 0);
    test::WriteFile(dir.File("slot3.hex"), std::string(kFirmwareTextMaxBytes + 1, '0'));
    for (const int slot : {1, 2, 3}) {
        SCOPED_TRACE(slot);
        const FirmwareImage img = LoadFirmwareSlot(slot, {dir.Path()});
        EXPECT_FALSE(img.ok);
        EXPECT_NE(img.message.find(FirmwareSlotFileName(slot) + ": " + (slot == 3 ? "larger than" : "not a regular file")),
                  std::string::npos)
            << img.message;
    }
    // The manifest: a FIFO is an error, not a wait; a folder without one keeps the edition's versions.
    ASSERT_EQ(::mkfifo(dir.File("versions.txt").c_str(), 0600), 0);
    FirmwareVersions v;
    // LoadFirst passes over the folder that does not exist and stops at the FIFO with an error
    // instead of reading it.
    v.LoadFirst({dir.File("none"), dir.Path()});
    EXPECT_NE(v.Error().find(dir.File("versions.txt") + ": not a regular file"), std::string::npos) << v.Error();
    FirmwareVersions edition;
    // A missing manifest is no error: the edition's numbers stay, with Zelbrin at 91.
    edition.LoadFirst({dir.File("none")});
    EXPECT_EQ(edition.Error(), "");
    EXPECT_EQ(edition.Find("Zelbrin")->number, 91);
}

TEST(FirmwareImageText, ConversionSkipsControlCharactersAndTakesEveryPair) {
    // Hex digits are read in either case and CR and LF are skipped, so the CR LF between 1b and FF
    // still gives 0A 1B FF.
    EXPECT_EQ(*ConvertFirmwareText("0A1b\r\nFF"), (std::vector<uint8_t>{0x0A, 0x1B, 0xFF}));
    // A pair across a line break; the last pair is taken too.
    EXPECT_EQ(*ConvertFirmwareText("0\r\nA\n12"), (std::vector<uint8_t>{0x0A, 0x12}));
    // An odd character at the end is no pair.
    EXPECT_EQ(*ConvertFirmwareText("ABC"), (std::vector<uint8_t>{0xAB}));
    // More than eight characters looked at for one pair end the text.
    EXPECT_EQ(*ConvertFirmwareText("AB1\r\n\r\n\r\n\r\n2"), (std::vector<uint8_t>{0xAB}));
    // On failure the result is empty and why names the output byte. AB is byte 0, so the bad pair
    // after it is byte 1.
    std::string why;
    EXPECT_FALSE(ConvertFirmwareText("AB G1", &why));
    EXPECT_NE(why.find("byte 1"), std::string::npos) << why;
}

TEST(FirmwareImageText, SlotsAndRefusals) {
    // The slot comes from the kind and the two numbers: kind 10 takes slot 1 when both are 93, and
    // slot 6 when the first is 92. A result of 0 means no image for the device, and kind 11 gives
    // -1.
    EXPECT_EQ(FirmwareSlotFor(10, 93, 93), 1);
    EXPECT_EQ(FirmwareSlotFor(10, 92, 93), 6);
    EXPECT_EQ(FirmwareSlotFor(15, 95, 93), 2);
    EXPECT_EQ(FirmwareSlotFor(15, 95, 92), 0);  // slot 7 holds no image
    EXPECT_EQ(FirmwareSlotFor(9, 95, 93), 0);
    EXPECT_EQ(FirmwareSlotFor(11, 95, 93), -1);
    EXPECT_EQ(FirmwareSlotFor(13, 95, 93), 4);

    test::TempDir dir;
    std::string text;
    // Every 40th byte is FF followed by CR LF, so byte 39 is 0xFF and the line breaks are skipped
    // on load.
    for (size_t i = 0; i < kFirmwareImageSize; ++i) text += i % 40 == 39 ? "FF\r\n" : "0F";
    test::WriteFile(dir.File("slot4.hex"), text);
    FirmwareImage img = LoadFirmwareSlot(4, {dir.File("none"), dir.Path()});
    ASSERT_TRUE(img.ok) << img.message;
    EXPECT_EQ(img.bytes.size(), kFirmwareImageSize);
    EXPECT_EQ(img.bytes[39], 0xFF);
    // Two more digits make one byte too many: the message counts 131057, one over
    // kFirmwareImageSize.
    test::WriteFile(dir.File("slot4.hex"), text + "00");
    img = LoadFirmwareSlot(4, {dir.Path()});
    EXPECT_FALSE(img.ok);
    EXPECT_NE(img.message.find(dir.File("slot4.hex") + ": 131057 bytes"), std::string::npos) << img.message;
    img = LoadFirmwareSlot(5, {dir.Path()});
    EXPECT_FALSE(img.ok);
    EXPECT_NE(img.message.find("slot5.hex not found"), std::string::npos) << img.message;
    // In the user's language, with the file and the folders filled in.
    SetCurrentLanguage(2);
    img = LoadFirmwareSlot(5, {dir.Path()});
    SetCurrentLanguage(kLanguageEnglish);
    // The expected text fills %2 with the folder and %1 with the file name, as the load does.
    std::string german = TrIn(2, "FirmwareTexts|ImageNotFound", "");
    ASSERT_NE(german.find("%2"), std::string::npos);
    german.replace(german.find("%2"), 2, dir.Path());
    german.replace(german.find("%1"), 2, "slot5.hex");
    EXPECT_EQ(img.message, german);
}

// Builds a RIFF WAVE file with 44 header bytes: a 16-byte PCM fmt chunk for one channel, 8000
// samples per second (0x1F40) and 8 bits. Then come extraHeader filler bytes, a little-endian data
// size and n sample bytes of 0x55. The RIFF size field is left zero.
std::string Wav8k(size_t n, size_t extraHeader = 0) {
    std::string h = "RIFF\0\0\0\0WAVEfmt "s + std::string("\x10\0\0\0\x01\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0", 20);
    h += std::string(extraHeader, 'x');
    const std::string size = {char(n & 0xFF), char(n >> 8 & 0xFF), char(n >> 16 & 0xFF), char(n >> 24 & 0xFF)};
    return h + "data" + size + std::string(n, '\x55');
}

TEST(SoundUploadPlans, FilesPagesAndTheFFRule) {
    test::TempDir dir;
    test::WriteFile(dir.File("SOUND2.WAV"), Wav8k(600));
    // "Internal" finds the slot's file whatever the letter case.
    const auto file = SlotUploadFile(2, "Internal", dir.Path());
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, dir.File("SOUND2.WAV"));
    EXPECT_FALSE(SlotUploadFile(2, "", dir.Path()));
    // With no extra header the samples start at byte 44; length is the data chunk's size, 600.
    SoundPlanResult r = PlanSoundUpload(SoundUpload::kSlot, 2, *file, dir.Path(), "1");
    ASSERT_TRUE(r.plan) << r.message;
    EXPECT_EQ(r.plan->offset, 44);
    EXPECT_EQ(r.plan->page, 0x300);
    EXPECT_EQ(r.plan->blocks, 255);
    EXPECT_EQ(r.plan->keepFF, false);
    EXPECT_EQ(r.plan->length, 600);

    // The voice menu by language; "unchanged" 0xFF rule; the bar in whole blocks.
    for (const auto& [code, name] : {std::pair{"4", "MENU_IT.wav"}, {"0", "MENU_HU.wav"}, {"2", "MENU_EN.wav"}}) {
        test::WriteFile(dir.File(name), Wav8k(1000));
        // The language code picks the file (4 gives MENU_IT, 0 gives MENU_HU, 2 gives MENU_EN),
        // and each one goes to page 0x2000.
        r = PlanSoundUpload(SoundUpload::kVoiceMenu, 0, "", dir.Path(), code);
        ASSERT_TRUE(r.plan) << r.message;
        EXPECT_EQ(r.plan->path, dir.File(name));
        EXPECT_EQ(r.plan->page, 0x2000);
        EXPECT_EQ(r.plan->blocks, 4351);
        EXPECT_FALSE(r.plan->keepFF.has_value());
        // progressMax counts whole 256-byte blocks of the file: 44 header bytes plus 1000 samples
        // make 1044, which gives 4.
        EXPECT_EQ(r.plan->progressMax, 1044 / 256);
    }
    // "Write ALL": no header search, 0xFF kept.
    test::WriteFile(dir.File("SOUNDall.wav"), std::string(3583 * 256, '\xFF'));
    r = PlanSoundUpload(SoundUpload::kWriteAll, 0, "", dir.Path(), "1");
    ASSERT_TRUE(r.plan) << r.message;
    EXPECT_EQ(r.plan->offset, 0);
    EXPECT_EQ(r.plan->page, 256);
    EXPECT_EQ(r.plan->blocks, 3583);
    EXPECT_EQ(r.plan->keepFF, true);
    // "data" past the first 256 bytes; a missing file.
    test::WriteFile(dir.File("late.wav"), Wav8k(10, 230));
    r = PlanSoundUpload(SoundUpload::kSlot, 3, dir.File("late.wav"), dir.Path(), "1");
    EXPECT_FALSE(r.plan);
    EXPECT_EQ(r.message, "Bad format");
    r = PlanSoundUpload(SoundUpload::kSlot, 3, dir.File("gone.wav"), dir.Path(), "1");
    EXPECT_FALSE(r.plan);
    EXPECT_NE(r.message.find("gone.wav"), std::string::npos);
}

TEST(SoundUploadPlans, TestSoundsComeFromTheTemporaryFolderAndOtherFormatsAreNamed) {
    test::TempDir dir;
    test::ScopedEnv tmp("TMPDIR", dir.Path());
    std::string wav = Wav8k(300);
    test::WriteFile(dir.File("dtmf.wav"), wav);
    // The DTMF sound is found in TMPDIR; the folder argument, here one that does not exist, is not
    // used for it.
    SoundPlanResult r = PlanSoundUpload(SoundUpload::kDtmf, 0, "", "/nonexistent", "1");
    ASSERT_TRUE(r.plan) << r.message;
    EXPECT_EQ(r.plan->path, dir.File("dtmf.wav"));
    EXPECT_EQ(r.plan->page, 0xFE0);
    EXPECT_EQ(r.plan->testChainStep, 3);
    EXPECT_EQ(r.plan->length, 300);
    // Byte 24 is the low byte of the sample rate: 0x1F22 is 7970.
    wav[24] = 0x22;  // 7970 Hz
    test::WriteFile(dir.File("dtmf.wav"), wav);
    r = PlanSoundUpload(SoundUpload::kDtmf, 0, "", "/nonexistent", "1");
    EXPECT_FALSE(r.plan);
    EXPECT_EQ(r.message, "Sound file format: 8Khz, 8bit, mono, PCM");
    EXPECT_EQ(r.reason, "the file has 7970 samples per second");
}

}  // namespace
}  // namespace morvane
