// The receive side and the sequencer together, against the simulated device
// in the same process (no port): every request the link sends is answered by
// the device model and the answer is fed back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/configurator.h"
#include "foundation/language.h"
#include "foundation/view.h"
#include "config/config_image.h"
#include "devsim/devsim.h"
#include "link/frames.h"
#include "app/configurator_session.h"
#include "app/link_wiring.h"
#include "link/device_link.h"
#include "config/feature_table.h"
#include "support/link_support.h"
#include "support/model_link.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Phases;
using Harness = test::ModelLink;


// Builds a 257-byte memory block as the device sends it: 256 data bytes, where byte i is seed +
// 7*i truncated to 8 bits, followed by a check byte holding the low 8 bits of their sum. For seed
// 3 the data starts 3, 10, 17, 24.
Bytes Block(uint8_t seed) {
    Bytes b(257);
    unsigned sum = 0;
    // Each byte is truncated before it is added, so the sum adds the stored byte values and only
    // byte 256 takes the sum modulo 256.
    for (int i = 0; i < 256; ++i) sum += b[size_t(i)] = uint8_t(seed + i * 7);
    b[256] = uint8_t(sum);
    return b;
}

// ---------------------------------------------------------------- state owners

// A conversation that claims a state another one owns.
struct Intruder : Conversation {
    // Identity already lists kVersion, so that entry becomes a second owner; 4242 is named only
    // here and must not be reported as shared.
    static constexpr int kStates[] = {Identity::kVersion, 4242};
    std::span<const int> States() const override { return kStates; }
    // The step does nothing because only the list of states is under test.
    void Step(int) override {}
};

// Every request state has one owner: the engine routes a state's request and
// reply to the first conversation that names it, so a second owner would
// silently never see its state.
TEST(ConversationStates, EveryStateHasOneOwnerAndASecondOwnerIsFound) {
    Harness h;
    LinkEngine& engine = h.link.Engine();
    // A freshly built link must have no state claimed by two conversations.
    EXPECT_TRUE(engine.SharedStates().empty());
    std::vector<int> all = engine.AllStates();
    ASSERT_FALSE(all.empty());
    // Sorting puts equal states side by side, so adjacent_find returning end proves that no state
    // appears twice across all conversations.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    for (const int state : all) EXPECT_NE(state, 0) << "0 is idle, owned by no one";

    Intruder intruder;
    // After the intruder joins, kVersion is the only state named twice; 4242 has a single owner
    // and stays out of the list.
    engine.Add(intruder);
    EXPECT_EQ(engine.SharedStates(), std::vector<int>{Identity::kVersion});
}

// The architecture page's table of conversations names the states each one
// lists: "| `Unit` (`file.h`) | 100-104, 210 | ... |".
TEST(ConversationStates, TheArchitecturePageListsTheStatesOfEachConversation) {
    Harness h;
    // Maps each row name used on the page to the conversation object of the link, so the row's
    // states can be compared with what the object lists.
    const std::map<std::string, const Conversation*> units = {
        {"ConfigTransfer", &h.link.Transfer()}, {"Identity", &h.link.Identify()},     {"GsmCommands", &h.link.Gsm()},
        {"SimCommands", &h.link.Sim()},         {"DeviceCommands", &h.link.Commands()},
        {"StatusPoll", &h.link.Status()},       {"Monitor", &h.link.MonitorMode()},       {"EventLog", &h.link.Log()},
        {"SoundTransfer", &h.link.Sound()},     {"FirmwareUpdate", &h.link.Firmware()},
        {"TestBench", &h.link.Bench()},
    };
    // The page is read from the source tree, so the test fails when the documentation and the code
    // drift apart.
    std::ifstream page(test::SourceDir() + "/docs/architecture.md");
    ASSERT_TRUE(page) << "docs/architecture.md";
    std::map<std::string, std::vector<int>> listed;
    for (std::string line; std::getline(page, line);) {
        // "| `Unit` (`file.h`) | states | what |": the second column holds
        // only numbers, ranges, commas and blanks.
        if (!line.starts_with("| `")) continue;
        // The search starts at 3, just past the opening "| `", so nameEnd is the backtick that
        // closes the unit name.
        const size_t nameEnd = line.find('`', 3);
        // The search for the second column starts after the name, so a " | " inside the backticks
        // is not taken as the column boundary.
        const size_t column = line.find(" | ", nameEnd);
        const size_t columnEnd = line.find(" |", column + 3);
        // A row missing any of the three markers is not a conversation row and is skipped.
        if (nameEnd == std::string::npos || column == std::string::npos || columnEnd == std::string::npos) continue;
        const std::string states = line.substr(column + 3, columnEnd - column - 3);
        // Rows of other tables on the page have letters in their second column and are skipped
        // here.
        if (states.find_first_not_of("0123456789, -") != std::string::npos) continue;
        // The unit name lies between the opening backtick at offset 3 and nameEnd.
        std::vector<int>& list = listed[line.substr(3, nameEnd - 3)];
        std::stringstream items(states);
        // Items are split on commas. For "100-104, 210", "100-104" yields 100 through 104, and "
        // 210" yields 210 because stoi skips the leading blank.
        for (std::string item; std::getline(items, item, ',');) {
            const size_t dash = item.find('-');
            const int first = std::stoi(item.substr(0, dash));
            // An item without a dash is a single state, so first and last are equal and the loop
            // below adds it once.
            const int last = dash == std::string::npos ? first : std::stoi(item.substr(dash + 1));
            // Ranges are expanded inclusively, so the numbers match the sorted list the
            // conversation returns.
            for (int state = first; state <= last; ++state) list.push_back(state);
        }
    }
    for (const auto& [name, conversation] : units) {
        SCOPED_TRACE(name);
        std::vector<int> owned(conversation->States().begin(), conversation->States().end());
        std::sort(owned.begin(), owned.end());
        // operator[] inserts an empty list for a unit that has no row, so a missing row fails here
        // and also keeps the size check below meaningful.
        EXPECT_EQ(listed[name], owned);
    }
    // Extra rows for names that are not in the map would make listed larger than units.
    EXPECT_EQ(listed.size(), units.size());
    std::vector<int> all = h.link.Engine().AllStates();
    size_t total = 0;
    for (const auto& [name, states] : listed) total += states.size();
    // The first test shows that no state is listed twice, so equal totals mean the rows cover
    // every state the engine knows.
    EXPECT_EQ(total, all.size()) << "every conversation of the link has its row";
}

// ---------------------------------------------------------------- framing of replies

