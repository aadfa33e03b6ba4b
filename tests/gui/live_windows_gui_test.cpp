// The module status window and the monitor window off-screen: their
// controls, the drawn indicators and signal bar, the fit on a 1366x768
// screen at every window size setting, the configurator's menu items that
// open them modally, and the status window polling a simulated device at
// 256000 baud with the event loop kept responsive.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/configurator_session.h"
#include "app/live_windows.h"
#include "config/feature_table.h"
#include "devsim/devsim.h"
#include "foundation/settings_store.h"
#include "foundation/startup.h"
#include "gui/configurator/configurator_window.h"
#include "gui/gui_support.h"
#include "gui/host/qt_host.h"
#include "gui/live/live_widgets.h"
#include "gui/live/live_windows_ui.h"
#include "gui/live/monitor_window.h"
#include "gui/live/status_window.h"
#include "gui/screenshots.h"
#include "gui/session_windows_fixture.h"
#include "support/test_support.h"

namespace morvane {
namespace {

using test::WaitFor;

// Adds nothing to the shared session-windows fixture; the tests reach windows_, shell_, session_,
// host_, Engine() and Child through it.
class LiveWindowsGui : public test::SessionWindowsTest<LiveWindows> {
protected:

};

// A display of a 'd' device with everything shown, the tallest form.
StatusWindowView TallView() {
    // Zero-initialised, so every byte not set below reads as zero when the display is redrawn.
    StatusBlock s{};
    s[0] = 0x05;
    s[3] = 18;
    s[4] = 0x7F;
    // These sixteen values land in bytes 16 to 31 of the block in order, element i at s[16 + i].
    const uint8_t cid[16] = {2, 7, 1, 5, 1, 8, 1, 1, 3, 10, 10, 1, 10, 10, 5, 7};
    for (int i = 0; i < 16; ++i) s[size_t(16 + i)] = cid[i];
    StatusDisplay d;
    // The 'd' type code is passed through to RedrawStatus along with the 25 and English; the test
    // relies on it giving the tallest form.
    RedrawStatus(d, s, 'd', 25, kLanguageEnglish);
    StatusWindowView v = ComposeStatusView(d, ControlSet{});
    // The panels, bar colour and test-end button are set after composing, so the view carries
    // these regardless of what ComposeStatusView chose from an empty ControlSet.
    v.panel0 = "GSM Time:12:34";
    v.panel1 = "COM OK";
    v.barRed = false;
    v.testEndShown = true;
    return v;
}

// Nothing of the window is cut: every shown control lies inside its parent
// and has at least the room its content needs.
void ExpectNoLiveWidgetClipped(QWidget& window) {
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const std::string name = w->objectName().toStdString();
        // Skips controls hidden within this window, separate top-level windows, unnamed widgets
        // and Qt's own "qt_" children, so only the form's named controls are judged.
        if (!w->isVisibleTo(&window) || w->isWindow() || name.empty() || name.starts_with("qt_")) continue;
        const QRect inParent = w->geometry();
        // geometry() is in the parent's coordinates, so it can be compared directly with the
        // parent's own rect.
        EXPECT_TRUE(w->parentWidget()->rect().contains(inParent)) << name;
        // Only labels, buttons and indicators have their size checked against minimumSizeHint,
        // since their hints follow their text and font.
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<IndicatorWidget*>(w)) {
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name;
            EXPECT_GE(w->height(), w->minimumSizeHint().height()) << name;
        }
    }
}

