// morvane-cli firmware and sound against the simulated device on a
// pseudo-terminal: a framed download of a synthetic image into the device's
// memory from page 0x3E00 with the FPGA start and the identity read after
// it, acknowledgements lost or damaged on the way, a device that stops
// answering, the legacy transfer's 255 blocks, the read-back check, images
// refused before anything is sent and the exit status 7 of a device whose
// firmware is not older than the image; the sound slots, "Write ALL" and
// "Read ALL".
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/sim_process.h"
#include "support/test_support.h"

namespace morvane {
namespace {

constexpr size_t kImageSize = 131056;
constexpr uint32_t kImageBase = 0x3E0000;

std::string HexText(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        s += digits[b >> 4];
        s += digits[b & 15];
        if (i % 32 == 31) s += "\r\n";  // line breaks are skipped by the conversion
    }
    return s;
}

// A synthetic image: random bytes ending in a run of 0xFF.
std::string SyntheticImage(unsigned seed) {
    std::mt19937 rng(seed);
    std::string b(kImageSize, '\xFF');
    for (size_t i = 0; i < kImageSize - 3000; ++i) b[i] = static_cast<char>(rng() & 0xFF);
    return b;
}

class CliFirmware : public ::testing::Test {
protected:
    void SetUp() override { ::mkdir(dir.File("fw").c_str(), 0700); }
    void StartDevice(std::vector<std::string> args) {
        args.insert(args.end(), {"--log", dir.File("device.log"), "--save", dir.File("memory.bin"), "--exit-after",
                                 "120", "--seed", "7", "--no-sample"});
        ASSERT_TRUE(sim.Start(args, test::BinDir() + "/morvane-devsim")) << sim.Error();
    }
    // The device's memory once it has stopped.
    std::string Memory() {
        sim.Stop();
        return test::ReadFile(dir.File("memory.bin"));
    }
    // Requests by name, in order: the bytes as hexadecimal text.
    std::vector<std::string> Requests(const std::string& name) const {
        std::vector<std::string> out;
        const std::string log = test::ReadFile(dir.File("device.log"));
        for (size_t start = 0; start < log.size();) {
            size_t end = log.find('\n', start);
            if (end == std::string::npos) end = log.size();
            const std::string line = log.substr(start, end - start);
            const size_t tab = line.find('\t');
            if (tab != std::string::npos && line.compare(tab + 1, name.size() + 1, name + "\t") == 0)
                out.push_back(line.substr(tab + name.size() + 2));
            start = end + 1;
        }
        return out;
    }
    // The names of the requests in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        const std::string log = test::ReadFile(dir.File("device.log"));
        for (size_t start = 0; start < log.size();) {
            size_t end = log.find('\n', start);
            if (end == std::string::npos) end = log.size();
            const std::string line = log.substr(start, end - start);
            const size_t a = line.find('\t'), b = line.find('\t', a + 1);
            if (a != std::string::npos && b != std::string::npos) out.push_back(line.substr(a + 1, b - a - 1));
            start = end + 1;
        }
        return out;
    }
    void PutSlot(int slot, const std::string& bytes) {
        test::WriteFile(dir.File("fw/slot" + std::to_string(slot) + ".hex"), HexText(bytes));
    }
    test::ProgramResult Cli(std::vector<std::string> args, int timeoutMs = 120000) {
        args.insert(args.begin(), {test::BinDir() + "/morvane-cli", "--port", sim.PortPath(), "--timeout", "10"});
        std::vector<std::string> env = test::ProgramEnv(dir);
        env.push_back("MORVANE_FIRMWARE_DIR=" + dir.File("fw"));
        env.push_back("TMPDIR=" + dir.Path());
        return test::RunProgram(args, env, timeoutMs);
    }

    test::TempDir dir;
    SimProcess sim;
};

