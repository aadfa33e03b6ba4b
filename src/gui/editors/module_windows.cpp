/*
 * Provides four editor windows: the output module, the bus channel editor, the bus panel and the
 * Wi-Fi/Bluetooth controller. The output window writes widget edits straight into
 * OutputModule::Outputs and redraws from the module every 100 ms. The bus module dialog copies its
 * widgets into a bus::ChannelEditor (Take) before changing channel or leaving, and fills them back
 * afterwards (Show). The bus panel shows sixteen channel slots from each scan block, plus the
 * model's set points. The Wi-Fi dialog copies its fields into the controller before each command,
 * then redraws from the module's Shown state, whose one-shot flags it clears as it reads them.
 */
#include "gui/editors/module_windows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/configurator_session.h"
#include "app/wifi_controller.h"
#include "config/bus_channels.h"
#include "foundation/strings.h"
#include "gui/editors/editor_widgets.h"
#include "gui/host/qt_host.h"
#include "gui/host/qt_text.h"
#include "link/device_commands.h"
#include "link/output_module.h"

namespace morvane {

using namespace editorui;

namespace {

// kNoColor restores the default palette colour. For the Window role it uses the default Button
// colour rather than Window.
void Paint(QWidget* w, uint32_t rgb, QPalette::ColorRole role = QPalette::Window) {
    QPalette p = w->palette();
    if (rgb == kNoColor) {
        p.setColor(role, QPalette().color(role == QPalette::Window ? QPalette::Button : role));
    } else {
        p.setColor(role, QColor::fromRgb(rgb));
    }
    w->setAutoFillBackground(true);
    w->setPalette(p);
}

// Creates eight checkable, initially unchecked entries, laid out left to right, wrapping within a
// fixed height of 44.
QListWidget* PhoneList(QWidget* parent, const std::string& name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(Q(name));
    for (int i = 1; i <= 8; ++i) {
        auto* item = new QListWidgetItem(Q(NumberedName("Phone", i)), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setFixedHeight(44);
    return list;
}

// Bit i is set when item i is checked. Example: items 0 and 2 checked give 0b101 = 5. At most
// eight items are read, so the result fits in a byte.
uint8_t MaskOf(QListWidget* list) {
    uint8_t m = 0;
    for (int i = 0; i < list->count() && i < 8; ++i)
        if (list->item(i)->checkState() == Qt::Checked) m = uint8_t(m | (1u << i));
    return m;
}

// The inverse of MaskOf: a mask of 5 checks items 0 and 2 and unchecks the rest.
void ShowMask(QListWidget* list, uint8_t mask) {
    for (int i = 0; i < list->count() && i < 8; ++i)
        list->item(i)->setCheckState((mask >> i) & 1 ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

// ---------------------------------------------------------------- TQ7IO8

OutputModuleWindow::OutputModuleWindow(OutputModule& module, QWidget* parent) : QWidget(parent), module_(module) {
    // The objectName matches the name the window is registered under with the shell.
    setObjectName(QStringLiteral("TQ7IO8"));
    setWindowTitle(QStringLiteral("Q7IO8"));
    auto* top = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("VUZ-AD8"), this);
    top->addWidget(title);
    auto* pages = new QTabWidget(this);
    // All eight tabs in view: the window is as wide as their row.
    pages->setUsesScrollButtons(false);
    for (int n = 1; n <= OutputModule::kOutputs; ++n) {
        auto* page = new QWidget(pages);
        auto* g = new QGridLayout(page);
        // Each output has its own mode list and time limit. The time spin box runs from 1 to
        // TimeMax(n) and starts at 3.
        modes_[size_t(n - 1)] = Combo(page, NumberedName("ComboKi", n), OutputModule::ModeItems(n), 0);
        times_[size_t(n - 1)] = Spin(page, NumberedName("SpinKI", n), 1, OutputModule::TimeMax(n), 3);
        Row(g, 0, "Mód", modes_[size_t(n - 1)]);
        Row(g, 1, "Idő:", times_[size_t(n - 1)]);
        g->setRowStretch(2, 1);
        pages->addTab(page, Q(NumberedName("OUT", n)));
        // Edits change only the module's in-memory outputs; nothing goes to the device until Send.
        connect(modes_[size_t(n - 1)], &QComboBox::currentIndexChanged, this,
                [this, n](int i) { module_.Outputs[size_t(n - 1)].mode = i; });
        connect(times_[size_t(n - 1)], &QSpinBox::valueChanged, this,
                [this, n](int v) { module_.Outputs[size_t(n - 1)].time = v; });
    }
    top->addWidget(pages);
    auto* buttons = new QHBoxLayout;
    QPushButton* send = Button(this, "Elkuldes", "Elküldés");
    buttons->addStretch(1);
    buttons->addWidget(send);
    top->addLayout(buttons);
    connect(send, &QPushButton::clicked, this, &OutputModuleWindow::Send);
    // The acknowledgement arrives through the port's events.
    auto* follow = new QTimer(this);
    // Polls every 100 ms; Refresh redraws the colour and the values from the module.
    follow->setInterval(100);
    connect(follow, &QTimer::timeout, this, &OutputModuleWindow::Refresh);
    follow->start();
    resize(460, 260);
}

void OutputModuleWindow::Refresh() {
    const uint32_t c = module_.WindowColor();
    // The window is repainted only when its colour differs from the one Paint would set, so an
    // unchanged colour costs nothing.
    if (palette().color(QPalette::Window) != (c == kNoColor ? QPalette().color(QPalette::Button) : QColor::fromRgb(c)))
        Paint(this, c);
    for (int k = 0; k < OutputModule::kOutputs; ++k) {
        // Signals are blocked so the values just read from the module do not pass back through the
        // edit lambdas.
        const QSignalBlocker b1(modes_[size_t(k)]), b2(times_[size_t(k)]);
        modes_[size_t(k)]->setCurrentIndex(module_.Outputs[size_t(k)].mode);
        times_[size_t(k)]->setValue(module_.Outputs[size_t(k)].time);
    }
}

void OutputModuleWindow::Send() {
    // Refresh runs straight after sending, so the window shows the module's state without waiting
    // for the next tick.
    module_.Send();
    Refresh();
}

void OutputModuleWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window shown with WA_DontShowOnScreen is not on screen and does not activate the port, and
    // without a PortName callback nothing is activated.
    if (PortName && !testAttribute(Qt::WA_DontShowOnScreen)) module_.Activate(PortName());
    Refresh();
}

void OutputModuleWindow::closeEvent(QCloseEvent* event) {
    module_.Close();
    event->accept();
    // OnClosed is deferred to the event loop so the close finishes first, and it is checked again
    // when it runs.
    if (OnClosed) QTimer::singleShot(0, this, [this] { if (OnClosed) OnClosed(); });
}

// ---------------------------------------------------------------- TQ7BUS2

BusModuleWindow::BusModuleWindow(ConfiguratorSession& session, QWidget* parent)
    : QDialog(parent), session_(session),
      editor_(std::make_unique<bus::ChannelEditor>(session.Image(), session.Form().DeviceType)) {
    setObjectName(QStringLiteral("TQ7BUS2"));
    setWindowTitle(QStringLiteral("Q7BUS2"));
    auto* outer = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    // Channels run from 1 to bus::kChannels; Edit2 holds at most 40 characters.
    channel_ = Spin(this, "SpinEdit1", 1, bus::kChannels, 1);
    head->addWidget(new QLabel(QStringLiteral("Chanel:")));
    head->addWidget(channel_);
    name_ = Edit(this, "Edit2", 40);
    name_->setText(QStringLiteral("Chanel name"));
    head->addWidget(name_, 1);
    auto* io8 = new QRadioButton(QStringLiteral("IO8 Panel"), this);
    io8->setObjectName(QStringLiteral("RadioButton1"));
    auto* temp = new QRadioButton(QStringLiteral("Temp Panel"), this);
    temp->setObjectName(QStringLiteral("RadioButton2"));
    temp->setChecked(true);
    head->addWidget(io8);
    head->addWidget(temp);
    outer->addLayout(head);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    auto* g = new QGridLayout(body);
    g->addWidget(new QLabel(QStringLiteral("C")), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("alarm")), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Phone (alarm)")), 0, 3);
    g->addWidget(new QLabel(QStringLiteral("alarm back")), 0, 4);
    g->addWidget(new QLabel(QStringLiteral("Phone (alarm back)")), 0, 5);
    // Row 0 holds the column headers, so alarm a sits on grid row a. Its widgets are named from
    // "HO" plus the alarm number, with suffixes AT, BT, A and B.
    for (int a = 1; a <= bus::kAlarms; ++a) {
        const size_t i = size_t(a - 1);
        labels_[i] = new QLabel(Q(NumberedName("Alarm", a)), body);
        thresholds_[i] = Spin(body, NumberedName("HO", a), 1, 99, 25);
        thresholds_[i]->setSuffix(QStringLiteral(" C"));
        alarm_[i] = Edit(body, NumberedName("HO", a) + "AT", 10);
        alarm_[i]->setText(Q(NumberedName("alarm", a)));
        end_[i] = Edit(body, NumberedName("HO", a) + "BT", 10);
        end_[i]->setText(QStringLiteral("alarm back"));
        alarmList_[i] = PhoneList(body, NumberedName("HO", a) + "A");
        endList_[i] = PhoneList(body, NumberedName("HO", a) + "B");
        g->addWidget(labels_[i], a, 0);
        g->addWidget(thresholds_[i], a, 1);
        g->addWidget(alarm_[i], a, 2);
        g->addWidget(alarmList_[i], a, 3);
        g->addWidget(end_[i], a, 4);
        g->addWidget(endList_[i], a, 5);
    }
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    QPushButton* exit = Button(this, "Kilepes", "Kilépés");
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(exit);
    outer->addLayout(foot);

    // Show sets channel_, which emits valueChanged again. filling_ stops that re-entry. Otherwise
    // the widgets are saved into the old channel first, then the channel is changed and the new
    // one is shown.
    connect(channel_, &QSpinBox::valueChanged, this, [this](int c) {
        if (filling_) return;
        Take();
        editor_->ChangeChannel(c);
        Show();
    });
    // Picking the IO8 panel turns thresholds off. Both radio buttons share this parent and are
    // auto-exclusive, so choosing either one toggles io8, and one connection covers both.
    auto kind = [this] {
        editor_->ThresholdsEnabled = !findChild<QRadioButton*>(QStringLiteral("RadioButton1"))->isChecked();
        for (size_t i = 0; i < 8; ++i) {
            thresholds_[i]->setEnabled(editor_->ThresholdsEnabled);
            labels_[i]->setEnabled(editor_->ThresholdsEnabled);
        }
    };
    connect(io8, &QRadioButton::toggled, this, kind);
    connect(exit, &QPushButton::clicked, this, &BusModuleWindow::Leave);
    resize(1100, 560);
}

BusModuleWindow::~BusModuleWindow() = default;

// Copies every widget into the editor's controls for the current channel. The phone lists become
// byte masks through MaskOf.
void BusModuleWindow::Take() {
    bus::ChannelControls& c = editor_->Controls();
    c.name = S(name_->text());
    for (size_t i = 0; i < 8; ++i) {
        c.threshold[i] = thresholds_[i]->value();
        c.alarmText[i] = S(alarm_[i]->text());
        c.endText[i] = S(end_[i]->text());
        c.alarmMask[i] = MaskOf(alarmList_[i]);
        c.endMask[i] = MaskOf(endList_[i]);
    }
}

void BusModuleWindow::Show() {
    // filling_ stays set until every widget is filled, so the channel spin box's change is not
    // taken as a user edit.
    filling_ = true;
    const bus::ChannelControls& c = editor_->Controls();
    channel_->setValue(editor_->Channel());
    name_->setText(Q(c.name));
    for (size_t i = 0; i < 8; ++i) {
        thresholds_[i]->setValue(c.threshold[i]);
        alarm_[i]->setText(Q(c.alarmText[i]));
        end_[i]->setText(Q(c.endText[i]));
        ShowMask(alarmList_[i], c.alarmMask[i]);
        ShowMask(endList_[i], c.endMask[i]);
    }
    filling_ = false;
}

void BusModuleWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The device type is read again on each show, since the form may have changed since the editor
    // was built.
    editor_->SetDeviceType(session_.Form().DeviceType);
    editor_->Activate();
    Show();
}

void BusModuleWindow::Leave() {
    // The widgets are copied before the editor's Leave, so the last edits are included.
    Take();
    editor_->Leave();
    accept();
}

// Escape and the close button come here, so they keep the edits just as Kilépés does.
void BusModuleWindow::reject() { Leave(); }

// ---------------------------------------------------------------- TQ7Form11

BusPanelWindow::BusPanelWindow(ConfiguratorSession& session, QtShell& shell, QWidget* parent)
    : QDialog(parent), session_(session), shell_(shell) {
    setObjectName(QStringLiteral("TQ7Form11"));
    setWindowTitle(QStringLiteral("BUS panel"));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Builds one group box per channel, eight to a grid row: channel 10 has i = 9 and goes to row
    // 1, column 1.
    for (int n = 1; n <= bus::kChannels; ++n) {
        const size_t i = size_t(n - 1);
        auto* box = new QGroupBox(Q(NumberedName("CH", n)), this);
        box->setObjectName(Q(NumberedName("CH", n)));
        auto* g = new QGridLayout(box);
        // The kind, in and out labels show "?" until the first scan block arrives.
        slots_[i][0] = new QLabel(QStringLiteral("?"), box);
        slots_[i][0]->setObjectName(Q(NumberedName("Kind", n)));
        slots_[i][1] = new QLabel(QStringLiteral("?"), box);
        slots_[i][1]->setObjectName(Q(NumberedName("In", n)));
        slots_[i][2] = new QLabel(QStringLiteral("?"), box);
        slots_[i][2]->setObjectName(Q(NumberedName("Out", n)));
        g->addWidget(slots_[i][0], 0, 0, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("In:")), 1, 0);
        g->addWidget(slots_[i][1], 1, 1, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("Out:")), 2, 0);
        g->addWidget(slots_[i][2], 2, 1, 1, 2);
        values_[i] = new QLabel(QStringLiteral("22"), box);
        values_[i]->setObjectName(Q(NumberedName("Hszab", n - 1)));
        QFont f = values_[i]->font();
        f.setPointSize(f.pointSize() + 4);
        f.setBold(true);
        values_[i]->setFont(f);
        auto* up = new QToolButton(box);
        up->setObjectName(Q(NumberedName("Up", n)));
        up->setArrowType(Qt::UpArrow);
        auto* down = new QToolButton(box);
        down->setObjectName(Q(NumberedName("Down", n)));
        down->setArrowType(Qt::DownArrow);
        g->addWidget(values_[i], 3, 0, 2, 2);
        g->addWidget(up, 3, 2);
        g->addWidget(down, 4, 2);
        connect(up, &QToolButton::clicked, this, [this, n] {
            // The button steps the model's set point for channel n, then all sixteen values are
            // redrawn.
            bus::StepSetPoint(session_.Model(), n, +1);
            ShowSetPoints();
        });
        connect(down, &QToolButton::clicked, this, [this, n] {
            bus::StepSetPoint(session_.Model(), n, -1);
            ShowSetPoints();
        });
        grid->addWidget(box, int(i) / 8, int(i) % 8);
    }
    outer->addLayout(grid);
    auto* foot = new QHBoxLayout;
    QPushButton* channels = Button(this, "CsatornaBeallitas", "Csatorna beállítás");
    QPushButton* exit = Button(this, "Kilepes", "Kilépés");
    foot->addWidget(channels);
    foot->addStretch(1);
    foot->addWidget(exit);
    outer->addLayout(foot);
    // Opens the channel editor through the shell, by its registered name.
    connect(channels, &QPushButton::clicked, this, [this] { shell_.ShowModal("TQ7BUS2"); });
    // Kilépés goes through reject, so it also ends the scan.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // The connection's handle is stored in connections_, and every bus slot block received is
    // shown.
    connections_.push_back(session_.Link().Commands().BusSlots().Connect(
        [this](const std::array<uint8_t, 256>& block) { ShowSlots(block); }));
}

void BusPanelWindow::ShowSlots(const std::array<uint8_t, 256>& block) {
    // The 256-byte block is sixteen 16-byte slots; slot s starts at 16 * s, so slot 3 starts at
    // byte 48.
    for (size_t s = 0; s < 16; ++s) {
        const bus::SlotView v = bus::DescribeSlot(block.data() + 16 * s);
        slots_[s][0]->setText(Q(v.kind));
        slots_[s][1]->setText(Q(v.in));
        slots_[s][2]->setText(Q(v.out));
    }
}

void BusPanelWindow::ShowSetPoints() {
    for (size_t i = 0; i < 16; ++i) values_[i]->setText(Q(bus::FormatSetPoint(session_.Model().SetPoint[i])));
}

void BusPanelWindow::reject() {
    // Leaving the panel ends the scan.
    session_.Link().Engine().SetTxCel(0);
    QDialog::reject();
}

// ---------------------------------------------------------------- TWifi

WifiWindow::WifiWindow(WifiController& core, QWidget* parent) : QDialog(parent), core_(core) {
    setObjectName(QStringLiteral("TWifi"));
    setWindowTitle(QStringLiteral("WiFi/BT Controller"));
    auto* outer = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    QMenu* command = menuBar->addMenu(QStringLiteral("Command"));
    QAction* cmd = command->addAction(QStringLiteral("CMD+++"));
    outer->setMenuBar(menuBar);

    auto* g = new QGridLayout;
    port_ = new QComboBox(this);
    port_->setObjectName(QStringLiteral("ComboBox1"));
    // The port can be picked from the list (textActivated) or typed (editingFinished). An empty
    // typed text is ignored.
    port_->setEditable(true);
    port_->setPlaceholderText(U("Kérem válaszon"));
    Row(g, 0, "Bluetooth port:", port_);
    ssid_ = new QComboBox(this);
    ssid_->setObjectName(QStringLiteral("WiFiSSID"));
    ssid_->setEditable(true);
    ssid_->setEditText(QStringLiteral("Please Select"));
    Row(g, 1, "WiFi SSID:", ssid_);
    password_ = Edit(this, "WiFiPSW", 33);
    password_->setEchoMode(QLineEdit::Password);
    auto* pswLabel = new QLabel(QStringLiteral("WiFi Passw:"), this);
    pswLabel->setObjectName(QStringLiteral("LabelWiFiPSW"));
    // The window filters the label's events, so a click on it reaches eventFilter.
    pswLabel->installEventFilter(this);
    g->addWidget(pswLabel, 2, 0);
    g->addWidget(password_, 2, 1);
    mac_ = Edit(this, "WiFiMAC", 32);
    mac_->setReadOnly(true);
    Row(g, 3, "WiFi MACaddr:", mac_);
    disabled_ = Check(this, "WifiDIS", "Wifi Disabled");
    g->addWidget(disabled_, 4, 1);
    auto* newUser = Check(this, "NewUser", "Creating new user");
    g->addWidget(newUser, 5, 1);
    user_ = Edit(this, "WEBuser", 32);
    userPassword_ = Edit(this, "WEBpsw", 64);
    place_ = Edit(this, "WEBplace", 32);
    // The account rows start disabled, and the "Creating new user" box turns their fields and
    // labels on or off together through account_.
    const std::pair<QLineEdit*, const char*> accountRows[] = {
        {user_, "User_Email"}, {userPassword_, "User_Passw:"}, {place_, "User_place:"}};
    int row = 6;
    for (const auto& [field, caption] : accountRows) {
        auto* label = new QLabel(U(caption), this);
        g->addWidget(label, row, 0);
        g->addWidget(field, row++, 1);
        field->setEnabled(false);
        label->setEnabled(false);
        account_.push_back(field);
        account_.push_back(label);
    }
    pin_ = Edit(this, "BTHpin", 4);
    Row(g, row++, "Bluetooth PIN:", pin_);
    outer->addLayout(g);

    status_ = new QLabel(QStringLiteral("Status: ?"), this);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setAutoFillBackground(true);
    status_->setMinimumHeight(28);
    outer->addWidget(status_);
    gauge1_ = new QProgressBar(this);
    gauge1_->setObjectName(QStringLiteral("Gauge1"));
    // The bar ranges come from WifiModule, and Refresh clamps the module's values to them.
    gauge1_->setRange(0, WifiModule::kRegistrationGaugeMax);
    gauge1_->setVisible(false);
    gauge2_ = new QProgressBar(this);
    gauge2_->setObjectName(QStringLiteral("Gauge2"));
    gauge2_->setRange(WifiModule::kSignalGaugeMin, WifiModule::kSignalGaugeMax);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setRange(0, WifiModule::kPinProgressDone);
    outer->addWidget(gauge1_);
    outer->addWidget(gauge2_);
    outer->addWidget(progress_);

    auto* buttons = new QHBoxLayout;
    QPushButton* send = Button(this, "Send", "Send");
    QPushButton* read = Button(this, "Read", "Read");
    QPushButton* refresh = Button(this, "Refresh", "Refresh");
    pinButton_ = Button(this, "PINChange", "PIN Change");
    for (QPushButton* b : {send, read, refresh, pinButton_}) buttons->addWidget(b);
    outer->addLayout(buttons);
    auto* bar = new QHBoxLayout;
    panel0_ = new QLabel(this);
    panel0_->setObjectName(QStringLiteral("StatusPanel0"));
    panel1_ = new QLabel(QStringLiteral("RX: 0"), this);
    panel1_->setObjectName(QStringLiteral("StatusPanel1"));
    bar->addWidget(panel0_, 1);
    bar->addWidget(panel1_);
    outer->addLayout(bar);

    connect(port_, &QComboBox::textActivated, this, [this](const QString& t) { core_.ChoosePort(S(t)); });
    connect(port_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!port_->currentText().isEmpty()) core_.ChoosePort(S(port_->currentText()));
    });
    connect(ssid_, &QComboBox::activated, this, [this](int i) {
        core_.ChooseNetwork(i);
        Refresh();
    });
    connect(newUser, &QCheckBox::toggled, this, [this](bool on) {
        core_.AccountEnabled = on;
        for (QWidget* w : account_) w->setEnabled(on);
    });
    // Send, Refresh and PIN Change copy the fields into the core first, so it works on what is
    // currently typed.
    connect(send, &QPushButton::clicked, this, [this] {
        TakeFields();
        core_.Send();
        Refresh();
    });
    connect(read, &QPushButton::clicked, this, [this] {
        core_.Read();
        // Read does not copy the fields. It clears the password, the account fields and the MAC
        // before redrawing.
        for (QLineEdit* e : {password_, user_, userPassword_, place_, mac_}) e->clear();
        Refresh();
    });
    connect(refresh, &QPushButton::clicked, this, [this] {
        TakeFields();
        core_.Refresh();
        Refresh();
    });
    connect(pinButton_, &QPushButton::clicked, this, [this] {
        TakeFields();
        core_.ChangePin();
        Refresh();
    });
    connect(cmd, &QAction::triggered, this, [this] {
        core_.Command();
        Refresh();
    });
    // Any change the module reports redraws the window.
    connections_.push_back(core_.Module().Changed().Connect([this] { Refresh(); }));
    resize(520, 560);
}

