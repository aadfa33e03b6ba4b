/*
 * Connects the core's timers, serial ports, dialogs, windows and control states to Qt. A timer
 * binding restarts a QTimer whenever its CoreTimer reports a change; a port binding watches the
 * port's descriptor with socket notifiers, asks poll() what happened, passes that to HandleIo and
 * arms a single-shot timer for the port's transmit-empty check. QtHost owns both kinds of bindings
 * and rechecks every port after each timer fire and on a 50 ms safety timer, so data queued
 * elsewhere turns the write notifier on. Callbacks take a weak copy of alive_ before calling into
 * the core and touch the binding again only if it has not expired, since the core's handler may
 * destroy the binding. QtView and QtShell show messages and registered windows, and ControlBinder
 * writes a ControlSet into named widgets through the language functions.
 */
#include "gui/host/qt_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <poll.h>

#include <algorithm>

#include "foundation/startup.h"
#include "gui/host/language_ui.h"
#include "gui/host/qt_text.h"
#include "link/port_names.h"

namespace morvane {

namespace {

QWidget* DialogParent(QWidget* preferred) {
    // The active window is preferred, then the given widget when visible; otherwise the dialog has
    // no parent.
    if (QWidget* active = QApplication::activeWindow()) return active;
    if (preferred && preferred->isVisible()) return preferred;
    return nullptr;
}

}  // namespace

// Bits 16-23 are red, 8-15 green and 0-7 blue, so 0xFF8000 gives "#ff8000"; the top byte is
// ignored.
QString ColorName(uint32_t rgb) { return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF).name(); }

// ---------------------------------------------------------------- timers

QtTimerBinding::QtTimerBinding(CoreTimer& timer, std::function<void()> afterFire, QObject* parent)
    : QObject(parent), timer_(timer), qtimer_(new QTimer(this)),
      afterFire_(std::move(afterFire)), tickScale_(TestTickScale()) {
    qtimer_->setTimerType(Qt::PreciseTimer);
    connect(qtimer_, &QTimer::timeout, this, [this] {
        // The weak copy is taken before Fire because the core's handler may destroy this binding;
        // the destructor resets alive_, and this copy then expires.
        std::weak_ptr<bool> alive = alive_;
        timer_.Fire();
        if (alive.expired()) return;  // the handler ended the binding
        if (afterFire_) afterFire_();
    });
    // Any change of the core timer's interval or enabling is mirrored at once.
    changed_ = timer_.Changed.Connect([this] { Sync(); });
    Sync();
}

QtTimerBinding::~QtTimerBinding() {
    // alive_ is reset first so callbacks still on the stack see the binding gone.
    alive_.reset();
    changed_.Disconnect();
}

bool QtTimerBinding::Active() const { return qtimer_->isActive(); }
int QtTimerBinding::IntervalMs() const { return qtimer_->interval(); }

// A change of interval or enabling restarts the countdown.
void QtTimerBinding::Sync() {
    if (timer_.Enabled()) {
        // start() restarts a running timer, so a new interval counts from now; the core interval
        // is converted by HostIntervalMs with the scale read once at construction.
        qtimer_->start(HostIntervalMs(timer_.Interval(), tickScale_));
    } else {
        qtimer_->stop();
    }
}

// ---------------------------------------------------------------- ports

QtPortBinding::QtPortBinding(TAsynComm32& port, QObject* parent)
    : QObject(parent), port_(port), txCheck_(new QTimer(this)), previous_(port.OnHandleChanged) {
    txCheck_->setSingleShot(true);
    connect(txCheck_, &QTimer::timeout, this, [this] {
        std::weak_ptr<bool> alive = alive_;
        // With no descriptor events the call lets the port look at its transmit state; the rearm
        // follows only if the binding survived.
        port_.HandleIo(false, false, false);
        if (!alive.expired()) Recheck();
    });
    std::weak_ptr<bool> weak = alive_;
    auto previous = previous_;
    // The port's earlier hook is kept and called after this one, and the destructor puts it back;
    // the weak check keeps a copy of this hook that outlives the binding from touching it.
    port_.OnHandleChanged = [weak, this, previous] {
        if (!weak.expired()) Recheck();
        if (previous) previous();
    };
    Attach();
    Recheck();
}

QtPortBinding::~QtPortBinding() {
    // The hook is restored before the notifiers go, so the port no longer calls into a binding
    // being destroyed.
    alive_.reset();
    port_.OnHandleChanged = previous_;
    Detach();
}