TEST_F(LiveWindowsGui, WindowsHaveTheirControlsAndFitALaptopScreen) {
    StatusWindow& status = windows_->StatusView();
    MonitorWindow& monitor = windows_->MonitorView();
    EXPECT_EQ(status.objectName(), "TQ7Form2");
    EXPECT_EQ(status.windowTitle(), QString::fromUtf8("Modul állapot"));
    EXPECT_EQ(monitor.objectName(), "TQ7Form3");
    EXPECT_EQ(monitor.windowTitle(), QStringLiteral("Monitor"));
    EXPECT_EQ(shell_.Window("TQ7Form2"), &status);
    EXPECT_EQ(shell_.Window("TQ7Form3"), &monitor);
    for (const char* name : {"BE1kep", "BE2kep", "BE3kep", "BE4kep", "KI1kep", "Image2", "Image3", "Image4",
                             "TAMPERkep", "TAPFESZkep", "RIASZT", "VONFESZ", "KFESZ", "KIkep", "BEkep", "Nullkep"})
        EXPECT_NE(Child<IndicatorWidget>(status, name), nullptr);
    for (const char* name : {"Gauge1", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Image1",
                             "StatusBar1", "StatusPanel0", "StatusPanel1"})
        EXPECT_NE(Child(status, name), nullptr);
    EXPECT_TRUE(Child<QLineEdit>(status, "Edit1")->isReadOnly());
    EXPECT_EQ(Child<QPushButton>(status, "BitBtnExit")->text(), QString::fromUtf8("Kilépés"));
    EXPECT_EQ(Child<QPushButton>(status, "ButtonTestEnd")->text(), QString::fromUtf8("Tesztelés END"));
    // Hidden until a view asks for them; TallView sets testEndShown for the size checks below.
    EXPECT_TRUE(Child(status, "ButtonTestEnd")->isHidden());
    EXPECT_TRUE(Child(status, "PanelLastCid")->isHidden());

    auto* text = Child<QPlainTextEdit>(monitor, "RichEdit1");
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    const std::vector<std::pair<const char*, const char*>> buttons = {
        {"ButtonClear", "Monitorablak törlése"}, {"ButtonSave", "Mentés fájlba"}, {"BitBtnExit", "Kilépés"},
        {"ButtonSendAt", "Send AT"},             {"ButtonSmsEnd", "SMS end"},     {"ButtonPrint", "Nyomtatás"}};
    for (const auto& [name, caption] : buttons) EXPECT_EQ(Child<QPushButton>(monitor, name)->text(), QString::fromUtf8(caption));
    EXPECT_FALSE(Child(monitor, "ButtonPrint")->isEnabled());
    auto* notice = Child<QLabel>(monitor, "LabelNotice");
    EXPECT_EQ(notice->text(), QString::fromUtf8("Monitorozás után, kérem indítsa újra a GSM modult!"));
    EXPECT_EQ(notice->palette().color(QPalette::Window), QColor(255, 255, 0));

    // Every window size setting: the content fits the room of the screen,
    // and at the design size a 1366x768 screen with its bars.
    status.Show(TallView());
    for (QWidget* w : std::initializer_list<QWidget*>{&status, &monitor}) {
        const QSize need = w->minimumSizeHint();
        EXPECT_LE(need.width(), 1366) << w->objectName().toStdString();
        // The 32 and 48 pixels are taken off the 768 for the screen's bars: a hint 680 high passes
        // (760), one 700 high fails (780).
        EXPECT_LE(need.height() + 32 + 48, 768) << w->objectName().toStdString();
    }
    for (int index = 0; index <= 4; ++index) {
        SCOPED_TRACE("window size " + std::to_string(index));
        // Fresh windows on each pass, so each size setting starts from the design state rather
        // than from the previous scale.
        StatusWindow s;
        MonitorWindow m;
        // With AT the monitor also shows its entry row, the taller form.
        m.SetWithAt(true);
        s.Show(TallView());
        s.ApplyScale(MonitorScale(index));
        m.ApplyScale(MonitorScale(index));
        for (QWidget* w : std::initializer_list<QWidget*>{&s, &m}) {
            // Lets show() lay the window out and place it without putting it on the screen.
            w->setAttribute(Qt::WA_DontShowOnScreen, true);
            w->show();
            QApplication::processEvents();
            EXPECT_LE(w->width(), WindowRoom(*w).width());
            EXPECT_LE(w->height(), WindowRoom(*w).height());
            // Each window is placed 5 pixels right of and below the top-left of the screen's
            // available area.
            EXPECT_EQ(w->pos(), QPoint(5, 5) + w->screen()->availableGeometry().topLeft());
            ExpectNoLiveWidgetClipped(*w);
            w->hide();
        }
        // Compared with the fixture's status window, which keeps the design scale: settings 3 and
        // 4 must enlarge the font, 0 and 1 shrink it, and setting 2 is not compared.
        if (index >= 3) {
            EXPECT_GT(s.font().pointSizeF(), status.font().pointSizeF());
        } else if (index <= 1) {
            EXPECT_LT(s.font().pointSizeF(), status.font().pointSizeF());
        }
    }
}

