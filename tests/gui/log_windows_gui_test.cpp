// The event log window and the signal strength window off-screen: their
// controls and headings, nothing clipped, the configurator's menu items
// (and "Event DELETE" beside them), a log of a few dozen records read from a
// simulated device over a pseudo-terminal, export and import through the
// buttons (100000 lines among them), the GPS view of type 'L', and the
// chart's points and labels.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QCategoryAxis>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QValueAxis>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/configurator_session.h"
#include "app/log_windows.h"
#include "devsim/devsim.h"
#include "foundation/language.h"
#include "gui/configurator/configurator_window.h"
#include "gui/gui_support.h"
#include "gui/host/language_ui.h"
#include "gui/host/qt_host.h"
#include "gui/log/log_window.h"
#include "gui/log/log_windows_ui.h"
#include "gui/log/signal_window.h"
#include "gui/session_windows_fixture.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::WaitFor;

class LogWindowsGui : public test::SessionWindowsTest<LogWindows> {
protected:
    void Prepare(ConfiguratorSession& session) override { session.Form().LanguageCode = "1"; }
    EventLog& Log() { return session_->Link().Log(); }
    // A record shown in `row` as a read shows it.
    void Show(int row, int code, const std::string& note, int network = 1) {
        LogRecord r;
        r.row = row;
        r.bytes.fill(0);
        r.bytes[0] = uint8_t(code);
        const std::string date = "250315093005";
        std::copy(date.begin(), date.end(), r.bytes.begin() + 2);
        r.bytes[17] = 20;
        r.bytes[18] = uint8_t(network);
        std::copy(note.begin(), note.end(), r.bytes.begin() + 20);
        Log().RecordRead()(r);
    }
    QString Cell(int row, int column) {
        QAbstractItemModel* m = windows_->LogView().Grid()->model();
        return m->data(m->index(row - 1, column)).toString();
    }

};

// Nothing of the window is cut: every shown control lies inside its parent
// and has at least the room its content needs.
void ExpectNothingClipped(QWidget& window) {
    window.setAttribute(Qt::WA_DontShowOnScreen, true);
    window.show();
    QApplication::processEvents();
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const std::string name = w->objectName().toStdString();
        if (!w->isVisibleTo(&window) || w->isWindow() || name.empty() || name.starts_with("qt_")) continue;
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << name;
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name;
            EXPECT_GE(w->height(), w->minimumSizeHint().height()) << name;
        }
    }
    window.hide();
}

TEST_F(LogWindowsGui, WindowsHaveTheirControlsHeadingsAndRoom) {
    LogWindow& log = windows_->LogView();
    SignalWindow& chart = windows_->SignalView();
    EXPECT_EQ(log.objectName(), "Tq7Form5");
    EXPECT_EQ(chart.objectName(), "TQ7Form6");
    EXPECT_EQ(shell_.Window("Tq7Form5"), &log);
    EXPECT_EQ(shell_.Window("TQ7Form6"), &chart);
    log.Refresh();
    EXPECT_EQ(log.windowTitle(), QString::fromUtf8("Naplo kiolvasása"));
    EXPECT_EQ(chart.windowTitle(), QString::fromUtf8("Térerő"));
    for (const char* name : {"ButtonRead", "ButtonStop", "ButtonExport", "ButtonOpen", "ButtonExit", "ProgressBar1",
                             "StringGrid1", "GpsView"})
        Child(log, name);
    for (const char* name : {"ButtonRead", "ButtonExport", "ButtonExit", "Chart1"}) Child(chart, name);
    QAbstractItemModel* model = log.Grid()->model();
    EXPECT_EQ(model->columnCount(), 6);
    QStringList headers;
    for (int c = 1; c < 6; ++c) headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"EVENT", "DATE", "GSM 0-31", "GSM Network", "Note / parameters"}));
    // The design widths at least, wider where the font needs it.
    for (int c = 0; c < 6; ++c) EXPECT_GE(log.Grid()->columnWidth(c), LogWindowCore::kColumnWidths[size_t(c)]) << c;

    // A Tarvex: the grid takes the whole window, rows of every kind fit.
    session_->Form().DeviceType = 'H';
    Show(1, 73, "");
    Show(2, 33, "+36209876543", 2);
    Show(3, 99, "");
    // Rows wait for the flush (the first record showed the bar and brought
    // one); the end of the read, which hides the bar, brings the rest.
    EXPECT_EQ(log.Grid()->model()->rowCount(), 1);
    Log().ReadEnded()(true);
    EXPECT_EQ(log.Grid()->model()->rowCount(), 3);
    ExpectNothingClipped(log);
    EXPECT_FALSE(Child(log, "GpsView")->isVisibleTo(&log));
    EXPECT_FALSE(Child(log, "ProgressBar1")->isVisibleTo(&log));
    const QFontMetrics fm = log.Grid()->fontMetrics();
    for (int c : {1, 2, 4})
        EXPECT_LE(fm.horizontalAdvance(Cell(c == 1 ? 1 : 2, c)) + 8, log.Grid()->columnWidth(c)) << c;

    // A Tessaly: the GPS view below the grid.
    session_->Form().DeviceType = 'L';
    log.Refresh();
    ExpectNothingClipped(log);
    EXPECT_TRUE(Child(log, "GpsView")->isVisibleTo(&log));
    ExpectNothingClipped(chart);
}

