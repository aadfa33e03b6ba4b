/*
 * Wires the status and monitor cores to their Qt windows and to the configurator window. The
 * constructor makes both cores and both windows, binds each core's timer to Qt, registers the
 * windows with the shell and connects them both ways. Core signals repaint or fill the windows,
 * while window signals call into the core and most then let the host recheck. OpenStatus and
 * OpenMonitor prepare the core and show the registered window modally through the shell; the
 * window's Shown signal then activates the core and applies any scale it returns.
 */
#include "gui/live/live_windows_ui.h"

#include <QAbstractButton>
#include <QDate>
#include <QFileDialog>
#include <QLocale>
#include <QTime>

#include "app/configurator_session.h"
#include "app/live_windows.h"
#include "gui/host/language_ui.h"
#include "gui/host/qt_host.h"
#include "gui/host/qt_text.h"
#include "gui/live/monitor_window.h"
#include "gui/live/status_window.h"

namespace morvane {

namespace {

// The system's short date and long time (without the time zone).
std::string SystemStamp() {
    const QLocale locale = QLocale::system();
    QString time = locale.timeFormat(QLocale::LongFormat);
    // Drops the time zone token together with the space before or after it, and trimmed removes
    // any spaces left at the ends.
    time.remove(QStringLiteral(" t")).remove(QStringLiteral("t "));
    return S(locale.toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char(' ') +
             locale.toString(QTime::currentTime(), time.trimmed()));
}

}  // namespace

LiveWindows::LiveWindows(ConfiguratorSession& session, QtHost& host, QtShell& shell, View& view, QObject* parent)
    : QObject(parent),
      session_(session),
      host_(host),
      shell_(shell),
      statusCore_(std::make_unique<StatusWindowCore>(session)),
      monitorCore_(std::make_unique<MonitorWindowCore>(session, view)),
      statusWindow_(std::make_unique<StatusWindow>()),
      monitorWindow_(std::make_unique<MonitorWindow>()) {
    StatusWindowCore& status = *statusCore_;
    MonitorWindowCore& monitor = *monitorCore_;
    timers_.push_back(std::make_unique<QtTimerBinding>(status.Timer(), nullptr));
    timers_.push_back(std::make_unique<QtTimerBinding>(monitor.Timer(), nullptr));
    shell_.Register(StatusWindowCore::kClassName, statusWindow_.get());
    shell_.Register(MonitorWindowCore::kClassName, monitorWindow_.get());

    // The status window paints what its core says.
    status.TryCaption = [this] {
        // The caption mirrors the launcher's Button4 text so both windows read alike, and falls
        // back to "Próba" when the launcher window or the button is not found.
        if (QWidget* launcher = shell_.Window("TForm1"))
            if (auto* b = launcher->findChild<QAbstractButton*>(QStringLiteral("Button4"))) return S(b->text());
        return std::string("Próba");
    };
    // Every core change repaints the whole status window from the core's current view.
    connections_.push_back(status.Changed().Connect([this] { statusWindow_->Show(statusCore_->View()); }));
    connect(statusWindow_.get(), &StatusWindow::Shown, this, &LiveWindows::StatusShown);
    // The core is closed first, and then the host rechecks so it sees what closing changed.
    connect(statusWindow_.get(), &StatusWindow::Closed, this, [this] {
        statusCore_->Close();
        host_.Recheck();
    });
    connect(statusWindow_.get(), &StatusWindow::TestEndClicked, this, [this] {
        statusCore_->TestEnd();
        host_.Recheck();
    });

    // The monitor window shows the core's text as it grows.
    monitor.StampText = SystemStamp;
    // The window starts with whatever text the core already holds. pendingCr_ goes to every
    // conversion and is reset on clear, so line-end state carries from one chunk to the next.
    monitorWindow_->SetText(Q(PlainLineEnds(monitor.Text(), pendingCr_)));
    connections_.push_back(monitor.Appended().Connect(
        [this](const std::string& text) { monitorWindow_->AppendText(Q(PlainLineEnds(text, pendingCr_))); }));
    connections_.push_back(monitor.Cleared().Connect([this] {
        // The cleared text starts fresh, so nothing from the old text carries into the next
        // append.
        pendingCr_ = false;
        monitorWindow_->SetText(QString());
    }));
    // Closing a visible dialog reaches its Closed handler, which closes the core; a hidden window
    // has the core closed here directly.
    connections_.push_back(monitor.CloseWindow().Connect([this] {
        if (monitorWindow_->isVisible()) monitorWindow_->close();
        else monitorCore_->Close();
    }));
    connect(monitorWindow_.get(), &MonitorWindow::Shown, this, &LiveWindows::MonitorShown);
    connect(monitorWindow_.get(), &MonitorWindow::Closed, this, [this] {
        monitorCore_->Close();
        host_.Recheck();
    });
    connect(monitorWindow_.get(), &MonitorWindow::ClearClicked, this, [this] { monitorCore_->Clear(); });
    // SaveAndClose receives an empty path when the dialog was cancelled.
    connect(monitorWindow_.get(), &MonitorWindow::SaveClicked, this, [this] { monitorCore_->SaveAndClose(AskSave()); });
    connect(monitorWindow_.get(), &MonitorWindow::SendAtClicked, this, [this](const QString& text) {
        monitorCore_->SendAt(S(text));
        host_.Recheck();
    });
    connect(monitorWindow_.get(), &MonitorWindow::SmsEndClicked, this, [this](const QString& text) {
        monitorCore_->SmsEnd(S(text));
        host_.Recheck();
    });
}

LiveWindows::~LiveWindows() {
    // Window signal handlers are detached first, so no signal raised while members are torn down
    // reaches this object. Core connections are dropped before the windows they write to are
    // destroyed.
    statusWindow_->disconnect(this);
    monitorWindow_->disconnect(this);
    connections_.clear();
}

// The configurator window is known by its signal only: the windows here and
// the configurator's own do not know each other's headers.
void LiveWindows::ConnectConfigurator(QWidget& window) {
    statusWindow_->SetLogo(window.windowIcon().pixmap(64, 64));
    // The string-based connect is resolved only at run time; it returns false when the window
    // lacks MenuTriggered(QString), and the assert reports that in debug builds.
    const bool menu = connect(&window, SIGNAL(MenuTriggered(QString)), this, SLOT(MenuChosen(QString)));
    Q_ASSERT(menu);
    (void)menu;
    // Without Button19, only the menu opens the status window.
    if (auto* button = window.findChild<QAbstractButton*>(QStringLiteral("Button19")))
        connect(button, &QAbstractButton::clicked, this, [this] { OpenStatus(); });
}

void LiveWindows::MenuChosen(const QString& caption) {
    const std::string c = S(caption);
    // Captions are matched exactly in Hungarian; any other menu item is ignored here.
    if (c == "Modul állapot megjelenítése") OpenStatus();
    else if (c == "Monitor") OpenMonitor(false);
    else if (c == "Monitor+AT") OpenMonitor(true);
}

void LiveWindows::OpenStatus() {
    // The core is prepared before the modal show, because showing emits Shown, which activates the
    // core.
    statusCore_->PrepareOpen();
    shell_.ShowModal(StatusWindowCore::kClassName);
}

void LiveWindows::OpenMonitor(bool withAt) {
    monitorCore_->SetWithAt(withAt);
    shell_.ShowModal(MonitorWindowCore::kClassName);
}

// An activation of a window rendered off the screen (screen images) is no
// opening by the user: the link is left alone.
void LiveWindows::StatusShown() {
    StatusWindow& w = *statusWindow_;
    // A scale is applied only when Activate returns one; otherwise the window keeps its size.
    if (w.testAttribute(Qt::WA_DontShowOnScreen)) return;
    if (const auto scale = statusCore_->Activate()) w.ApplyScale(*scale);
    w.Show(statusCore_->View());
    host_.Recheck();
}

void LiveWindows::MonitorShown() {
    MonitorWindow& w = *monitorWindow_;
    if (w.testAttribute(Qt::WA_DontShowOnScreen)) return;
    // The form is set from the flag OpenMonitor stored, before rescaling, so the fitted size
    // counts the entry row when it is shown.
    w.SetWithAt(monitorCore_->WithAt());
    if (const auto scale = monitorCore_->Activate()) w.ApplyScale(*scale);
    host_.Recheck();
}

std::string LiveWindows::AskSave() {
    // When AskSavePath is set, it replaces the dialog entirely.
    if (AskSavePath) return AskSavePath();
    // Titled as the window's "Mentés fájlba" reads, in the window's language.
    auto* save = monitorWindow_->findChild<QAbstractButton*>(QStringLiteral("ButtonSave"));
    // The title, start directory and filter text follow the window's current language, and the
    // filter accepts both cases of the extension.
    QFileDialog dialog(monitorWindow_.get(), save ? save->text() : QString::fromUtf8("Mentés fájlba"),
                       Q(session_.StartDirectory()),
                       WindowText(monitorWindow_.get(), "TextFilesFilter", "Szöveges File") +
                           QStringLiteral(" (*.TXT *.txt)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is appended when the user types a name without one.
    dialog.setDefaultSuffix(QString::fromLatin1(MonitorWindowCore::kSaveExtension));
    // A rejected dialog or an empty selection yields the empty path that the core reads as
    // cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return S(dialog.selectedFiles().front());
}

LiveWindows* MountLiveWindows(QWidget& window, ConfiguratorSession& session, QtHost& host, QtShell& shell, View& view,
                              QObject* owner) {
    // Parented to owner, so Qt deletes it together with owner.
    auto* live = new LiveWindows(session, host, shell, view, owner);
    live->ConnectConfigurator(window);
    return live;
}

}  // namespace morvane