// The indicators and the signal bar are drawn from their state at any size.
TEST_F(LiveWindowsGui, IndicatorsAndSignalBarPaintTheirState) {
    for (const double pointSize : {9.0, 18.0}) {
        SCOPED_TRACE(pointSize);
        IndicatorWidget ind(QStringLiteral("BE1kep"));
        QFont f = ind.font();
        f.setPointSizeF(pointSize);
        ind.setFont(f);
        ind.resize(ind.sizeHint());
        // The unlit half is painted in the palette's Button colour, which the cases below expect.
        const QColor unlit = ind.palette().color(QPalette::Button);
        struct Case {
            Picture picture;
            QColor left;
            QColor right;
        };
        // Ki lights only the left half, Be only the right half, Empty neither.
        for (const Case& c : {Case{Picture::Ki, IndicatorWidget::KiColor(), unlit},
                              Case{Picture::Be, unlit, IndicatorWidget::BeColor()}, Case{Picture::Empty, unlit, unlit}}) {
            ind.SetPicture(c.picture);
            const QImage image = ind.grab().toImage();
            // Near the outer edges, clear of the captions.
            const int y = image.height() / 2;
            // Sampled at 1/12 and 11/12 of the width: for a 120-pixel image that is x = 10 and x =
            // 110, mid-height.
            EXPECT_EQ(image.pixelColor(image.width() / 12, y), c.left);
            EXPECT_EQ(image.pixelColor(image.width() * 11 / 12, y), c.right);
        }
        EXPECT_GT(ind.sizeHint().height(), 0);
    }
    IndicatorWidget small(QStringLiteral("a")), large(QStringLiteral("b"));
    QFont f = large.font();
    f.setPointSizeF(small.font().pointSizeF() * 2);
    large.setFont(f);
    // Doubling the font must grow the hint by more than half: a small width of 40 needs a large
    // width above 60.
    EXPECT_GT(large.sizeHint().width(), small.sizeHint().width() * 3 / 2);

    SignalGauge gauge;
    // 30 by 124, so x = 15 is the bar's middle column and y = 4 lies near the top, height - 4 near
    // the bottom.
    gauge.resize(30, 124);
    const QColor empty = gauge.palette().color(QPalette::Base);
    struct Case {
        int value;
        uint32_t rgb;
        bool topFilled;
    };
    // Only 99 fills up to y = 4; 5 and 16 leave the top in the Base colour, while every value
    // fills the bottom.
    for (const Case& c : {Case{99, kSignalLime, true}, Case{5, kSignalRed, false}, Case{16, kSignalGreen, false}}) {
        gauge.SetValue(c.value, c.rgb);
        const QImage image = gauge.grab().toImage();
        // Unpacks the 0xRRGGBB value into its red, green and blue bytes.
        const QColor bar((c.rgb >> 16) & 0xFF, (c.rgb >> 8) & 0xFF, c.rgb & 0xFF);
        EXPECT_EQ(image.pixelColor(15, image.height() - 4), bar) << c.value;
        EXPECT_EQ(image.pixelColor(15, 4), c.topFilled ? bar : empty) << c.value;
    }
    // Value() keeps the last value set, here 16 from the third case.
    EXPECT_EQ(gauge.Value(), 16);
}

