// The firmware progress window's core on the link against the simulated
// device in the same process: the identification shown, a refused image
// that sends nothing, the whole chain to the identity read with the window
// closing or handing over to the voice menu, whose blocks then move this
// window's bar, and the FPGA menu entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/firmware_window.h"
#include "app/sound_commands.h"
#include "support/model_link.h"
#include "support/test_support.h"

namespace morvane {
namespace {

struct FirmwareFixture {
    explicit FirmwareFixture(devsim::Options o) : m(o) {
        m.form.LanguageCode = "2";
        core.SetFolders({dir.Path()});
        conns.push_back(core.Visibility().Connect([this](bool shown) { visible = shown; }));
    }
    void PutImage(int slot, uint8_t fill) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", fill);
        std::string text;
        for (size_t i = 0; i < kFirmwareImageSize; ++i) text += pair;
        test::WriteFile(dir.File("slot" + std::to_string(slot) + ".hex"), text);
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& r : m.Requests()) n += r.rfind(prefix, 0) == 0;
        return n;
    }
    std::string Text(const char* name) { return core.Controls()[name].text; }

    test::TempDir dir;
    test::ModelLink m;
    SoundCommands sound{m.link, m.form, m.view, dir.Path()};
    FirmwareWindowCore core{m.link, m.form, m.view, sound};
    bool visible = false;
    std::vector<Connection> conns;
};

devsim::Options FirmwareDevice(int type, int version) {
    devsim::Options o;
    o.typeCode = type;
    o.version = version;
    o.sampleData = false;
    return o;
}

TEST(FirmwareWindowCore, IdentificationFillsTheLabelsAndAMissingImageSendsNothing) {
    FirmwareFixture f(FirmwareDevice('H', 93));
    f.core.OpenFirmwareDownload();
    EXPECT_TRUE(f.visible);
    EXPECT_EQ(f.Text(fwctl::Start), "Download Start (9.5.10) 9.5.10");
    EXPECT_FALSE(f.core.Controls()[fwctl::Start].enabled);
    f.m.RunToIdle();
    EXPECT_EQ(f.Text(fwctl::Processor), "Processor: J10/ Tarvex GSM");
    EXPECT_EQ(f.Text(fwctl::Firmware), "Firmware: 93");
    EXPECT_EQ(f.Text(fwctl::Hardware), "Hardware: 72");  // in the user's language (English here)
    EXPECT_EQ(f.Text(fwctl::Boot), "Boot: 3");
    EXPECT_TRUE(f.core.Controls()[fwctl::Start].enabled);
    EXPECT_FALSE(f.core.Controls()[fwctl::NoNew].visible);
    f.core.DownloadStart();
    f.core.ConvertTimer().Fire();
    ASSERT_EQ(f.m.view.messages.size(), 1u);
    EXPECT_NE(f.m.view.messages[0].find("slot1.hex not found"), std::string::npos) << f.m.view.messages[0];
    f.m.RunToIdle();
    EXPECT_EQ(f.Count("00 F6"), 0);
    EXPECT_EQ(f.m.link.TxCel(), 0);
}

TEST(FirmwareWindowCore, NoNewerImageDisablesTheButtonButTheOldFirmwareItemStillDownloads) {
    FirmwareFixture f(FirmwareDevice('I', 92));  // the Zelbrin image is 9.1
    f.PutImage(3, 0x5A);
    f.core.OpenFirmwareDownload();
    f.m.RunToIdle();
    EXPECT_EQ(f.Text(fwctl::Processor), "Processor: K22/ Zelbrin GSM");
    EXPECT_FALSE(f.core.Controls()[fwctl::Start].enabled);
    EXPECT_TRUE(f.core.Controls()[fwctl::NoNew].visible);
    f.core.DownloadOld();
    f.core.ConvertTimer().Fire();
    f.m.RunUntil([&] { return f.m.link.TxCel() == FirmwareUpdate::kFpgaStart; });
    EXPECT_EQ(f.Count("00 F6 3E 00"), 1);  // the first block (256 times 0x5A sums to 0)
}

TEST(FirmwareWindowCore, TheChainEndsWithTheIdentityAndClosesOrHandsOverToTheVoiceMenu) {
    for (const bool voiceOff : {true, false}) {
        SCOPED_TRACE(voiceOff ? "voice menu download disabled" : "voice menu after the firmware");
        FirmwareFixture f(FirmwareDevice('H', 93));
        f.PutImage(1, 0x11);
        // An 8 kHz 8-bit mono WAV file of 600 samples.
        const std::string header("RIFF\x7C\x02\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0"
                                 "data\x58\x02\0\0",
                                 44);
        test::WriteFile(f.dir.File("MENU_EN.wav"), header + std::string(600, '\x22'));
        f.core.Controls()[fwctl::VoiceOff].checked = voiceOff;
        f.core.OpenFirmwareDownload();
        f.m.RunToIdle();
        f.core.DownloadStart();
        f.core.ConvertTimer().Fire();
        int fpgaProgress = -1;
        Connection c = f.core.ProgressChanged().Connect([&](int pos, int max) {
            if (max == 256) fpgaProgress = pos;
        });
        f.m.RunUntil([&] { return !f.visible; }, 200000);
        EXPECT_FALSE(f.visible);
        EXPECT_EQ(fpgaProgress, 0);
        EXPECT_EQ(f.Count("00 F6 3E 00"), 1);
        EXPECT_EQ(f.Count("F0 F6 3F FF"), 1);  // 240 image bytes 0x11 and the 16 zeros
        EXPECT_EQ(f.Count("00 F9 AA 00 5D A2"), 1);
        const auto mem = f.m.model.ReadRange(0x3E0000, 131072);
        EXPECT_EQ(std::count(mem.begin(), mem.begin() + kFirmwareImageSize, 0x11), long(kFirmwareImageSize));
        EXPECT_EQ(std::count(mem.begin() + kFirmwareImageSize, mem.end(), 0), 16);
        EXPECT_EQ(f.m.link.Engine().ProgressOwner(), 0);
        if (voiceOff) {
            EXPECT_EQ(f.Count("00 F6 20"), 0);
        } else {
            // 600 samples: two whole blocks and the short third one.
            EXPECT_EQ(f.Text(fwctl::Step), "Download VOICE MENU");
            EXPECT_EQ(f.m.model.ReadRange(0x200000, 2)[0], 0x22);
            EXPECT_EQ(f.core.ProgressMax(), 620 / 256);
        }
    }
}

