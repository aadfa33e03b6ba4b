/*
 * Builds the monitor dialog and keeps its look in step with what it is told. Its buttons only emit
 * signals, and Send AT and SMS end pass the entry's text along. SetWithAt switches between the
 * plain and the AT form, SetText and AppendText fill the read-only area, and ApplyScale scales the
 * traffic font together with the window's fonts. showEvent and done report opening and closing so
 * the owner can activate or close the core.
 */
#include "gui/live/monitor_window.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/live_windows.h"
#include "gui/live/live_widgets.h"

#include "gui/host/named_widgets.h"

namespace morvane {


MonitorWindow::MonitorWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::fromLatin1(MonitorWindowCore::kClassName));
    setWindowTitle(U(MonitorWindowCore::kCaption));
    // The unscaled point size is captured before any scaling, so ApplyScale always starts from it
    // and never compounds an already scaled font.
    basePointSize_ = font().pointSizeF();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(8);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("RichEdit1"));
    text_->setReadOnly(true);
    // The scroll bar is always shown, so the text width does not jump when the text first
    // overflows.
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Setting the text area's minimum before the first sizeHint makes the window open large enough
    // for 64 by 16 characters.
    SetTextFont(1.0);
    outer->addWidget(text_, 1);

    auto* entryRow = new QHBoxLayout;
    entry_ = new QLineEdit(this);
    entry_->setObjectName(QStringLiteral("Edit1"));
    sendAt_ = Button(this, "ButtonSendAt", "Send AT");
    smsEnd_ = Button(this, "ButtonSmsEnd", "SMS end");
    entryRow->addWidget(entry_, 1);
    entryRow->addWidget(sendAt_);
    entryRow->addWidget(smsEnd_);
    outer->addLayout(entryRow);

    auto* notice = new QLabel(U(MonitorWindowCore::kNotice), this);
    notice->setObjectName(QStringLiteral("LabelNotice"));
    notice->setWordWrap(true);
    notice->setAutoFillBackground(true);
    notice->setMargin(6);
    QPalette yellow = notice->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 0));
    yellow.setColor(QPalette::WindowText, QColor(0, 0, 0));
    notice->setPalette(yellow);
    outer->addWidget(notice);

    auto* buttons = new QHBoxLayout;
    auto* clear = Button(this, "ButtonClear", "Monitorablak törlése");
    auto* save = Button(this, "ButtonSave", "Mentés fájlba");
    auto* print = Button(this, "ButtonPrint", "Nyomtatás");
    // Printing is listed but cannot be used.
    print->setEnabled(false);
    exit_ = Button(this, "BitBtnExit", "Kilépés");
    buttons->addWidget(clear);
    buttons->addWidget(save);
    buttons->addWidget(print);
    buttons->addStretch(1);
    buttons->addWidget(exit_);
    outer->addLayout(buttons);

    connect(clear, &QPushButton::clicked, this, &MonitorWindow::ClearClicked);
    connect(save, &QPushButton::clicked, this, &MonitorWindow::SaveClicked);
    connect(exit_, &QPushButton::clicked, this, &QDialog::close);
    connect(sendAt_, &QPushButton::clicked, this, [this] { emit SendAtClicked(entry_->text()); });
    connect(smsEnd_, &QPushButton::clicked, this, [this] { emit SmsEndClicked(entry_->text()); });

    // Starts in the plain form; LiveWindows sets the chosen form on each show.
    SetWithAt(false);
    resize(sizeHint());
}

void MonitorWindow::SetWithAt(bool withAt) {
    entry_->setVisible(withAt);
    sendAt_->setVisible(withAt);
    smsEnd_->setVisible(withAt);
    // The default button takes Enter.
    sendAt_->setDefault(withAt);
    exit_->setDefault(!withAt);
    // Focus goes to the entry when there is something to type, and otherwise to Kilépés.
    if (withAt) entry_->setFocus();
    else exit_->setFocus();
}

void MonitorWindow::SetText(const QString& text) {
    text_->setPlainText(text);
    // The cursor is parked at the end so the view starts at the latest traffic.
    text_->moveCursor(QTextCursor::End);
}

// New text goes to the end; the view follows it unless the user scrolled up.
void MonitorWindow::AppendText(const QString& text) {
    QScrollBar* bar = text_->verticalScrollBar();
    // Being within 2 units of the bottom counts as at the end, so a view that is just short of the
    // bottom still follows the new text.
    const bool atEnd = bar->value() >= bar->maximum() - 2;
    // A separate cursor writes at the end without moving the user's cursor or selection.
    QTextCursor c(text_->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    if (atEnd) bar->setValue(bar->maximum());
}

QString MonitorWindow::Text() const { return text_->toPlainText(); }

// The traffic in the system's fixed-pitch font, 64 columns by 16 lines at
// least, at the window's scale.
void MonitorWindow::SetTextFont(double factor) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(mono.pointSizeF() * factor);
    text_->setFont(mono);
    const QFontMetrics fm(mono);
    // For example, an 8 px 'M' and 15 px lines give a minimum of 512 by 240.
    text_->setMinimumSize(fm.horizontalAdvance(QLatin1Char('M')) * 64, fm.lineSpacing() * 16);
}

void MonitorWindow::ApplyScale(Scale scale) {
    // The text font is scaled first, so the window's minimum size already includes it when
    // ApplyWindowScale tests the fit.
    SetTextFont(double(scale.num) / scale.den);
    factor_ = ApplyWindowScale(*this, basePointSize_, scale);
    // The epsilon stops float error from counting an exact fit as a shrink. For example, scale 5/4
    // shrunk once gives 1.125 < 1.25, and the text font follows.
    if (factor_ < double(scale.num) / scale.den - 1e-9) {
        // Made smaller to fit the screen: the text area too.
        SetTextFont(factor_);
        // The text area's new minimum changes the window's minimum, so the window is sized again,
        // still capped to the room.
        resize(sizeHint().expandedTo(minimumSizeHint()).boundedTo(WindowRoom(*this)));
    }
}

void MonitorWindow::showEvent(QShowEvent* event) {
    // Shown is emitted after the base handling, so handlers see the window as visible.
    QDialog::showEvent(event);
    emit Shown();
}

void MonitorWindow::done(int result) {
    // done can also run on a hidden dialog; Closed is emitted only for a window that was on
    // screen.
    const bool wasShown = isVisible();
    QDialog::done(result);
    if (wasShown) emit Closed();
}

}  // namespace morvane