// The configurator's menu items open the windows modally; closing them
// leaves the link as the windows' close does.
TEST_F(LiveWindowsGui, MenuItemsOpenTheWindowsModally) {
    ConfiguratorWindow configurator(session_->Form());
    configurator.setAttribute(Qt::WA_DontShowOnScreen, true);
    windows_->ConnectConfigurator(configurator);
    // Enabled by hand so that triggering it below opens the monitor.
    configurator.MenuAction("Monitor")->setEnabled(true);
    StatusWindow& status = windows_->StatusView();
    MonitorWindow& monitor = windows_->MonitorView();

    // Runs `check` while the modal window is open, then closes it by `close`.
    bool ran = false;
    // The menu triggers block in the modal window's own event loop, so the check is scheduled 50
    // ms ahead on a timer owned by the window; calling close() ends that loop and lets the trigger
    // return, and `ran` shows the check actually ran.
    auto whileOpen = [&ran](QWidget& w, std::function<void()> check, std::function<void()> close) {
        ran = false;
        QTimer::singleShot(50, &w, [&w, &ran, check, close] {
            EXPECT_TRUE(w.isVisible());
            check();
            ran = true;
            close();
        });
    };

    // Set away from 0x200 before opening, so the check can see that opening the window puts the
    // address back to 0x200.
    session_->Link().Status().SetByteAddress(0x210);
    whileOpen(
        status,
        [&] {
            // While the status window is open the engine sits in state 5, the same value the
            // polling test requires after show().
            EXPECT_EQ(Engine().TxCel(), 5);
            EXPECT_TRUE(Engine().StatusReadFlag());
            EXPECT_EQ(session_->Link().Status().ByteAddress(), 0x200);
            EXPECT_EQ(Child(status, "StatusBar1")->palette().color(QPalette::Window), QColor(255, 0, 0));
        },
        [&] { Child<QPushButton>(status, "BitBtnExit")->click(); });
    // Returns only after the scheduled check has clicked the exit button.
    configurator.MenuAction("Modul állapot megjelenítése")->trigger();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(status.isVisible());
    // Closing takes the engine back to 0 and clears the status read flag.
    EXPECT_EQ(Engine().TxCel(), 0);
    EXPECT_FALSE(Engine().StatusReadFlag());

    whileOpen(
        monitor,
        [&] {
            // The plain monitor puts the engine in state 80 and hides the entry, leaving the exit
            // button as default.
            EXPECT_EQ(Engine().TxCel(), 80);
            EXPECT_FALSE(Child(monitor, "Edit1")->isVisible());
            EXPECT_TRUE(Child<QPushButton>(monitor, "BitBtnExit")->isDefault());
        },
        [&] { monitor.reject(); });  // Esc
    configurator.MenuAction("Monitor")->trigger();
    EXPECT_TRUE(ran);
    // After closing by Esc the engine is left in state 81.
    EXPECT_EQ(Engine().TxCel(), 81);

    // "Monitor+AT"; "Mentés fájlba" cancelled still closes the window.
    Engine().SetTxCel(0);
    int asked = 0;
    // An empty path stands for a cancelled save dialog; the counter proves the dialog was asked
    // exactly once.
    windows_->AskSavePath = [&] {
        ++asked;
        return std::string();
    };
    whileOpen(
        monitor,
        [&] {
            // With AT the engine goes to state 20 with 82 as its return state, and the send button
            // becomes default.
            EXPECT_EQ(Engine().TxCel(), 20);
            EXPECT_EQ(Engine().ReturnState(), 82);
            EXPECT_TRUE(Child(monitor, "Edit1")->isVisible());
            EXPECT_TRUE(Child<QPushButton>(monitor, "ButtonSendAt")->isDefault());
        },
        [&] { Child<QPushButton>(monitor, "ButtonSave")->click(); });
    configurator.MenuAction("Monitor+AT")->trigger();
    EXPECT_TRUE(ran);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(monitor.isVisible());
    // Closing after a cancelled save ends in the same state 81 as the plain monitor.
    EXPECT_EQ(Engine().TxCel(), 81);
}

