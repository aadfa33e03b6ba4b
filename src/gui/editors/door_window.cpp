/*
 * Builds two editor windows over the shared settings model: a dialog of further settings and the
 * main gate window, which has gate tabs, a user list and a grid of command buttons. Each window
 * binds its widgets to model controls through its own ModelBinder, and for a few edits it calls a
 * door helper and shows the fields again. The user list has a DoorUserList as its core. TakeRows
 * copies the table into that core before each core operation, and ShowRows copies the core back
 * while filling_ mutes the table's own signal handlers. Reads and sends go through the controller.
 * A 500 ms timer waits for the progress bar to hide and then refreshes both windows from the
 * configurator, and a 100 ms timer keeps both bars in step with the link's progress.
 */
#include "gui/editors/door_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/configurator_session.h"
#include "config/door_editor.h"
#include "foundation/strings.h"
#include "foundation/view.h"
#include "gui/configurator/configurator_controller.h"
#include "gui/configurator/configurator_window.h"
#include "gui/editors/editor_widgets.h"
#include "gui/host/language_ui.h"
#include "gui/host/qt_host.h"
#include "gui/host/qt_text.h"

namespace morvane {

using namespace editorui;

namespace {
// Text of the message box that the wiring button opens; it is handed to WindowText together with
// the key "WiringText".
const char* const kWiring =
    "Bekötési rajz\n\n"
    "Tápellátás: +12V / GND (12-24 V DC)\n"
    "1. kapu: OUT1 (relé, NO/COM)\n"
    "2. kapu: OUT2 (relé, NO/COM)\n"
    "3. kapu: OUT3 (nyitott kollektor, max. 100 mA)\n"
    "4. kapu: OUT4 (nyitott kollektor, max. 100 mA)\n"
    "Bemenetek: IN1..IN4 a GND-hez képest\n"
    "Antenna: SMA csatlakozó";
}  // namespace

// The dialog is one grid with a caption and a widget on each row, and the binder ties every named
// widget to the model under the door::Key2 prefix.
DoorSettingsWindow::DoorSettingsWindow(ConfiguratorSession& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("Tdoor2"));
    setWindowTitle(U("Egyéb beállítások"));
    SettingsModel& m = session_.Model();
    auto* grid = new QGridLayout(this);
    grid->addWidget(Check(this, "door_powerSMS", "Táphiba értesítés"), 0, 0, 1, 2);
    // The choices come from the model's own control for this name, so the combo offers the same
    // items the model holds.
    Row(grid, 1, "Riasztási feszültség", Combo(this, "ComboBox20", m.At(door::Key2("ComboBox20")).items, 6));
    Row(grid, 2, "Táphiba SMS szövege", Edit(this, "riasztas10", 32));
    grid->addWidget(Check(this, "best101", "Táphiba visszaállás értesítés"), 3, 0, 1, 2);
    grid->addWidget(Check(this, "door_SMSforward", "SMS továbbítás"), 4, 0, 1, 2);
    grid->addWidget(Check(this, "door_life", "Életjel küldés"), 5, 0, 1, 2);
    Row(grid, 6, "Életjel szövege", Edit(this, "riasztas11", 32));
    Row(grid, 7, "naponként", Spin(this, "SpinEdit1", 1, 255, 7));
    Row(grid, 8, "órakor küldés", Spin(this, "SpinEdit2", 0, 23, 12));
    Row(grid, 9, "nap múlva az első", Spin(this, "SpinEdit3", 0, 255, 0));
    // The length limit is the model's phone-number length, so a number typed here fits the model's
    // field.
    Row(grid, 10, "Értesítési telefonszám", Edit(this, "MaskEdit1", SettingsModel::kPhoneLength));
    QPushButton* close = Button(this, "Kilepes", "Kilépés");
    grid->addWidget(close, 11, 1);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // OnEdited is set before BindAll, so the handler is already in place when the first edit
    // arrives.
    binder_ = new ModelBinder(this, m, door::Key2(""), this);
    binder_->OnEdited = [this](const std::string& name) {
        // Only the heartbeat tick needs follow-up: SetHeartbeat gets the tick's state as the model
        // holds it, and Show then displays any fields that the call changed.
        if (name == "door_life") {
            door::SetHeartbeat(session_.Model(), session_.Model().Checked(door::Key2(name)));
            binder_->Show();
        }
    };
    binder_->BindAll();
}