bool WifiWindow::eventFilter(QObject* watched, QEvent* event) {
    // A click on the password's label shows or masks it.
    if (watched->objectName() == QLatin1String("LabelWiFiPSW") && event->type() == QEvent::MouseButtonRelease) {
        // The masked state is kept on the core, and the echo mode follows it. Returning true
        // consumes the release.
        core_.PasswordMasked = !core_.PasswordMasked;
        password_->setEchoMode(core_.PasswordMasked ? QLineEdit::Password : QLineEdit::Normal);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void WifiWindow::TakeFields() {
    WifiModule::Fields& f = core_.Fields();
    // currentText includes any typed SSID, not only a list entry.
    f.ssid = S(ssid_->currentText());
    f.password = S(password_->text());
    f.user = S(user_->text());
    f.userPassword = S(userPassword_->text());
    f.place = S(place_->text());
    f.wifiDisabled = disabled_->isChecked();
    f.pin = S(pin_->text());
}

void WifiWindow::Refresh() {
    WifiModule::Shown& out = core_.Module().Out;
    // The flags are one-shot and cleared as they are read. The network list is rebuilt only when
    // both flags are set, and then left with no selection so the edit text below shows instead.
    if (out.ssidTextChanged) {
        out.ssidTextChanged = false;
        if (out.networksChanged) {
            out.networksChanged = false;
            ssid_->clear();
            for (const WifiModule::Network& n : out.networks) ssid_->addItem(Q(n.name));
            ssid_->setCurrentIndex(-1);
        }
        ssid_->setEditText(Q(out.ssidText));
    }
    // The MAC and the disabled box are set only when the module has new stored values, so a user's
    // edits are not overwritten on every redraw.
    if (out.storedShown) {
        out.storedShown = false;
        mac_->setText(Q(out.mac));
        disabled_->setChecked(out.wifiDisabled);
    }
    status_->setText(Q(out.status));
    Paint(status_, out.statusColor);
    // Clamping keeps each bar inside its range.
    gauge1_->setValue(std::clamp(out.gauge1, 0, WifiModule::kRegistrationGaugeMax));
    gauge1_->setVisible(out.gauge1Visible);
    gauge2_->setValue(std::clamp(out.gauge2, WifiModule::kSignalGaugeMin, WifiModule::kSignalGaugeMax));
    progress_->setValue(std::clamp(out.progress, 0, WifiModule::kPinProgressDone));
    pin_->setEnabled(out.pinEnabled);
    pinButton_->setEnabled(out.pinEnabled);
    panel0_->setText(Q(out.panel0));
    panel1_->setText(Q(out.panel1));
    // Fields listed in the core's Missing set get the missing colour as their background; the rest
    // get the default.
    for (QLineEdit* e : {user_, userPassword_, place_})
        Paint(e, core_.Missing.count(S(e->objectName())) ? WifiController::kMissingColor : kNoColor, QPalette::Base);
    {
        const QSignalBlocker b(port_);
        // The port list is rebuilt only when its count differs from the core's, and the edit text
        // follows PortText.
        if (port_->count() != int(core_.PortItems.size())) {
            port_->clear();
            for (const std::string& p : core_.PortItems) port_->addItem(Q(p));
        }
        if (port_->currentText() != Q(core_.PortText)) port_->setEditText(Q(core_.PortText));
    }
}

void WifiWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The core is activated on every show, before the first redraw.
    core_.Activate();
    Refresh();
}

void WifiWindow::done(int result) {
    // QDialog sends accept, reject and its close event through done, so the core is closed on
    // every way out.
    core_.Close();
    QDialog::done(result);
}

}  // namespace morvane
