/*
 * Builds the dialog that picks one of five fixed screen sizes and stores the picked index through
 * Settings as the monitor setting. Each time the dialog is shown, it checks the stored index and
 * disables the sizes larger than its screen, with a note naming that screen. It also hides any
 * earlier save error. The apply button closes the dialog only when Settings accepts the value;
 * otherwise the error label stays and so does the dialog.
 */
#include "gui/configurator/window_size_window.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "foundation/language.h"
#include "foundation/settings_values.h"

namespace morvane {

namespace {

// The note under the choices when some of them do not fit the screen.
constexpr const char* kTooLargeContext = "TQ7Form7|TooLarge";
// Fallback text for kTooLargeContext. OfferFor replaces its %1 with the screen size, e.g. "1280 x
// 1024".
constexpr const char* kTooLargeDesign = "A képernyőnél (%1) nagyobb méretek nem választhatók.";

}  // namespace

QSize WindowSizeWindow::ChoiceSize(int index) {
    // The rows follow the order of kChoices, so index 1 gives QSize(800, 600). An index outside
    // 0..4 gives a default, invalid QSize.
    static constexpr int kSizes[][2] = {{600, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1280}};
    if (index < 0 || index >= int(kChoices.size())) return {};
    return QSize(kSizes[index][0], kSizes[index][1]);
}

WindowSizeWindow::WindowSizeWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TQ7Form7"));
    setWindowTitle(QString::fromUtf8("Képernyőfelbontás"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QString::fromUtf8("Képernyőfelbontás"), this);
    group->setObjectName(QStringLiteral("RadioGroup1"));
    auto* groupLayout = new QVBoxLayout(group);
    for (size_t i = 0; i < kChoices.size(); ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(kChoices[i]), group);
        // The buttons are named RadioButton1..RadioButton5 from the zero-based i.
        r->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        // A size reads the same in every language.
        r->setProperty("morvaneNoCatalogue", true);
        groupLayout->addWidget(r);
        choices_[i] = r;
    }
    layout->addWidget(group);
    note_ = new QLabel(QString::fromUtf8("A választott méret a program következő indításakor lép életbe."), this);
    note_->setObjectName(QStringLiteral("Label1"));
    note_->setWordWrap(true);
    layout->addWidget(note_);
    tooLarge_ = new QLabel(this);
    tooLarge_->setObjectName(QStringLiteral("LabelTooLarge"));
    tooLarge_->setWordWrap(true);
    // Written from the catalogue with the screen's size each time the window opens.
    tooLarge_->setProperty("morvaneNoCatalogue", true);
    // Kept hidden until OfferFor finds a size that does not fit.
    tooLarge_->hide();
    layout->addWidget(tooLarge_);
    error_ = new QLabel(QString::fromUtf8("A beállítás nem menthető: a beállítások fájlja nem írható."), this);
    error_->setObjectName(QStringLiteral("Label2"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #b00020;"));
    error_->hide();
    layout->addWidget(error_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* apply = new QPushButton(QString::fromUtf8("Beállít"), this);
    apply->setObjectName(QStringLiteral("Button1"));
    apply->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8("Mégse"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, [this] {
        // A failed Apply leaves the dialog open with the error shown.
        if (Apply()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(320);
}

int WindowSizeWindow::Choice() const {
    for (size_t i = 0; i < choices_.size(); ++i)
        if (choices_[i]->isChecked()) return int(i);
    // With no button checked, the result is 2, the "1024 x 768" entry.
    return 2;
}

void WindowSizeWindow::Choose(int index) {
    // An out-of-range index is ignored, so the previous check stays.
    if (index >= 0 && index < int(choices_.size())) choices_[size_t(index)]->setChecked(true);
}

bool WindowSizeWindow::Apply() {
    const bool stored = Settings::SetMonitorIndex(Choice());
    // The error label shows exactly when storing failed, and hides again after a later success.
    error_->setVisible(!stored);
    return stored;
}

void WindowSizeWindow::OfferFor(const QSize& screenSize) {
    // A size larger than the screen is not offered, and the window says why
    // (a stored one still shows as the choice made).
    bool refused = false;
    for (size_t i = 0; i < choices_.size(); ++i) {
        const QSize size = ChoiceSize(int(i));
        // An empty screen size offers every choice. For a 1280 x 1024 screen, only "1600 x 1280"
        // is disabled, and the note appears.
        const bool fits =
            screenSize.isEmpty() || (size.width() <= screenSize.width() && size.height() <= screenSize.height());
        choices_[i]->setEnabled(fits);
        refused = refused || !fits;
    }
    const QString screen = QStringLiteral("%1 x %2").arg(screenSize.width()).arg(screenSize.height());
    // The text comes from the catalogue on each call, so it follows the current language. Every %1
    // is replaced literally.
    tooLarge_->setText(QString::fromStdString(Tr(kTooLargeContext, kTooLargeDesign)).replace(QStringLiteral("%1"), screen));
    tooLarge_->setVisible(refused);
}

void WindowSizeWindow::showEvent(QShowEvent* event) {
    // The stored choice is checked before OfferFor runs, so a disabled size can still show as
    // checked.
    Choose(Settings::MonitorIndexForWindow());
    const QScreen* s = screen();
    // Without a screen, the empty size offers all five choices.
    OfferFor(s ? s->size() : QSize());
    error_->hide();
    // The note may have come or gone since the window took its size.
    adjustSize();
    QDialog::showEvent(event);
}

}  // namespace morvane
