/*
 * Connects the configurator window's widgets, menus and timers to the configurator session and its
 * device link. The constructor hands the link's timers and port to the host and subscribes to link
 * and session signals, keeping them in connections_ so the destructor can drop them. It also
 * mounts the sub-pages and windows and wires buttons found by object name. The event filter tracks
 * whether the window is in use, and Activate reapplies the start directory, presets, link settings
 * and own profile each time the user comes back to it. Most commands hand off to the session, then
 * call host_.Recheck and redraw the pages. A 10 ms timer drives the RX lamp and progress bar from
 * the link engine's counters.
 */
#include "gui/configurator/configurator_controller.h"
#include "gui/configurator/contact_id_ui.h"
#include "gui/configurator/voice_slots_ui.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "foundation/language.h"
#include "app/configurator_session.h"
#include "gui/host/qt_host.h"
#include "gui/host/qt_text.h"
#include "config/number_list.h"
#include "config/page_rules.h"
#include "config/page_shaping.h"
#include "foundation/settings_values.h"
#include "foundation/strings.h"
#include "gui/configurator/configurator_window.h"
#include "gui/firmware/firmware_ui.h"
#include "gui/live/live_windows_ui.h"
#include "gui/log/log_windows_ui.h"
#include "link/device_link.h"

namespace morvane {

namespace {

// The title of the open dialog of the VoLTE settings file.
constexpr const char* kVolteFileTitleContext = "TQ7Form1|VolteFileTitle";
// Each of these titles and messages is looked up through Tr under its context, with the Hungarian
// design text given beside it.
constexpr const char* kVolteFileTitleDesign = "VoLTE beállítófájl megnyitása";
// The status text of "Ciklukus Firmware", which repeats the download every minute.
constexpr const char* kCyclicFirmwareContext = "TQ7Form1|CyclicFirmware";
constexpr const char* kCyclicFirmwareDesign = "Ciklikus firmware letöltés: percenként újraindul.";

// The message of a full read whose backup could not be saved.
constexpr const char* kBackupNotSavedContext = "TQ7Form1|BackupNotSaved";
constexpr const char* kBackupNotSavedDesign = "A biztonsági mentés nem készült el";

// Trace files are named "trace-" plus the local start time as year, month and day, a dash, then
// hour, minute and second, with ".txt" added.
std::string TraceFileName(std::time_t when) {
    return "trace-" + FormatLocalTime(when, "%Y%m%d-%H%M%S") + ".txt";
}

}  // namespace

// phonebook_ and profile_ are taken from the session at construction. lamp_ is created with the
// controller as its Qt parent, so Qt deletes it with the controller.
ConfiguratorController::ConfiguratorController(ConfiguratorWindow& window, ConfiguratorSession& session, QtHost& host,
                                               QtShell& shell, View& view, std::function<std::string()> portOverride)
    : window_(window),
      session_(session),
      host_(host),
      shell_(shell),
      view_(view),
      portOverride_(std::move(portOverride)),
      phonebook_(session.Phonebook()),
      profile_(session.StartDirectory()),
      lamp_(new QTimer(this)) {
    DeviceLink& link = session_.Link();
    LinkEngine& engine = link.Engine();
    // Registers the link engine's Adas timer, its four extra timers, its prompt timer and its port
    // with the host.
    host_.AddTimer(engine.Adas());
    for (int i = 0; i < 4; ++i) host_.AddTimer(engine.ExtraTimer(i));
    host_.AddTimer(engine.PromptTimer());
    host_.AddPort(engine.Port());

    // After a full read the pages show what the device holds.
    connections_.push_back(link.Transfer().ReadFinished().Connect([this](bool) {
        // The read's success flag is ignored: the pages and window are redrawn after every
        // finished full read.
        ShowPages();
        window_.Refresh();
        // The session has saved its backup by now; a backup that could not
        // be saved is said once the read's reply has been handled.
        if (session_.BackupsEnabled && session_.LastBackup().empty() && !session_.LastBackupError().empty()) {
            const std::string why = session_.LastBackupError();
            // why is copied into the lambda, so the message carries the error as it was when the
            // read finished. singleShot(0) posts the message box to the event loop instead of
            // opening it inside the read's signal handler.
            QTimer::singleShot(0, this, [this, why] { ShowError(Tr(kBackupNotSavedContext, kBackupNotSavedDesign), why); });
        }
    }));
    // Once any identity answer has arrived, OpenFromFile passes false as LoadFile's second
    // argument.
    connections_.push_back(link.Identify().Identified().Connect([this](int) { identified_ = true; }));

    window_.BindSettings(session_.Model());
    // cidPage_ may be null; every later use checks it first.
    cidPage_ = MountContactIdPage(&window_, session_, view_);
    // Reloaded default tables change the settings, so the pages are redrawn.
    connections_.push_back(session_.DefaultTablesLoaded().Connect([this] { ShowPages(); }));
    WirePages();
    WireNumberList();
    WireCommands();
    MountLiveWindows(window_, session_, host_, shell_, view_, this);
    MountLogWindows(window_, session_, host_, shell_, view_, this);
    MountFirmwareWindows(window_, [this](const std::string& page) { window_.ShowPage(page); }, session_, host_,
                         shell_, view_, this);
    connect(&window_, &ConfiguratorWindow::ReadRequested, this, [this] { Read(); });
    connect(&window_, &ConfiguratorWindow::SendRequested, this, [this] { Send(); });
    connect(&window_, &ConfiguratorWindow::SaveToFileRequested, this, [this] {
        // AskSavePath, when set, replaces the file dialog. An empty path, which is what a
        // cancelled dialog returns, saves nothing.
        const std::string path =
            AskSavePath ? AskSavePath()
                        : QFileDialog::getSaveFileName(&window_, Q(ItemText("Mentés fájlba")),
                                                       Q(session_.StartDirectory()), QStringLiteral("Save File (*.dat)"))
                              .toStdString();
        if (!path.empty()) SaveToFile(path);
    });
    connect(&window_, &ConfiguratorWindow::OpenFromFileRequested, this, [this] {
        const std::string path =
            AskOpenPath ? AskOpenPath()
                        : QFileDialog::getOpenFileName(&window_, Q(ItemText("Megnyitás fájlból")),
                                                       Q(session_.StartDirectory()),
                                                       QStringLiteral("Save File (*.dat);;All (*)"))
                              .toStdString();
        if (!path.empty()) OpenFromFile(path);
    });
    connect(&window_, &ConfiguratorWindow::ExportMemoryRequested, this, [this] { ExportMemory(); });
    connect(&window_, &ConfiguratorWindow::MenuTriggered, this, &ConfiguratorController::OnMenu);
    // "Yes" to the module's VoLTE list asks for the settings file to load.
    session_.Service().AskVolteFile = [this] {
        if (AskVoltePath) return AskVoltePath();
        return QFileDialog::getOpenFileName(&window_, Q(Tr(kVolteFileTitleContext, kVolteFileTitleDesign)),
                                            Q(session_.StartDirectory()), QStringLiteral("VoLTE (*)"))
            .toStdString();
    };
    // A language item stores the code; the whole activation then runs again
    // and applies it.
    connect(&window_, &ConfiguratorWindow::LanguageChosen, this, [this](int code) {
        if (code == kLanguageGreek) {
            // A font that carries Greek letters, then the Greek texts; the
            // stored language stays.
            QFont font = window_.font();
            // Greek takes a separate path: the font changes, the Greek flag is set and
            // OnApplyLanguage runs if present. ChooseLanguage is not called, and the return skips
            // the reactivation the other languages go through.
            font.setFamily(QStringLiteral("DejaVu Sans"));
            window_.setFont(font);
            if (auto* label = window_.findChild<QWidget*>(QStringLiteral("Label1"))) label->setFont(font);
            // It stays through the activations that follow a dialog.
            session_.Form().SetGreek(true);
            // The current language is set before OnApplyLanguage runs, so that callback already
            // sees Greek.
            SetCurrentLanguage(kLanguageGreek);
            if (session_.Form().OnApplyLanguage) session_.Form().OnApplyLanguage(kLanguageGreek);
            return;
        }
        // Leaving Greek clears the flag first, so the activation below applies the chosen language
        // with the normal font path.
        session_.Form().SetGreek(false);
        Configurator::ChooseLanguage(code);
        // active_ is cleared so that Activate does not return early and reruns in full under the
        // new language.
        active_ = false;
        Activate();
        if (!active_) {
            // Not a window in use (screen images): the language alone.
            session_.Form().LanguageTimer().SetEnabled(true);
            // Activate leaves active_ false only when the window has WA_DontShowOnScreen; the
            // language timer is then fired directly instead.
            session_.Form().LanguageTimer().Fire();
        }
    });

    // The "RX" lamp counts its ticks down every 10 ms.
    lamp_->setInterval(10);
    connect(lamp_, &QTimer::timeout, this, &ConfiguratorController::LampTick);
    window_.installEventFilter(this);
    // The lamp starts here only for a window already shown; otherwise the Show event starts it.
    if (window_.isVisible()) lamp_->start();
}

ConfiguratorController::~ConfiguratorController() {
    // The filter goes first, so the window's events stop reaching this controller during teardown.
    window_.removeEventFilter(this);
    // StopTrace detaches trace_ from the port even when no trace is running, so the port keeps no
    // pointer into this controller.
    StopTrace();
    // The session's own listeners stay.
    connections_.clear();
    // These window callbacks capture this; clearing them keeps the window from calling into a
    // destroyed controller.
    window_.MayClose = nullptr;
    window_.OnSettingEdited = nullptr;
    window_.OnPhoneMenu = nullptr;
    window_.OnTopMenu = nullptr;
    session_.Service().AskVolteFile = nullptr;
}

// ---------------------------------------------------------------- activation

bool ConfiguratorController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
        case QEvent::Show:
            lamp_->start();
            // Activation waits one turn of the event loop after Show and is skipped if the window
            // was hidden again by then.
            QTimer::singleShot(0, this, [this] {
                if (window_.isVisible()) Activate();
            });
            break;
        case QEvent::WindowActivate:
            Activate();
            break;
        case QEvent::WindowDeactivate: {
            // Dialogs and message boxes over the window are no change of
            // window: coming back from them is no activation.
            QWidget* now = QApplication::activeWindow();
            // setWindow is true when the newly active window is another window registered with the
            // shell under its object name.
            const bool setWindow = now && now != &window_ && shell_.Window(now->objectName().toStdString()) == now;
            // active_ is cleared for a registered window of the set, or for any other window that
            // is not a QDialog. A QDialog that is not registered, or no active window at all,
            // leaves it set, so coming back from a message box does not rerun Activate.
            if (setWindow || (now && !qobject_cast<QDialog*>(now) && now != &window_)) active_ = false;
            break;
        }
        case QEvent::Hide:
            active_ = false;
            lamp_->stop();
            break;
        default:
            break;
        }
    }
    // The event is always passed on; the filter only watches and never consumes.
    return QObject::eventFilter(watched, event);
}