TEST(ReplyDispatchTest, MemoryBlockArrivingInPiecesIsHandledOnceComplete) {
    Harness h;
    // With answer off, the device model sends nothing, and the test feeds each reply by hand.
    h.answer = false;
    h.link.Engine().SetLinkOpen(true);
    // State 110 reads 256-byte pages. One sequencer step sends the request for the page at
    // TransferIndex 0.
    h.link.Engine().SetTxCel(110);
    h.link.Engine().SequencerStep();
    ASSERT_EQ(h.sent.size(), 1u);
    const Bytes block = Block(3);
    // Only 100 of the 257 bytes arrive: they are held, and the index does not move.
    h.Feed(Bytes(block.begin(), block.begin() + 100));
    EXPECT_EQ(h.link.Engine().TransferIndex(), 0);
    EXPECT_EQ(h.link.Engine().RxCount(), 100);
    h.Feed(Bytes(block.begin() + 100, block.end()));
    // The complete block is taken at once, and the index advances by 16 per page.
    EXPECT_EQ(h.link.Engine().TransferIndex(), 16);
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 256, h.image.Data()));
    // The next page request went out at once, without waiting for a tick.
    ASSERT_EQ(h.sent.size(), 2u);
    // The next request names page index 16, and the third byte carries 0x10.
    EXPECT_EQ(Bytes(h.sent[1].begin(), h.sent[1].begin() + 4), (Bytes{0x00, 0xF7, 0x10, 0x00}));
    EXPECT_EQ(h.link.Transfer().BlockErrorCount(), 1);  // reset by the good block, counted by the next request
}

TEST(ReplyDispatchTest, MalformedBlocksAreLeftAlone) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // One byte too many: the block is rejected even though its first 257 bytes are valid.
    Bytes longer = Block(5);
    longer.push_back(0);
    Bytes badSum = Block(5);
    // The check byte is off by one, so the sum no longer matches.
    badSum[256] = uint8_t(badSum[256] + 1);
    const Case cases[] = {{"258 bytes", longer}, {"check byte off by one", badSum}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.answer = false;
        h.link.Engine().SetLinkOpen(true);
        h.link.Engine().SetTxCel(110);
        // Index 16 aims the read at the page that would land at image offset 0x100, so a rejected
        // block must leave that byte zero.
        h.link.Engine().SetTransferIndex(16);
        h.link.Engine().SequencerStep();
        h.Feed(c.bytes);
        EXPECT_EQ(h.link.TxCel(), 110);
        EXPECT_EQ(h.link.Engine().TransferIndex(), 16);
        EXPECT_EQ(h.link.Engine().RxCount(), int(c.bytes.size()));  // kept until the re-send clears it
        EXPECT_EQ(h.image[0x100], 0);
        EXPECT_EQ(h.sent.size(), 1u);
        // The re-send on wait expiry clears the buffer; a good block then goes through.
        h.link.Engine().SetSequencerWait(0);
        h.link.Engine().LinkTick();
        EXPECT_EQ(h.sent.size(), 2u);
        EXPECT_EQ(h.link.Engine().RxCount(), 0);
        h.Feed(Block(5));
        // A good block after the re-send advances the index from 16 to 32.
        EXPECT_EQ(h.link.Engine().TransferIndex(), 32);
    }
}

TEST(ReplyDispatchTest, SixByteFramesWithBadCheckBytesAreDroppedGoodOnesConsumedWhenIdle) {
    Harness h;
    // The sixth byte differs from the 0xAA of the good frame below, so the frame is dropped and
    // the buffer empties.
    h.Feed({0xAB, 0, 0, 0, 0x55, 0xAB});
    EXPECT_EQ(h.link.Engine().RxCount(), 0);
    // Fewer than six bytes are held until the rest arrives.
    h.Feed({0xAB, 0, 0});
    EXPECT_EQ(h.link.Engine().RxCount(), 3);
    // These three bytes complete a six-byte frame with a good check byte. While idle it is
    // consumed without moving the state away from 0.
    h.Feed({0, 0x55, 0xAA});
    EXPECT_EQ(h.link.Engine().RxCount(), 0);
    EXPECT_EQ(h.link.TxCel(), 0);
}

TEST(ReplyDispatchTest, SecurityLockNoticeInEveryStateParksItAndTheCodeResumes) {
    // 130 only collects bytes for the sequencer and sees no notice.
    const int states[] = {5, 20, 21, 70, 99, 100, 101, 102, 103, 104, 110, 111, 112, 114, 120, 210, 1000, 1001, 1011};
    for (int state : states) {
        SCOPED_TRACE(state);
        Harness h;
        h.answer = false;
        h.link.Engine().SetLinkOpen(true);
        h.link.Engine().SetTxCel(state);
        // State 114 starts at transfer index 0x3500, and every other state starts at 0.
        h.link.Engine().SetTransferIndex(state == 102 ? 0 : (state == 114 ? 0x3500 : 0));
        // The 0xAB 0xFF 0xFF 0xFF prefix is the lock notice. The last two bytes may be anything.
        h.Feed({0xAB, 0xFF, 0xFF, 0xFF, 0x12, 0x34});  // any two further bytes
        // The interrupted state is remembered in LockedState while TxCel keeps its value, so the
        // same request can resume after the code is given.
        EXPECT_EQ(h.link.Engine().LockedState(), state);
        EXPECT_EQ(h.link.TxCel(), state);
        // The prompt timer asks the user for the code. Until it fires, nothing is sent.
        EXPECT_TRUE(h.link.Engine().PromptTimer().Enabled());
        // While locked the link timer neither counts nor re-sends.
        h.link.Engine().SetSequencerWait(0);
        for (int i = 0; i < 5; ++i) h.link.Engine().LinkTick();
        EXPECT_TRUE(h.sent.empty());
        // The recording view returns this text when the prompt asks for the code.
        h.view.promptAnswer = "4321";
        h.link.Engine().PromptTimer().Fire();
        EXPECT_FALSE(h.link.Engine().PromptTimer().Enabled());
        // Answering the prompt clears the lock, so ticks send again.
        EXPECT_EQ(h.link.Engine().LockedState(), 0);
        ASSERT_FALSE(h.sent.empty());
        const Bytes& code = h.sent[0];
        // The code frame is 262 bytes long. Byte 0 is the sum of the code characters: 52+51+50+49
        // = 202. Byte 1 is 0xF2, the text sits at offsets 6 to 9, and a zero ends it at offset 10.
        ASSERT_EQ(code.size(), 262u);
        EXPECT_EQ(code[0], uint8_t('4' + '3' + '2' + '1'));
        EXPECT_EQ(code[1], 0xF2);
        EXPECT_EQ(std::string(code.begin() + 6, code.begin() + 10), "4321");
        EXPECT_EQ(code[10], 0);
    }
}

