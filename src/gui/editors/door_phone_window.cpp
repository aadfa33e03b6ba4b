/*
 * Builds the door phone editor window: phone number fields, call and SMS settings, two outputs,
 * sound and night settings, a language list and transfer buttons. A ModelBinder links the widgets
 * to the session's SettingsModel under doorphone::Key. Edits of the night hours or the forwarding
 * flag pass through doorphone rules before the model is shown again. Send copies the model into
 * the configurator before the controller sends, and a finished read redisplays it. A 100 ms timer,
 * running while the window is shown, moves a progress bar during a transfer. Several buttons
 * trigger configurator menu actions and follow those actions' enabled state.
 */
#include "gui/editors/door_phone_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "app/configurator_session.h"
#include "config/configurator.h"
#include "config/door_phone.h"
#include "foundation/settings_store.h"
#include "foundation/startup.h"
#include "foundation/strings.h"
#include "foundation/view.h"
#include "gui/configurator/configurator_controller.h"
#include "gui/configurator/configurator_window.h"
#include "gui/editors/editor_widgets.h"
#include "gui/host/qt_host.h"
#include "gui/host/qt_text.h"

namespace morvane {

using namespace editorui;

DoorPhoneWindow::DoorPhoneWindow(ConfiguratorSession& session, ConfiguratorController& controller,
                                 ConfiguratorWindow& configurator, QtShell& shell, QWidget* parent)
    : QWidget(parent), session_(session), controller_(controller), configurator_(configurator), shell_(shell) {
    setObjectName(QStringLiteral("TDPhone1"));
    // A placeholder title. showEvent replaces it with the program and product name.
    setWindowTitle(QStringLiteral("9"));
    SettingsModel& m = session_.Model();
    auto* top = new QVBoxLayout(this);

    // The numbers of the four flats.
    auto* flats = new QGroupBox(U("Telefonszámok"), this);
    auto* fg = new QGridLayout(flats);
    for (int n = 1; n <= doorphone::kPhones; ++n) {
        QLineEdit* e = Edit(flats, NumberedName("MaskEdit", n), SettingsModel::kPhoneLength);
        fields_.push_back(e);
        // Two numbers share a row: n=1 goes to row 0 column 0, n=2 to row 0 column 2, and n=3 to
        // row 1 column 0.
        Row(fg, (n - 1) / 2, doorphone::PhoneCaptions()[size_t(n - 1)].c_str(), e, ((n - 1) % 2) * 2);
    }
    top->addWidget(flats);

    auto* middle = new QHBoxLayout;
    auto* calls = new QGroupBox(U("Hívás"), this);
    auto* cg = new QGridLayout(calls);
    QSpinBox* ring = Spin(calls, "SpinEdit4", 3, 180, 30);
    QSpinBox* talk = Spin(calls, "SpinEdit18", 3, 180, 30);
    Row(cg, 0, "Csöngetési idő [mp.]:", ring);
    Row(cg, 1, "Beszélgetési idő:", talk);
    cg->addWidget(Check(calls, "CheckEgyeb2", "SMS átírányítás"), 2, 0);
    // The forwarding target list starts disabled. eventFilter rebuilds its items from the entered
    // numbers whenever it is pressed or focused.
    QComboBox* target = Combo(calls, "ComboBox11", NumberedNames("Phone", 1, 8), 0);
    target->setEnabled(false);
    target->installEventFilter(this);
    cg->addWidget(target, 2, 1);
    QLineEdit* code = Edit(calls, "Edit1", 4);
    Row(cg, 3, "SMS biztonsági kód:", code);
    // Only widgets in fields_ get the hover filter; the checkboxes, sliders and the LED and
    // language lists do not.
    fields_.insert(fields_.end(), {ring, talk, target, code});
    middle->addWidget(calls);

    auto* outs = new QGroupBox(U("Kimenetek"), this);
    auto* og = new QGridLayout(outs);
    for (int n = 1; n <= 2; ++n) {
        const std::string k = std::to_string(n);
        // The first output's spin box stops at 65000, the second at 65535.
        QSpinBox* t = Spin(outs, "SpinKI" + k, 1, n == 1 ? 65000 : 65535, 3);
        fields_.push_back(t);
        og->addWidget(new QLabel(U(n == 1 ? "Kimenet 1." : "Kimenet 2.")), (n - 1) * 3, 0);
        og->addWidget(t, (n - 1) * 3, 1);
        og->addWidget(Check(outs, ("CheckBox1KI" + k).c_str(), "Bejövő híváskor vezérlés"), (n - 1) * 3 + 1, 0, 1, 2);
        og->addWidget(Check(outs, ("CheckBox3KI" + k).c_str(), "Hivószámazonosítással vezérlés"), (n - 1) * 3 + 2, 0, 1, 2);
    }
    middle->addWidget(outs);

    auto* sound = new QGroupBox(U("Hang, fény, éjszaka"), this);
    auto* sg = new QGridLayout(sound);
    for (auto [name, caption] : {std::pair{"TrackBar1", "Mikrofon "}, {"TrackBar2", "Hangszoró"}}) {
        auto* slider = new QSlider(Qt::Horizontal, sound);
        slider->setObjectName(QString::fromLatin1(name));
        slider->setRange(0, 9);
        slider->setTickPosition(QSlider::TicksBelow);
        // name[8] is the digit after "TrackBar": "TrackBar1" goes to row 0 and "TrackBar2" to row
        // 1.
        Row(sg, name[8] == '1' ? 0 : 1, caption, slider);
    }
    sg->addWidget(Check(sound, "CheckBox1", "Éjszakai tiltás"), 2, 0, 1, 2);
    // Both hour boxes accept -1..24, and doorphone::SetNightHour applies the rule when one is
    // edited.
    QSpinBox* from = Spin(sound, "SpinEdit2", -1, 24, 23);
    QSpinBox* to = Spin(sound, "SpinEdit3", -1, 24, 6);
    Row(sg, 3, "órától", from);
    Row(sg, 4, "óráig", to);
    // The LED entries are the item list the model holds for that key.
    QComboBox* led = Combo(sound, "ComboBox1", m.At(doorphone::Key("ComboBox1")).items, 0);
    Row(sg, 5, "LED", led);
    fields_.insert(fields_.end(), {from, to});
    middle->addWidget(sound);
    top->addLayout(middle);

    auto* bottom = new QHBoxLayout;
    language_ = Combo(this, "ComboBox4", doorphone::LanguageItems(), 1);
    bottom->addWidget(language_);
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(QStringLiteral("kijelzo"));
    // The gauge stays hidden until Send or Read starts a transfer.
    gauge_->setVisible(false);
    bottom->addWidget(gauge_, 1);
    top->addLayout(bottom);

    auto* row1 = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    send_ = Button(this, "Elkuldes", "Elküldés");
    read_ = Button(this, "Olvasas", "Olvasás");
    // Read and send are enabled only once the link identifies a device, here or in showEvent.
    read_->setEnabled(false);
    send_->setEnabled(false);
    QPushButton* restart = Button(this, "Ujrainditas", "Újrainditás");
    QPushButton* normal = Button(this, "NormalNezet", "Normál nézetre vált");
    QPushButton* status = Button(this, "ModulAllapotok", "Modul állapotok megjelenítése");
    QPushButton* log = Button(this, "NaploKiolvasasa", "Napló kiolvasása");
    QPushButton* signal = Button(this, "Terero", "Térerő");
    QPushButton* exit = Button(this, "Kilepes", "Kilépés");
    for (QPushButton* b : {send_, read_, restart, normal}) row1->addWidget(b);
    for (QPushButton* b : {status, log, signal, exit}) row2->addWidget(b);
    top->addLayout(row1);
    top->addLayout(row2);
    // Unhover walks buttons_ to undo the bold set by Hover.
    buttons_ = {send_, read_, restart, normal, status, log, signal, exit};
    for (QPushButton* b : buttons_) b->installEventFilter(this);
    for (QWidget* f : fields_) f->installEventFilter(this);

    popup_ = new QMenu(this);
    QAction* firmware = popup_->addAction(U("Eszköz Programfrissítése"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { popup_->popup(mapToGlobal(p)); });
    connect(firmware, &QAction::triggered, this, [this] { Menu("Firmware Download"); });

    binder_ = new ModelBinder(this, m, doorphone::Key(""), this);
    // OnEdited is set before BindAll, so every bound edit reaches Edited.
    binder_->OnEdited = [this](const std::string& name) { Edited(name); };
    binder_->BindAll();

    connect(send_, &QPushButton::clicked, this, &DoorPhoneWindow::Send);
    connect(read_, &QPushButton::clicked, this, &DoorPhoneWindow::Read);
    connect(restart, &QPushButton::clicked, this, [this] { session_.Service().Restart(); });
    connect(normal, &QPushButton::clicked, this, [this] { shell_.ShowWindow("TQ7Form1"); });
    connect(status, &QPushButton::clicked, this, [this] { Menu("Modul állapot megjelenítése"); });
    connect(log, &QPushButton::clicked, this, [this] { Menu("Naplo kiolvasása"); });
    connect(signal, &QPushButton::clicked, this, [this] { Menu("Térerő"); });
    // A button that performs a menu item of the configurator is offered
    // while the item is (the firmware answer shows the log, signal and
    // firmware items).
    configurator_.FollowMenuItem("Modul állapot megjelenítése", status, [status](bool on) { status->setEnabled(on); });
    configurator_.FollowMenuItem("Naplo kiolvasása", log, [log](bool on) { log->setEnabled(on); });
    configurator_.FollowMenuItem("Térerő", signal, [signal](bool on) { signal->setEnabled(on); });
    configurator_.FollowMenuItem("Firmware Download", firmware, [firmware](bool on) { firmware->setEnabled(on); });
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    // An index of -1, from a cleared list, is ignored. Disabling and re-enabling the form's
    // language timer restarts it after the new language is chosen.
    connect(language_, &QComboBox::currentIndexChanged, this, [this](int code) {
        if (code < 0) return;
        Configurator::ChooseLanguage(code);
        session_.Form().LanguageTimer().SetEnabled(false);
        session_.Form().LanguageTimer().SetEnabled(true);
    });

    DeviceLink& link = session_.Link();
    // The connections are held in connections_ for the lifetime of the window.
    connections_.push_back(link.Identify().Identified().Connect([this](int) {
        read_->setEnabled(true);
        send_->setEnabled(true);
    }));
    // A read fills the editor through the configurator's decoding.
    connections_.push_back(link.Transfer().ReadFinished().Connect([this](bool) { Refresh(); }));
    follow_ = new QTimer(this);
    // The timer polls the link every 100 ms. showEvent starts it and closeEvent stops it.
    follow_->setInterval(100);
    connect(follow_, &QTimer::timeout, this, &DoorPhoneWindow::FollowTransfer);
    setMinimumWidth(900);
    setMouseTracking(true);
}

DoorPhoneWindow::~DoorPhoneWindow() = default;

void DoorPhoneWindow::Refresh() {
    // The forwarding list is rebuilt before the binder shows the model, so the target list matches
    // the current numbers.
    doorphone::RefreshForwardingList(session_.Model());
    binder_->Show();
}

void DoorPhoneWindow::Edited(const std::string& name) {
    SettingsModel& m = session_.Model();
    if (name == "SpinEdit2" || name == "SpinEdit3") {
        // The rule stores the new hour in the model, and the whole model is shown again so the
        // widgets follow what it stored.
        doorphone::SetNightHour(m, name, m.Value(doorphone::Key(name)));
        binder_->Show();
    } else if (name == "CheckEgyeb2") {
        doorphone::SetForwarding(m, m.Checked(doorphone::Key(name)));
        binder_->Show();
    }
}

void DoorPhoneWindow::Send() {
    // The editor's model goes into the configurator first, so the controller sends the current
    // edits.
    doorphone::CopyIntoConfigurator(session_.Model());
    gauge_->setVisible(true);
    // transferShown_ marks the gauge as owned by a transfer started here, so FollowTransfer may
    // hide it.
    transferShown_ = true;
    controller_.Send();
    // The first update happens at once rather than on the next timer tick.
    FollowTransfer();
}

void DoorPhoneWindow::Read() {
    gauge_->setVisible(true);
    transferShown_ = true;
    controller_.Read();
    FollowTransfer();
}

void DoorPhoneWindow::FollowTransfer() {
    LinkEngine& link = session_.Link().Engine();
    // The maximum is at least 1 and the position is clamped, e.g. ProgressMax 0 gives a range of
    // 0..1, and position 250 with maximum 200 shows 200.
    const int max = std::max(1, link.ProgressMax());
    gauge_->setRange(0, max);
    gauge_->setValue(std::clamp(link.ProgressPosition(), 0, max));
    // The gauge hides once a transfer started here sees TxCel() read 0.
    if (transferShown_ && link.TxCel() == 0) {
        transferShown_ = false;
        gauge_->setVisible(false);
    }
}

void DoorPhoneWindow::Menu(const char* caption) {
    // A caption with no matching configurator action does nothing.
    if (QAction* a = configurator_.MenuAction(caption)) a->trigger();
}

void DoorPhoneWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The language list shows the chosen language; the caption names the product.
    const std::optional<long> code = ParseLong(SettingsStore::Read(RegistryKey(), "Language"));
    {
        // Blocking signals keeps this index change from choosing a language and restarting the
        // language timer.
        const QSignalBlocker block(language_);
        // The stored value is used only if it parses and indexes the list; otherwise index 1 is
        // used, e.g. "7" with four entries gives 1.
        language_->setCurrentIndex(code && *code >= 0 && *code < language_->count() ? int(*code) : 1);
    }
    setWindowTitle(Q(ProgramName + " - " + ProductNames[3]));
    // Any highlight left from the previous showing is cleared.
    Unhover();
    read_->setEnabled(controller_.Identified());
    send_->setEnabled(controller_.Identified());
    follow_->start();
    Refresh();
    // The controller is activated only when the window really appears on screen.
    if (!testAttribute(Qt::WA_DontShowOnScreen)) controller_.Activate();
}

void DoorPhoneWindow::closeEvent(QCloseEvent* event) {
    follow_->stop();
    event->accept();
    // OnClosed runs on a later event loop pass and is checked again then, since it may have been
    // cleared in between.
    if (OnClosed) QTimer::singleShot(0, this, [this] { if (OnClosed) OnClosed(); });
}

void DoorPhoneWindow::Hover(QWidget* w) {
    // Buttons are marked in bold; other widgets get a grey base colour instead.
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        return;
    }
    QPalette p = w->palette();
    p.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    w->setPalette(p);
}

void DoorPhoneWindow::Unhover() {
    // Resetting to a default palette removes the grey from every field in fields_.
    for (QWidget* f : fields_) f->setPalette(QPalette());
    for (QPushButton* b : buttons_) {
        QFont f = b->font();
        f.setBold(false);
        b->setFont(f);
    }
}

void DoorPhoneWindow::mouseMoveEvent(QMouseEvent* event) {
    // The pointer over the background: every field and button as it was.
    Unhover();
    QWidget::mouseMoveEvent(event);
}

bool DoorPhoneWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Each Enter adds a highlight. Only a mouse move over the window's own background, tracked
    // since construction, clears them.
    if (w && event->type() == QEvent::Enter) Hover(w);
    // The forwarding list shows the numbers as it is entered.
    if (watched->objectName() == QLatin1String("ComboBox11") &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn))
        Refresh();
    // The event is never consumed, so watched widgets still get their own handling.
    return QWidget::eventFilter(watched, event);
}

}  // namespace morvane