void ConfiguratorController::Activate() {
    // A window rendered off the screen (screen images) is not being used.
    if (active_ || window_.testAttribute(Qt::WA_DontShowOnScreen)) return;
    active_ = true;
    Configurator& form = session_.Form();
    DeviceLink& link = session_.Link();
    // With an empty start directory, form.Activate is skipped.
    if (!session_.StartDirectory().empty()) form.Activate(session_.StartDirectory());
    // The choices the device type presets (a detected 'N' starts at
    // transmit level 8, a Quendor at 9 and 7).
    TakeShapePresets(form, session_.Model());
    // Scaling happens once per controller; later activations return at once inside
    // ApplyWindowScale.
    ApplyWindowScale();
    // Pruning old backups and mounting the voice slot players happen only on the first activation
    // of this controller.
    if (!pruned_) {
        pruned_ = true;
        PruneBackups(session_.BackupDirectory());
        // The players of the voice message slots, once the slot files exist.
        MountVoiceSlots(&window_, form, view_, session_.StartDirectory(), [this] { window_.Refresh(); });
    }
    // portOverride_, when set, names the port; otherwise an empty string is passed.
    session_.ApplyLinkSettings(portOverride_ ? portOverride_() : std::string());
    // The own profile, unless "Tiltás" is ticked.
    if (profile_.Activate(session_.Image())) {
        DecodeSettings(session_.Image(), session_.Model(), session_.Context());
        session_.Rules().ApplyAll();
        ShowPages();
    }
    // The strip is started on every activation, even when no profile was applied.
    window_.StartStrip();
    // The relay's poll timer runs, and in "Internet" mode its start request goes out.
    link.Internet().Activated();
    // The firmware version query; its end runs the start action once.
    if (!form.DemoMode && form.PortHandedOver && link.TxCel() == 0) link.Identify().StartIdentity();
    // Recheck follows the commands started above, and the window is redrawn last.
    host_.Recheck();
    window_.Refresh();
}

