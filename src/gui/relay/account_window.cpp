#include "gui/relay/account_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/account_login.h"
#include "gui/host/qt_host.h"

namespace morvane {

namespace {
QLabel* Label(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}
}  // namespace

AccountWindow::AccountWindow(AccountLogin& core, QWidget* parent) : QWidget(parent), core_(core) {
    setObjectName(QStringLiteral("Tuserpass"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    user_ = new QLineEdit(this);
    user_->setObjectName(QStringLiteral("Edit1"));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("Edit2"));
    password_->setEchoMode(QLineEdit::Password);
    places_ = new QComboBox(this);
    places_->setObjectName(QStringLiteral("ComboBox1"));
    places_->setEditable(true);  // a "MAC:" may be typed in
    places_->setInsertPolicy(QComboBox::NoInsert);
    places_->setMinimumContentsLength(28);
    grid->addWidget(Label("Label1", this), 0, 0);
    grid->addWidget(user_, 0, 1);
    grid->addWidget(Label("Label2", this), 1, 0);
    grid->addWidget(password_, 1, 1);
    grid->addWidget(Label("Label3", this), 2, 0);
    grid->addWidget(places_, 2, 1);
    auto* buttons = new QHBoxLayout;
    auto* open = new QPushButton(this);
    open->setObjectName(QStringLiteral("Button1"));
    open->setDefault(true);
    auto* exit = new QPushButton(this);
    exit->setObjectName(QStringLiteral("Button2"));
    auto* old = new QPushButton(this);
    old->setObjectName(QStringLiteral("Button3"));
    buttons->addWidget(old);
    buttons->addStretch(1);
    buttons->addWidget(exit);
    buttons->addWidget(open);
    // The warning of a plain http:// relay elsewhere (shown by the core).
    QLabel* exposed = Label("Label4", this);
    exposed->setWordWrap(true);
    QPalette warn = exposed->palette();
    warn.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    exposed->setPalette(warn);
    grid->addWidget(exposed, 3, 0, 1, 2);
    grid->addLayout(buttons, 4, 0, 1, 2);

    binder_ = std::make_unique<ControlBinder>(this, core_.Controls());
    binder_->ApplyAll();

    // The core keeps what the user types.
    ControlSet& set = core_.Controls();
    connect(user_, &QLineEdit::textEdited, this, [&set](const QString& t) { set["Edit1"].text = t.toStdString(); });
    connect(password_, &QLineEdit::textEdited, this, [&set](const QString& t) {
        KeepPasswordOutOfDumps();
        set["Edit2"].text = t.toStdString();
    });
    connect(places_, &QComboBox::currentIndexChanged, this, [this, &set](int index) {
        ControlState& c = set["ComboBox1"];
        c.itemIndex = index;
        c.text = places_->currentText().toStdString();
    });
    connect(places_, &QComboBox::editTextChanged, this, [this, &set](const QString& t) {
        ControlState& c = set["ComboBox1"];
        c.text = t.toStdString();
        // Text typed over an item is no choice of that item.
        if (places_->currentIndex() >= 0 && t != places_->itemText(places_->currentIndex())) c.itemIndex = -1;
    });
    places_->installEventFilter(this);
    places_->lineEdit()->installEventFilter(this);
    connect(open, &QPushButton::clicked, this, [this] { core_.OpenChosen(); });
    connect(exit, &QPushButton::clicked, this, [this] { core_.LeaveToUsb(); });
    connect(old, &QPushButton::clicked, this, [this] { core_.UseStoredSettings(); });
    core_.OnClose = [this] { close(); };
    adjustSize();
}

AccountWindow::~AccountWindow() {
    core_.OnClose = nullptr;
    binder_.reset();
}

void AccountWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    inPlaces_ = false;
    core_.Activate();
    // The user field first, so that entering the place list is a step the
    // user takes.
    QTimer::singleShot(0, user_, [this] { user_->setFocus(); });
}

bool AccountWindow::InPlaceList(const QWidget* w) const {
    if (!w) return false;
    if (w == places_ || places_->isAncestorOf(w)) return true;
    const QWidget* popup = places_->view() ? places_->view()->window() : nullptr;
    return popup && popup != window() && (w == popup || popup->isAncestorOf(w));
}

// Entering the place list (focus on the list or its text from another field
// or button of the window) starts the login. The focus that returns when the
// drop-down closes, or when the window is active again after a message box
// or another program, is no entering: the login's reply empties the list,
// and would take away the place just chosen.
bool AccountWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == places_ || watched == places_->lineEdit()) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool returning = reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
        if (event->type() == QEvent::FocusIn) {
            if (!returning && !inPlaces_) {
                inPlaces_ = true;
                core_.BeginLogin();
            }
        } else if (!returning) {
            // Left only for another widget of the window (never for the
            // list's own drop-down or text).
            QWidget* now = QApplication::focusWidget();
            if (now && !InPlaceList(now)) inPlaces_ = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace morvane
