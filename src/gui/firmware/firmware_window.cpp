/*
 * Lays out the firmware dialog with each control named by its key, so the core's control set can
 * find it, then paints that set onto the widget carrying each name. Clicks, box toggles and popup
 * choices become the class's own signals, and nothing here acts on them. The last painted set is
 * kept so that a language change can repaint it, and a rounded mask is rebuilt on each resize.
 */
#include "gui/firmware/firmware_window.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QVBoxLayout>

#include "app/firmware_window.h"
#include "foundation/view.h"
#include "gui/host/language_ui.h"
#include "gui/host/qt_text.h"

namespace morvane {

namespace {

// The label starts empty; its object name is the key that Paint looks up.
QLabel* NamedLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

FirmwareWindow::FirmwareWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TQ7Form9"));
    setWindowTitle(QStringLiteral("Firmware"));
    setModal(true);
    // 220/255 opaque; the corners are cut round where the platform allows.
    setWindowOpacity(220.0 / 255.0);
    // Fixed at 460 by 250, which is the rectangle that resizeEvent masks.
    setFixedSize(460, 250);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(18, 14, 18, 14);
    // The design texts: the core writes them again (with the versions after
    // "Download Start"), and the window shows them in its language.
    step_ = NamedLabel(this, fwctl::Step);
    step_->setText(QStringLiteral("Firmware download memory and FPGA"));
    QFont bold = step_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    step_->setFont(bold);
    col->addWidget(step_);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->addWidget(NamedLabel(this, fwctl::Processor), 0, 0, 1, 2);
    grid->addWidget(NamedLabel(this, fwctl::Firmware), 1, 0);
    grid->addWidget(NamedLabel(this, fwctl::Hardware), 1, 1);
    grid->addWidget(NamedLabel(this, fwctl::Boot), 2, 0);
    auto* a7672 = new QCheckBox(QStringLiteral("A7672"), this);
    a7672->setObjectName(QString::fromLatin1(fwctl::A7672));
    grid->addWidget(a7672, 2, 1);
    col->addLayout(grid);

    auto* noNew = NamedLabel(this, fwctl::NoNew);
    noNew->setText(QString::fromUtf8("Nincs elérhető új Firmware!"));
    noNew->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    // The custom policy makes a right click emit customContextMenuRequested, which opens the
    // old-firmware and erase menu below.
    noNew->setContextMenuPolicy(Qt::CustomContextMenu);
    col->addWidget(noNew);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QString::fromLatin1(fwctl::Progress));
    // Shows 0 of 511 until the core sends its own range through SetProgress.
    progress_->setRange(0, 511);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    col->addWidget(progress_);

    auto* voiceOff = new QCheckBox(QStringLiteral("Voice menu download disabled"), this);
    voiceOff->setObjectName(QString::fromLatin1(fwctl::VoiceOff));
    col->addWidget(voiceOff);
    col->addStretch(1);

    auto* row = new QHBoxLayout;
    auto* start = new QPushButton(QStringLiteral("Download Start"), this);
    start->setObjectName(QString::fromLatin1(fwctl::Start));
    start->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* voice = new QPushButton(QStringLiteral("Voice MENU"), this);
    voice->setObjectName(QString::fromLatin1(fwctl::VoiceMenu));
    auto* exit = new QPushButton(QString::fromUtf8("Kilépés"), this);
    exit->setObjectName(QString::fromLatin1(fwctl::Exit));
    row->addWidget(start, 1);
    row->addWidget(voice);
    row->addWidget(exit);
    col->addLayout(row);

    // Button clicks are forwarded unchanged, while the two boxes report by object name, the key
    // Paint and the owner use.
    connect(start, &QPushButton::clicked, this, &FirmwareWindow::StartClicked);
    connect(exit, &QPushButton::clicked, this, &FirmwareWindow::ExitClicked);
    connect(voice, &QPushButton::clicked, this, &FirmwareWindow::VoiceMenuClicked);
    for (QCheckBox* box : {a7672, voiceOff})
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) { emit BoxToggled(box->objectName(), on); });
    connect(start, &QWidget::customContextMenuRequested, this, [this, start](const QPoint& at) {
        QMenu menu(this);
        // The menu lives on the stack and exec blocks until a choice is made; the chosen action
        // emits the signal directly.
        menu.addAction(WindowText(this, "FormatEvent", "Format Event"), this, &FirmwareWindow::FormatEventChosen);
        menu.exec(start->mapToGlobal(at));
    });
    connect(noNew, &QWidget::customContextMenuRequested, this, [this, noNew](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(WindowText(this, "DownloadOld", "Download OLD firmware!"), this,
                       &FirmwareWindow::OldFirmwareChosen);
        menu.addAction(WindowText(this, "EraseEvent", "Erase Event"), this, &FirmwareWindow::EraseEventChosen);
        menu.exec(noNew->mapToGlobal(at));
    });
    WindowTexts(this);  // the design texts are remembered before the core paints
}

// The core writes the design texts (with the versions after "Download
// Start"); the window shows them in its language.
void FirmwareWindow::Paint(const ControlSet& controls) {
    // The set is kept by pointer, not copied, so it must stay alive while a language change can
    // still repaint it.
    painted_ = &controls;
    for (const auto& [name, state] : controls.All()) {
        QWidget* w = findChild<QWidget*>(Q(name));
        // A control with no widget of that name is skipped.
        if (!w) continue;
        const QString text = ShownLead(w, Q(state.text));
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
        else if (auto* b = qobject_cast<QPushButton*>(w)) b->setText(text);
        else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            c->setText(text);
            // Blocking keeps setChecked from emitting toggled, which would send BoxToggled back
            // and rewrite the state being painted.
            const QSignalBlocker block(c);
            c->setChecked(state.checked);
        }
        // Enabled and visible are applied to every named widget, whatever its type.
        w->setEnabled(state.enabled);
        w->setVisible(state.visible);
    }
}

bool FirmwareWindow::event(QEvent* event) {
    // Before the first Paint, a language change has nothing to repaint.
    if (event->type() == LanguageAppliedEvent() && painted_) Paint(*painted_);
    return QDialog::event(event);
}

void FirmwareWindow::SetProgress(int position, int max) {
    // A maximum of 0 or less becomes 1, so the range is never empty, and the position is clamped
    // into it; for example, (600, 511) shows 511 and (-3, 0) shows 0 of 1.
    progress_->setRange(0, std::max(max, 1));
    progress_->setValue(std::clamp(position, 0, std::max(max, 1)));
}

void FirmwareWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shown is emitted after the base class shows the dialog, so handlers find it visible.
    emit Shown();
}

void FirmwareWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);  // a 20 by 20 ellipse at each corner
    // The rounded path is flattened to a polygon for the region, and each resize recomputes it for
    // the new rectangle.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void FirmwareWindow::done(int result) {
    QDialog::done(result);
    // Closed is emitted after the base class closes the dialog, so the owner reacts to a dialog
    // that is already closed.
    emit Closed();
}

}  // namespace morvane