void ConfiguratorController::ApplyWindowScale() {
    // scaled_ limits scaling to the first activation, so fonts and size are never scaled twice.
    if (scaled_) return;
    scaled_ = true;
    const Scale s = MonitorScale(Settings::MonitorIndex());
    // A 1:1 scale leaves the window alone. With num 5 and den 4, an 8-point font becomes 10 points
    // and an 800 x 600 window becomes 1000 x 750.
    if (s.num == s.den) return;
    QFont font = window_.font();
    font.setPointSizeF(font.pointSizeF() * s.num / s.den);
    window_.setFont(font);
    // The scaled window stays on the screen with its frame and status bar.
    window_.ResizeOnScreen(window_.size() * s.num / s.den);
}

// ---------------------------------------------------------------- commands

void ConfiguratorController::Read() {
    // Starts the full read; the pages are redrawn later by the ReadFinished listener, not here.
    session_.Read();
    host_.Recheck();
}

bool ConfiguratorController::Send() {
    // The question runs a nested event loop: the link's timers go on.
    const bool sent = session_.Send();
    // The write preparation may have changed settings (recipient lists, texts).
    if (sent) ShowPages();
    // Recheck runs whether or not the send went out.
    host_.Recheck();
    return sent;
}

void ConfiguratorController::SaveToFile(const std::string& path) {
    const FileResult r = session_.SaveFile(path);
    if (!r.ok) {
        // The error is prefixed with the menu item as it reads now.
        ShowError(ItemText("Mentés fájlba"), r.error);
        return;
    }
    ShowPages();  // empty customer texts became " "
}

void ConfiguratorController::OpenFromFile(const std::string& path) {
    // A device that told its own version decides the transfer form.
    const FileResult r = session_.LoadFile(path, !identified_);
    if (!r.ok) {
        ShowError(ItemText("Megnyitás fájlból"), r.error);
        return;
    }
    ShowPages();
    window_.Refresh();
}

// Only failures are reported; a successful export shows nothing.
void ConfiguratorController::ExportMemory() {
    const FileResult r = session_.ExportMemory();
    if (!r.ok) ShowError(ItemText("Export memory"), r.error);
}

void ConfiguratorController::SaveOwnProfile() {
    const FileResult r = profile_.Save(session_.Image());
    if (!r.ok) ShowError(ItemText("Saját Profil"), r.error);
}

void ConfiguratorController::SetTiltas(bool ticked) {
    profile_.SetTiltas(ticked);
    ControlSet& c = session_.Form().Controls();
    const ControlState* s = c.Find("menu:Tiltás");
    // The menu tick is written only when the control is missing or shows the other state.
    if (!s || s->checked != ticked) c.SetChecked("menu:Tiltás", ticked);
}

// A menu item as it reads now, in the user's language: the title of the
// dialog it opens and the prefix of its error messages.
std::string ConfiguratorController::ItemText(const std::string& menuCaption) const {
    // Falls back to the caption itself when the window has no such menu action.
    const QAction* item = window_.MenuAction(menuCaption);
    return item ? S(item->text()) : menuCaption;
}