void QtPortBinding::Attach() {
    fd_ = port_.NativeHandle();
    // A closed port (negative handle) gets no notifiers until Recheck sees a new handle.
    if (fd_ < 0) return;
    read_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    write_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    exception_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    // The write notifier starts off, because a writable descriptor would fire it continuously;
    // Recheck turns it on only while the port wants to write.
    write_->setEnabled(false);
    connect(read_, &QSocketNotifier::activated, this, [this] { Handle(false, false); });
    connect(write_, &QSocketNotifier::activated, this, [this] { Handle(true, false); });
    connect(exception_, &QSocketNotifier::activated, this, [this] { Handle(false, true); });
}

// The notifiers may be the sender of the running slot: disable now, delete later.
void QtPortBinding::Detach() {
    // deleteLater because the notifier being removed may be the sender of the slot now running.
    for (QSocketNotifier** n : {&read_, &write_, &exception_}) {
        if (*n) {
            (*n)->setEnabled(false);
            (*n)->deleteLater();
            *n = nullptr;
        }
    }
    fd_ = -1;
}

void QtPortBinding::Handle(bool fromWrite, bool fromException) {
    const int fd = port_.NativeHandle();
    // An event from a descriptor that is no longer the port's only makes Recheck reattach to the
    // current one.
    if (fd < 0 || fd != fd_) {
        Recheck();
        return;
    }
    // The notifier says only that something happened; ask the descriptor what.
    pollfd p{fd, static_cast<short>(POLLIN | POLLPRI | (port_.WantsWrite() ? POLLOUT : 0)), 0};
    bool readable = false, writable = fromWrite, hangup = false;
    // When poll reports nothing, or fails, the port is told of no read or hangup, and writable
    // stays as the notifier said.
    if (::poll(&p, 1, 0) > 0) {
        readable = (p.revents & (POLLIN | POLLPRI)) != 0;
        writable = (p.revents & POLLOUT) != 0;
        hangup = (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
    (void)fromException;
    std::weak_ptr<bool> alive = alive_;
    port_.HandleIo(readable, writable, hangup);
    if (!alive.expired()) Recheck();
}

void QtPortBinding::Recheck() {
    // The handle changes when the port is opened, closed or reopened; the notifiers are rebuilt
    // for the new descriptor.
    if (port_.NativeHandle() != fd_) {
        Detach();
        Attach();
    }
    if (write_) {
        const bool want = port_.WantsWrite();
        if (write_->isEnabled() != want) write_->setEnabled(want);
    }
    // A negative check stops the timer; otherwise the earlier deadline wins: with 30 ms left and a
    // check of 10 ms it restarts at 10 ms, with 5 ms left it keeps running.
    const int check = port_.TxEmptyCheckMs();
    if (check < 0) {
        txCheck_->stop();
    } else if (!txCheck_->isActive() || txCheck_->remainingTime() > check) {
        txCheck_->start(check);
    }
}

// ---------------------------------------------------------------- host

QtHost::QtHost(QObject* parent) : QObject(parent), safety_(new QTimer(this)) {
    // Writes made by widget handlers outside any host callback are picked up
    // here at the latest.
    safety_->setInterval(50);
    connect(safety_, &QTimer::timeout, this, [this] { Recheck(); });
    safety_->start();
}

QtHost::~QtHost() {
    // Ports first: a port's hook may belong to a timer's owner.
    ports_.clear();
    timers_.clear();
}

void QtHost::AddTimer(CoreTimer& timer) {
    // A timer already bound, by address, is not bound twice.
    if (FindTimer(timer)) return;
    // Each fire rechecks all ports, so data a timer handler queued turns the write notifier on
    // without waiting for the safety timer.
    timers_.push_back(std::make_unique<QtTimerBinding>(timer, [this] { Recheck(); }));
}

void QtHost::AddTimers(const std::vector<CoreTimer*>& timers) {
    for (CoreTimer* t : timers) {
        if (t) AddTimer(*t);
    }
}

void QtHost::AddPort(TAsynComm32& port) {
    for (auto& p : ports_) {
        // A port already bound, by address, is not bound twice.
        if (&p->Port() == &port) return;
    }
    ports_.push_back(std::make_unique<QtPortBinding>(port));
}

void QtHost::Recheck() {
    for (auto& p : ports_) p->Recheck();
}

QtTimerBinding* QtHost::FindTimer(const CoreTimer& timer) const {
    for (auto& t : timers_) {
        if (&t->Timer() == &timer) return t.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------- view

void QtView::Message(const std::string& text) {
    // exec() blocks in a nested event loop until the box is closed.
    QMessageBox box(QMessageBox::NoIcon, Q(ProgramName), Q(text), QMessageBox::Ok, DialogParent(parent_));
    box.exec();
}

bool QtView::Confirm(const std::string& text) {
    QMessageBox box(QMessageBox::Question, Q(ProgramName), Q(text), QMessageBox::Yes | QMessageBox::No,
                    DialogParent(parent_));
    // Only the Yes button returns true.
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> QtView::Prompt(const std::string& title, const std::string& text,
                                          const std::string& initial) {
    bool ok = false;
    QString answer =
        QInputDialog::getText(DialogParent(parent_), Q(title), Q(text), QLineEdit::Normal, Q(initial), &ok);
    // A cancelled prompt gives no value rather than an empty string.
    if (!ok) return std::nullopt;
    return answer.toStdString();
}

// ---------------------------------------------------------------- shell

QWidget* QtShell::Window(const std::string& className) const {
    auto it = windows_.find(className);
    // An unknown class name, or a registered window since destroyed (QPointer cleared), gives
    // null.
    return it == windows_.end() ? nullptr : it->second.data();
}

void QtShell::ShowWindow(const std::string& className) {
    QWidget* w = Window(className);
    if (!w) return;
    w->show();
    w->raise();
    w->activateWindow();
    // OnShown runs after the window is shown and raised.
    if (OnShown) OnShown(className);
}

void QtShell::HideWindow(const std::string& className) {
    if (QWidget* w = Window(className)) w->hide();
}

namespace {

// Ends a nested event loop when the watched window hides or closes.
class HideWatcher : public QObject {
public:
    explicit HideWatcher(QEventLoop& loop) : loop_(loop) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Hide || e->type() == QEvent::Close) {
            // The quit is queued, so the hide or close event finishes before the loop ends;
            // returning the base result lets the event through unchanged.
            QTimer::singleShot(0, &loop_, [l = &loop_] { l->quit(); });
        }
        return QObject::eventFilter(o, e);
    }

private:
    QEventLoop& loop_;
};

}  // namespace

void QtShell::ShowModal(const std::string& className) {
    // QPointer because the window may be destroyed while the loop below runs.
    QPointer<QWidget> w = Window(className);
    if (!w) return;
    if (auto* dialog = qobject_cast<QDialog*>(w.data())) {
        // A dialog uses its own modal loop, and OnShown is not called for it.
        dialog->exec();
        return;
    }
    QEventLoop loop;
    HideWatcher watcher(loop);
    w->setWindowModality(Qt::ApplicationModal);
    w->installEventFilter(&watcher);
    // The loop also ends when the window is destroyed, which the event filter could not report.
    QObject::connect(w.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    w->show();
    w->raise();
    w->activateWindow();
    if (OnShown) OnShown(className);
    // If OnShown already hid the window, the loop is not entered.
    if (w->isVisible()) loop.exec();
    // Filter, visibility and modality are undone only when the window still exists.
    if (w) {
        w->removeEventFilter(&watcher);
        w->hide();
        w->setWindowModality(Qt::NonModal);
    }
}

void QtShell::OpenUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(Q(url))); }

void QtShell::OpenDeviceManager() {
    // A hardware browser of the desktop when one is installed.
    for (const char* tool : {"kinfocenter", "hardinfo2", "hardinfo", "lshw-gtk"}) {
        // The tools are tried in order; the first one found and started ends the search.
        const QString path = QStandardPaths::findExecutable(tool);
        if (!path.isEmpty() && QProcess::startDetached(path, {})) return;
    }
    // Otherwise the serial devices as the program numbers them.
    const auto devices = EnumerateSerialDevices();
    QString text;
    if (devices.empty()) {
        text = QStringLiteral("No serial port found.");
    } else {
        text = QStringLiteral("Serial ports:\n");
        for (size_t i = 0; i < devices.size(); ++i) {
            const auto& d = devices[i];
            // Devices are numbered COM1, COM2, ... in the order EnumerateSerialDevices returns
            // them, each line giving path and kind, and the detail when present.
            text += QStringLiteral("\nCOM%1   %2   %3").arg(i + 1).arg(Q(d.path), Q(d.kind));
            if (!d.detail.empty()) text += QStringLiteral("   ") + Q(d.detail);
        }
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("COM info"), text, QMessageBox::Ok,
                    DialogParent(nullptr));
    box.exec();
}

void QtShell::Quit() { QCoreApplication::quit(); }

// ---------------------------------------------------------------- controls

ControlBinder::ControlBinder(QWidget* root, ControlSet& set, QObject* parent)
    : QObject(parent), root_(root), set_(set) {
    // Widgets are collected first, because the design state below is read from them.
    Collect();
    // Design state for names the core has not touched yet.
    const std::string rootName = root->objectName().toStdString();
    // The root's state holds its title and enabled flag.
    if (!rootName.empty() && !set_.Has(rootName)) set_[rootName] = StateOf(root, true);
    // A control the core knows only by a flag (hidden, disabled) keeps the
    // design caption and items of its widget.
    for (auto& [name, w] : widgets_) {
        if (!w) continue;
        if (!set_.Has(name)) {
            set_[name] = StateOf(w, false);
            continue;
        }
        ControlState& s = set_[name];
        const ControlState design = StateOf(w, false);
        // A name the core already set, but without text or items, takes them from the widget's
        // design.
        if (s.text.empty()) s.text = design.text;
        if (s.items.empty()) s.items = design.items;
    }
    // Every later change of one name reapplies only that name; ApplyAll then writes the full set
    // once.
    changed_ = set_.Changed.Connect([this](const std::string& name) { Apply(name); });
    ApplyAll();
}

ControlBinder::~ControlBinder() {
    alive_.reset();
    changed_.Disconnect();
}

void ControlBinder::Collect() {
    widgets_.clear();
    for (QWidget* w : root_->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
        // widgets_ allows several widgets per name, and all of them receive that name's state;
        // widgets created after Collect are not in it.
        widgets_.emplace(name.toStdString(), w);
    }
}

void ControlBinder::ApplyAll() {
    // Nothing is applied once the root is gone.
    if (!root_) return;
    for (const auto& [name, state] : set_.All()) Apply(name);
}

void ControlBinder::Apply(const std::string& name) {
    if (!root_) return;
    const ControlState* state = set_.Find(name);
    if (!state) return;
    // The root is matched by object name and gets only title and enabled state.
    if (name == root_->objectName().toStdString()) ApplyState(root_, *state, true);
    auto [first, last] = widgets_.equal_range(name);
    for (auto it = first; it != last; ++it) {
        QWidget* w = it->second;
        if (!w) continue;
        ApplyState(w, *state, false);
        // The choices of a radio group take their texts from the group's items.
        auto* radio = qobject_cast<QRadioButton*>(w);
        // A radio button takes its text from the items of its parent group's state, at its index
        // among the group's direct radio children, when that group has items.
        auto* group = radio ? qobject_cast<QGroupBox*>(radio->parentWidget()) : nullptr;
        const ControlState* gs = group ? set_.Find(group->objectName().toStdString()) : nullptr;
        if (gs && !gs->items.empty()) {
            const auto radios = group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
            const qsizetype i = radios.indexOf(radio);
            if (i >= 0 && static_cast<size_t>(i) < gs->items.size()) {
                const QSignalBlocker b(radio);
                radio->setText(ShownText(radio, Q(gs->items[static_cast<size_t>(i)])));
            }
        }
    }
}

namespace {

// Colours the core sets go over the widget's design palette, kept on first use.
void ApplyColors(QWidget* w, const ControlState& s) {
    static const char* const kDesign = "morvaneDesignPalette";
    QVariant design = w->property(kDesign);
    if (!design.isValid()) {
        // A widget the core never coloured keeps its palette untouched and nothing is stored.
        if (s.color == kNoColor && s.fontColor == kNoColor) return;  // nothing to colour yet
        design = QVariant::fromValue(w->palette());
        w->setProperty(kDesign, design);
    }
    // Each call starts from the stored design palette, so a colour later set back to kNoColor
    // returns the design colour.
    QPalette p = design.value<QPalette>();
    const bool button = qobject_cast<QAbstractButton*>(w) != nullptr;
    if (s.color != kNoColor) {
        const QColor c(ColorName(s.color));
        p.setColor(QPalette::Window, c);
        p.setColor(QPalette::Button, c);
        // Plain buttons draw their own background, so only non-buttons and radio buttons fill it;
        // a non-button without a colour stops filling.
        if (!button || qobject_cast<QRadioButton*>(w)) w->setAutoFillBackground(true);
    } else if (!button) {
        w->setAutoFillBackground(false);
    }
    if (s.fontColor != kNoColor) {
        const QColor c(ColorName(s.fontColor));
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::ButtonText, c);
        p.setColor(QPalette::Text, c);
    }
    // The palette is set only when it differs, sparing the widget a repolish on every apply.
    if (w->palette() != p) w->setPalette(p);
}

}  // namespace

void ControlBinder::ApplyState(QWidget* w, const ControlState& s, bool isRoot) {
    // The widget's signals stay silent during these writes, so handlers connected to them do not
    // run for changes the core made.
    const QSignalBlocker block(w);
    const QString text = Q(s.text);
    if (isRoot) {
        const QString title = ShownText(w, text);
        if (w->windowTitle() != title) w->setWindowTitle(title);
        w->setEnabled(s.enabled);
        return;
    }
    w->setEnabled(s.enabled);
    // isHidden() equal to s.visible means the two disagree, so visibility is set only on a change.
    if (w->isHidden() == s.visible) w->setVisible(s.visible);
    ApplyColors(w, s);

    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QStringList items;
        items.reserve(static_cast<int>(s.items.size()));
        for (const auto& i : s.items) items << Q(i);
        // Items equal to the design list are shown in the window's language, other lists as given.
        items = ShownItems(w, items);
        bool same = combo->count() == items.size();
        for (int i = 0; same && i < items.size(); ++i) same = combo->itemText(i) == items[i];
        if (!same) {
            combo->clear();
            combo->addItems(items);
        }
        // An index at or past the item count becomes -1, no selection.
        const int index = s.itemIndex < combo->count() ? s.itemIndex : -1;
        if (combo->currentIndex() != index) combo->setCurrentIndex(index);
        // An editable list shows its text while no item is selected (a typed
        // device path, or the design prompt).
        if (combo->isEditable() && index < 0 && combo->currentText() != text) combo->setEditText(text);
        return;
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        const QString title = ShownText(w, text);
        if (group->title() != title) group->setTitle(title);
        if (group->isCheckable()) group->setChecked(s.checked);
        const auto radios = group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
        if (!radios.isEmpty()) {
            for (int i = 0; i < radios.size(); ++i) {
                const QSignalBlocker b(radios[i]);
                if (static_cast<size_t>(i) < s.items.size())
                    radios[i]->setText(ShownText(radios[i], Q(s.items[static_cast<size_t>(i)])));
                // An itemIndex matching no button leaves every radio in the group unchecked.
                if (i == s.itemIndex) {
                    radios[i]->setChecked(true);
                } else if (radios[i]->isChecked()) {
                    // An exclusive group cannot uncheck its checked button directly.
                    radios[i]->setAutoExclusive(false);
                    radios[i]->setChecked(false);
                    radios[i]->setAutoExclusive(true);
                }
            }
        }
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        const QString shown = ShownText(w, text);
        if (button->text() != shown) button->setText(shown);
        if (button->isCheckable() && button->isChecked() != s.checked) {
            // An auto-exclusive button cannot be unchecked directly, so exclusivity is lifted for
            // the write.
            if (!s.checked && button->autoExclusive()) {
                button->setAutoExclusive(false);
                button->setChecked(false);
                button->setAutoExclusive(true);
            } else {
                button->setChecked(s.checked);
            }
        }
        return;
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QString shown = ShownText(w, text);
        if (label->text() != shown) label->setText(shown);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // A line edit holds values, so its text is written without translation.
        if (edit->text() != text) edit->setText(text);
        return;
    }
}