TEST(ReplyDispatchTest, GuardOfTwoThousandBytes) {
    Harness h;
    h.answer = false;
    h.link.Engine().SetTxCel(110);
    // A single event of 2001 bytes is over the limit and empties the buffer.
    Bytes big(2001, 0x11);
    h.Feed(big);
    EXPECT_EQ(h.link.Engine().RxCount(), 0);
    // Exactly 2000 bytes in one event stay.
    h.Feed(Bytes(2000, 0x22));
    EXPECT_EQ(h.link.Engine().RxCount(), 2000);
    // 2000 held bytes are not more than 2000, so these 10 are still appended. The buffer now holds
    // 2010 bytes.
    h.Feed(Bytes(10, 0x33));
    EXPECT_EQ(h.link.Engine().RxCount(), 2010);
    h.Feed(Bytes(1, 0x44));  // more than 2000 held: emptied
    EXPECT_EQ(h.link.Engine().RxCount(), 0);
}

TEST(ReplyDispatchTest, AcknowledgementMustEchoTheFirstByte) {
    Harness h;
    h.answer = false;
    h.link.Engine().SetLinkOpen(true);
    h.link.Engine().SetTxCel(111);
    // The write request of state 111 opens with the sum of the page, so the device's one-byte
    // acknowledgement must repeat that sum.
    h.image[0] = 9;  // page 0's sum is 9
    h.link.Engine().SequencerStep();
    ASSERT_EQ(h.sent.back()[0], 9);
    // A wrong echo is held but not accepted: the page index stays 0.
    h.Feed({8});
    EXPECT_EQ(h.link.Engine().TransferIndex(), 0);
    EXPECT_EQ(h.link.Engine().RxCount(), 1);
    // The buffer is cleared by hand, so the next byte is judged alone rather than after the stale
    // 8.
    h.link.Engine().SetRxCount(0);
    h.Feed({9});
    // An accepted echo advances the write by one page and sends the next page at once.
    EXPECT_EQ(h.link.Engine().TransferIndex(), 1);
    EXPECT_EQ(h.sent.size(), 2u);
    EXPECT_EQ(h.sent.back()[3], 0x10);  // page 1 travels as 0x10
}

// ---------------------------------------------------------------- identity

// A firmware folder holding an image for every slot (the hint needs the
// file to be there, not its content).
struct InstalledImages {
    // dir is declared first, so the variable is set after the folder exists and is restored before
    // the folder is removed.
    test::TempDir dir;
    test::ScopedEnv env{"MORVANE_FIRMWARE_DIR", dir.Path()};
    InstalledImages() {
        // Each slot file gets two bytes of content, because only the file's presence counts.
        for (int slot = 1; slot <= kFirmwareSlotCount; ++slot) test::WriteFile(dir.File(FirmwareSlotFileName(slot)), "FF");
    }
};

