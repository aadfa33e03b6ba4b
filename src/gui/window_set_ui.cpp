/*
 * Builds every window listed by WindowSet() in table order, choosing a concrete window class by
 * class name and falling back to a ShellWindow that shows the caption, role text and a Close
 * button. Each window is registered with the shell under its class name and owned in windows_,
 * while order_ holds the names at matching indices, so Window() finds a window by position.
 * Closing a front window asks the launcher to close.
 */
#include "gui/window_set_ui.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/configurator_session.h"
#include "app/launcher.h"
#include "gui/gsm/gsm_windows.h"
#include "gui/configurator/configurator_window.h"
#include "gui/configurator/window_size_window.h"
#include "gui/launcher/launcher_window.h"
#include "gui/host/qt_host.h"
#include "gui/launcher/usbset_window.h"
#include "gui/relay/account_window.h"
#include "foundation/window_set.h"

namespace morvane {

namespace {
// Passes the view's length explicitly, so the text need not be null-terminated.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

ShellWindow::ShellWindow(const WindowInfo& info, QWidget* parent) : QWidget(parent) {
    setObjectName(Q(info.className));
    setWindowTitle(Q(info.caption));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* role = new QLabel(Q(info.role), this);
    role->setObjectName(QStringLiteral("RoleText"));
    role->setWordWrap(true);
    role->setMinimumWidth(280);
    layout->addWidget(role);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    adjustSize();
}

void ShellWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // The handler is deferred to the event loop with a zero-delay timer, so it runs after this
    // close event has finished; using this as the context drops the call if the window is
    // destroyed first, and OnClosed is checked again because it may have been cleared meanwhile.
    if (OnClosed) QTimer::singleShot(0, this, [this] { if (OnClosed) OnClosed(); });
}

bool WindowSetUi::IsFrontWindow(const std::string& className) {
    return className == "TQ7Form1" || className == "TDPhone1" || className == "Tdoor" || className == "TQ7IO8";
}

WindowSetUi::WindowSetUi(Launcher& launcher, ConfiguratorSession& session, QtHost& host, QtShell& shell,
                         AccountLogin* account) {
    Configurator& configurator = session.Form();
    // Closing a front window closes the launcher, which ends the program.
    auto closeLauncher = [this] {
        // launcher_ stays null if the table has no TForm1; the check keeps a front window's close
        // from dereferencing it.
        if (launcher_) launcher_->close();
    };
    for (const WindowInfo& info : WindowSet()) {
        const std::string name(info.className);
        std::unique_ptr<QWidget> w;
        if (name == "TForm1") {
            auto lw = std::make_unique<LauncherWindow>(launcher, host);
            launcher_ = lw.get();
            w = std::move(lw);
        } else if (name == "TQ7Form1") {
            auto cw = std::make_unique<ConfiguratorWindow>(configurator);
            configurator_ = cw.get();
            cw->OnClosed = closeLauncher;
            w = std::move(cw);
        } else if (name == "TUSBset") {
            w = std::make_unique<UsbSetWindow>(launcher);
        } else if (name == "TQ7Form10") {
            w = std::make_unique<ModuleInfoWindow>(session);
        } else if (name == "TSMSk") {
            w = std::make_unique<SmsKeyWindow>(session);
        } else if (name == "TQ7Form7") {
            w = std::make_unique<WindowSizeWindow>();
        } else if (name == "TMESS1") {
            w = std::make_unique<BalanceWindow>(session);
        } else if (name == "Tuserpass" && account) {
            w = std::make_unique<AccountWindow>(*account);
        } else {
            auto sw = std::make_unique<ShellWindow>(info);
            // Only shell windows named by IsFrontWindow get the handler; other concrete windows,
            // apart from the configurator, close without ending the program.
            if (IsFrontWindow(name)) sw->OnClosed = closeLauncher;
            w = std::move(sw);
        }
        shell.Register(name, w.get());
        order_.push_back(name);
        windows_.push_back(std::move(w));
        // Runs after the launcher window is registered, so its handler can reach that window, but
        // none of the windows later in the table exist yet.
        if (name == "TForm1") launcher.Create();
    }
}

// Windows go in the reverse order of their creation.
WindowSetUi::~WindowSetUi() {
    while (!windows_.empty()) windows_.pop_back();
}

// Linear search over order_; the first match wins, and an unknown name gives nullptr.
QWidget* WindowSetUi::Window(const std::string& className) const {
    for (size_t i = 0; i < order_.size(); ++i) {
        if (order_[i] == className) return windows_[i].get();
    }
    return nullptr;
}

}  // namespace morvane
