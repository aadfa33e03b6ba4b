// The incoming number list page: rows and boxes against the image records,
// the list write and read, and both transfers through the link against the
// simulated device in the same process.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "config/configurator.h"
#include "foundation/view.h"
#include "config/config_image.h"
#include "config/memory_map.h"
#include "config/number_list.h"
#include "config/page_rules.h"
#include "devsim/devsim.h"
#include "app/link_wiring.h"
#include "link/device_link.h"

namespace morvane {
namespace {

using Bytes = std::vector<uint8_t>;

// Stands in for the link commands. Each start call only appends a short name, so a test can check
// which transfer the page asked for, and State always reports 0.
struct NumberListCommands : PageCommands {
    std::vector<std::string> calls;
    int State() const override { return 0; }
    void StartNumberListRead() override { calls.push_back("list-read"); }
    void StartNumberListWrite() override { calls.push_back("list-write"); }
    void StartPhonebookRead() override { calls.push_back("sim-read"); }
    void StartPhonebookWrite() override { calls.push_back("sim-write"); }
    void StartPstnSend() override { calls.push_back("pstn"); }
    void StartPcCodeChange(const std::string&, const std::string&) override { calls.push_back("pc"); }
};

// Each test gets a fresh form, image, view and page, with firmware version 90 unless the test
// changes it.
class NumberListTest : public ::testing::Test {
protected:
    Configurator form{"\\software\\GSM\\test"};
    std::unique_ptr<ConfigImage> image = std::make_unique<ConfigImage>();
    RecordingView view;
    // The page holds references to form, image and view, so it must stay declared after them,
    // because members are built in declaration order.
    NumberListPage page{form, *image, view};
    NumberListCommands commands;

