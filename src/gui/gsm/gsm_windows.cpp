/*
 * Three small dialogs on the configurator's session. The first is a read-only module information
 * form polled from the link. The second is an SMS service-centre form that sends a number and
 * shows the link's notices. The third is a balance window filled by the link's balance signal. The
 * information window pulls on a timer only while shown, and the other two are pushed to by
 * connections kept for their lifetime. Closing a shown SMS or balance window turns the service
 * monitor off.
 */
#include "gui/gsm/gsm_windows.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/configurator_session.h"
#include "gui/host/named_widgets.h"
#include "link/module_info.h"

namespace morvane {

namespace {

QString ColorSheet(uint32_t rgb) {
    // Six lowercase hex digits, padded with zeros; for example, 0xFF0000 gives "#ff0000" and
    // 0x00FF00 gives "#00ff00".
    return QStringLiteral("background-color: #%1; color: white; padding: 6px;").arg(rgb, 6, 16, QLatin1Char('0'));
}

}  // namespace

// ---------------------------------------------------------------- module information

ModuleInfoWindow::ModuleInfoWindow(ConfiguratorSession& session, QWidget* parent)
    : QDialog(parent), session_(session), refresh_(new QTimer(this)) {
    setObjectName(QStringLiteral("TQ7Form10"));
    setWindowTitle(U(modinfo::Caption));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const char* names[] = {modinfo::Network,       modinfo::Software,    modinfo::Jammer,
                           modinfo::Imei,          modinfo::SimNumber,   modinfo::ServiceNumber,
                           modinfo::NetworkType,   modinfo::NetworkName};
    // The edits are named Edit1 to Edit8 in the order of names, so reordering the array changes
    // each field's object name.
    int n = 1;
    for (const char* name : names) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit%1").arg(n++));
        edit->setReadOnly(true);
        edit->setMinimumWidth(320);
        form->addRow(U(name), edit);
        // Each edit is paired with its key, which Refresh uses to read that field's text.
        fields_.emplace_back(name, edit);
    }
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* again = new QPushButton(U(modinfo::ReadAgain), this);
    again->setObjectName(QStringLiteral("Button1"));
    auto* close = new QPushButton(U(modinfo::Close), this);
    close->setObjectName(QStringLiteral("Button2"));
    buttons->addStretch(1);
    buttons->addWidget(again);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Only requests the information again; the fields change when a later Refresh sees the
    // replies.
    connect(again, &QPushButton::clicked, this, [this] { session_.Service().ModuleInfo(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The chain fills the fields over several replies.
    refresh_->setInterval(100);
    // Polled every 100 ms, started by showEvent and stopped by hideEvent.
    connect(refresh_, &QTimer::timeout, this, &ModuleInfoWindow::Refresh);
}

void ModuleInfoWindow::Refresh() {
    const GsmModuleInfo& info = session_.Link().Identify().ModuleInfo();
    for (auto& [name, edit] : fields_) {
        const QString text = QString::fromStdString(info.Text(name));
        // Writing only changed text avoids resetting the cursor and selection on every tick.
        if (edit->text() != text) edit->setText(text);
    }
    const ControlState* caption = info.Controls().Find(modinfo::Window);
    // A missing or empty caption keeps the current title.
    if (caption && !caption->text.empty()) setWindowTitle(QString::fromStdString(caption->text));
}

void ModuleInfoWindow::showEvent(QShowEvent* event) {
    // Refreshed at once, so the window opens with current values instead of waiting for the first
    // tick.
    Refresh();
    refresh_->start();
    QDialog::showEvent(event);
}

void ModuleInfoWindow::hideEvent(QHideEvent* event) {
    refresh_->stop();
    QDialog::hideEvent(event);
}

// ---------------------------------------------------------------- SMS centre

SmsKeyWindow::SmsKeyWindow(ConfiguratorSession& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("TSMSk"));
    setWindowTitle(QStringLiteral("SMSk"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("Edit1"));
    number_->setMinimumWidth(240);
    form->addRow(U("SMS központ száma:"), number_);
    layout->addLayout(form);
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(notice_);
    auto* buttons = new QHBoxLayout;
    auto* apply = new QPushButton(U("Beállítás / Újrainditás"), this);
    apply->setObjectName(QStringLiteral("Button1"));
    auto* close = new QPushButton(U("Kilépés"), this);
    close->setObjectName(QStringLiteral("Button2"));
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, &SmsKeyWindow::Apply);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Notices from the link overwrite the label whenever they arrive, including after the text
    // that Apply sets.
    connections_.push_back(session_.Link().Sim().ServiceCentreNotice().Connect(
        [this](const std::string& text) { notice_->setText(QString::fromStdString(text)); }));
}

void SmsKeyWindow::Apply() {
    // The number is sent trimmed, and the in-progress text appears only if the service accepts it;
    // otherwise the notice is left as it was.
    if (session_.Service().ServiceCentre(number_->text().trimmed().toStdString()))
        notice_->setText(U("Beállítás folyamatban!"));
}

QString SmsKeyWindow::Notice() const { return notice_->text(); }

void SmsKeyWindow::done(int result) {
    // Visibility is read before the base call closes the dialog, so done on a window that is
    // already hidden leaves the monitor alone.
    const bool wasShown = isVisible();
    QDialog::done(result);
    if (wasShown) session_.Service().MonitorOff();
}

// ---------------------------------------------------------------- balance

BalanceWindow::BalanceWindow(ConfiguratorSession& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("TMESS1"));
    setWindowTitle(QStringLiteral("MESS1"));
    auto* layout = new QVBoxLayout(this);
    // Waiting text on red until the first balance reply.
    banner_ = new QLabel(U("Lekérés folyamatban, kérem várjon"), this);
    banner_->setObjectName(QStringLiteral("Label1"));
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setStyleSheet(ColorSheet(0xFF0000));
    layout->addWidget(banner_);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("Memo1"));
    text_->setReadOnly(true);
    text_->setMinimumSize(360, 140);
    layout->addWidget(text_, 1);
    auto* buttons = new QHBoxLayout;
    auto* close = new QPushButton(U("Kilépés"), this);
    close->setObjectName(QStringLiteral("Button1"));
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connections_.push_back(session_.Link().Gsm().Balance().Connect([this](const GsmCommands::BalanceView& v) {
        // Each reply replaces the banner text, its colour and the whole body.
        banner_->setText(QString::fromStdString(v.banner));
        banner_->setStyleSheet(ColorSheet(v.bannerColor));
        text_->setPlainText(QString::fromStdString(v.text));
    }));
}

QString BalanceWindow::Banner() const { return banner_->text(); }
QString BalanceWindow::Text() const { return text_->toPlainText(); }

void BalanceWindow::done(int result) {
    // As in the SMS window, the monitor is turned off only if the dialog was visible when done was
    // called.
    const bool wasShown = isVisible();
    QDialog::done(result);
    if (wasShown) session_.Service().MonitorOff();
}

}  // namespace morvane