// Shows the model's values again in the dialog's fields only; the dialog has no list.
void DoorSettingsWindow::Refresh() { binder_->Show(); }

// users_ is created first because the list's handlers and the final ShowRows all go through it.
DoorWindow::DoorWindow(ConfiguratorSession& session, ConfiguratorController& controller,
                       ConfiguratorWindow& configurator, QtShell& shell, QWidget* parent)
    : QWidget(parent), session_(session), controller_(controller), configurator_(configurator), shell_(shell) {
    setObjectName(QStringLiteral("Tdoor"));
    setWindowTitle(QStringLiteral("door"));
    users_ = std::make_unique<door::DoorUserList>(session_.NumberList(), session_.Form().Controls());
    SettingsModel& m = session_.Model();
    auto* top = new QVBoxLayout(this);
    auto* caption = new QLabel(U("KOMPAKT NÉZET"), this);
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    top->addWidget(caption);

    auto* body = new QHBoxLayout;
    auto* gates = new QTabWidget(this);
    // All four tabs in view, however long their captions.
    gates->setUsesScrollButtons(false);
    gates->setObjectName(QStringLiteral("GatePages"));
    // Each tab's widget names carry the gate number, so tab 2 holds "ComboKi2", "SpinKI2",
    // "KI2SECMIN" and "CheckBox1KI2", each bound to the model control of that name.
    for (int n = 1; n <= door::kGates; ++n) {
        auto* page = new QWidget(gates);
        auto* g = new QGridLayout(page);
        const std::string k = std::to_string(n);
        Row(g, 0, "Mód", Combo(page, "ComboKi" + k, m.At(door::Key("ComboKi" + k)).items, 0));
        auto* unitRow = new QHBoxLayout;
        // The first gate's time stops at 65000; the other gates allow up to 65535.
        unitRow->addWidget(Spin(page, "SpinKI" + k, 1, n == 1 ? 65000 : 65535, 3));
        unitRow->addWidget(Combo(page, "KI" + k + "SECMIN", {"Sec", "Min"}, 0));
        g->addWidget(new QLabel(U("Idő:")), 1, 0);
        g->addLayout(unitRow, 1, 1);
        g->addWidget(Check(page, ("CheckBox1KI" + k).c_str(), "Bejövő híváskor vezérlés"), 2, 0, 1, 2);
        g->addWidget(Check(page, ("CheckBox3KI" + k).c_str(), "Hivószámazonosítással vezérlés"), 3, 0, 1, 2);
        // Only the first gate has the SMS tick; the other tabs leave row 4 empty.
        if (n == 1) g->addWidget(Check(page, "CheckBox5KI1", "SMS sending, output change"), 4, 0, 1, 2);
        QPushButton* test = Button(page, ("Teszt" + k).c_str(), "Teszt");
        g->addWidget(test, 5, 1);
        // n is captured by value, so each tab's test button clicks its own configurator button,
        // for example "TestKI3" on the third tab.
        connect(test, &QPushButton::clicked, this, [this, n] {
            const std::string name = "TestKI" + std::to_string(n);
            ClickConfigurator(name.c_str());
        });
        g->setRowStretch(6, 1);
        gates->addTab(page, Q(k + ". kapu"));
    }
    auto* left = new QVBoxLayout;
    left->addWidget(gates);
    auto* codes = new QGridLayout;
    Row(codes, 0, "SMS biztonsági kód", Edit(this, "Edit1", 4));
    Row(codes, 1, "PC-s biztonsági kód", Edit(this, "Edit30", 16));
    left->addLayout(codes);
    body->addLayout(left, 1);

    // The user list.
    auto* list = new QGroupBox(U("Felhasználók"), this);
    auto* lg = new QGridLayout(list);
    // The table has NumberListGrid::kRecords rows, and table row r - 1 shows core row r, so core
    // row 0 never appears in the table.
    grid_ = new QTableWidget(NumberListGrid::kRecords, 2, list);
    grid_->setObjectName(QStringLiteral("StringGrid4"));
    grid_->setHorizontalHeaderLabels({U("Telefonszám"), U("Név")});
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(0, 150);
    grid_->setMinimumHeight(220);
    lg->addWidget(grid_, 0, 0, 6, 2);
    // Bits 0 to 3 stand for the four gates and door::kDtmfBit for DTMF control; each box's object
    // name comes from BoxName(bit), which is how ShowRows finds the box again.
    const std::pair<int, const char*> boxes[] = {{0, "1. kapu vezérlése"}, {1, "2. kapu vezérlése"},
                                                 {2, "3. kapu vezérlése"}, {3, "4. kapu vezérlése"},
                                                 {door::kDtmfBit, "DTMF vezérlés"}};
    int row = 0;
    for (const auto& [bit, text] : boxes) {
        QCheckBox* b = Check(list, door::DoorUserList::BoxName(bit).c_str(), text);
        lg->addWidget(b, row++, 2);
        // TakeRows runs first so that typing not yet taken into the core is kept when BoxClicked
        // changes it; ShowRows then shows the new tick states.
        connect(b, &QCheckBox::clicked, this, [this, bit](bool on) {
            TakeRows();
            users_->BoxClicked(bit, on);
            ShowRows();
        });
    }
    search_ = Edit(list, "Edit2");
    QPushButton* find = Button(list, "Kereso", "Keresés");
    lg->addWidget(search_, 6, 0);
    lg->addWidget(find, 6, 1);
    QPushButton* listRead = Button(list, "ReadNumbers", "Read numbers from memory");
    QPushButton* listWrite = Button(list, "Feltoltes", "Feltöltés");
    QPushButton* listLoad = Button(list, "FajlbolBetoltes", "Fájlból betöltés");
    QPushButton* listSave = Button(list, "FajlbaMentesLista", "Fájlba mentés");
    lg->addWidget(listRead, 7, 0);
    lg->addWidget(listWrite, 7, 1);
    lg->addWidget(listLoad, 8, 0);
    lg->addWidget(listSave, 8, 1);
    // The list's own bar stays hidden until the number list reports a transfer through
    // OnDoorProgress.
    listGauge_ = new QProgressBar(list);
    listGauge_->setObjectName(QStringLiteral("ListProgress"));
    listGauge_->setVisible(false);
    lg->addWidget(listGauge_, 9, 0, 1, 3);
    body->addWidget(list, 1);
    top->addLayout(body);

    // The main bar is shown by Send and Read and hidden by the follow timer once the link's TxCel
    // reaches 0.
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(QStringLiteral("kijelzo"));
    gauge_->setVisible(false);
    top->addWidget(gauge_);

    // Three rows of five: room for the longer captions of other languages.
    auto* buttons = new QGridLayout;
    send_ = Button(this, "Elkuldes", "Elküldés");
    read_ = Button(this, "Olvasas", "Olvasás");
    QPushButton* restart = Button(this, "Ujrainditas", "Újrainditás");
    QPushButton* normal = Button(this, "NormalNezet", "Normál nézetre vált");
    QPushButton* status = Button(this, "ModulAllapotok", "Modul állapotok megjelenítése");
    QPushButton* pin = Button(this, "SimPin", "SIM PIN kód kikapcsolása");
    QPushButton* balance = Button(this, "Egyenleg", "Kártyaegyenleg lekérdezése");
    QPushButton* log = Button(this, "Esemenynaplo", "Eseménynapló lekérdezése");
    QPushButton* signal = Button(this, "Tereronaplo", "Térerő napló lekérdezése");
    QPushButton* firmware = Button(this, "Firmware", "Firmware frissítése");
    QPushButton* wiring = Button(this, "Bekotes", "Bekötési rajz");
    QPushButton* fileLoad = Button(this, "FajlbolOlvasas", "Fájlból olvasás");
    QPushButton* fileSave = Button(this, "FajlbaMentes", "Fájlba mentés");
    QPushButton* other = Button(this, "EgyebBeallitasok", "Egyéb beállítások");
    QPushButton* exit = Button(this, "Kilepes", "Kilépés");
    int at = 0;
    for (QPushButton* b : {send_, read_, fileLoad, fileSave, other, normal, restart, status, pin, balance, log, signal,
                           firmware, wiring, exit}) {
        // Row is at / 5 and column is at % 5, so the seventh button (restart, at 6) goes to row 1,
        // column 1, and the 15 buttons fill three rows.
        buttons->addWidget(b, at / 5, at % 5);
        ++at;
    }
    top->addLayout(buttons);

    binder_ = new ModelBinder(this, m, door::Key(""), this);
    binder_->OnEdited = [this](const std::string& name) {
        // Unit combos are named "KI<n>SECMIN", and name[2] - '0' gives the gate, for example
        // "KI3SECMIN" gives 3; SetGateUnit gets the combo's new value, and Show displays whatever
        // that changed.
        if (name.starts_with("KI") && name.ends_with("SECMIN")) {
            door::SetGateUnit(session_.Model(), name[2] - '0', session_.Model().Value(door::Key(name)));
            binder_->Show();
        }
    };
    binder_->BindAll();

    connect(send_, &QPushButton::clicked, this, &DoorWindow::Send);
    connect(read_, &QPushButton::clicked, this, &DoorWindow::Read);
    // Restart goes straight to the session's service and does not go through the configurator.
    connect(restart, &QPushButton::clicked, this, [this] { session_.Service().Restart(); });
    connect(normal, &QPushButton::clicked, this, [this] { shell_.ShowWindow("TQ7Form1"); });
    // Menu triggers the configurator's menu action with this caption and does nothing when there
    // is no such action.
    connect(status, &QPushButton::clicked, this, [this] { Menu("Modul állapot megjelenítése"); });
    connect(pin, &QPushButton::clicked, this, [this] { Menu("SIM PIN kód kikapcsolása"); });
    connect(balance, &QPushButton::clicked, this, [this] { Menu("Kártya egyenleg lekérdezése"); });
    connect(log, &QPushButton::clicked, this, [this] { Menu("Naplo kiolvasása"); });
    connect(signal, &QPushButton::clicked, this, [this] { Menu("Térerő"); });
    connect(firmware, &QPushButton::clicked, this, [this] { Menu("Firmware Download"); });
    // A button that performs a menu item of the configurator is offered
    // while the item is.
    const std::pair<QPushButton*, const char*> items[] = {{status, "Modul állapot megjelenítése"},
                                                          {pin, "SIM PIN kód kikapcsolása"},
                                                          {balance, "Kártya egyenleg lekérdezése"},
                                                          {log, "Naplo kiolvasása"},
                                                          {signal, "Térerő"},
                                                          {firmware, "Firmware Download"}};
    for (const auto& [button, caption] : items)
        configurator_.FollowMenuItem(caption, button, [b = button](bool on) { b->setEnabled(on); });
    connect(wiring, &QPushButton::clicked, this, [this, wiring] {
        QMessageBox::information(this, wiring->text(), WindowText(this, "WiringText", kWiring));
    });
    connect(fileLoad, &QPushButton::clicked, this, [this] {
        // RefreshAfterRead runs right after the request is emitted and pulls whatever the
        // configurator holds at that point into the model.
        emit configurator_.OpenFromFileRequested();
        RefreshAfterRead();
    });
    connect(fileSave, &QPushButton::clicked, this, [this] {
        // The window's values are copied into the configurator before the save request, the same
        // way Send does it, so the file holds them.
        door::CopyIntoConfigurator(session_.Model(), session_.Form().DeviceType);
        emit configurator_.SaveToFileRequested();
    });
    connect(other, &QPushButton::clicked, this, [this] { shell_.ShowModal("Tdoor2"); });
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    connect(find, &QPushButton::clicked, this, [this] {
        TakeRows();
        // The rows are shown again only when Search returns a positive value; otherwise the table
        // stays as it is.
        const int r = users_->Search(S(search_->text()));
        if (r > 0) ShowRows();
    });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int r, int, int, int) {
        // ShowRows' own setCurrentCell also fires this signal, and filling_ drops those calls; r <
        // 0 means there is no current cell. Table row r is core row r + 1.
        if (filling_ || r < 0) return;
        TakeRows();
        users_->SelectRow(r + 1);
        ShowRows();
    });
    connect(grid_, &QTableWidget::cellChanged, this, [this](int, int) {
        // Each user edit goes into the core at once, but not the cell changes made while ShowRows
        // fills the table.
        if (!filling_) TakeRows();
    });
    connect(listRead, &QPushButton::clicked, this, [this] { ClickConfigurator("ListRead"); });
    connect(listWrite, &QPushButton::clicked, this, [this] {
        // Writing and saving copy the table into the core and the core into the configurator
        // before the configurator's button runs, so it sends or saves the rows on screen.
        TakeRows();
        users_->CopyToConfigurator();
        ClickConfigurator("ListWrite");
    });
    connect(listLoad, &QPushButton::clicked, this, [this] {
        // Loading goes the other way: the configurator's button runs first, and only then does the
        // core copy the loaded list and the table show it.
        ClickConfigurator("ListLoadFile");
        users_->CopyFromConfigurator();
        ShowRows();
    });
    connect(listSave, &QPushButton::clicked, this, [this] {
        TakeRows();
        users_->CopyToConfigurator();
        ClickConfigurator("ListSaveFile");
    });
    // The list's own transfer: its bar, and the rows once the read ends.
    session_.NumberList().OnDoorProgress = [this](bool shown) {
        // A false value ends the transfer, so the core reloads the list from the configurator and
        // the table shows the rows that were read.
        listGauge_->setVisible(shown);
        if (!shown) {
            users_->CopyFromConfigurator();
            ShowRows();
        }
    };
    // Identifying the device enables reading and sending; the connection is stored in connections_
    // along with the window.
    connections_.push_back(session_.Link().Identify().Identified().Connect([this](int) {
        read_->setEnabled(true);
        send_->setEnabled(true);
    }));

    // The read check polls every 500 ms; CheckRead waits until the main bar has been hidden.
    check_ = new QTimer(this);
    check_->setInterval(500);
    connect(check_, &QTimer::timeout, this, &DoorWindow::CheckRead);
    follow_ = new QTimer(this);
    follow_->setInterval(100);
    connect(follow_, &QTimer::timeout, this, [this] {
        LinkEngine& link = session_.Link().Engine();
        // The maximum is at least 1, so the range is never 0 to 0, and the position is clamped
        // into it: a position of 150 with a maximum of 100 shows 100.
        const int max = std::max(1, link.ProgressMax());
        gauge_->setRange(0, max);
        gauge_->setValue(std::clamp(link.ProgressPosition(), 0, max));
        // Hiding the bar once TxCel is 0 is the signal that CheckRead waits for.
        if (gauge_->isVisible() && link.TxCel() == 0) gauge_->setVisible(false);
        listGauge_->setValue(std::clamp(link.ProgressPosition(), 0, max));
    });    ShowRows();
}