TEST_F(LogWindowsGui, MenuItemsOpenTheWindowsAndEventDeleteAsks) {
    ConfiguratorWindow configurator(session_->Form());
    configurator.setAttribute(Qt::WA_DontShowOnScreen, true);
    windows_->ConnectConfigurator(configurator);
    QAction* erase = windows_->EraseAction();
    ASSERT_NE(erase, nullptr);
    // Right after "Térerő", shown and hidden with the log's item.
    QAction* signal = configurator.MenuAction("Térerő");
    QMenu* menu = qobject_cast<QMenu*>(erase->parent());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    EXPECT_EQ(items.indexOf(erase), items.indexOf(signal) + 1);
    EXPECT_FALSE(erase->isVisible());
    configurator.MenuAction("Naplo kiolvasása")->setVisible(true);
    EXPECT_TRUE(erase->isVisible());

    bool ran = false;
    auto whileOpen = [&ran](QWidget& w, std::function<void()> check) {
        ran = false;
        QTimer::singleShot(50, &w, [&w, &ran, check] {
            EXPECT_TRUE(w.isVisible());
            check();
            ran = true;
            w.close();
        });
    };
    LogWindow& log = windows_->LogView();
    whileOpen(log, [&] { Child<QPushButton>(log, "ButtonRead")->click(); });
    configurator.MenuAction("Naplo kiolvasása")->trigger();
    EXPECT_TRUE(ran);
    EXPECT_EQ(Engine().TxCel(), 0);  // closing stopped the read it started
    SignalWindow& chart = windows_->SignalView();
    whileOpen(chart, [&] {
        Child<QPushButton>(chart, "ButtonRead")->click();
        EXPECT_EQ(Engine().TxCel(), 510);
    });
    signal->trigger();
    EXPECT_TRUE(ran);
    EXPECT_EQ(Engine().TxCel(), 0);

    view_.confirmAnswer = false;
    erase->trigger();
    EXPECT_EQ(view_.questions, std::vector<std::string>{kEraseQuestion});
    EXPECT_EQ(Engine().TxCel(), 0);
    view_.confirmAnswer = true;
    erase->trigger();
    EXPECT_EQ(Engine().TxCel(), EventLog::kEraseLog);
    Engine().SetTxCel(0);
}