// The same for a button.
std::string ConfiguratorController::ButtonText(const char* name) const {
    const auto* button = window_.findChild<QAbstractButton*>(QString::fromLatin1(name));
    // Falls back to the object name when no button has that name.
    return button ? S(button->text()) : std::string(name);
}

void ConfiguratorController::ShowError(const std::string& what, const std::string& reason) {
    // Every error message reads "what: reason".
    view_.Message(what + ": " + reason);
}

void ConfiguratorController::ShowPages() {
    window_.ShowSettings();
    // The Contact ID page keeps its own widgets and is refreshed along with the settings pages.
    if (cidPage_) cidPage_->Refresh();
}

void ConfiguratorController::OnMenu(const QString& caption) {
    // Items are told apart by exact caption strings; a caption that matches none of them does
    // nothing. Local items are tried first, then ServiceMenu, then the rest.
    const std::string c = caption.toStdString();
    if (c == "Alap ContactID kódok betöltése") {
        if (cidPage_) cidPage_->LoadDefaultEvents();
    } else if (c == "Sablon Betöltése") {
        if (cidPage_) cidPage_->LoadDefaultZones();
    } else if (c == "Mentés") {
        SaveOwnProfile();
    } else if (c == "Tiltás") {
        // Reads the tick after the click has toggled it; a missing action counts as unticked.
        QAction* a = window_.MenuAction("Tiltás");
        SetTiltas(a && a->isChecked());
    } else if (c == "Megerősítő kérdések tiltva!") {
        QAction* a = window_.MenuAction(c);
        session_.Rules().SetConfirmOff(a && a->isChecked());
    } else if (ServiceMenu(c)) {
        // Every command ServiceMenu recognised is followed by Recheck.
        host_.Recheck();
    } else if (c == ConfiguratorWindow::kWindowSizeMenu) {
        shell_.ShowModal("TQ7Form7");
    } else if (c == "PC biztonsági kód") {
        session_.Rules().ChangePcCode(session_.Commands());
        host_.Recheck();
    } else if (c == ConfiguratorWindow::kTraceMenu) {
        // The trace item toggles: a running trace stops and an idle one starts.
        if (trace_.Active()) StopTrace();
        else StartTrace();
    } else if (c == "Ciklukus Firmware") {
        // The firmware windows start the repeated download; the status bar says so.
        session_.Link().Engine().SetStatus(Tr(kCyclicFirmwareContext, kCyclicFirmwareDesign));
    }
}