ControlState ControlBinder::StateOf(const QWidget* w, bool isRoot) {
    ControlState s;
    if (isRoot) {
        s.text = w->windowTitle().toStdString();
        // WA_Disabled is the widget's own flag; isEnabled() would also be false under a disabled
        // parent.
        s.enabled = !w->testAttribute(Qt::WA_Disabled);
        return s;
    }
    s.enabled = !w->testAttribute(Qt::WA_Disabled);
    // isHidden() is the widget's own flag, so a widget inside a window not yet shown still counts
    // as visible.
    s.visible = !w->isHidden();
    if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        for (int i = 0; i < combo->count(); ++i) s.items.push_back(combo->itemText(i).toStdString());
        s.itemIndex = combo->currentIndex();
        s.text = combo->currentText().toStdString();
    } else if (auto* group = qobject_cast<const QGroupBox*>(w)) {
        s.text = group->title().toStdString();
        s.checked = group->isCheckable() && group->isChecked();
        const auto radios = group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
        for (int i = 0; i < radios.size(); ++i) {
            // The last checked direct radio child sets the index; with none checked the index
            // keeps its default.
            if (radios[i]->isChecked()) s.itemIndex = i;
        }
    } else if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
        s.text = button->text().toStdString();
        s.checked = button->isChecked();
    } else if (auto* label = qobject_cast<const QLabel*>(w)) {
        s.text = label->text().toStdString();
    } else if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
        s.text = edit->text().toStdString();
    }
    return s;
}

void QtShell::Register(const std::string& className, QWidget* window) {
    QPointer<QWidget>& slot = windows_[className];
    // A different window registered earlier under this class name loses its object name, so
    // ApplyLanguageToWindows passes it over.
    if (slot && slot != window) slot->setObjectName(QString());
    slot = window;
}

}  // namespace morvane