// The monitor's text area follows the core's text (plain line ends), "Send
// AT" sends the entry, "Monitorablak törlése" empties the area.
TEST_F(LiveWindowsGui, MonitorWindowShowsTheTrafficAndSendsTheEntry) {
    std::vector<std::vector<uint8_t>> sent;
    // Captures each buffer the engine sends, one vector per send.
    Engine().SetTransport([&](std::span<const uint8_t> b) { sent.emplace_back(b.begin(), b.end()); });
    MonitorWindow& monitor = windows_->MonitorView();
    MonitorWindowCore& core = windows_->MonitorCore();
    // A fixed stamp keeps the expected text exact.
    core.StampText = [] { return std::string("2025.03.01. 14:05:09"); };
    // The running state makes replies go to the monitor text.
    Engine().SetTxCel(Monitor::kRunning);
    const std::string received = "AT+CSQ\r\r\n+CSQ: 20,0\r";
    Engine().ReplyBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(received.data()), received.size()));
    Engine().ReplyBytes(std::vector<uint8_t>{'\n', '\r', '\n', 'O', 'K', '\r', '\n', 0xE1});
    core.TimerTick();
    // Each CR LF pair and each lone CR becomes one LF, even when the pair is split across the two
    // replies; byte 0xE1 shows as "á", and the tick appends a line of ten '#' followed by the
    // stamp.
    EXPECT_EQ(monitor.Text(), QString::fromUtf8("AT+CSQ\n\n+CSQ: 20,0\n\nOK\ná\n##########2025.03.01. 14:05:09\n"));

    monitor.SetWithAt(true);
    monitor.Entry()->setText(QStringLiteral("AT+CGSN"));
    Child<QPushButton>(monitor, "ButtonSendAt")->click();
    Child<QPushButton>(monitor, "ButtonSmsEnd")->click();
    ASSERT_EQ(sent.size(), 2u);
    // "Send AT" ends the entry with CR, "SMS end" sends the same entry ending with 0x1A.
    EXPECT_EQ(std::string(sent[0].begin(), sent[0].end()), "AT+CGSN\r");
    EXPECT_EQ(std::string(sent[1].begin(), sent[1].end()), "AT+CGSN\x1A");

    Child<QPushButton>(monitor, "ButtonClear")->click();
    // Clearing empties both the widget and the core's text.
    EXPECT_EQ(monitor.Text(), QString());
    EXPECT_EQ(core.Text(), "");
}

// The screen images of the two windows: three devices' status windows and
// the monitor, each an image of the window at its own size.
TEST(LiveScreenshots, WriteTheStatusAndMonitorImages) {
    test::TempDir dir;
    // Writes into a subdirectory of the temporary directory; r.error is empty on success.
    const ScreenshotResult r = WriteLiveScreenshots(dir.File("shots"));
    ASSERT_TRUE(r.error.empty()) << r.error;
    std::vector<std::string> names;
    for (const std::string& f : r.files) {
        names.push_back(std::filesystem::path(f).filename().string());
        const QImage image(QString::fromStdString(f));
        EXPECT_GE(image.width(), 300) << f;
        EXPECT_GE(image.height(), 250) << f;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Modul_allapot-H_9.3.png", "Modul_allapot-J_9.0.png",
                                               "Modul_allapot-d_2.5.png", "Monitor.png"}));
    // The 'd' window is the tall one, with the last Contact ID.
    EXPECT_GT(QImage(QString::fromStdString(r.files[2])).height(), QImage(QString::fromStdString(r.files[0])).height());
}