    NumberListTest() { form.DeviceVersion = 90; }
    // Returns a reference into the image at the row's offset plus b, so a test can both seed and
    // inspect a single byte of a row. These tests treat byte 14 as the rights byte and byte 15 as
    // the zone byte.
    uint8_t& Byte(int row, uint32_t b) { return (*image)[NumberListRowOffset(row) + b]; }
    const ControlState& C(const std::string& k) { return form.Controls()[k]; }
    // Packs the seven box check states into a mask, with bit n taken from box n. For example,
    // boxes 0, 2, 4 and 6 ticked give 0x55.
    int BoxMask() {
        int m = 0;
        for (int bit = 0; bit < 7; ++bit)
            if (C(numkey::Box(bit)).checked) m |= 1 << bit;
        return m;
    }
};

// SelectRow must show the row's stored bytes on the controls without writing anything back and
// without marking the list changed.
TEST_F(NumberListTest, SelectingARowLoadsItsBytesWithoutStoring) {
    struct Case {
        int version;
        bool demo;
        const char* number;
        uint8_t rights, zone;
        int boxes, zoneIndex;
        bool in4, in3, in3Enabled;
    };
    // The zone byte is read as the zone in its low two bits, IN4 disabled from bit 2 (4) and IN3
    // enabled from bit 3 (8). So 0x0B gives zone 3, IN3 ticked and IN4 clear, and 0x06 gives zone
    // 2 with only IN4. Zone 0 unticks and disables IN3 even when bit 3 is set, and an empty number
    // shows box 0 alone, whatever the bytes hold.
    const Case cases[] = {
        {90, false, "111", 0x55, 0x0B, 0x55, 3, false, true, true},
        {85, false, "111", 0x55, 0x06, 0x00, 2, true, false, true},   // old firmware: no rights shown
        {85, true, "111", 0x55, 0x00, 0x55, 0, false, false, false},  // demo mode shows them
        {90, false, "111", 0x00, 0x08, 0x00, 0, false, false, false}, // IN3 needs a zone
        {90, false, "", 0x7F, 0x0F, 0x01, 0, false, false, false},    // empty row: the defaults
    };
    // The cases share one fixture. Each case overwrites row 4's number, both of its bytes and both
    // form flags, so nothing from the previous case leaks in.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " '" + c.number + "'");
        form.DeviceVersion = c.version;
        form.DemoMode = c.demo;
        page.Grid().rows[4].number = c.number;
        Byte(4, 14) = c.rights;
        Byte(4, 15) = c.zone;
        page.SelectRow(4);
        EXPECT_EQ(BoxMask(), c.boxes);
        EXPECT_EQ(C(numkey::Zone).itemIndex, c.zoneIndex);
        EXPECT_EQ(C(numkey::In4Disabled).checked, c.in4);
        EXPECT_EQ(C(numkey::In3Enabled).checked, c.in3);
        EXPECT_EQ(C(numkey::In3Enabled).enabled, c.in3Enabled);
        EXPECT_EQ(C(numkey::NumberLabel).text, c.number);
        // The raw bytes still equal what was seeded, even where the controls show something else,
        // such as old firmware hiding 0x55.
        EXPECT_EQ(Byte(4, 14), c.rights);
        EXPECT_EQ(Byte(4, 15), c.zone);
        EXPECT_FALSE(page.NumberListChanged);
    }
}

TEST_F(NumberListTest, BoxChangesStoreIntoTheSelectedRow) {
    // The window echoes every control change back as a box change: nothing
    // may be stored while the row is loading.
    Connection echo = form.Controls().Changed.Connect([this](const std::string& k) {
        // rfind with position 0 is a prefix test, so only keys that start with "CONTR" are treated
        // as box controls.
        if (k.rfind("CONTR", 0) == 0) page.BoxesChanged();
    });
    page.SelectRow(5);  // empty row: OUT1 shown ticked, bytes untouched
    EXPECT_EQ(Byte(5, 14), 0);
    EXPECT_FALSE(page.NumberListChanged);

    // Box 0 is already shown ticked for the empty row, so ticking box 2 stores the whole mask,
    // 0x01 | 0x04 = 0x05, together with the zone byte as the controls show it.
    page.SetBox(2, true);
    EXPECT_EQ(Byte(5, 14), 0x05);
    EXPECT_EQ(Byte(5, 15), 0);
    EXPECT_TRUE(page.NumberListChanged);
    // A pending change paints the write button in the hover color, while the read button keeps the
    // normal one.
    EXPECT_EQ(C(pagekey::ListWrite).color, kHoverButtonColor);
    EXPECT_EQ(C(pagekey::ListRead).color, kNormalButtonColor);

    page.SetZone(2);
    page.SetIn3Enabled(true);
    page.SetIn4Disabled(true);
    // This is zone 2, plus 4 for IN4 disabled, plus 8 for IN3 enabled.
    EXPECT_EQ(Byte(5, 15), 2 + 4 + 8);
    page.SetZone(0);  // "Everytime enabled" unticks and disables IN3
    EXPECT_FALSE(C(numkey::In3Enabled).checked);
    EXPECT_FALSE(C(numkey::In3Enabled).enabled);
    // Only IN4's 4 remains once zone 0 has cleared IN3.
    EXPECT_EQ(Byte(5, 15), 4);

    form.DeviceVersion = 85;  // old firmware: the rights byte is stored as 0
    page.SetBox(6, true);
    // Only the rights byte drops to 0, and the zone byte keeps its 4.
    EXPECT_EQ(Byte(5, 14), 0);
    EXPECT_EQ(Byte(5, 15), 4);
}

// An edit is cut to 14 characters, so the 16-character input loses its last two, and the label
// gains the "Number: " prefix. Leaving the page with an unsaved edit shows kNumberNotSavedText and
// brings the send button back.
TEST_F(NumberListTest, NumberEditsAreCutAndLeavingWarnsUntilWritten) {
    page.PageEntered();
    // Entering the page hides the link's read button.
    EXPECT_FALSE(C(linkctl::ReadButton).visible);
    EXPECT_EQ(page.EditNumber(3, "+363012345678901"), "+3630123456789");
    EXPECT_EQ(page.Grid().rows[3].number, "+3630123456789");
    EXPECT_EQ(C(numkey::NumberLabel).text, "Number: +3630123456789");
    page.PageLeft();
    EXPECT_TRUE(C(linkctl::SendButton).visible);
    ASSERT_EQ(view.messages, std::vector<std::string>{kNumberNotSavedText});

    page.PageEntered();  // showing the page clears the mark
    page.PageLeft();
    // The only message is still the first one.
    EXPECT_EQ(view.messages.size(), 1u);

    page.EditNumber(3, "1");
    page.StartWrite(commands);  // writing clears it as well
    page.PageLeft();
    EXPECT_EQ(view.messages.size(), 1u);
}

// StartWrite copies the grid numbers into the image but keeps bytes 14 and 15 of every row.
TEST_F(NumberListTest, WriteStoresNumbersAndLeavesTheRowBytes) {
    page.Grid().rows[1].number = "+3630123456789";  // 14 characters: 13 are stored
    page.Grid().rows[3].number = "123";
    Byte(1, 14) = 0x11;
    Byte(1, 15) = 0x02;
    Byte(2, 0) = '5';
    Byte(1001, 0) = '7';                        // past the grid: written as empty
    (*image)[ConfigImage::kNumberListEnd] = 0x44;  // past the list: untouched
    page.StartWrite(commands);

    // Reads the first 13 raw bytes of row 1 straight from the image.
    const std::string stored(reinterpret_cast<const char*>(image->Data() + NumberListRowOffset(1)), 13);
    EXPECT_EQ(stored, "+363012345678");
    // Unused number bytes are written as 0xFF. Examples are byte 13 of the cut row 1, byte 3 after
    // "123" and byte 0 of the empty row 2.
    EXPECT_EQ(Byte(1, 13), 0xFF);
    EXPECT_EQ(Byte(1, 14), 0x11);
    EXPECT_EQ(Byte(1, 15), 0x02);
    EXPECT_EQ(Byte(2, 0), 0xFF);
    EXPECT_EQ(Byte(3, 3), 0xFF);
    EXPECT_EQ(Byte(1001, 0), 0xFF);
    EXPECT_EQ((*image)[ConfigImage::kNumberListEnd], 0x44);
    // The write is handed to the commands exactly once. The other transfer buttons are disabled,
    // and the selected color marks the running write.
    EXPECT_EQ(commands.calls, std::vector<std::string>{"list-write"});
    EXPECT_FALSE(C(pagekey::ListRead).enabled);
    EXPECT_FALSE(C(pagekey::SimWrite).enabled);
    EXPECT_FALSE(C(linkctl::SendButton).enabled);
    EXPECT_EQ(C(pagekey::ListWrite).color, kSelectedButtonColor);
}

// CopySettingsToAll returns the number of rows holding a number, which is 3 here, and gives each
// of them the selected row's rights and zone. Row 3, which has no number, keeps 0.
TEST_F(NumberListTest, CopyToAllAndSearch) {
    page.Grid().rows[2].number = "111";
    page.Grid().rows[7].number = "2236";
    page.Grid().rows[9].number = "3636";
    form.DeviceVersion = 85;  // the copy ignores the firmware rule
    page.SelectRow(2);
    page.SetBox(3, true);
    page.SetZone(1);
    EXPECT_EQ(page.CopySettingsToAll(), 3);
    for (int row : {2, 7, 9}) {
        // 0x08 is box 3. It is copied even though version 85 makes SetBox store 0 rights.
        EXPECT_EQ(Byte(row, 14), 0x08) << row;
        EXPECT_EQ(Byte(row, 15), 0x01) << row;
    }
    EXPECT_EQ(Byte(3, 14), 0);

    // Search returns the first row whose number contains the text and makes that row current. Row
    // 7 ("2236") comes before row 9 ("3636").
    EXPECT_EQ(page.Search("36"), 7);
    EXPECT_EQ(page.Grid().currentRow, 7);
    // A miss returns 0 and leaves the current row where it was.
    EXPECT_EQ(page.Search("999"), 0);
    EXPECT_EQ(page.Grid().currentRow, 7);
    // An empty text matches the first row.
    EXPECT_EQ(page.Search(""), 1);
}

// ---------------------------------------------------------------- through the link

struct LinkHarness {
    // Runs the page and a real link against the simulated device in one process. Each frame sent
    // is fed to the device at once and its reply is queued. The reply reaches the engine only from
    // RunToIdle, never from inside the send. The link, binding and page are declared after the
    // form, image and view they take.
    Configurator form{"\\software\\GSM\\test"};
    ConfigImage image;
    RecordingView view;
    DeviceLink link{form, image.Bytes(), view};
    LinkFormBinding binding{link, form};
    DeviceLinkCommands commands{link};
    NumberListPage page{form, image, view};
    devsim::DeviceModel device;
    std::deque<Bytes> replies;
    std::vector<Connection> attached;