// The page numbers of the page writes the device took.
std::vector<int> PagesOf(const std::vector<std::string>& writes) {
    std::vector<int> pages;
    for (const std::string& w : writes) pages.push_back(std::stoi(w.substr(6, 2), nullptr, 16) << 8 | std::stoi(w.substr(9, 2), nullptr, 16));
    return pages;
}

TEST_F(CliFirmware, FramedDownloadLeavesTheImageFromPage3E00ThenStartsTheFpga) {
    const std::string image = SyntheticImage(1);
    PutSlot(1, image);  // kind 10 with firmware 93 or later
    StartDevice({"--type", "H", "--version", "93"});
    const test::ProgramResult r = Cli({"firmware"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "processor=J10/ Tarvex GSM firmware=93 hardware=72 boot=3\ndone\n");
    const std::string mem = Memory();
    ASSERT_EQ(mem.size(), 0x400000u);
    EXPECT_EQ(mem.substr(kImageBase, kImageSize), image);
    EXPECT_EQ(mem.substr(kImageBase + kImageSize, 16), std::string(16, '\0'));
    const std::vector<int> pages = PagesOf(Requests("page write"));
    ASSERT_EQ(pages.size(), 512u);
    EXPECT_EQ(pages.front(), 0x3E00);
    EXPECT_EQ(pages.back(), 0x3FFF);
    // The speed switch before the blocks, the FPGA start after them, then the identity.
    std::vector<std::string> names = Names();
    std::erase(names, "page write");
    EXPECT_EQ(names, (std::vector<std::string>{"probe", "version read", "processor identification", "speed switch",
                                               "FPGA start", "version read"}));
    EXPECT_EQ(Requests("FPGA start"), std::vector<std::string>{"00 F9 AA 00 5D A2"});
}

TEST_F(CliFirmware, LostOrDamagedAcknowledgementsGetTheSameBlockAgain) {
    const std::string image = SyntheticImage(2);
    PutSlot(1, image);
    StartDevice({"--type", "H", "--version", "93", "--drop-ack", "0.03", "--corrupt-ack", "0.03"});
    const test::ProgramResult r = Cli({"firmware"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string mem = Memory();
    EXPECT_EQ(mem.substr(kImageBase, kImageSize), image);
    const std::vector<int> pages = PagesOf(Requests("page write"));
    EXPECT_GT(pages.size(), 520u);  // the seed meets faults
    // Every block after a lost acknowledgement is the same block again.
    for (size_t i = 1; i < pages.size(); ++i)
        ASSERT_TRUE(pages[i] == pages[i - 1] || pages[i] == pages[i - 1] + 1) << "at write " << i;
    EXPECT_EQ(Requests("FPGA start").size(), 1u);
}

TEST_F(CliFirmware, ADeviceThatStopsAnsweringEndsWithErrorCommunication) {
    PutSlot(1, SyntheticImage(3));
    // probe, version read, identification, speed switch and 20 blocks are answered.
    StartDevice({"--type", "H", "--version", "93", "--silent-after", "24"});
    const test::ProgramResult r = Cli({"--trace", dir.File("trace.txt"), "firmware"});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("ERROR communication!"), std::string::npos) << r.err;
    EXPECT_TRUE(Requests("FPGA start").empty());
    // Block 20 goes out 30 times, then the download stops: counted where the
    // tool sends, as the port is closed right after the last send and the
    // terminal pair may not hand that one to the device first.
    const std::string block20 = Requests("unanswered (silent) page write").at(0).substr(0, 11);
    ASSERT_EQ(block20.substr(3), "F6 3E 14");
    const std::string trace = test::ReadFile(dir.File("trace.txt"));
    size_t sent = 0, otherBlocks = 0;
    for (size_t at = trace.find(" TX "); at != std::string::npos; at = trace.find(" TX ", at + 1)) {
        const size_t bytes = trace.find(' ', trace.find("TxCel=", at)) + 1;
        if (trace.compare(bytes, 11, block20) == 0) ++sent;
        else if (trace.compare(bytes + 3, 5, "F6 3E") == 0 && trace.compare(bytes + 9, 2, "14") > 0) ++otherBlocks;
    }
    EXPECT_EQ(sent, 30u);
    EXPECT_EQ(otherBlocks, 0u);
    const std::vector<std::string> unanswered = Requests("unanswered (silent) page write");
    EXPECT_LE(unanswered.size(), 30u);
    for (const std::string& w : unanswered) EXPECT_EQ(w.substr(0, 11), block20);
    EXPECT_EQ(r.out, "processor=J10/ Tarvex GSM firmware=93 hardware=72 boot=3\n");
}

TEST_F(CliFirmware, LegacyTransferSends255BlocksThenStartsTheFpga) {
    const std::string image = SyntheticImage(4);
    PutSlot(6, image);  // kind 10 below firmware 93
    StartDevice({"--type", "H", "--version", "80"});
    const test::ProgramResult r = Cli({"firmware", "--verify"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Requests("legacy transfer start"), std::vector<std::string>{"00 FA 3E 00 C8 37"});
    EXPECT_EQ(Requests("raw block").size(), 255u);
    EXPECT_EQ(Requests("page read").size(), 255u);  // the read-back of what was sent
    EXPECT_EQ(Requests("FPGA start").size(), 1u);
    const std::string mem = Memory();
    EXPECT_EQ(mem.substr(kImageBase, 255 * 256), image.substr(0, 255 * 256));
}

TEST_F(CliFirmware, VerifyReadsThePagesBackBeforeTheFpgaStart) {
    PutSlot(1, SyntheticImage(5));
    StartDevice({"--type", "H", "--version", "93"});
    const test::ProgramResult r = Cli({"firmware", "--verify"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names = Names();
    const auto lastRead = std::find(names.rbegin(), names.rend(), "page read");
    const auto fpga = std::find(names.rbegin(), names.rend(), "FPGA start");
    ASSERT_NE(fpga, names.rend());
    EXPECT_LT(fpga, lastRead);  // (reverse order) the FPGA start comes after the last read
    EXPECT_EQ(Requests("page read").size(), 512u);
}

TEST_F(CliFirmware, NoNewerImageExitsSevenUnlessForced) {
    PutSlot(1, SyntheticImage(6));
    StartDevice({"--type", "H", "--version", "96"});
    test::ProgramResult r = Cli({"firmware"});
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_NE(r.err.find("Nincs elérhető új Firmware!"), std::string::npos) << r.err;
    EXPECT_TRUE(Requests("page write").empty());
    r = Cli({"firmware", "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Requests("page write").size(), 512u);
}

TEST_F(CliFirmware, ImagesThatAreNotWholeAreRefusedBeforeAnythingIsSent) {
    StartDevice({"--type", "H", "--version", "93"});
    // No slot file at all.
    test::ProgramResult r = Cli({"firmware"});
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("slot1.hex not found"), std::string::npos) << r.err;
    // One pair short.
    PutSlot(1, SyntheticImage(7).substr(0, kImageSize - 1));
    r = Cli({"firmware"});
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("slot1.hex: 131055 bytes"), std::string::npos) << r.err;
    // Not hexadecimal, given with --image.
    test::WriteFile(dir.File("bad.hex"), "0G" + HexText(SyntheticImage(7)).substr(2));
    r = Cli({"firmware", "--image", dir.File("bad.hex")});
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("bad.hex"), std::string::npos) << r.err;
    EXPECT_TRUE(Requests("page write").empty());
    EXPECT_TRUE(Requests("legacy transfer start").empty());
}

TEST_F(CliFirmware, AKindWithoutImageSendsNothing) {
    PutSlot(1, SyntheticImage(8));
    StartDevice({"--type", "L", "--version", "93", "--processor", "10,76,93,1"});
    const test::ProgramResult r = Cli({"firmware"});
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_NE(r.err.find("no firmware image"), std::string::npos) << r.err;
    EXPECT_TRUE(Requests("page write").empty());
}

// ---------------------------------------------------------------- sound

// A WAV file of 8-bit samples: RIFF header, "fmt " chunk, then "data".
std::string Wav(const std::string& samples, int rate = 8000) {
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    return "RIFF" + le(uint32_t(36 + samples.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(uint32_t(rate), 4) + le(uint32_t(rate), 4) + le(1, 2) + le(8, 2) + "data" +
           le(uint32_t(samples.size()), 4) + samples;
}

TEST_F(CliFirmware, SlotTwoTakesTheSamplesFromPage300WithFFSentAsFE) {
    std::string samples(1000, '\0');
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i % 3 == 0 ? 0xFF : i & 0xFF);
    test::WriteFile(dir.File("two.wav"), Wav(samples));
    StartDevice({"--type", "H", "--version", "93"});
    const test::ProgramResult r = Cli({"sound", "upload", "2", dir.File("two.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    // The last, short block goes out as read: only whole blocks are changed.
    std::string sent = samples;
    for (size_t i = 0; i < 768; ++i)
        if (sent[i] == '\xFF') sent[i] = '\xFE';
    const std::string mem = Memory();
    EXPECT_EQ(mem.substr(0x30000, 1000), sent);
    EXPECT_EQ(mem.substr(0x30000 + 1000, 24), std::string(24, '\xFF'));  // the last block's fill
    EXPECT_EQ(PagesOf(Requests("page write")), (std::vector<int>{0x300, 0x301, 0x302, 0x303}));
}

TEST_F(CliFirmware, WriteAllSendsTheFileUnchangedAndReadAllGivesItBack) {
    std::string all(3583 * 256, '\0');
    std::mt19937 rng(9);
    for (char& c : all) c = static_cast<char>(rng() % 5 == 0 ? 0xFF : rng() & 0xFF);
    test::WriteFile(dir.File("SOUNDall.wav"), all);
    StartDevice({"--type", "H", "--version", "93"});
    test::ProgramResult r = Cli({"sound", "upload", "all", dir.File("SOUNDall.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Cli({"sound", "read-all", "--out", dir.File("back.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ReadFile(dir.File("back.wav")), all);
    EXPECT_EQ(Memory().substr(0x10000, all.size()), all);
}

TEST_F(CliFirmware, AFileWithoutDataTagSendsNothing) {
    // "data" only after byte 256.
    test::WriteFile(dir.File("late.wav"), "RIFF" + std::string(300, 'x') + Wav(std::string(600, 'a')));
    test::WriteFile(dir.File("other.wav"), Wav(std::string(300, 'a'), 22050));
    StartDevice({"--type", "H", "--version", "93"});
    test::ProgramResult r = Cli({"sound", "upload", "3", dir.File("late.wav")});
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("Rossz formátum"), std::string::npos) << r.err;
    EXPECT_TRUE(Requests("page write").empty());
    // Another rate is sent, with the device's format named.
    r = Cli({"sound", "upload", "3", dir.File("other.wav")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Hangfájl formátuma: 8Khz, 8bit, mono, PCM"), std::string::npos) << r.err;
}

TEST_F(CliFirmware, LegacySoundUploadCountsTheBlocks) {
    test::WriteFile(dir.File("dtmf.wav"), Wav(std::string(256 * 3 + 10, '\x40')));
    StartDevice({"--type", "H", "--version", "80"});
    const test::ProgramResult r = Cli({"sound", "upload", "dtmf", dir.File("dtmf.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Requests("legacy transfer start"), std::vector<std::string>{"00 FA 0F E0 17 E8"});
    EXPECT_EQ(Requests("raw block").size(), 4u);
    EXPECT_EQ(Memory().substr(0xFE000, 256 * 3), std::string(256 * 3, '\x40'));
}

}  // namespace
}  // namespace morvane