// Thirty records of a version 88 device over a pseudo-terminal: the speed
// switch first, then the rows as the device holds them.
TEST_F(LogWindowsGui, ReadsADeviceOverAPseudoTerminal) {
    devsim::Options o;
    o.version = 88;
    o.emptyLog = true;
    devsim::DeviceModel model(o);
    const char* notes[] = {"IN1", "", "+36301234567"};
    for (uint32_t i = 0; i < 30; ++i)
        model.SetLogRecord(i, uint8_t(i % 2 ? 66 : 1), "250315093005", uint8_t(i), uint8_t(i % 4), notes[i % 3]);
    devsim::PtyDevice device(model, 256000);
    std::string error;
    ASSERT_TRUE(device.Start(&error)) << error;
    Configurator& form = session_->Form();
    form.DeviceType = 'H';
    form.DeviceVersion = 88;
    form.ConnectionType = 0;
    form.PortHandedOver = true;
    Engine().SetSettings(LinkSettings{"", device.SlavePath(), false});
    host_->AddTimer(Engine().Adas());
    host_->AddPort(Engine().Port());

    LogWindow& log = windows_->LogView();
    log.setAttribute(Qt::WA_DontShowOnScreen, true);
    log.show();
    Child<QPushButton>(log, "ButtonRead")->click();
    EXPECT_TRUE(Child(log, "ProgressBar1")->isVisibleTo(&log));
    ASSERT_TRUE(WaitFor([&] { return Engine().TxCel() == 0 && log.Grid()->model()->rowCount() == 30; }, 20000));
    for (int row : {1, 2, 3, 30}) {
        SCOPED_TRACE(row);
        const int i = row - 1;
        EXPECT_EQ(Cell(row, 0), QString::number(row));
        EXPECT_EQ(Cell(row, 1), i % 2 ? "SMS Send OK." : "Input 1.");
        EXPECT_EQ(Cell(row, 2), "2025.03.15.   09:30:05");
        EXPECT_EQ(Cell(row, 3), QString::number(i));
        EXPECT_EQ(Cell(row, 4), (QStringList{"Not connected", "Connected", "Fault:2", "Roaming"}[i % 4]));
        EXPECT_EQ(Cell(row, 5), notes[i % 3]);
    }
    EXPECT_FALSE(Child(log, "ProgressBar1")->isVisibleTo(&log));
    {
        auto lock = device.Lock();
        std::vector<std::string> names;
        for (const devsim::RequestLogEntry& e : model.RequestLog()) names.push_back(e.name);
        ASSERT_GE(names.size(), 2u);
        EXPECT_EQ(names[0], "speed switch");
        EXPECT_EQ(names[1], "log page read");
        EXPECT_EQ(names.size(), 9u);  // eight pages: the eighth holds the end
    }
    log.close();
    Engine().Port().Close();
    device.Stop();
}

TEST_F(LogWindowsGui, ExportAndOpenThroughTheButtons) {
    LogWindow& log = windows_->LogView();
    for (int row = 1; row <= 3; ++row) Show(row, 50 + row, "n;" + std::to_string(row));
    std::string path = dir_.File("out.csv");
    windows_->AskExportPath = [&] { return path; };
    windows_->AskOpenPath = [&] { return path; };
    Child<QPushButton>(log, "ButtonExport")->click();
    EXPECT_EQ(test::ReadFile(path), "Alarm;Date;Network power (0-31);Network status;note/parameters;\r\n"
                                    "Close;2025.03.15.   09:30:05;20;Connected;n;1;\r\n"
                                    "Open (GSM);2025.03.15.   09:30:05;20;Connected;n;2;\r\n"
                                    "Open;2025.03.15.   09:30:05;20;Connected;n;3;\r\n"
                                    ";;;;;\r\n");

    // 100000 lines (and one more): loaded, shown and painted within a second.
    std::string text = "Alarm;Date;\r\n";
    for (int i = 0; i <= 100000; ++i) text += "GPS Time Stamp;2025.03.15.   09:30:05;21;Connected;x" + std::to_string(i) + ";\r\n";
    path = dir_.File("big.csv");
    test::WriteFile(path, text);
    log.setAttribute(Qt::WA_DontShowOnScreen, true);
    log.show();
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    Child<QPushButton>(log, "ButtonOpen")->click();
    log.Grid()->scrollToBottom();
    log.grab();
    const qint64 ms = clock.elapsed();
    std::cout << "[ measured ] Open CSV of 100000 lines, shown and painted: " << ms << " ms\n";
    RecordProperty("open_csv_ms", std::to_string(ms));
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(log.Grid()->model()->rowCount(), 100000);
    EXPECT_EQ(Cell(100000, 5), "x99999");
    EXPECT_EQ(view_.messages.size(), 1u);  // the line beyond the limit is named
    // The next export carries the imported header.
    path = dir_.File("again.csv");
    windows_->AskExportPath = [&] { return path; };
    Child<QPushButton>(log, "ButtonExport")->click();
    EXPECT_TRUE(test::ReadFile(path).starts_with("Alarm;Date;\r\nGPS Time Stamp;"));
    // A file that cannot be read: its reason, and the grid as it was.
    windows_->AskOpenPath = [&] { return dir_.File("missing.csv"); };
    Child<QPushButton>(log, "ButtonOpen")->click();
    EXPECT_NE(view_.messages.back().find("missing.csv"), std::string::npos);
    EXPECT_EQ(log.Grid()->model()->rowCount(), 100000);
    log.close();
}