// A device that stops answering in the middle of the blocks: the framed
// transfer after 30 sends of one block, the raw one at its first missing
// block index, without another block after it. No FPGA start either way.
TEST(FirmwareWindowCore, ADeviceThatStopsAcknowledgingGetsNoFpgaStart) {
    const struct {
        int version, slot;
        const char* block;  // the start of a block frame as sent
        int sends;          // block frames sent in all
    } cases[] = {
        // identification, speed switch, 10 blocks answered; block 10 sent 30 times
        {93, 1, "00 F6 3E", 10 + 30},
        // identification, raw transfer start, 10 blocks answered; block 10 sent once
        {80, 6, "11 11 11 11 11 11", 10 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        devsim::Options o = FirmwareDevice('H', c.version);
        o.silentAfter = 12;
        FirmwareFixture f(o);
        f.PutImage(c.slot, 0x11);
        f.core.OpenFirmwareDownload();
        f.m.RunToIdle();
        ASSERT_TRUE(f.core.Controls()[fwctl::Start].enabled);
        f.core.DownloadStart();
        f.core.ConvertTimer().Fire();
        f.m.RunToIdle(200000);
        EXPECT_EQ(f.m.link.TxCel(), 0);
        EXPECT_EQ(f.Count(c.block), c.sends);
        EXPECT_EQ(f.Count("00 F9"), 0);
        ASSERT_FALSE(f.m.view.messages.empty());
        EXPECT_EQ(f.m.view.messages.back(), "ERROR communication!");
        // The chain does not go on later either.
        f.m.RunUntil([] { return false; }, 500);
        EXPECT_EQ(f.Count("00 F9"), 0);
        EXPECT_EQ(f.Count(c.block), c.sends);
    }
}

// The window opened again for another device starts unidentified: the
// image chosen for the last device is not sent to one that has not
// answered.
TEST(FirmwareWindowCore, EveryOpeningStartsFromADeviceNotIdentified) {
    const struct {
        int type, version, slot;
    } cases[] = {
        {'I', 92, 3},  // the Zelbrin image is not newer
        {'N', 90, 2},  // a 4G device of the 9.2.201 line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        FirmwareFixture f(FirmwareDevice(c.type, c.version));
        f.PutImage(c.slot, 0x5A);
        f.core.OpenFirmwareDownload();
        const std::string caption = f.Text(fwctl::Start);
        f.m.RunToIdle();
        ASSERT_TRUE(f.core.Controls()[fwctl::NoNew].visible);
        ASSERT_NE(f.Text(fwctl::Firmware), "?");
        f.core.Exit();
        // The next device does not answer the identification.
        f.m.answer = false;
        f.core.OpenFirmwareDownload();
        EXPECT_EQ(f.Text(fwctl::Firmware), "?");
        EXPECT_EQ(f.Text(fwctl::Start), caption);
        EXPECT_FALSE(f.core.Controls()[fwctl::Start].enabled);
        EXPECT_FALSE(f.core.Controls()[fwctl::NoNew].visible);
        // "Ciklukus Firmware" comes round while the window waits.
        f.core.CyclicFirmware();
        f.core.CycleTimer().Fire();
        f.core.ConvertTimer().Fire();
        f.m.RunUntil([] { return false; }, 200);
        EXPECT_EQ(f.Count("55 F5"), 0);
        EXPECT_EQ(f.Count("00 F6"), 0);
        ASSERT_FALSE(f.m.view.messages.empty());
        EXPECT_EQ(f.m.view.messages.back(), "FAULT FIRMWARE");
    }
}

TEST(FirmwareWindowCore, FpgaEntriesRepeatTheStartWithTheirVariant) {
    FirmwareFixture f(FirmwareDevice('H', 93));
    f.core.FpgaOstrel();
    EXPECT_TRUE(f.visible);
    f.m.RunToIdle(200000);
    EXPECT_EQ(f.Count("00 F9 BB 00 4C B3"), 21);
    EXPECT_EQ(f.Count("00 F8"), 0);  // no identification while the FPGA start runs
    EXPECT_EQ(f.Count("00 00 FE 00"), 1);  // then the identity
    f.core.FormatEvent();
    EXPECT_EQ(f.m.view.messages.back(), "Error / not found password");
}

}  // namespace
}  // namespace morvane
