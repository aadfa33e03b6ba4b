/*
 * Owns the event log and signal strength windows together with their cores, and wires each core's
 * signals to its window's repaint calls and each window's buttons back to the core. The
 * constructor builds the cores first because each window takes its core by reference, then
 * registers both windows with the shell under their class names. ConnectConfigurator must run once
 * the configurator window has its menus: it routes menu captions to OpenLog, OpenSignal and Erase,
 * and adds the erase item. The file dialogs can be replaced through the Ask* hooks, and an empty
 * path always means nothing was chosen.
 */
#include "gui/log/log_windows_ui.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QWidget>

#include "app/configurator_session.h"
#include "app/log_windows.h"
#include "gui/host/qt_host.h"
#include "gui/host/qt_text.h"
#include "gui/log/log_window.h"
#include "gui/log/signal_window.h"

namespace morvane {

namespace {

// "Excel|*.csv" as a Qt dialog filter.
QString CsvFilter() { return QStringLiteral("Excel (*.csv)"); }

// A button's caption as it reads in its window's language: the title of the
// file dialog it opens and the prefix of its error messages.
QString ButtonText(const QWidget* window, const char* name) {
    // Falls back to the object name itself when there is no window or no button of that name, so
    // the dialog title and message prefix are never empty.
    const auto* button = window ? window->findChild<QAbstractButton*>(QString::fromLatin1(name)) : nullptr;
    return button ? button->text() : QString::fromLatin1(name);
}

// Scans every menu under the window and stops at the first action whose text matches exactly;
// `*menu` is written only on a match.
QAction* FindAction(QWidget& window, const QString& text, QMenu** menu) {
    for (QMenu* m : window.findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (a->text() == text) {
                *menu = m;
                return a;
            }
    return nullptr;
}

}  // namespace

LogWindows::LogWindows(ConfiguratorSession& session, QtHost& host, QtShell& shell, View& view, QObject* parent)
    : QObject(parent),
      session_(session),
      host_(host),
      shell_(shell),
      view_(view),
      logCore_(std::make_unique<LogWindowCore>(session)),
      signalCore_(std::make_unique<SignalWindowCore>(session)),
      logWindow_(std::make_unique<LogWindow>(*logCore_)),
      signalWindow_(std::make_unique<SignalWindow>(*signalCore_)) {
    // Registration is what lets OpenLog and OpenSignal show the windows by class name alone.
    shell_.Register(LogWindowCore::kClassName, logWindow_.get());
    shell_.Register(SignalWindowCore::kClassName, signalWindow_.get());

    // The log window paints the core's rows and progress.
    LogWindow& log = *logWindow_;
    // These lambdas hold references into the window members, so the stored connections must not
    // outlive the windows (see the destructor).
    connections_.push_back(logCore_->RowsChanged().Connect([&log](int first) { log.RowsChanged(first); }));
    connections_.push_back(logCore_->RowsReset().Connect([&log] { log.ResetRows(); }));
    connections_.push_back(logCore_->ProgressChanged().Connect([&log] { log.ProgressChanged(); }));
    // Starts the read, then has the host recheck its state.
    connect(&log, &LogWindow::ReadClicked, this, [this] {
        logCore_->Read();
        host_.Recheck();
    });
    connect(&log, &LogWindow::StopClicked, this, [this] { logCore_->Stop(); });
    // Closing the window stops a running read as well.
    connect(&log, &LogWindow::Closed, this, [this] { logCore_->Stop(); });
    connect(&log, &LogWindow::ExportClicked, this, &LogWindows::ExportLog);
    connect(&log, &LogWindow::OpenClicked, this, &LogWindows::OpenCsv);
    connect(&log, &LogWindow::MapRequested, this, [this](const QString& url) {
        // When the OpenMap hook is set it replaces the shell's URL opening entirely.
        if (OpenMap) OpenMap(S(url));
        else shell_.OpenUrl(S(url));
    });

    // The signal strength window follows the core's points.
    SignalWindow& chart = *signalWindow_;
    connections_.push_back(signalCore_->PointsAdded().Connect([&chart](int) { chart.PointsChanged(); }));
    connections_.push_back(signalCore_->Cleared().Connect([&chart] { chart.Redraw(); }));
    connections_.push_back(signalCore_->Ended().Connect([&chart] { chart.Redraw(); }));
    connect(&chart, &SignalWindow::ReadClicked, this, [this] {
        signalCore_->Read();
        host_.Recheck();
    });
    connect(&chart, &SignalWindow::Closed, this, [this] { signalCore_->Close(); });
    connect(&chart, &SignalWindow::ExportClicked, this, &LogWindows::ExportSignal);
}

// Qt connections from the windows into this object are cut first, so a signal such as Closed that
// a window emits while it is being destroyed cannot reach this half-destroyed object. The core
// subscriptions, whose lambdas reference the windows, are dropped before the window members are
// destroyed.
LogWindows::~LogWindows() {
    logWindow_->disconnect(this);
    signalWindow_->disconnect(this);
    connections_.clear();
}

void LogWindows::ConnectConfigurator(QWidget& window) {
    // A string-based connect is used because the window is only known as a QWidget here; the
    // assert checks the signal exists in debug builds, and the cast keeps release builds free of
    // an unused-variable warning.
    const bool menu = connect(&window, SIGNAL(MenuTriggered(QString)), this, SLOT(MenuChosen(QString)));
    Q_ASSERT(menu);
    (void)menu;

    // "Event DELETE" goes after "Térerő" and is offered with the log.
    QMenu* maintenance = nullptr;
    QMenu* logMenu = nullptr;
    // The menu that holds the signal strength item is the one the erase item joins; the log item
    // only controls its visibility.
    QAction* signal = FindAction(window, Q(SignalWindowCore::kMenuCaption), &maintenance);
    QAction* log = FindAction(window, Q(LogWindowCore::kMenuCaption), &logMenu);
    // Without the signal strength item no erase item is made, and EraseAction stays null.
    if (!signal || !maintenance) return;
    eraseAction_ = new QAction(Q(kEraseMenuCaption), maintenance);
    eraseAction_->setObjectName(QStringLiteral("EventDelete"));
    const QList<QAction*> items = maintenance->actions();
    const qsizetype at = items.indexOf(signal);
    // Inserting before the item after the signal entry places erase right after it; when signal is
    // last, a null position appends at the end.
    maintenance->insertAction(at + 1 < items.size() ? items[at + 1] : nullptr, eraseAction_);
    connect(eraseAction_, &QAction::triggered, this, [this] { Erase(); });
    if (log) {
        eraseAction_->setVisible(log->isVisible());
        // The erase item's visibility keeps following the log item's, and using the erase action
        // as the context object ends this connection when it is destroyed.
        connect(log, &QAction::changed, eraseAction_, [log, erase = eraseAction_] { erase->setVisible(log->isVisible()); });
    }
}

// The caption is compared as a std::string against the core constants; an unknown caption does
// nothing.
void LogWindows::MenuChosen(const QString& caption) {
    const std::string c = S(caption);
    if (c == LogWindowCore::kMenuCaption) OpenLog();
    else if (c == SignalWindowCore::kMenuCaption) OpenSignal();
    else if (c == kEraseMenuCaption) Erase();
}

void LogWindows::OpenLog() { shell_.ShowModal(LogWindowCore::kClassName); }

void LogWindows::OpenSignal() { shell_.ShowModal(SignalWindowCore::kClassName); }

bool LogWindows::Erase() {
    const bool started = EraseEventLog(session_.Link(), view_);
    host_.Recheck();
    return started;
}

std::string LogWindows::AskPath(QWidget* parent, bool save) {
    // The dialog title is the caption of the button that opened it, in the window's current
    // language.
    QFileDialog dialog(parent, ButtonText(parent, save ? "ButtonExport" : "ButtonOpen"), Q(session_.StartDirectory()),
                       CsvFilter());
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Only opening requires an existing file; saving may name a new one.
    if (!save) dialog.setFileMode(QFileDialog::ExistingFile);
    // A name typed without an extension gets the CSV extension appended.
    dialog.setDefaultSuffix(QString::fromLatin1(LogWindowCore::kCsvExtension));
    // A cancelled dialog or one with no selection yields the empty path that callers treat as
    // cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return S(dialog.selectedFiles().front());
}

void LogWindows::ExportLog() {
    const std::string path = AskExportPath ? AskExportPath() : AskPath(logWindow_.get(), true);
    if (path.empty()) return;
    // Only a failure is reported, prefixed by the button caption, e.g. "Export CSV: <error>".
    if (FileResult r = logCore_->ExportCsv(path); !r.ok)
        view_.Message(S(ButtonText(logWindow_.get(), "ButtonExport")) + ": " + r.error);
}

void LogWindows::OpenCsv() {
    const std::string path = AskOpenPath ? AskOpenPath() : AskPath(logWindow_.get(), false);
    if (path.empty()) return;
    const LogTable::ImportResult r = logCore_->OpenCsv(path);
    const std::string what = S(ButtonText(logWindow_.get(), "ButtonOpen"));
    if (!r.file.ok) view_.Message(what + ": " + r.file.error);
    else if (r.truncated)
        view_.Message(what + ": only the first " + std::to_string(LogTable::kImportLimit) + " lines of " + path +
                      " were loaded.");
}

void LogWindows::ExportSignal() {
    const std::string path = AskSignalExportPath ? AskSignalExportPath() : AskPath(signalWindow_.get(), true);
    if (path.empty()) return;
    if (FileResult r = signalCore_->ExportCsv(path); !r.ok)
        view_.Message(S(ButtonText(signalWindow_.get(), "ButtonExport")) + ": " + r.error);
}

// The object is parented to `owner`, so Qt deletes it with the owner, and it is wired to the
// configurator window immediately.
LogWindows* MountLogWindows(QWidget& window, ConfiguratorSession& session, QtHost& host, QtShell& shell, View& view,
                            QObject* owner) {
    auto* windows = new LogWindows(session, host, shell, view, owner);
    windows->ConnectConfigurator(window);
    return windows;
}

}  // namespace morvane
