// The pages' rules and the incoming number list on the configurator window:
// edits of the widgets reach the rules through the controller, and what the
// rules change shows on the pages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>

#include <fstream>
#include <memory>
#include <string>

#include "app/configurator_session.h"
#include "foundation/language.h"
#include "gui/configurator/configurator_window.h"
#include "gui/host/qt_host.h"
#include "config/config_image.h"
#include "config/memory_map.h"
#include "config/number_list.h"
#include "config/page_rules.h"
#include "gui/configurator/configurator_controller.h"
#include "app/link_wiring.h"
#include "foundation/settings_store.h"
#include "foundation/startup.h"
#include "link/device_link.h"
#include "gui/gui_support.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ScopedEnv;
using test::TempDir;

// A session with its window and controller; the window is off the screen,
// so showing it does not activate the configurator.
class PageRulesGui : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = std::make_unique<ConfiguratorSession>(view_, "Software\\MorvaneTest", dir_.Path());
        window_ = std::make_unique<ConfiguratorWindow>(session_->Form());
        window_->setAttribute(Qt::WA_DontShowOnScreen, true);
        host_ = std::make_unique<QtHost>();
        controller_ = std::make_unique<ConfiguratorController>(*window_, *session_, *host_, shell_, view_, nullptr);
    }
    void TearDown() override {
        session_->Link().Engine().SetTxCel(0);
        controller_.reset();
        window_.reset();
        host_.reset();  // before the timers and ports it runs
        session_.reset();
    }

    template <typename W = QWidget>
    W* Child(const std::string& name) {
        W* w = window_->findChild<W*>(QString::fromStdString(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    TempDir dir_;
    ScopedEnv settings_{"MORVANE_SETTINGS", dir_.File("settings.ini")};
    RecordingView view_;
    std::unique_ptr<QtHost> host_;
    QtShell shell_;
    std::unique_ptr<ConfiguratorSession> session_;
    std::unique_ptr<ConfiguratorWindow> window_;
    std::unique_ptr<ConfiguratorController> controller_;
};

// A typed phone number offers its item in the recipient lists under its text;
// deleting it through the pop-up menu takes both back.
TEST_F(PageRulesGui, RecipientListsFollowThePhoneNumbers) {
    auto* list = Child<QListWidget>("SMSst1");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 8);
    EXPECT_FALSE(list->item(1)->flags() & Qt::ItemIsEnabled);

    Child<QLineEdit>("MaskEdit2")->setText(QStringLiteral("+36301234567"));
    EXPECT_TRUE(list->item(1)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(list->item(1)->text().startsWith(QStringLiteral("+36301234567")));
    EXPECT_FALSE(list->item(2)->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Phone3"));
    const auto captions = RecipientCaptions(session_->Model(), "SMSst1", session_->Form().DeviceType);
    EXPECT_EQ(list->item(1)->text().toStdString(), captions[1]);

    window_->OnPhoneMenu(2, "Delete");
    EXPECT_EQ(Child<QLineEdit>("MaskEdit2")->text().trimmed(), QString());
    EXPECT_FALSE(list->item(1)->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Phone2"));
}

// The unit of OUT1 changes the value shown, not the time the output holds.
TEST_F(PageRulesGui, OutputUnitKeepsTheOutputTime) {
    SettingsModel& model = session_->Model();
    auto* spin = Child<QSpinBox>("SpinKI1");
    auto* unit = Child<QComboBox>("KI1SECMIN");
    ASSERT_TRUE(spin && unit);
    spin->setValue(120);
    EXPECT_EQ(model.OutputTime[0], 120);

    unit->setCurrentIndex(unit->findText(QStringLiteral("Min")));
    ASSERT_EQ(model.Value("KI1SECMIN"), 1);
    EXPECT_EQ(spin->value(), 2);
    EXPECT_EQ(model.OutputTime[0], 120);

    spin->setValue(3);
    EXPECT_EQ(model.OutputTime[0], 180);
    unit->setCurrentIndex(0);
    EXPECT_EQ(spin->value(), 180);
    EXPECT_EQ(model.OutputTime[0], 180);
}

// Selecting a row loads its record's rights and zone into the boxes; a
// ticked box goes into the record at once, into the selected row only.
TEST_F(PageRulesGui, NumberListRowsAndBoxesUseTheRecords) {
    session_->Form().DeviceVersion = 90;  // a firmware that keeps the rights
    ConfigImage& image = session_->Image();
    const uint32_t row1 = NumberListRowOffset(1);
    const uint32_t row2 = NumberListRowOffset(2);
    image[row1 + mm::kNumberListRights] = 0x01;
    image[row1 + mm::kNumberListZone] = 0x02;
    image[row2 + mm::kNumberListRights] = 0x10;
    image[row2 + mm::kNumberListZone] = 0x00;

    auto* grid = Child<QTableWidget>("NumberGrid");
    ASSERT_NE(grid, nullptr);
    grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("+3611111111")));
    grid->setItem(1, 0, new QTableWidgetItem(QStringLiteral("+36222222222222222")));
    NumberListPage& list = session_->NumberList();
    EXPECT_EQ(list.Grid().rows[1].number, "+3611111111");
    EXPECT_EQ(list.Grid().rows[2].number, "+3622222222222") << "cut to 14 characters";
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("+3622222222222"));

    grid->setCurrentCell(1, 0);
    grid->setCurrentCell(0, 0);
    auto* box1 = Child<QCheckBox>("CONTR1");
    auto* box3 = Child<QCheckBox>("CONTR3");
    auto* box5 = Child<QCheckBox>("CONTR5");
    auto* zone = Child<QComboBox>("CONTR20");
    ASSERT_TRUE(box1 && box3 && box5 && zone);
    EXPECT_TRUE(box1->isChecked());
    EXPECT_FALSE(box5->isChecked());
    EXPECT_EQ(zone->currentIndex(), 2);

    box3->setChecked(true);
    EXPECT_EQ(image[row1 + mm::kNumberListRights], 0x05);
    EXPECT_EQ(image[row1 + mm::kNumberListZone], 0x02);
    zone->setCurrentIndex(1);
    EXPECT_EQ(image[row1 + mm::kNumberListZone], 0x01);
    EXPECT_EQ(image[row2 + mm::kNumberListRights], 0x10);

    grid->setCurrentCell(1, 0);
    EXPECT_TRUE(box5->isChecked());
    EXPECT_FALSE(box3->isChecked());
    EXPECT_EQ(zone->currentIndex(), 0);
}

// Closing the window while a request runs asks the busy question; "no" keeps
// the window open.
TEST_F(PageRulesGui, ClosingDuringATransferAsksFirst) {
    bool closed = false;
    window_->OnClosed = [&closed] { closed = true; };
    window_->show();
    session_->Link().Engine().SetTxCel(115);
    view_.confirmAnswer = false;
    EXPECT_FALSE(window_->close());
    ASSERT_EQ(view_.questions.size(), 1u);
    EXPECT_EQ(view_.questions[0], MessageText(Msg::QuitWhileBusy));
    EXPECT_TRUE(window_->isVisible());

    view_.confirmAnswer = true;
    EXPECT_TRUE(window_->close());
    EXPECT_EQ(view_.questions.size(), 2u);
    EXPECT_FALSE(window_->isVisible());
    QApplication::processEvents();
    EXPECT_TRUE(closed);
}

// The service buttons start their commands: the chip erase sends itself,
// the output and heartbeat tests are left to the link timer.
TEST_F(PageRulesGui, ServiceButtonsStartTheirCommands) {
    LinkEngine& engine = session_->Link().Engine();
    struct Case {
        const char* button;
        int txCel;
    } cases[] = {{"EraseChip", DeviceCommands::kEraseChip}, {"TestKI3", DeviceCommands::kOutputTest},
                 {"TestElet", DeviceCommands::kLifeSignal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        engine.SetTxCel(0);
        auto* b = Child<QAbstractButton>(c.button);
        ASSERT_NE(b, nullptr);
        b->click();
        EXPECT_EQ(engine.TxCel(), c.txCel);
    }
    // The output test goes out with the output's number.
    std::vector<Bytes> sent;
    engine.SetTransport([&](std::span<const uint8_t> b) { sent.emplace_back(b.begin(), b.end()); });
    engine.SetLinkOpen(true);
    engine.SetTxCel(DeviceCommands::kOutputTest);
    engine.SequencerStep();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 3);
    EXPECT_EQ(sent[0][1], 0xF3);
}

// The SIM phonebook and number list file buttons save and load their lists;
// "Új sor hozzáadása" adds a row.
TEST_F(PageRulesGui, ListFileButtonsSaveAndLoad) {
    std::string path = dir_.File("book.csv");
    controller_->AskListPath = [&](bool) { return ConfiguratorController::ListChoice{path, 1}; };
    {
        std::ofstream(path) << "+36301234567;Anna\r\n555;Bob\r\n";
    }
    EXPECT_FALSE(session_->Form().Controls()[pagekey::SimWrite].enabled);
    Child<QAbstractButton>("SimLoadFile")->click();
    auto* grid = Child<QTableWidget>("SimGrid");
    ASSERT_NE(grid->item(0, 1), nullptr);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("+36301234567"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("Bob"));
    EXPECT_TRUE(session_->Form().Controls()[pagekey::SimWrite].enabled);
    const int rows = grid->rowCount();
    Child<QAbstractButton>("ButtonAddRow")->click();
    EXPECT_EQ(grid->rowCount(), rows + 1);

    path = dir_.File("book2.csv");
    Child<QAbstractButton>("SimSaveFile")->click();
    std::ifstream saved(path);
    std::string first;
    std::getline(saved, first);
    EXPECT_EQ(first.substr(0, 17), "+36301234567;Anna");

    path = dir_.File("list.csv");
    Child<QAbstractButton>("ListSaveFile")->click();
    std::ifstream list(path);
    std::string header;
    std::getline(list, header);
    EXPECT_EQ(header.substr(0, 10), "Phone;OUT1");
    path = dir_.File("missing.csv");
    Child<QAbstractButton>("ListLoadFile")->click();
    EXPECT_FALSE(view_.messages.empty());  // the system's reason
}

// The monitoring page's account and channel codes are the model's, both ways.
TEST_F(PageRulesGui, MonitoringCodesAreBoundToTheModel) {
    auto* account = Child<QLineEdit>("CIDUGYFEL");
    auto* input1 = Child<QLineEdit>("CIDbe1");
    EXPECT_EQ(account->text().toStdString(), session_->Model().Cid.channels.account);
    input1->setText(QStringLiteral("131"));
    emit input1->textEdited(QStringLiteral("131"));
    EXPECT_EQ(session_->Model().Cid.channels.cidBe1, "131");
    session_->Model().Cid.channels.account = "9876";
    session_->DefaultTablesLoaded()();  // the pages show the model again
    EXPECT_EQ(account->text(), QStringLiteral("9876"));
}

// The window size setting scales the window and its font once.
TEST_F(PageRulesGui, WindowSizeSettingScalesOnce) {
    SettingsStore::Write(RegistryKey(), "monitor", "0");
    window_->resize(1000, 600);
    const qreal points = window_->font().pointSizeF();
    controller_->ApplyWindowScale();
    EXPECT_EQ(window_->size(), QSize(500, 300));
    EXPECT_DOUBLE_EQ(window_->font().pointSizeF(), points / 2);
    controller_->ApplyWindowScale();
    EXPECT_EQ(window_->size(), QSize(500, 300));
}

}  // namespace
}  // namespace morvane