// True when the caption is a service command, so OnMenu calls Recheck; false lets OnMenu test its
// remaining captions. Two captions lead to ClockSync, and both LTE captions lead to Lte, with true
// only for "LTE Enable".
bool ConfiguratorController::ServiceMenu(const std::string& c) {
    ServiceCommands& s = session_.Service();
    if (c == "GSM információk") {
        // The module information query is opened before its modal window is shown.
        session_.Link().Identify().ModuleInfo().Open();
        shell_.ShowModal("TQ7Form10");
    } else if (c == "GSM szoftver verzió") {
        s.GsmVersion();
    } else if (c == "IMEI number") {
        s.Imei();
    } else if (c == "SIM PIN kód kikapcsolása") {
        s.SimPinOff();
    } else if (c == "SMS test") {
        // Titled as the item reads in the user's language.
        const QAction* item = window_.MenuAction(c);
        s.SmsTest(item ? S(item->text()) : c);
    } else if (c == "Adathívás test") {
        s.DataCallTest();
    } else if (c == "Voice hívás test") {
        s.VoiceCallTest();
    } else if (c == "GSM óra szinkronozása" || c == "Óra szinkronizálása") {
        s.ClockSync();
    } else if (c == "SMS service number") {
        shell_.ShowModal("TSMSk");
    } else if (c == "Kártya egyenleg lekérdezése") {
        // The balance request is issued and rechecked before the modal TMESS1 window opens.
        s.Balance();
        host_.Recheck();
        shell_.ShowModal("TMESS1");
    } else if (c == "Reset GSM") {
        s.ResetGsm();
    } else if (c == "LTE Disable" || c == "LTE Enable") {
        s.Lte(c == "LTE Enable");
    } else if (c == "VoLTE") {
        s.Volte();
    } else if (c == "Újraindítás") {
        s.Restart();
    } else if (c == "Test CALL") {
        s.TestCall();
    } else if (c == "Külső RS232 hivas") {
        s.Rs232Call();
    } else if (c == "Erase CHIP 25Q32") {
        s.EraseChip();
    } else if (c == "GSM Firmware") {
        s.GsmFirmware();
    } else if (c == "Send_256") {
        s.Send256();
    } else if (c == "TXrepeat=10") {
        s.TxRepeat10();
    } else if (c == "Read_256") {
        s.Read256();
    } else if (c == "Phone Line RESET") {
        s.PhoneLineReset();
    } else if (c == "PC security code") {
        s.PcCodeUnlock();
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- page rules

void ConfiguratorController::WirePages() {
    PageRules& rules = session_.Rules();
    // SettingEdited's result goes back to the window as whether other controls changed.
    window_.OnSettingEdited = [this](const std::string& key) { return SettingEdited(key); };
    window_.OnPhoneMenu = [this](int n, const std::string& item) {
        // Only a menu item the rules accept is treated as an edit of that MaskEdit field and
        // redraws the pages.
        if (!session_.Rules().PhoneMenu(n, item)) return;
        SettingEdited("MaskEdit" + std::to_string(n));
        ShowPages();
    };
    window_.OnTopMenu = [this] { session_.Rules().ToggleTopMenu(); };
    window_.MayClose = [this] { return session_.Rules().MayClose(session_.Link().TxCel()); };
    connect(&window_, &ConfiguratorWindow::PageShown, this,
            [this](const QString& caption) { PageShown(caption.toStdString()); });
    // currentPages_ holds the current page caption for each parent caption, with the empty key for
    // top-level pages. Seeding it with the page shown now lets the first PageShown call PageLeft
    // for it.
    currentPages_[std::string()] = window_.CurrentPage();

    auto onClick = [this](const char* name, std::function<void()> action) {
        if (auto* b = window_.findChild<QAbstractButton*>(QString::fromLatin1(name)))
            connect(b, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    };
    onClick("MemoryLoad", [this, &rules] {
        rules.MemoryLoad();
        ShowPages();
    });
    onClick("ButtonPstnSend", [this, &rules] {
        rules.PstnSend(session_.Image(), session_.Context(), session_.Commands());
        host_.Recheck();
    });
    // A SIM read draws the grid and the bar at once and rechecks the host; the signals wired in
    // WireCommands keep them updated as the read goes on.
    onClick(pagekey::SimRead, [this] {
        session_.ReadPhonebook();
        ShowPhonebook();
        ShowPhonebookBar();
        host_.Recheck();
    });
    onClick(pagekey::SimWrite, [this] {
        // The bar is redrawn only when the write actually started.
        if (session_.WritePhonebook()) ShowPhonebookBar();
        host_.Recheck();
    });
    if (auto* cid = window_.findChild<QCheckBox*>(QString::fromLatin1(pagekey::ContactIdOption)))
        connect(cid, &QCheckBox::toggled, this, [&rules](bool on) { rules.SetContactIdOption(on); });
}

void ConfiguratorController::PageShown(const std::string& caption) {
    // The page control that made it current tells its parent.
    std::string parent;
    // The parent comes from the registry entry with this caption whose page control currently
    // shows that page; with no such entry, the parent stays empty and the page counts as
    // top-level.
    for (const PageRegistry::Page& p : window_.Registry().Pages()) {
        if (p.caption == caption && p.tabs && p.tabs->currentWidget() == p.page) {
            parent = p.parent;
            break;
        }
    }
    PageRules& rules = session_.Rules();
    NumberListPage& list = session_.NumberList();
    std::string& current = currentPages_[parent];
    // Leaving is reported only for a different page under the same parent. Going from "Egyéb" to
    // the number list page under one parent calls PageLeft("Egyéb"), then PageShown and
    // PageEntered.
    if (!current.empty() && current != caption) {
        rules.PageLeft(current);
        if (current == kNumberListPageCaption) list.PageLeft();
    }
    current = caption;
    rules.PageShown(caption);
    if (caption == kNumberListPageCaption) list.PageEntered();
    else if (parent == kNumberListPageCaption) list.SubPageEntered(caption);
    ShowPages();
}

bool ConfiguratorController::SettingEdited(const std::string& key) {
    PageRules& rules = session_.Rules();
    bool others = rules.ControlChanged(key);
    // The recipient lists offer the numbers that are set, under their text.
    if (key.starts_with("MaskEdit")) {
        rules.RefreshRecipientLists(window_.CurrentPage() == "Egyéb");
        others = true;
    }
    return others;
}

void ConfiguratorController::ShowPhonebookBar() {
    auto* bar = window_.findChild<QProgressBar*>(QString::fromLatin1(pagekey::SimProgress));
    if (!bar) return;
    const PhonebookProgress& p = session_.PhonebookBar();
    bar->setMaximum(p.max);
    // The value is clamped to the maximum, so an overrun never exceeds the bar's range.
    bar->setValue(std::min(p.position, p.max));
    auto* table = window_.findChild<QTableWidget*>(QStringLiteral("SimGrid"));
    // currentRow is 1-based and grid rows are 0-based: currentRow 1 selects grid row 0, column 1.
    // Out-of-range rows, including 0, select nothing.
    if (table && p.currentRow > 0 && p.currentRow <= table->rowCount()) table->setCurrentCell(p.currentRow - 1, 1);
}

void ConfiguratorController::ShowPhonebook() {
    auto* table = window_.findChild<QTableWidget*>(QStringLiteral("SimGrid"));
    if (!table) return;
    // phonebook_.rows[0] is not shown: grid row r shows rows[r + 1], so the grid needs RowCount()
    // - 1 rows. The grid is resized during a phonebook read, or when it is too short; otherwise it
    // never shrinks here. The blocker keeps itemChanged from writing these texts back into
    // phonebook_.
    const QSignalBlocker block(table);
    // A read sets the grid's row count as it goes.
    if (session_.Link().TxCel() == SimCommands::kPhonebookRead || table->rowCount() < phonebook_.RowCount() - 1)
        table->setRowCount(std::max(0, phonebook_.RowCount() - 1));
    const int rows = std::min(table->rowCount(), phonebook_.RowCount() - 1);
    for (int r = 0; r < rows; ++r) {
        const PhonebookRow& row = phonebook_.rows[size_t(r + 1)];
        const std::string* cells[] = {&row.sim, &row.number, &row.name};
        for (int col = 0; col < 3 && col < table->columnCount(); ++col) {
            const QString text = Q(*cells[col]);
            QTableWidgetItem* item = table->item(r, col);
            // No item is created for an empty cell, and an unchanged text is not set again.
            if (!item && text.isEmpty()) continue;
            if (!item) table->setItem(r, col, item = new QTableWidgetItem);
            if (item->text() != text) item->setText(text);
        }
    }
}

// ---------------------------------------------------------------- commands and list files

ConfiguratorController::ListChoice ConfiguratorController::AskList(bool save, const char* button) {
    // AskListPath, when set, replaces both dialogs.
    if (AskListPath) return AskListPath(save);
    // The dialogs' filters: CSV first, ".sim" second; titled as the button reads.
    const QString sim = QStringLiteral(" (*.sim)");
    const QString filters =
        QStringLiteral(".csv (Excel) (*.csv);;") +
        (save ? Q(Tr("TQ7Form1|SimNamesFilter", "SIM nevek")) : QStringLiteral("SIM")) + sim;
    QString chosen;
    const QString dir = Q(session_.StartDirectory());
    const QString title = Q(ButtonText(button));
    const QString path = save ? QFileDialog::getSaveFileName(&window_, title, dir, filters, &chosen)
                              : QFileDialog::getOpenFileName(&window_, title, dir, filters, &chosen);
    // The filter index is 2 when the chosen filter ends in " (*.sim)" and 1 otherwise, which
    // includes CSV and a cancelled dialog.
    return {path.toStdString(), chosen.endsWith(sim) ? 2 : 1};
}

void ConfiguratorController::WireCommands() {
    auto onClick = [this](const QString& name, std::function<void()> action) {
        if (auto* b = window_.findChild<QAbstractButton*>(name))
            connect(b, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    };
    DeviceLink& link = session_.Link();
    // The SIM phonebook grid follows a read, the bar every step.
    connections_.push_back(link.Sim().EntryRead().Connect(
        [this](int, const std::string&, const std::string&, const std::string&) { ShowPhonebook(); }));
    // Both progress signals redraw only the bar, not the grid.
    connections_.push_back(link.Sim().PhonebookProgress().Connect([this] { ShowPhonebookBar(); }));
    connections_.push_back(link.Sim().PhonebookRowShown().Connect([this](int) { ShowPhonebookBar(); }));
    connections_.push_back(link.Sim().PhonebookDone().Connect([this](bool read) {
        ShowPhonebook();
        window_.Refresh();
        const auto& refused = session_.PhonebookBar().refused;
        // Refused rows are reported only after a write (read is false), and only when there are
        // some.
        if (!read && !refused.empty()) view_.Message(RefusedRowsText(refused));
    }));
    if (auto* table = window_.findChild<QTableWidget*>(QStringLiteral("SimGrid"))) {
        // Typed numbers and names are what the write sends.
        connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            // Grid row r edits phonebook row r + 1; rows past kFileEntries are ignored, and the
            // vector grows as needed to hold the edited row. Columns 0 to 2 are SIM, number and
            // name; other columns are ignored.
            const size_t row = size_t(item->row()) + 1;
            if (row > size_t(PhonebookGrid::kFileEntries)) return;
            if (phonebook_.rows.size() <= row) phonebook_.rows.resize(row + 1);
            PhonebookRow& r = phonebook_.rows[row];
            std::string* cells[] = {&r.sim, &r.number, &r.name};
            if (item->column() >= 0 && item->column() < 3) *cells[item->column()] = item->text().toStdString();
        });
    }
    // The "Admin" page's file buttons do what the file menu does.
    onClick(QStringLiteral("AdminSave"), [this] { emit window_.SaveToFileRequested(); });
    onClick(QStringLiteral("AdminOpen"), [this] { emit window_.OpenFromFileRequested(); });
    onClick(QStringLiteral("EraseChip"), [this, &link] {
        // The chip erase starts with true as its second argument, unlike the output and
        // life-signal tests below.
        link.Commands().Start(DeviceCommands::kEraseChip, true);
        host_.Recheck();
    });
    // "Teszt" of an output: the link timer sends the test one tick later.
    for (int n = 1; n <= SettingsModel::kOutputs; ++n) {
        // One handler per output, TestKI1 up to TestKI with the number kOutputs; a button that
        // does not exist is skipped by onClick.
        onClick(QStringLiteral("TestKI%1").arg(n), [this, &link, n] {
            link.Commands().SetOutputNumber(n);
            link.Engine().SetSequencerWait(1);
            link.Commands().Start(DeviceCommands::kOutputTest, false);
            host_.Recheck();
        });
    }
    onClick(QStringLiteral("TestElet"), [this, &link] {
        link.Commands().Start(DeviceCommands::kLifeSignal, false);
        host_.Recheck();
    });

    // SIM phonebook rows and files.
    onClick(QStringLiteral("ButtonAddRow"), [this] {
        // A new empty row; the grid's row count stays one less than the phonebook's, which keeps
        // the index offset that ShowPhonebook relies on.
        phonebook_.rows.emplace_back();
        if (auto* table = window_.findChild<QTableWidget*>(QStringLiteral("SimGrid")))
            table->setRowCount(phonebook_.RowCount() - 1);
        ShowPhonebook();
    });
    onClick(QStringLiteral("SimSaveFile"), [this] {
        const ListChoice c = AskList(true, "SimSaveFile");
        if (c.path.empty()) return;
        // The chosen filter index decides the file format.
        const FileResult r = SavePhonebook(c.path, ListFormatOfFilter(c.filter), phonebook_);
        if (!r.ok) ShowError(ButtonText("SimSaveFile"), r.error);
    });
    onClick(QStringLiteral("SimLoadFile"), [this] {
        const ListChoice c = AskList(false, "SimLoadFile");
        if (c.path.empty()) return;
        const FileResult r = LoadPhonebook(c.path, ListFormatOfFilter(c.filter), phonebook_);
        if (!r.ok) {
            ShowError(ButtonText("SimLoadFile"), r.error);
            return;
        }
        if (auto* table = window_.findChild<QTableWidget*>(QStringLiteral("SimGrid")))
            table->setRowCount(std::max(0, phonebook_.RowCount() - 1));
        // After a successful load, the grid is resized and the SIM write button is enabled, so the
        // loaded rows can be written.
        session_.Form().Controls().SetEnabled(pagekey::SimWrite, true);
        ShowPhonebook();
    });

    // Number list files.
    onClick(QStringLiteral("ListSaveFile"), [this] {
        const ListChoice c = AskList(true, "ListSaveFile");
        if (c.path.empty()) return;
        const FileResult r =
            SaveNumberList(c.path, ListFormatOfFilter(c.filter), session_.NumberList().Grid(), session_.Image());
        if (!r.ok) ShowError(ButtonText("ListSaveFile"), r.error);
    });
    onClick(QStringLiteral("ListLoadFile"), [this] {
        const ListChoice c = AskList(false, "ListLoadFile");
        if (c.path.empty()) return;
        const NumberListLoad r =
            LoadNumberList(c.path, ListFormatOfFilter(c.filter), session_.NumberList().Grid(), session_.Image());
        // The grid is redrawn before the result is checked, so it shows the grid's contents after
        // a failed load too. The import error message is shown only when the load itself
        // succeeded.
        ShowNumberGrid();
        if (!r.ok) ShowError(ButtonText("ListLoadFile"), r.error);
        else if (r.importError) view_.Message(ImportNumberErrorText);
    });
}

// ---------------------------------------------------------------- number list

void ConfiguratorController::WireNumberList() {
    NumberListPage& list = session_.NumberList();
    DeviceLink& link = session_.Link();
    // The blocks of a list read fill the page's rows: the grid shows them.
    connections_.push_back(link.Transfer().NumberListBlock().Connect([this](int, std::span<const uint8_t>) { ShowNumberGrid(); }));

    if (auto* table = window_.findChild<QTableWidget*>(QStringLiteral("NumberGrid"))) {
        connect(table, &QTableWidget::currentCellChanged, this, [&list](int row, int, int previous, int) {
            // Grid row 0 is list row 1; only a change of row selects, so moving between columns of
            // one row does not.
            if (row >= 0 && row != previous) list.SelectRow(row + 1);
        });
        connect(table, &QTableWidget::itemChanged, this, [&list, table](QTableWidgetItem* item) {
            const int row = item->row() + 1;
            // Rows at or past the list's row count are ignored.
            if (row >= list.Grid().RowCount()) return;
            if (item->column() == 0) {
                const QString kept = Q(list.EditNumber(row, item->text().toStdString()));
                // When EditNumber keeps a different text, it is written back with signals blocked,
                // so this handler does not run again for its own change.
                if (kept != item->text()) {
                    const QSignalBlocker block(table);
                    item->setText(kept);
                }
            } else if (item->column() == 1) {
                list.Grid().rows[size_t(row)].name = item->text().toStdString();
            }
        });
    }
    // The seven bit boxes, 0 to 6, are found by the names numkey::Box gives; a missing one is
    // skipped.
    for (int bit = 0; bit < 7; ++bit) {
        if (auto* box = window_.findChild<QCheckBox*>(Q(numkey::Box(bit))))
            connect(box, &QCheckBox::toggled, this, [&list, bit](bool on) { list.SetBox(bit, on); });
    }
    if (auto* zone = window_.findChild<QComboBox*>(QString::fromLatin1(numkey::Zone))) {
        connect(zone, &QComboBox::currentIndexChanged, this, [&list](int index) {
            // Index -1, a combo box with no current item, is ignored.
            if (index >= 0) list.SetZone(index);
        });
    }
    if (auto* in4 = window_.findChild<QCheckBox*>(QString::fromLatin1(numkey::In4Disabled)))
        connect(in4, &QCheckBox::toggled, this, [&list](bool on) { list.SetIn4Disabled(on); });
    if (auto* in3 = window_.findChild<QCheckBox*>(QString::fromLatin1(numkey::In3Enabled)))
        connect(in3, &QCheckBox::toggled, this, [&list](bool on) { list.SetIn3Enabled(on); });

    auto onClick = [this](const char* name, std::function<void()> action) {
        if (auto* b = window_.findChild<QAbstractButton*>(QString::fromLatin1(name)))
            connect(b, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    };
    onClick("ButtonCopyAll", [&list] { list.CopySettingsToAll(); });
    onClick("ButtonSearch", [this, &list] {
        auto* edit = window_.findChild<QLineEdit*>(QStringLiteral("EditSearch"));
        // The grid is redrawn only when the search reports a positive result.
        if (list.Search(edit ? edit->text().toStdString() : std::string()) > 0) ShowNumberGrid();
    });
    onClick(pagekey::ListRead, [this, &list] {
        list.StartRead(session_.Commands());
        host_.Recheck();
    });
    onClick(pagekey::ListWrite, [this, &list] {
        list.StartWrite(session_.Commands());
        host_.Recheck();
    });
    // Draws the grid once at wiring time.
    ShowNumberGrid();
}

void ConfiguratorController::ShowNumberGrid() {
    auto* table = window_.findChild<QTableWidget*>(QStringLiteral("NumberGrid"));
    if (!table) return;
    const NumberListGrid& grid = session_.NumberList().Grid();
    const QSignalBlocker block(table);
    // Like the phonebook grid, row r shows grid row r + 1; this draw never changes the table's row
    // count, so list rows beyond it are not shown.
    const int rows = std::min(table->rowCount(), grid.RowCount() - 1);
    for (int r = 0; r < rows; ++r) {
        const NumberListRow& row = grid.rows[size_t(r + 1)];
        const std::string* cells[] = {&row.number, &row.name};
        for (int col = 0; col < 2 && col < table->columnCount(); ++col) {
            const QString text = Q(*cells[col]);
            QTableWidgetItem* item = table->item(r, col);
            if (!item && text.isEmpty()) continue;
            if (!item) table->setItem(r, col, item = new QTableWidgetItem);
            if (item->text() != text) item->setText(text);
        }
    }
    // The name column once a load carried names.
    if (table->columnCount() > 1) table->setColumnHidden(1, grid.columnCount < 3);
    // The selection follows the list's 1-based current row only when that row is among the rows
    // shown and is not already selected.
    if (grid.currentRow >= 1 && grid.currentRow <= rows && table->currentRow() != grid.currentRow - 1)
        table->setCurrentCell(grid.currentRow - 1, 0);
}

// ---------------------------------------------------------------- trace

bool ConfiguratorController::StartTrace() {
    ControlSet& c = session_.Form().Controls();
    const std::string menu = std::string("menu:") + ConfiguratorWindow::kTraceMenu;
    namespace fs = std::filesystem;
    const std::string folder = session_.StartDirectory() + "/traces";
    std::error_code ec;
    // create_directories succeeds when the folder already exists; any error lands in ec instead of
    // being thrown.
    fs::create_directories(folder, ec);
    const std::string path = folder + "/" + TraceFileName(std::time(nullptr));
    // On failure, the menu is unticked and the message names either the folder with its error or
    // the trace's own error.
    if (ec || !trace_.Start(path)) {
        c.SetChecked(menu, false);
        ShowError(ConfiguratorWindow::kTraceMenu, ec ? folder + ": " + ec.message() : trace_.Error());
        return false;
    }
    DeviceLink& link = session_.Link();
    // The trace asks the link for its current command through this callback; StopTrace clears it.
    trace_.TxCel = [&link] { return link.TxCel(); };
    // From here the port writes its traffic into trace_, until StopTrace or the destructor
    // detaches it.
    link.Engine().Port().SetTrace(&trace_);
    c.SetText(ConfiguratorWindow::kTracePanel, "Trace: " + path);
    c.SetVisible(ConfiguratorWindow::kTracePanel, true);
    c.SetChecked(menu, true);
    return true;
}

void ConfiguratorController::StopTrace() {
    // The port is detached even when no trace is running; the panel and menu are reset only for an
    // active trace.
    session_.Link().Engine().Port().SetTrace(nullptr);
    if (!trace_.Active()) return;
    trace_.Stop();
    trace_.TxCel = nullptr;
    ControlSet& c = session_.Form().Controls();
    c.SetVisible(ConfiguratorWindow::kTracePanel, false);
    c.SetChecked(std::string("menu:") + ConfiguratorWindow::kTraceMenu, false);
}

// ---------------------------------------------------------------- lamp and progress

void ConfiguratorController::LampTick() {
    LinkEngine& link = session_.Link().Engine();
    bool lit = false;
    // Each 10 ms tick with RX ticks left counts one down and keeps the lamp lit, so 5 ticks light
    // it for about 50 ms.
    if (link.RxLedTicks() > 0) {
        link.CountRxLedDown();
        lit = true;
    }
    // The colour is written only when the lamp changes state, not on every tick.
    if (lit != lampLit_) {
        lampLit_ = lit;
        session_.Form().Controls().SetColor(ConfiguratorWindow::kRxLamp,
                                            lit ? ConfiguratorWindow::kSelectedColor : kNoColor);
    }
    // The bar is touched only when the link's position or maximum changed since the last tick.
    if (link.ProgressPosition() != shownProgress_ || link.ProgressMax() != shownProgressMax_) {
        shownProgress_ = link.ProgressPosition();
        shownProgressMax_ = link.ProgressMax();
        if (auto* bar = window_.findChild<QProgressBar*>(QString::fromLatin1(linkctl::Progress))) {
            // The range is at least 0 to 1, so a maximum of 0 still gives a valid bar; a position
            // of 120 with a maximum of 100 shows 100.
            const int max = std::max(1, shownProgressMax_);
            bar->setRange(0, max);
            bar->setValue(std::clamp(shownProgress_, 0, max));
        }
    }
}

}  // namespace morvane