// The hint offers only an image the program has: with none installed for
// the type there is nothing to offer; the folder's manifest gives the
// version compared.
TEST(ReplyDispatchTest, NewFirmwareHintNeedsAnInstalledImage) {
    struct Case {
        const char* name;
        std::vector<int> slots;
        const char* manifest;
        // A hint of -1 is the result for a type that has no images at all, as in the last case.
        int type, version, hint;
    } cases[] = {
        {"no image", {}, "", 'H', 93, 0},
        {"its image", {1}, "", 'H', 93, 1},
        {"another family's image", {1, 3}, "", 'K', 94, 0},
        {"the Halvoret image", {5}, "", 'O', 94, 1},
        {"a newer version in the manifest", {1}, "Tarvex;9.6.1;96\n", 'H', 95, 1},
        {"an older version in the manifest", {3}, "Zelbrin;9.0.1;90\n", 'I', 90, 0},
        {"a type without images", {1, 2, 3, 4, 5, 6}, "", 'L', 50, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::ScopedEnv env("MORVANE_FIRMWARE_DIR", dir.Path());
        for (int slot : c.slots) test::WriteFile(dir.File(FirmwareSlotFileName(slot)), "FF");
        // An empty manifest text means no manifest file is written.
        if (*c.manifest) test::WriteFile(dir.File(kFirmwareManifestName), c.manifest);
        EXPECT_EQ(NewFirmwareHintFor(c.type, c.version), c.hint);
    }
}

TEST(ReplyDispatchTest, FirmwareVersionAnswer) {
    // With every slot installed, the hint below depends only on the type and the reported version.
    const InstalledImages images;
    struct Case {
        char type;
        int preset;
        const char* filter;
        uint8_t b3;
        const char* panel;
        int version;
        bool remotePage;  // page "Távfelügyelet" visible
        bool hint;
    } cases[] = {
        {'H', 0, "0", 93, "Firmware: 9.3", 93, true, true},
        {'H', 95, "0", 95, "Firmware: 9.5", 95, true, false},
        {'H', 80, "0", 5, "Firmware: 8.0", 80, true, false},  // 10 or less keeps the version
        {'H', 0, "ALL", 65, "Firmware: 6.5", 90, true, false},
        {'H', 0, "0", 72, "Firmware: 7.2", 72, false, false},
        {'N', 0, "0", 92, "Firmware: 9.2", 92, true, false},  // 'H' and 'N' hint only above 9.2
        {'I', 0, "0", 90, "Firmware: 9.0", 90, true, true},   // the 'I' image is 9.1
        {'I', 0, "0", 91, "Firmware: 9.1", 91, true, false},
        {'K', 0, "0", 94, "Firmware: 9.4", 94, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        devsim::Options o;
        o.typeCode = c.type;
        Harness h(o);
        // The version preset before identity is what survives when the answer byte is 10 or less.
        // In the 8.0 case, byte 5 leaves 80 in place.
        h.form.DeviceVersion = c.preset;
        h.form.DeviceFilter = c.filter;
        h.answer = false;
        h.link.Engine().SetLinkOpen(true);
        h.link.Identify().StartIdentity();
        ASSERT_EQ(h.sent.size(), 1u);
        // The identity request sent by StartIdentity. Its reply must carry the 0xAB mark and
        // address 0x00 0xFE.
        EXPECT_EQ(h.sent[0], (Bytes{0x00, 0x00, 0xFE, 0x00, 0x02, 0xFD}));
        h.Feed(devsim::Frame(0xAB, 0x00, 0xFE, c.b3));
        EXPECT_EQ(h.link.TxCel(), 0);
        // Status panel 2 shows the answer byte as a dotted version: 93 gives "9.3". With filter
        // "ALL", byte 65 shows 6.5 while the stored version becomes 90.
        EXPECT_EQ(h.form.StatusPanels[2], c.panel);
        EXPECT_EQ(h.form.DeviceVersion, c.version);
        EXPECT_EQ(h.form.Controls()["page:Távfelügyelet"].visible, c.remotePage);
        EXPECT_EQ(h.binding.NewFirmwareHint(), c.hint);
    }
    // Answers of another address, or without the answer mark, are ignored.
    Harness h;
    h.answer = false;
    h.link.Engine().SetLinkOpen(true);
    h.form.DeviceVersion = 80;
    h.link.Identify().StartIdentity();
    h.Feed(devsim::Frame(0xAB, 0x00, 0xFF, 93));
    h.Feed(devsim::Frame(0xAA, 0x00, 0xFE, 93));
    // Neither reply is taken: the state stays at 99, the identity request, and the preset version
    // is untouched.
    EXPECT_EQ(h.link.TxCel(), 99);
    EXPECT_EQ(h.form.DeviceVersion, 80);
}

TEST(ReplyDispatchTest, IdentityRunsTheStartActionAtOnce) {
    devsim::Options o;
    o.typeCode = 'H';
    o.version = 93;
    // The session is the owner that performs the start action.
    RecordingView view;
    test::TempDir dir;
    // The session owns the form and performs the start action, which the plain harness does not
    // do.
    ConfiguratorSession session(view, "\\software\\GSM\\test", dir.Path());
    session.BackupsEnabled = false;
    devsim::DeviceModel model(o);
    std::deque<Bytes> replies;
    Configurator& form = session.Form();
    form.DeviceType = 'H';
    form.DeviceVersion = 93;
    // The form is set up as for a session with a pending read start action.
    form.PortHandedOver = true;
    form.StartAction = Configurator::kStartRead;
    LinkEngine& engine = session.Link().Engine();
    // Each request goes straight to the model. Non-empty replies are queued and fed from the loop
    // below rather than from inside the send.
    engine.SetTransport([&](std::span<const uint8_t> b) {
        Bytes r = model.Feed(Bytes(b.begin(), b.end()));
        if (!r.empty()) replies.push_back(std::move(r));
    });
    engine.SetLinkOpen(true);
    session.Link().Identify().StartIdentity();
    // Queued replies are always fed before the next tick, and only ticks count toward the limit of
    // 2000. The loop ends once the link is idle with nothing queued.
    for (int ticks = 0; ticks < 2000;) {
        if (!replies.empty()) {
            Bytes r = std::move(replies.front());
            replies.pop_front();
            engine.ReplyBytes(r);
            continue;
        }
        if (engine.TxCel() == 0) break;
        engine.LinkTick();
        ++ticks;
    }
    EXPECT_EQ(form.StartAction, Configurator::kStartUsed);
    EXPECT_EQ(form.StatusPanels[3], "Successful readout!");
    // Byte 0xFE of the image holds the version the model reports, so the read really ran.
    EXPECT_EQ(session.Image()[0xFE], 93);
}

TEST(ReplyDispatchTest, FeatureTableRows) {
    enum Prop { Visible, Enabled, Checked };
    struct Case {
        char type;
        int version;
        const char* key;
        Prop prop;
        bool before, after;
    } cases[] = {
        {'H', 93, "page:Távfelügyelet", Visible, true, true},
        {'H', 93, "page:Nyitás/zárás", Visible, true, true},
        {'H', 93, "Hangmenü letiltása", Visible, true, true},
        {'H', 81, "page:Nyitás/zárás", Visible, true, false},            // row 15
        {'H', 81, "page:TabSheet20", Visible, false, true},              // row 20
        {'N', 85, "page:TabSheet20", Visible, false, false},             // row 20 leaves it for 'N'
        {'N', 85, "Saját jelzések küldése GPRS-en", Visible, false, true},
        {'G', 87, "Hangmenü letiltása", Visible, true, false},           // row 14
        {'G', 88, "PC biztonsági kód:", Visible, true, true},
        {'H', 72, "Élesítés impulzussal", Visible, true, false},         // row 6
        {'H', 73, "menu:Térerő", Visible, false, true},                  // row 5
        {'H', 73, "ExtensionPanelType", Visible, false, true},
        {'I', 90, "ExtensionPanelType", Visible, false, false},          // row 12 after row 5
        {'I', 90, "LED-ek kikapcsolása csukot fedőnél", Visible, true, false},
        {'F', 18, "LED-ek kikapcsolása csukot fedőnél", Visible, false, true},  // row 2
        {'H', 17, "menu:Monitor", Enabled, false, true},                 // row 1
        {'H', 17, "page:Hőméséklet", Visible, true, false},              // row 31
        {'P', 90, "page:Hőméséklet", Visible, true, false},
        {'P', 90, "menu:Firmware Download", Visible, false, false},      // row 11 after row 10
        {'H', 68, "menu:Firmware Download", Visible, false, true},
        {'H', 95, "page:TabSheet42", Visible, true, false},              // row 13
        {'H', 77, "status:Vonali feszültség:", Visible, true, false},    // row 9
        {'J', 77, "status:Vonali feszültség:", Visible, true, true},     // row 22 after row 9
        {'J', 79, "RemoteNumber1", Enabled, true, false},                // row 23
        {'J', 81, "RemoteNumber2", Enabled, true, true},
        {'J', 80, "Híváskor nem kell felvenni! 6", Visible, true, false},  // row 24
        {'J', 81, "Híváskor nem kell felvenni! 1", Visible, true, true},
        {'J', 81, "Minden bejövő=TIP/RING", Visible, true, false},       // row 25
        {'J', 84, "page:Nyitás/zárás", Visible, true, false},            // row 26
        {'J', 84, "page:Saját memóriás", Visible, true, false},          // row 27
        {'J', 85, "page:Saját memóriás", Visible, true, true},
        {'H', 86, "DTMF nyugtázás híváskor 4", Visible, true, false},    // row 18
        {'K', 92, "Halvoret call active", Visible, false, true},         // row 30
        {'K', 92, "Halvoret call active", Checked, true, false},         // row 29
        {'O', 91, "Halvoret call active", Visible, false, false},
        {'O', 91, "Test CALL", Visible, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.type) + " " + std::to_string(c.version) + " " + c.key);
        ControlSet controls;
        // operator[] creates the control, so the preset flag below is the only state it starts
        // with.
        ControlState& state = controls[c.key];
        // A pointer to member picks the one flag that the case presets and checks afterwards.
        bool ControlState::*member = c.prop == Visible ? &ControlState::visible
                                     : c.prop == Enabled ? &ControlState::enabled
                                                         : &ControlState::checked;
        state.*member = c.before;
        ApplyFeatureTable(controls, c.version, c.type);
        EXPECT_EQ(controls[c.key].*member, c.after);
    }
    // A fresh set that holds only text fields checks the rows that write text rather than flags.
    ControlSet controls;
    controls["SecondBankTiming1"].text = "3";
    ApplyFeatureTable(controls, 85, 'J');  // row 28
    EXPECT_EQ(controls["SecondBankTiming1"].text, "15");
    EXPECT_EQ(controls["SecondBankTiming2"].text, "20");
    controls["RemoteNumber1"].text = "36301234567";
    ApplyFeatureTable(controls, 79, 'J');  // row 23 empties the field
    EXPECT_EQ(controls["RemoteNumber1"].text, "");
}

TEST(ReplyDispatchTest, LaterAnswersNeverRestoreWhatAnEarlierOneHid) {
    devsim::Options o;
    o.typeCode = 'H';
    Harness h(o);
    h.answer = false;
    h.link.Engine().SetLinkOpen(true);
    // 7.2 hides the remote page. The later 9.3 answer, which on its own shows the page, must not
    // bring it back.
    for (uint8_t b3 : {72, 93}) {
        h.link.Identify().StartIdentity();
        h.Feed(devsim::Frame(0xAB, 0x00, 0xFE, b3));
    }
    EXPECT_EQ(h.form.DeviceVersion, 93);
    EXPECT_FALSE(h.form.Controls()["page:Távfelügyelet"].visible);
}

TEST(ReplyDispatchTest, VersionMessageShowsTheReportedNumber) {
    struct Case {
        const char* filter;
        uint8_t b3;
        bool asked;
        std::vector<std::string> messages;
    } cases[] = {
        {"0", 92, true, {"Software version of the module:9.2"}},
        {"ALL", 65, true, {"Software version of the module:6.5"}},  // the pages follow 9.0
        {"0", 92, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.b3) + c.filter);
        Harness h;
        h.form.DeviceFilter = c.filter;
        h.answer = false;
        h.link.Engine().SetLinkOpen(true);
        // The flag says whether the user asked for the version. Without it, no message appears.
        h.link.Identify().StartIdentity(c.asked);
        h.Feed(devsim::Frame(0xAB, 0x00, 0xFE, c.b3));
        EXPECT_TRUE(h.view.messages.empty());  // the link timer shows it
        // Two ticks are enough for the timer to show a pending message.
        h.link.Engine().LinkTick();
        h.link.Engine().LinkTick();
        EXPECT_EQ(h.view.messages, c.messages);
    }
}

