#include "gui/configurator/window_size_window.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/settings_values.h"

namespace morvane {

WindowSizeWindow::WindowSizeWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TQ7Form7"));
    setWindowTitle(QString::fromUtf8("Képernyőfelbontás"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QString::fromUtf8("Képernyőfelbontás"), this);
    group->setObjectName(QStringLiteral("RadioGroup1"));
    auto* groupLayout = new QVBoxLayout(group);
    for (size_t i = 0; i < kChoices.size(); ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(kChoices[i]), group);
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
        if (Apply()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(320);
}

int WindowSizeWindow::Choice() const {
    for (size_t i = 0; i < choices_.size(); ++i)
        if (choices_[i]->isChecked()) return int(i);
    return 2;
}

void WindowSizeWindow::Choose(int index) {
    if (index >= 0 && index < int(choices_.size())) choices_[size_t(index)]->setChecked(true);
}

bool WindowSizeWindow::Apply() {
    const bool stored = Settings::SetMonitorIndex(Choice());
    error_->setVisible(!stored);
    return stored;
}

void WindowSizeWindow::showEvent(QShowEvent* event) {
    Choose(Settings::MonitorIndexForWindow());
    error_->hide();
    QDialog::showEvent(event);
}

}  // namespace morvane