    LinkHarness() {
        form.DeviceType = 'H';
        form.DeviceVersion = 93;
        form.StartAction = Configurator::kStartNothing;
        form.PortHandedOver = true;  // the link timer sends the lists' first requests
        link.Engine().SetLinkOpen(true);
        // The device takes the whole frame at once, and an empty answer is not queued.
        link.Engine().SetTransport([this](std::span<const uint8_t> b) {
            const uint8_t* p = b.data();
            const int n = int(b.size());
            Bytes r = device.Feed(Bytes(p, p + n));
            if (!r.empty()) replies.push_back(std::move(r));
        });
        // The connections returned by the wiring are kept for the harness's lifetime.
        attached = AttachNumberList(link, page);
    }
    // Delivers every queued reply before the next tick and returns once TxCel is 0. Reply
    // deliveries do not count as ticks. After 5000 ticks with the link still busy, the test fails
    // and reports the state.
    void RunToIdle() {
        for (int ticks = 0; ticks < 5000;) {
            if (!replies.empty()) {
                Bytes r = std::move(replies.front());
                replies.pop_front();
                link.Engine().ReplyBytes(std::span<const uint8_t>(r.data(), size_t(int(r.size()))));
                continue;
            }
            if (link.TxCel() == 0) return;
            link.Engine().LinkTick();
            ++ticks;
        }
        FAIL() << "link still busy in state " << link.TxCel();
    }
};

TEST(NumberListLink, WrittenListReadsBack) {
    LinkHarness h;
    NumberListGrid& grid = h.page.Grid();
    grid.rows[1].number = "+36301234567";
    grid.rows[17].number = "555";
    grid.rows[1000].number = "1000";
    h.page.SelectRow(17);
    h.page.SetBox(4, true);  // row 17: "Open/Close" alone

    h.page.StartWrite(h.commands);
    // StartWrite puts the link in state 116 at once. The later read uses 115.
    EXPECT_EQ(h.link.TxCel(), 116);
    h.RunToIdle();
    // The device now holds row 17's number and its rights 0x10 from box 4.
    EXPECT_EQ(h.device.Read(0x361000), '5');
    EXPECT_EQ(h.device.Read(0x361000 + 14), 0x10);
    // Finishing the write re-enables read, resets the write color and clears the change mark.
    EXPECT_TRUE(h.form.Controls()[pagekey::ListRead].enabled);
    EXPECT_EQ(h.form.Controls()[pagekey::ListWrite].color, kNormalButtonColor);
    EXPECT_FALSE(h.page.NumberListChanged);

    // A record holding 14 characters without a terminator keeps its
    // number to those 14; the rights and zone bytes are not part of it.
    const Bytes full = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3', '4', 0x01, 0x00};
    h.device.WriteRange(0x3600F0, full);  // row 16

    // Resetting the grid through the reference and clearing the image means that every value
    // checked below must come from the device.
    grid = NumberListGrid{};
    h.image.Clear();
    h.page.StartRead(h.commands);
    EXPECT_EQ(h.link.TxCel(), 115);
    // The read disables the link's read button while it runs.
    EXPECT_FALSE(h.form.Controls()[linkctl::ReadButton].enabled);
    h.RunToIdle();
    EXPECT_EQ(grid.rows[1].number, "+36301234567");
    EXPECT_EQ(grid.rows[17].number, "555");
    EXPECT_EQ(grid.rows[1000].number, "1000");
    // The 14-character record comes back whole, without the 0x01 and 0x00 that follow it.
    EXPECT_EQ(grid.rows[16].number, "12345678901234");
    EXPECT_EQ(grid.rows[2].number, "");
    // The read also refills the image's rights bytes and selects row 1.
    EXPECT_EQ(h.image[NumberListRowOffset(17) + 14], 0x10);
    EXPECT_EQ(grid.currentRow, 1);
    EXPECT_TRUE(h.form.Controls()[pagekey::SimRead].enabled);
    EXPECT_TRUE(h.form.Controls()[linkctl::SendButton].enabled);
    EXPECT_FALSE(h.form.Controls()[numkey::Progress].visible);
    EXPECT_EQ(h.form.Controls()[pagekey::ListRead].color, kHoverButtonColor);
}

}  // namespace
}  // namespace morvane