DoorWindow::~DoorWindow() {
    // Clearing the callback means the number list no longer calls into this window after it is
    // destroyed.
    session_.NumberList().OnDoorProgress = nullptr;
}

void DoorWindow::Menu(const char* caption) {
    if (QAction* a = configurator_.MenuAction(caption)) a->trigger();
}

void DoorWindow::ClickConfigurator(const char* name) {
    // Looks up the configurator's child button by its object name and clicks it; if no such button
    // exists, nothing happens.
    if (auto* b = configurator_.findChild<QPushButton*>(QString::fromLatin1(name))) b->click();
}

void DoorWindow::Refresh() {
    binder_->Show();
    ShowRows();
}

void DoorWindow::ShowRows() {
    // filling_ makes the table's cellChanged and currentCellChanged handlers ignore the changes
    // made here.
    filling_ = true;
    const NumberListGrid& g = users_->Grid();
    // The loop stops at whichever ends first, the core's rows or the table's rows, and starts at
    // core row 1.
    for (int r = 1; r < g.RowCount() && r <= grid_->rowCount(); ++r) {
        for (int c = 0; c < 2; ++c) {
            const std::string& text = c == 0 ? g.rows[size_t(r)].number : g.rows[size_t(r)].name;
            QTableWidgetItem* item = grid_->item(r - 1, c);
            if (!item) {
                // An empty cell that has no item stays without one; no item is created just to
                // hold empty text.
                if (text.empty()) continue;
                item = new QTableWidgetItem;
                grid_->setItem(r - 1, c, item);
            }
            // The text is set only when it differs, so cells whose text is unchanged raise no
            // cellChanged.
            if (item->text() != Q(text)) item->setText(Q(text));
        }
    }
    grid_->setCurrentCell(users_->SelectedRow() - 1, 0);
    for (const auto& [name, state] : users_->Boxes().All()) {
        // Boxes are found by object name, and signals are blocked while each one's checked and
        // enabled states are set.
        if (auto* b = findChild<QCheckBox*>(Q(name))) {
            const QSignalBlocker block(b);
            b->setChecked(state.checked);
            b->setEnabled(state.enabled);
        }
    }
    filling_ = false;
}