TEST(ReplyDispatchTest, NewFirmwareHintBlinksWhileTheDeviceIsBehind) {
    const InstalledImages images;
    Harness h;
    h.answer = false;
    h.link.Engine().SetLinkOpen(true);
    // The lambdas read the controls again on each call, so every tick sees the current visibility.
    auto label = [&] { return h.form.Controls()[linkctl::NewFirmwareLabel]; };
    auto button = [&] { return h.form.Controls()[linkctl::FirmwareButton]; };
    for (uint8_t b3 : {93, 95}) {  // 'H': the built-in image is 9.5
        SCOPED_TRACE(int(b3));
        const bool behind = b3 < 95;
        h.link.Identify().StartIdentity();
        h.Feed(devsim::Frame(0xAB, 0x00, 0xFE, b3));
        ASSERT_EQ(h.binding.NewFirmwareHint(), behind);
        // Six ticks pass before counting, so the blink is measured after it has started.
        for (int tick = 0; tick < 6; ++tick) h.link.Engine().LinkTick();
        int lit = 0, dark = 0;
        // Over 24 ticks, a device that is behind must show the label both lit and dark, and must
        // keep the button visible throughout.
        for (int tick = 0; tick < 24; ++tick) {
            h.link.Engine().LinkTick();
            (label().visible ? lit : dark) += 1;
            EXPECT_EQ(button().visible, behind);
        }
        // At 9.5 the hint is off, so the label must not blink and the button stays hidden.
        EXPECT_EQ(lit > 0 && dark > 0, behind);
        if (behind) {
            EXPECT_EQ(label().text, "Van új elérhető firmware!");
        }
    }
}

// ---------------------------------------------------------------- GSM module

TEST(ReplyDispatchTest, ModuleInformationChainFillsEveryField) {
    for (bool byteWise : {false, true}) {
        SCOPED_TRACE(byteWise ? "one byte per event" : "whole answers");
        Harness h;
        // Byte-wise feeding delivers each reply one byte per event, so every answer is judged
        // while still incomplete.
        h.byteWise = byteWise;
        // A stale value: opening the window must clear it.
        h.link.Identify().ModuleInfo().SetField(modinfo::Imei, "old");
        h.link.Identify().OpenModuleInfo();
        EXPECT_EQ(h.link.Identify().ModuleInfo().Text(modinfo::Imei), "");
        EXPECT_EQ(h.link.Identify().ModuleInfo().Text(modinfo::Window), "service function");
        h.link.Identify().StartModuleInfo();
        h.RunToIdle();
        EXPECT_EQ(h.link.TxCel(), 0);
        const std::pair<const char*, const char*> fields[] = {
            {modinfo::Network, ""},
            {modinfo::Imei, "356938035643809"},
            {modinfo::Software, "Revision:1418B05MVR200C24"},
            {modinfo::Jammer, "Enabled"},
            {modinfo::SimNumber, "216301234567890"},
            {modinfo::ServiceNumber, "+36309888000\",145"},
            {modinfo::NetworkType, "EGSM_DCS_MODE"},
            {modinfo::NetworkName, "0,\"Morva Mobil\""},
        };
        // The Network field stays empty, while the others hold the text cut from each module
        // answer.
        for (const auto& [field, text] : fields) EXPECT_EQ(h.link.Identify().ModuleInfo().Text(field), text) << field;
        EXPECT_EQ(h.form.StatusPanels[3], "GSM modem mode OK!");
        // Whole answers: every request once, in order.
        if (!byteWise) {
            // The modem mode frame comes first, then one AT command per field. No request is
            // repeated, because every answer arrives whole.
            EXPECT_EQ(h.Requests(), (std::vector<std::string>{"00 FD 00 00 03 FC", "AT\r", "AT+CGSN\r", "AT+CGMR\r",
                                                              "AT+SJDR?\r", "AT+CIMI\r", "AT+CSCA?\r", "AT+CBAND?\r",
                                                              "AT+COPS?\r"}));
        }
    }
}