TEST_F(LogWindowsGui, SelectingANoteShowsTheFixOfTypeL) {
    session_->Form().DeviceType = 'L';
    LogWindow& log = windows_->LogView();
    Show(1, 66, "+36301234567");
    Show(2, 80, "N4729.873E01903.2471 150325093005012080245");
    log.Flush();
    log.Refresh();
    std::vector<std::string> opened;
    windows_->OpenMap = [&](const std::string& url) { opened.push_back(url); };
    QAbstractItemModel* m = log.Grid()->model();
    log.Grid()->setCurrentIndex(m->index(0, 5));
    EXPECT_FALSE(Child<QPushButton>(log, "MapButton")->isEnabled());
    log.Grid()->setCurrentIndex(m->index(1, 4));  // not the note
    EXPECT_FALSE(Child<QPushButton>(log, "MapButton")->isEnabled());
    log.Grid()->setCurrentIndex(m->index(1, 5));
    EXPECT_EQ(Child<QLabel>(log, "GpsCaption")->text(),
              "Speed: 012 csomo  GMT: 15/03/2025 09:30:05  Altitude: 0245m  Satelite: 08");
    EXPECT_EQ(Child<QLabel>(log, "GpsPosition")->text(), QString::fromUtf8("47.497883° N, 19.054118° E"));
    Child<QPushButton>(log, "MapButton")->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://www.openstreetmap.org/?mlat=47.497883&mlon=19.054118#map=16/47.497883/19.054118");
}

TEST(SignalChart, LabelsAtTheStartOfEachRunAndPointsToDraw) {
    std::vector<SignalPoint> points;
    for (int counter = 1; counter <= 100; ++counter) points.push_back({counter % 36, FullReadLabel(counter)});
    // Counters 24..31, 56..63 and 88..95 carry 1, 2 and 3.
    EXPECT_EQ(RunLabels(points, 40), (std::vector<AxisLabel>{{23, "1"}, {55, "2"}, {87, "3"}}));
    EXPECT_EQ(RunLabels(points, 2), (std::vector<AxisLabel>{{23, "1"}, {87, "3"}}));
    EXPECT_EQ(DrawnPoints(points, 4000).size(), 100);
    // Too many: the lowest and highest of each stretch, in order.
    const QList<QPointF> drawn = DrawnPoints(points, 10);
    ASSERT_EQ(drawn.size(), 10);
    EXPECT_EQ(drawn[0], QPointF(0, 1));    // stretch 0..19: 1 .. 20
    EXPECT_EQ(drawn[1], QPointF(19, 20));
    EXPECT_EQ(drawn[2], QPointF(34, 35));  // stretch 20..39: 35 at 34, 0 at 35
    EXPECT_EQ(drawn[3], QPointF(35, 0));
    for (int i = 1; i < drawn.size(); ++i) EXPECT_LT(drawn[i - 1].x(), drawn[i].x());
}

TEST_F(LogWindowsGui, TheChartShowsTheCoresPoints) {
    SignalWindow& chart = windows_->SignalView();
    for (int counter = 1; counter <= 64; ++counter) Log().Point()(SignalPoint{counter % 32, FullReadLabel(counter)});
    chart.Redraw();
    EXPECT_EQ(chart.Series()->count(), 64);
    EXPECT_EQ(chart.Series()->at(63), QPointF(63, 0));
    EXPECT_EQ(chart.AxisX()->categoriesLabels(), (QStringList{"1", "2"}));
    EXPECT_EQ(chart.AxisX()->endValue("2"), 55);
    // The count in the window's language, also when the language changes.
    ApplyLanguage(&chart, kLanguageHungarian);
    EXPECT_EQ(Child<QLabel>(chart, "PointCount")->text(), QString::fromUtf8("64 mérés"));
    ApplyLanguage(&chart, 2);
    EXPECT_EQ(Child<QLabel>(chart, "PointCount")->text(), QString::fromUtf8("64 Messungen"));
    EXPECT_EQ(chart.AxisY()->titleText().toStdString(), TrIn(2, "TQ7Form6|AxisY", ""));
    // A new read empties the chart at once.
    windows_->SignalCore().Read();
    EXPECT_EQ(chart.Series()->count(), 0);
    Engine().SetTxCel(0);
}

}  // namespace
}  // namespace morvane