// The largest gap between the firings of a 10 ms timer while it runs.
class LiveGapMeter {
public:
    // The first firing is measured from the clock's start, because last_ begins at 0.
    LiveGapMeter() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            // Keeps the longest interval seen between two consecutive firings; a blocked event
            // loop shows up as one long interval.
            largest_ = std::max(largest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    // Stopping freezes the result, so time spent after the measurement does not count.
    qint64 Stop() {
        timer_.stop();
        return largest_;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 largest_ = 0;
};

// The status window polling a device at 256000 baud: the window shows each
// block, the event loop never stands still for 100 ms, and the number of
// complete blocks a second is reported.
TEST_F(LiveWindowsGui, StatusPollingAt256000KeepsTheWindowResponsive) {
    devsim::Options o;
    o.typeCode = 'H';
    o.version = 93;
    devsim::DeviceModel model(o);
    // A simulated 'H' device version 93 behind a pseudo-terminal at 256000 baud.
    devsim::PtyDevice device(model, 256000);
    std::string error;
    ASSERT_TRUE(device.Start(&error)) << error;
    Configurator& form = session_->Form();
    // The form matches the simulated device, and the port counts as already handed over.
    form.DeviceType = 'H';
    form.DeviceVersion = 93;
    form.PortHandedOver = true;
    Engine().SetSettings(LinkSettings{"", device.SlavePath(), false});
    // Registers the engine's timers and port with the Qt host, so they run on the event loop being
    // measured.
    host_->AddTimer(Engine().Adas());
    for (int i = 0; i < 4; ++i) host_->AddTimer(Engine().ExtraTimer(i));
    host_->AddPort(Engine().Port());
    Engine().OpenLink();
    ASSERT_TRUE(Engine().Port().IsOpen()) << Engine().Port().LastErrorText();
    Engine().Port().SetBaudRate(TBaudRate::cbr256000);

    int blocks = 0;
    // Holding the connection keeps the block counter subscribed until the end of the test.
    Connection c = session_->Link().Status().BlockComplete().Connect([&](int) { ++blocks; });
    StatusWindow& status = windows_->StatusView();
    // The window really shows here, since its activation is what starts the polling.
    status.setAttribute(Qt::WA_DontShowOnScreen, false);
    windows_->StatusCore().PrepareOpen();
    status.show();  // its activation starts the polling
    ASSERT_EQ(Engine().TxCel(), 5);
    // Waits up to 5 s for the first complete block before measuring, so start-up time stays out of
    // the rate.
    ASSERT_TRUE(WaitFor([&] { return blocks >= 1; }, 5000)) << "no block";

    LiveGapMeter gaps;
    QElapsedTimer clock;
    clock.start();
    // Blocks counted before the measured stretch are subtracted from the rate.
    const int first = blocks;
    // A condition that is never true just runs the event loop for 3 s.
    WaitFor([] { return false; }, 3000);
    const double seconds = double(clock.elapsed()) / 1000.0;
    const qint64 gap = gaps.Stop();
    // For example, 45 new blocks over 3.0 s gives 15 blocks a second.
    const double perSecond = (blocks - first) / seconds;
    std::cout << "[ measured ] status blocks a second at 256000 baud: " << perSecond
              << "; longest event loop gap: " << gap << " ms\n";
    RecordProperty("blocks_per_second", std::to_string(perSecond));
    RecordProperty("longest_gap_ms", std::to_string(gap));
    EXPECT_LT(gap, 100);
    EXPECT_GT(perSecond, 5.0);

    // Waits up to 2 s for the panel text, since the block in flight may not have reached the
    // window yet.
    WaitFor([&] { return Child<QLabel>(status, "StatusPanel1")->text() == "COM OK"; }, 2000);
    EXPECT_EQ(Child<QLabel>(status, "StatusPanel1")->text(), QStringLiteral("COM OK"));
    EXPECT_EQ(Child<QLineEdit>(status, "Edit2")->text(), QStringLiteral("Registered on home network"));
    EXPECT_TRUE(Child<QLabel>(status, "StatusPanel0")->text().startsWith(QStringLiteral("GSM Time:")));
    // The bar shows the last block's signal (the device's drifts).
    const int signal = session_->Link().Status().Block()[3];
    // Values above 31 are clamped: a signal byte of 40 shows as 31, while the colour is taken from
    // the unclamped value.
    EXPECT_EQ(status.Gauge()->Value(), std::min(signal, 31));
    const uint32_t rgb = SignalColor(signal);
    EXPECT_EQ(status.Gauge()->BarColor(), QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));

    // Closing stops the polling: the engine returns to 0 and the read flag is cleared before the
    // port and device are shut down.
    status.close();
    EXPECT_EQ(Engine().TxCel(), 0);
    EXPECT_FALSE(Engine().StatusReadFlag());
    Engine().Port().Close();
    device.Stop();
}

}  // namespace
}  // namespace morvane