TEST(ReplyDispatchTest, ImeiQueryShowsTheNumber) {
    Harness h;
    std::vector<std::string> imei;  // the typed result
    // The connection keeps the subscription alive for the test, and the signal hands over the bare
    // number.
    Connection read = h.link.Identify().ImeiRead().Connect([&imei](const std::string& d) { imei.push_back(d); });
    h.link.Engine().SetLinkOpen(true);
    h.link.Identify().StartImei();
    h.RunToIdle();
    EXPECT_EQ(h.Requests(), (std::vector<std::string>{"00 FD 00 00 03 FC", "AT\r", "AT+CGSN\r"}));
    EXPECT_EQ(h.view.messages, (std::vector<std::string>{"IMEI number:356938035643809"}));
    EXPECT_EQ(imei, std::vector<std::string>{"356938035643809"});
    // The answer is consumed completely, leaving nothing in the buffer.
    EXPECT_EQ(h.link.Engine().RxCount(), 0);
}

// The chip erase ends, once the device answers again, with "GSM check" in
// the user's language.
TEST(ReplyDispatchTest, ChipEraseEndsWithTheGsmCheckInTheUsersLanguage) {
    // The language is set before the harness is built, so the message is produced in language 2.
    SetCurrentLanguage(2);
    Harness h;
    h.link.Engine().SetLinkOpen(true);
    h.link.Commands().Start(DeviceCommands::kEraseChip, true);
    h.RunToIdle();
    // English is restored right after the run, so the expectations and later tests do not run
    // under language 2.
    SetCurrentLanguage(kLanguageEnglish);
    EXPECT_EQ(h.link.TxCel(), 0);
    EXPECT_EQ(h.form.StatusPanels[3], MessageIn(2, Msg::GsmCheck));
}

// Modem mode: the device's acknowledgement and the module's "OK" only move
// the state on; each next request waits for the link timer (5 ticks after
// the acknowledgement, then what is left of the "AT" wait of 50).
TEST(ReplyDispatchTest, ModemModeRequestsFollowTheLinkTimer) {
    Harness h;
    h.link.Engine().SetLinkOpen(true);
    h.link.Identify().StartImei();
    ASSERT_EQ(h.sent.size(), 1u);  // the command sends the modem mode frame itself
    // The count of ticks until the AT request is the 5-tick wait after the acknowledgement plus
    // one.
    const int toAt = h.RunUntil([&] { return h.sent.size() == 2; });
    EXPECT_EQ(h.Requests().back(), "AT\r");
    EXPECT_EQ(toAt, 5 + 1);
    // The next request waits out what remains of the AT wait of 50, plus one tick.
    const int toCommand = h.RunUntil([&] { return h.sent.size() == 3; });
    EXPECT_EQ(h.Requests().back(), "AT+CGSN\r");
    EXPECT_EQ(toCommand, 50 + 1);
}

TEST(ReplyDispatchTest, ResetGsmLeavesModemModeAndParksTheLink) {
    Harness h;
    h.link.Gsm().StartGsmReset();
    h.RunUntil([&] { return h.link.TxCel() == 303; });
    // After ATZ and AT+COLP=0, the last frame takes the device out of modem mode and the link
    // stays at 303.
    EXPECT_EQ(h.Requests(), (std::vector<std::string>{"00 FD 00 00 03 FC", "AT\r", "ATZ\r", "AT+COLP=0\r",
                                                      "02 02 00 00 FC 03"}));
    EXPECT_FALSE(h.model.ModemMode());
    // Nothing acts on 303: further ticks send nothing.
    for (int i = 0; i < 200; ++i) h.link.Engine().LinkTick();
    EXPECT_EQ(h.sent.size(), 5u);
    EXPECT_EQ(h.link.TxCel(), 303);
}