void DoorWindow::TakeRows() {
    NumberListGrid& g = users_->Grid();
    // A cell with no item writes an empty string, so a cleared cell also clears the core's text.
    for (int r = 1; r < g.RowCount() && r <= grid_->rowCount(); ++r) {
        for (int c = 0; c < 2; ++c) {
            QTableWidgetItem* item = grid_->item(r - 1, c);
            std::string& cell = c == 0 ? g.rows[size_t(r)].number : g.rows[size_t(r)].name;
            cell = item ? S(item->text()) : std::string();
        }
    }
}

void DoorWindow::Send() {
    // The model is copied into the configurator before the controller sends, so the send carries
    // this window's values.
    door::CopyIntoConfigurator(session_.Model(), session_.Form().DeviceType);
    gauge_->setVisible(true);
    controller_.Send();
}

void DoorWindow::Read() {
    controller_.Read();
    gauge_->setVisible(true);
    // The check timer then waits for the bar to hide before it refreshes the fields.
    check_->start();
}

void DoorWindow::CheckRead() {
    // While the bar is shown the read is still running; once it hides, the timer stops and the
    // refresh follows 100 ms later.
    if (gauge_->isVisible()) return;
    check_->stop();
    QTimer::singleShot(100, this, &DoorWindow::RefreshAfterRead);
}