TEST(ReplyDispatchTest, LteSwitching) {
    struct Case {
        bool enable;
        const char* answer;  // nullptr: the simulated module answers
        const char* request;
        std::vector<std::string> tail;  // requests after the AT command
        const char* message;
    } cases[] = {
        {false, nullptr, "AT+CNMP=13\r", {"00 FF AA 00 57 A8"}, "LTE disable successful!"},
        {true, nullptr, "AT+CNMP=02\r", {"00 FF AA 00 57 A8"}, "LTE enable successful!"},
        {false, "AT+CNMP=13\r\r\nERROR\r\n", "AT+CNMP=13\r", {"02 02 00 00 FC 03"}, "!!ERROR!!"},
        {true, "AT+CNMP=02\r\r\nERROR\r\n", "AT+CNMP=02\r", {"02 02 00 00 FC 03"}, "!!ERROR!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Harness h;
        std::optional<bool> taken;  // the command's typed end
        Connection done = h.link.Gsm().LteDone().Connect([&taken](bool ok) { taken = ok; });
        // 700 disables LTE and 710 enables it. Both states send their AT command first.
        const int state = c.enable ? 710 : 700;
        std::vector<std::string> expect;
        if (!c.answer) {
            // Through modem mode with the simulated module, which takes the setting.
            h.link.Gsm().StartLte(c.enable);
            // The window stays disabled while the command runs, and must be enabled again at the
            // end.
            EXPECT_FALSE(h.form.Controls()[linkctl::Window].enabled);
            expect = {"00 FD 00 00 03 FC", "AT\r"};
        } else {
            h.answer = false;
            // This branch skips StartLte, so the window is disabled by hand to check that the
            // error path enables it again.
            h.form.Controls().SetEnabled(linkctl::Window, false);
            h.link.Engine().SetLinkOpen(true);
            // Starting directly in the command state skips modem mode, so the expected requests
            // begin with the AT command itself.
            h.link.Engine().SetTxCel(state);
            h.link.Engine().SequencerStep();
            h.Feed(Bytes(c.answer, c.answer + 14));  // 14 bytes decide nothing yet
            EXPECT_EQ(h.link.TxCel(), state);
            h.Feed(Bytes(c.answer + 14, c.answer + std::strlen(c.answer)));
            // An ERROR answer moves the state on by two, to the branch that leaves modem mode.
            EXPECT_EQ(h.link.TxCel(), state + 2);
        }
        h.RunToIdle();
        expect.push_back(c.request);
        expect.insert(expect.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(h.Requests(), expect);
        EXPECT_EQ(h.view.messages, std::vector<std::string>{c.message});
        // The typed result is true only where the simulated module accepted the setting. An ERROR
        // gives false.
        EXPECT_EQ(taken, std::optional<bool>(c.answer == nullptr));
        EXPECT_TRUE(h.form.Controls()[linkctl::Window].enabled);
    }
}

TEST(ReplyDispatchTest, IncompleteOrForeignModuleAnswersWait) {
    struct Case {
        int state;
        const char* bytes;  // fed in one event
        const char* field;  // filled when taken
        const char* text;   // nullptr: the answer waits
    } cases[] = {
        {320, "AT+CGS", modinfo::Imei, nullptr},  // six bytes are no frame here
        {320, "AT+CGSN\r\r\n35693803564380", modinfo::Imei, nullptr},
        {320, "xAT+CGSN\r\r\n356938035643809\r\n\r\nOK\r\n", modinfo::Imei, nullptr},  // keyword off by one
        {320, "AT+CGSN\r\r\n356938035643809\r\n\r\nOK\r\n", modinfo::Imei, "356938035643809"},
        // 40 bytes are too few; 41 with a CR at offset 30 give offsets 10..29.
        {321, "AT+CGMR\r\r\nRevision:1418B05MVR2\r\n\r\nOK\r\nxx", modinfo::Software, nullptr},
        {321, "AT+CGMR\r\r\nRevision:1418B05MVR2\r\n\r\nOK\r\nxxx", modinfo::Software, "Revision:1418B05MVR2"},
        {322, "AT+SJDR?\r\r\n+SJDR", modinfo::Jammer, nullptr},  // the minimum, but not offset 18
        {322, "AT+SJDR?\r\r\n+SJDR: 1", modinfo::Jammer, "Enabled"},
        {322, "AT+SJDR?\r\r\n+SJDR: 0", modinfo::Jammer, "Disabled"},
        {322, "AT+SJDR?\r\r\nERROR", modinfo::Jammer, "Disabled"},  // a module without it
        {325, "AT+CBAND?\r\r\n+CBAND: EGSM_D", modinfo::NetworkType, nullptr},  // 26 bytes, no CR yet
        {326, "AT+COPS?\r\r\n+COPS: 0,0,\"\xE9ter\"\r\n", modinfo::NetworkName, "0,\"éter\""},
        {325, "AT+COPS?\r\r\n+COPS: 0,0,\"Morva Mobil\"\r\n\r\nOK\r\n", modinfo::NetworkType, nullptr},  // another answer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Harness h;
        h.answer = false;
        h.link.Engine().SetLinkOpen(true);
        h.link.Engine().SetTxCel(c.state);
        h.link.Engine().SequencerStep();
        const Bytes reply(c.bytes, c.bytes + std::strlen(c.bytes));
        h.Feed(reply);
        if (c.text) {
            EXPECT_EQ(h.link.Identify().ModuleInfo().Text(c.field), c.text);
            // A taken answer moves to the next field's state, except 326, the last field, which
            // returns the link to idle.
            EXPECT_EQ(h.link.TxCel(), c.state == 326 ? 0 : c.state + 1);
            EXPECT_EQ(h.link.Engine().RxCount(), 0);
            continue;
        }
        EXPECT_EQ(h.link.Identify().ModuleInfo().Text(c.field), "");
        EXPECT_EQ(h.link.TxCel(), c.state);
        // A waiting answer is kept whole in the buffer.
        EXPECT_EQ(h.link.Engine().RxCount(), int(reply.size()));
        // The re-send clears the buffer and asks again.
        for (int i = 0; i < 25 && h.sent.size() < 2; ++i) h.link.Engine().LinkTick();
        EXPECT_EQ(h.sent.size(), 2u);
        EXPECT_EQ(h.sent[1], h.sent[0]);
        EXPECT_EQ(h.link.Engine().RxCount(), 0);
    }
}

// ---------------------------------------------------------------- full transfers

struct TransferCase {
    char type;
    int version;
    // Sets the ContactId option before the transfer. It is also part of TransferOptions, which
    // selects the expected order.
    bool cid;
};

class FullTransferTest : public ::testing::TestWithParam<TransferCase> {};

TEST_P(FullTransferTest, ReadThenWriteFollowTheOrdersAndCopyTheImage) {
    const TransferCase c = GetParam();
    devsim::Options o;
    o.typeCode = c.type;
    o.version = c.version;
    Harness h(o);
    h.form.Controls()[linkctl::ContactIdOption].checked = c.cid;
    // The seed depends on the case: 'H' 93 gives 93*131+72 = 12255. Each run draws the same bytes,
    // and each case draws different ones.
    std::mt19937 rng(c.version * 131 + c.type);
    // Device content to read: every region the read may fetch.
    for (uint32_t a = 0; a < 0x2000; ++a)
        if (a != 0xFE && a != 0xFF) h.model.Write(a, uint8_t(rng()));
    for (uint32_t a = 0x340000; a < 0x355000; ++a) h.model.Write(a, uint8_t(rng()));
    const TransferOptions opts{c.type, c.version, c.cid, false};
    bool decoded = false;
    // The flag records that ReadFinished fired at all, whatever its result.
    Connection finished = h.link.Transfer().ReadFinished().Connect([&](bool) { decoded = true; });

    h.link.Transfer().StartRead();
    const int readTicks = h.RunToIdle();
    EXPECT_TRUE(decoded);
    EXPECT_EQ(h.form.StatusPanels[3], "Successful readout!");
    EXPECT_EQ(Phases(h.sent), FullReadOrder(opts));
    // The link timer opens the link and sends once the command's wait has run
    // out (2 ticks for the page forms; the single-byte read runs the
    // sequencer itself, which on a closed link only sets the entry wait of
    // 50); every later request follows its reply at once.
    EXPECT_EQ(readTicks, c.version < 73 && c.type != 'd' ? 1 + 50 : 1 + 2);
    // Each phase names its units. State 100 reads single bytes at address u, state 103 reads
    // 32-byte records at u*32, and the other states read 256-byte pages at PageOffset(u).
    for (const TransferPhase& p : FullReadOrder(opts)) {
        for (int u : p.units) {
            uint32_t offset = 0, size = 256;
            if (p.txCel == 100) {
                offset = uint32_t(u), size = 1;
            } else if (p.txCel == 103) {
                offset = uint32_t(u) * 32, size = 32;
            } else {
                offset = PageOffset(u);
            }
            ASSERT_TRUE(std::equal(h.image.Data() + offset, h.image.Data() + offset + size,
                                   h.model.Memory().begin() + offset))
                << "unit " << u;
        }
    }
    // When the read ends with the page phase, the area at 0x350000 is not fetched, and the read
    // must leave it zero.
    if (FullReadOrder(opts).back().txCel == 110) {
        EXPECT_EQ(h.image[0x350000], 0);  // not fetched: cleared
    }

    // Change the image and write it back.
    for (uint32_t a = 0; a < 0x800; ++a)
        if (a != 0xFE && a != 0xFF) h.image[a] = uint8_t(rng());  // the identity bytes stay as read
    for (uint32_t a = 0x340000; a < 0x355000; ++a) h.image[a] = uint8_t(rng());
    // The read's requests are dropped, so Phases sees only the write.
    h.sent.clear();
    h.link.Transfer().StartWrite();
    h.RunToIdle();
    EXPECT_EQ(Phases(h.sent), FullWriteOrder(opts));
    // The write also sets the device clock from a 12-character text.
    EXPECT_EQ(h.model.ClockText().size(), 12u);
    // Types 'P', 'F' and 'd' end their write with the clock sync message. All other types end with
    // the data message.
    const std::string done = c.type == 'P' || c.type == 'F' || c.type == 'd' ? "Time sync successful!" : "Data sent successful!";
    EXPECT_EQ(h.form.StatusPanels[3], done);
    for (const TransferPhase& p : FullWriteOrder(opts)) {
        for (int u : p.units) {
            // State 101 writes single bytes at address u. The other write phases send whole pages.
            const uint32_t offset = p.txCel == 101 ? uint32_t(u) : PageOffset(u);
            const uint32_t size = p.txCel == 101 ? 1 : 256;
            ASSERT_TRUE(std::equal(h.image.Data() + offset, h.image.Data() + offset + size,
                                   h.model.Memory().begin() + offset))
                << "unit " << u;
        }
    }
    // The send button is enabled again once the write ends.
    EXPECT_TRUE(h.form.Controls()[linkctl::SendButton].enabled);
}

// 'H' 72 and 'J' 60 are below 73 and take the single-byte read, whose timing differs in the read
// tick count.
INSTANTIATE_TEST_SUITE_P(Types, FullTransferTest,
                         ::testing::Values(TransferCase{'H', 93, true}, TransferCase{'Q', 93, true},
                                           TransferCase{'J', 85, true}, TransferCase{'J', 85, false},
                                           TransferCase{'P', 90, true}, TransferCase{'G', 90, true},
                                           TransferCase{'F', 80, true}, TransferCase{'H', 72, true},
                                           TransferCase{'J', 60, true}));

TEST(ReplyDispatchTest, DoorGateRecordsAreReadIntoTheImage) {
    devsim::Options o;
    o.typeCode = 'd';
    o.version = 90;
    Harness h(o);
    // Record r is filled with the byte r, so each image byte shows which record it came from.
    for (size_t r = 0; r < 256; ++r) h.model.SetRecord(r, Bytes(32, uint8_t(r)));
    h.link.Transfer().StartRead();
    h.RunToIdle();
    EXPECT_EQ(Phases(h.sent), FullReadOrder({'d', 90, true, false}));
    // Record 255 starts at 255*32 = 0x1FE0.
    EXPECT_EQ(h.image[0x1FE0], 255);
    // Offset 549 = 32*17 + 5 lies in record 17.
    EXPECT_EQ(h.image[32 * 17 + 5], 17);
    EXPECT_EQ(h.form.StatusPanels[3], "Successful readout!");
}

TEST(ReplyDispatchTest, PcCodeChangeKeepsTheRestOfThePage) {
    devsim::Options o;
    Harness h(o);
    // Each byte of the page at 0x600 holds the low byte of its address, so any byte changed
    // outside the code field shows up.
    for (uint32_t a = 0x600; a < 0x700; ++a) h.model.Write(a, uint8_t(a));
    const char old[] = "OLD1";
    for (int i = 0; i < 4; ++i) h.model.Write(0x6C0 + uint32_t(i), uint8_t(old[i]));
    // The old code "OLD1" is followed by 0xFF.
    h.model.Write(0x6C4, 0xFF);
    h.link.Engine().SetLinkOpen(true);
    h.link.Transfer().StartPcCodeChange("OLD1", "AB");
    h.RunToIdle();
    EXPECT_EQ(h.link.TxCel(), 0);
    EXPECT_EQ(h.model.Read(0x6C0), 'A');
    EXPECT_EQ(h.model.Read(0x6C1), 'B');
    // The new code is two characters, so the third byte of the old code's place becomes 0xFF.
    EXPECT_EQ(h.model.Read(0x6C2), 0xFF);  // the old code's tail is gone
    EXPECT_EQ(h.model.Read(0x600), 0x00);
    EXPECT_EQ(h.model.Read(0x6A0), 0xA0);  // the customer data around it stays
    EXPECT_EQ(h.model.Read(0x6FF), 0xFF);

    // An old code that does not match what the device holds stops the change with a message.
    h.link.Transfer().StartPcCodeChange("WRONG", "AB");
    h.RunToIdle();
    EXPECT_EQ(h.form.StatusPanels[3], "Bad old PC Code");
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

TEST(SoundUploadTest, FramedUploadSendsEveryBlockOfTheFile) {
    struct Case {
        size_t size;
        size_t blocks;
    } cases[] = {{1000, 4}, {512, 2}, {256, 1}, {3 * 256 + 250, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        test::TempDir dir;
        const std::string path = dir.File("sound.wav");
        Bytes data(c.size);
        // Values run 0 to 250, and each position where i % 251 is 7 holds 0xFF instead. This
        // places 0xFF at 7, 258, 509, 760 and 1011.
        for (size_t i = 0; i < c.size; ++i) data[i] = uint8_t(i % 251 == 7 ? 0xFF : i % 251);
        {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
        devsim::Options o;
        o.version = 90;
        Harness h(o);
        h.link.Engine().SetLinkOpen(true);
        // Start returns true when the upload begins, so a false result aborts this case.
        ASSERT_TRUE(h.link.Sound().StartUpload(path, 0x100, 100));
        h.RunToIdle();
        EXPECT_EQ(h.link.TxCel(), 0);
        EXPECT_FALSE(h.link.Sound().FileOpen());
        size_t blocks = 0;
        // Only the 262-byte requests carry sound data, so counting them counts blocks.
        for (const Bytes& r : h.sent) blocks += r.size() == 262;
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_EQ(h.sent.front(), (Bytes{0x55, 0xF5, 0x00, 0x00, 0xB6, 0x49}));
        // 0xFF goes out as 0xFE in whole blocks; the last, short block keeps
        // every sample and is padded with 0xFF.
        for (size_t i = 0; i < c.size; ++i) {
            // whole marks positions inside full blocks. For 1018 bytes that is i < 768, so 0xFF at
            // 760 becomes 0xFE while 0xFF at 1011, in the short last block, stays.
            const bool whole = i < c.size / 256 * 256;
            const uint8_t expect = data[i] == 0xFF && whole ? 0xFE : data[i];
            ASSERT_EQ(h.model.Read(uint32_t(0x10000 + i)), expect) << i;
        }
        if (c.size % 256) {
            // The first byte past the file lies in the padding of the short last block.
            EXPECT_EQ(h.model.Read(uint32_t(0x10000 + c.size)), 0xFF);
        }
        // After the upload the port is back at 9600 baud.
        EXPECT_EQ(h.link.Engine().Port().BaudRate(), TBaudRate::cbr9600);
        EXPECT_TRUE(h.link.Sound().Completed());
    }
}

}  // namespace
}  // namespace morvane