void DoorWindow::RefreshAfterRead() {
    // Takes the configurator's values into the model, shows them, and also refreshes the settings
    // dialog when the shell has one.
    door::RefreshFromConfigurator(session_.Model());
    binder_->Show();
    if (auto* second = qobject_cast<DoorSettingsWindow*>(shell_.Window("Tdoor2"))) second->Refresh();
}

void DoorWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The core reloads the list from the configurator before Refresh, so the table opens on the
    // configurator's list.
    users_->CopyFromConfigurator();
    Refresh();
    read_->setEnabled(controller_.Identified());
    send_->setEnabled(controller_.Identified());
    follow_->start();
    // The controller is activated and the read check started only when the window is actually
    // drawn on screen.
    if (!testAttribute(Qt::WA_DontShowOnScreen)) {
        controller_.Activate();
        check_->start();
    }
}

void DoorWindow::hideEvent(QHideEvent* event) {
    // The table is copied into the core and the core into the configurator, so the list edits stay
    // in the configurator after the window hides.
    TakeRows();
    users_->CopyToConfigurator();
    follow_->stop();
    QWidget::hideEvent(event);
}

void DoorWindow::closeEvent(QCloseEvent* event) {
    // When the rules do not allow closing for the link's current TxCel, the event is ignored and
    // the window stays open.
    if (!session_.Rules().MayClose(session_.Link().TxCel())) {
        event->ignore();
        return;
    }
    event->accept();
    // OnClosed runs from the event loop after this close has finished, and it is checked again at
    // that point in case it was cleared in between.
    if (OnClosed) QTimer::singleShot(0, this, [this] { if (OnClosed) OnClosed(); });
}

}  // namespace morvane
