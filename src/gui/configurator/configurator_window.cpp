/*
 * Builds the configurator's main window and keeps its widgets in step with the configurator's
 * shared control set, the table of control states that both this window and the core read and
 * write. The constructor builds the menus, the menu button column, the pages through the page
 * registry, the page link row, the transfer strip and the status bar. It then seeds the set with
 * the design state of pages, alias keys and menu items before listening to its Changed signal.
 * Each change reaches OnControlChanged, which hands it to the page, alias, menu and extra-value
 * appliers. Navigation (menu buttons, selector panels, page links, tabs) works by writing
 * selection colours into the same set and emits PageShown. A 200 ms timer, running only while the
 * window is shown, copies the language ticks, status panels, mode label and title into the
 * widgets.
 */
#include "gui/configurator/configurator_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "config/configurator.h"
#include "foundation/language.h"
#include "gui/host/qt_host.h"
#include "gui/host/qt_text.h"
#include "config/page_rules.h"
#include "gui/configurator/settings_pages.h"
#include "config/configurator.h"

namespace morvane {

namespace {

// Style sheet that squeezes every tab of the main page control to one pixel. SetTabsShrunk applies
// it, and while it is on the menu column and the page link row are the ways into the pages;
// UpdatePageLinks shows the link row only in this state.
const char* const kShrunkTabs =
    "QTabBar::tab { height: 1px; width: 1px; min-width: 1px; max-height: 1px; padding: 0px; margin: 0px;"
    " border: none; font-size: 1px; }";

// The menus of the window: title, then items; a caption starting with '*' is
// a check item, '-' a separator.
struct MenuSpec {
    // Menu bar caption; DesignHidden is checked against it too, so a whole menu can start hidden.
    const char* title;
    // Item captions in menu order; the '*' mark is stripped before the caption is used as a key,
    // so "*Tiltás" is stored and looked up as "Tiltás".
    std::vector<const char*> items;
};

// Built once on first call; the vector's order is the order of the menus on the menu bar, ahead of
// the language menu that BuildLanguageMenu adds afterwards.
const std::vector<MenuSpec>& MenuSpecs() {
    static const std::vector<MenuSpec> specs = {
        {"Fájlműveletek", {"Mentés fájlba", "Megnyitás fájlból", "-", "Export memory"}},
        {"Saját Profil", {"Mentés", "*Tiltás"}},
        {"Beállítások",
         {"*Megerősítő kérdések tiltva!", "*TOP MENU ON/OFF", "PC biztonsági kód", ConfiguratorWindow::kWindowSizeMenu, "-",
          "Alap ContactID kódok betöltése", "Sablon Betöltése"}},
        {"Karbantartás",
         {"Modul állapot megjelenítése", "Monitor", "Monitor+AT", "Naplo kiolvasása", "Térerő", "-",
          "Firmware Download", "GSM Firmware", "Voice_MENU download", "BUS panel", "-",
          "*Soros napló (trace)"}},
        {"GSM",
         {"GSM információk", "GSM szoftver verzió", "IMEI number", "SIM PIN kód kikapcsolása", "SMS test",
          "Adathívás test", "Voice hívás test", "GSM óra szinkronozása", "Óra szinkronizálása",
          "SMS service number", "Kártya egyenleg lekérdezése", "-", "Reset GSM", "LTE Disable", "LTE Enable",
          "VoLTE", "Újraindítás"}},
        {"special commands",
         {"Test CALL", "Külső RS232 hivas", "Send_256", "Read_256", "Phone Line RESET", "TXrepeat=10",
          "PC security code", "-", "FPGA download teszt", "FPGA_VER2", "FPGA_OSTREL", "Ciklukus Firmware"}},
    };
    return specs;
}

// Items hidden at design time (the device identity or the mode shows them).
bool DesignHidden(const std::string& caption) {
    // Matches both menu titles ("Saját Profil", "special commands") and item captions with their
    // '*' already removed ("TOP MENU ON/OFF"); BuildMenus checks titles and items against it.
    return caption == "Naplo kiolvasása" || caption == "Térerő" || caption == "Firmware Download" ||
           caption == "Saját Profil" || caption == "Export memory" || caption == "TOP MENU ON/OFF" ||
           caption == "special commands";
}

// Items disabled at design time (the firmware version enables them). Shown
// and enabled are two states: an item hidden at design time is not disabled
// by that, even though the toolkit reports a hidden action as disabled.
bool DesignDisabled(const std::string& caption) { return caption == "Monitor"; }

}  // namespace

// The building order matters: the menus must exist before SeedKeys reads actions_, the registry
// must be filled by BuildSettingsPages before BuildPageLinks, WireSelectors and SeedKeys walk it,
// and the status panels must exist before the first Refresh.
ConfiguratorWindow::ConfiguratorWindow(Configurator& configurator, QWidget* parent)
    : QMainWindow(parent), cfg_(configurator), refresh_(new QTimer(this)), stripTimer_(new QTimer(this)) {
    // The window's object name is also the first part of the key UpdateTitle passes to Tr for the
    // caption.
    setObjectName(QStringLiteral("TQ7Form1"));
    setWindowTitle(QString::fromUtf8(kDesignTitle));

    BuildMenus();
    BuildLanguageMenu();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Pages"));
    central->setMouseTracking(true);
    central->installEventFilter(this);
    auto* outer = new QHBoxLayout(central);
    outer->setContentsMargins(4, 7, 4, 0);
    outer->setSpacing(6);

    auto* column = new QWidget(central);
    column->setObjectName(QStringLiteral("MenuColumn"));
    column->setMouseTracking(true);
    column->installEventFilter(this);
    BuildMenuColumn(column);
    outer->addWidget(column);

    auto* right = new QWidget(central);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(4);
    linkRow_ = new QWidget(right);
    rv->addWidget(linkRow_);
    pages_ = new QTabWidget(right);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->setUsesScrollButtons(true);
    PageFactory factory(registry_, pages_);
    BuildSettingsPages(factory);
    BuildPageLinks(linkRow_);
    rv->addWidget(pages_, 1);
    auto* strip = new QWidget(right);
    strip->setObjectName(QStringLiteral("TransferStrip"));
    BuildTransferStrip(strip);
    rv->addWidget(strip);
    outer->addWidget(right, 1);
    setCentralWidget(central);

    // The start strip across the top: one pixel wide until an activation
    // lets it run out to the window's width.
    strip_ = new QWidget(central);
    // Kept one pixel wide and five high at the window's top edge; StartStrip restarts it there and
    // StripTick widens it.
    strip_->setObjectName(QString::fromUtf8(kStartStrip));
    strip_->setGeometry(0, 0, 1, 5);
    strip_->setAutoFillBackground(true);
    // One millisecond between ticks, each adding 20 pixels, so the strip crosses a typical window
    // in a few dozen ticks.
    stripTimer_->setInterval(1);
    connect(stripTimer_, &QTimer::timeout, this, &ConfiguratorWindow::StripTick);

    BuildStatusBar();
    // Starts with tiny tabs; this also unticks "TOP MENU ON/OFF" and decides whether the link row
    // is offered.
    SetTabsShrunk(true);
    WireSelectors();
    WireFields();

    // Spare and advanced pages are not offered at design time, nor is a page
    // with nothing on it but its title.
    if (auto* p = registry_.FindPage("Admin")) p->designVisible = false;
    // Set before SeedKeys runs, so these pages get their hidden design state written into the
    // control set and applied.
    if (auto* p = registry_.FindPage("TabSheet42")) p->designVisible = false;
    if (auto* p = registry_.FindPage("Anti-Jammer")) p->designVisible = false;
    for (const PageRegistry::Page& p : registry_.Pages()) {
        // Names of the widgets that hold each selector button; a change to one of these names in
        // the control set makes OnControlChanged lay out the inner tab bars again.
        if (p.selector && p.selector->parentWidget() && !p.selector->parentWidget()->objectName().isEmpty())
            selectorRowNames_.insert(p.selector->parentWidget()->objectName().toStdString());
    }

    // The control names the core had before the window existed, so SeedKeys can tell its own
    // design defaults from states the core already set.
    std::set<std::string> known;
    for (const auto& [name, state] : cfg_.Controls().All()) known.insert(name);
    // A choice the core knows only by its text ("ComboBox16" = "5") selects
    // the item of that text before the binding applies it.
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        // Only combos that have a name and a state in the control set take part.
        const std::string name = combo->objectName().toStdString();
        if (name.empty() || !cfg_.Controls().Has(name)) continue;
        ControlState& c = cfg_.Controls()[name];
        // Skipped when the core already gave an index, or gave no text to look for.
        if (c.itemIndex >= 0 || c.text.empty()) continue;
        // A state that carries its own item list is left to the binder (index -1). Otherwise the
        // text is searched among the combo's items: a state with text "5" on a combo whose fourth
        // item is "5" gets itemIndex 3; text matching no item leaves the index at -1.
        const int index = c.items.empty() ? combo->findText(Q(c.text)) : -1;
        if (index >= 0) c.itemIndex = index;
    }
    // The binder is made after the combo indexes are filled in, so it applies them when it binds
    // the widgets to the set.
    binder_ = std::make_unique<ControlBinder>(this, cfg_.Controls());
    SeedKeys(known);
    // Subscribed only after seeding, so the many writes SeedKeys makes are not dispatched through
    // OnControlChanged while the window is still being built.
    controlsChanged_ = cfg_.Controls().Changed.Connect([this](const std::string& name) { OnControlChanged(name); });

    // The first selector of each row starts selected; the window starts on
    // the first page with its button selected.
    for (PageRegistry::Page& p : registry_.Pages()) {
        // For each selector row, the selector of the tab at index 0 of its page control is painted
        // as selected.
        if (p.selector && !p.parent.empty() && p.tabs->indexOf(p.page) == 0)
            cfg_.Controls().SetColor(p.selector->objectName().toStdString(), kSelectedColor);
    }
    // Any change of the main page recolours the page links so the one for the current page shows
    // as selected.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int) { PaintPageLinks(); });
    UpdatePageLinks();
    UpdateInnerTabs();
    // Goes through the page's menu button when it has one, so that button is painted as selected
    // too.
    ShowPage("Alapadatok");

    // The polling timer is started by showEvent and stopped by hideEvent, so a hidden window does
    // no refresh work.
    refresh_->setInterval(200);
    connect(refresh_, &QTimer::timeout, this, &ConfiguratorWindow::Refresh);
    resize(DefaultSize());
    // Fills the language ticks and status panels once before the first show; the title is left for
    // later because the window is not visible yet.
    Refresh();
}

ConfiguratorWindow::~ConfiguratorWindow() {
    // The subscription is cut before the binder goes, so a change fired during teardown cannot
    // reach OnControlChanged and touch widgets or the binder as they are destroyed.
    controlsChanged_.Disconnect();
    binder_.reset();
}

// ---------------------------------------------------------------- building

void ConfiguratorWindow::BuildMenus() {
    // Each menu title and each item caption is recorded in actions_; SeedKeys later makes a
    // "menu:<caption>" control state for each, and ApplyMenuKey drives the actions from those
    // states.
    for (const MenuSpec& spec : MenuSpecs()) {
        const std::string title = spec.title;
        QMenu* menu = menuBar()->addMenu(Q(title));
        // The title's own action is recorded under the title, so a whole menu can be shown, hidden
        // or disabled through "menu:<title>".
        actions_.emplace(title, menu->menuAction());
        if (DesignHidden(title)) menu->menuAction()->setVisible(false);
        for (const char* raw : spec.items) {
            std::string caption = raw;
            if (caption == "-") {
                menu->addSeparator();
                continue;
            }
            // A caption of "-" never reaches this point, so every caption here has at least one
            // character.
            const bool check = caption[0] == '*';
            if (check) caption.erase(0, 1);
            QAction* a = menu->addAction(Q(caption));
            a->setCheckable(check);
            // "Tiltás" in the own profile menu is the only check item that starts ticked.
            if (caption == "Tiltás") a->setChecked(true);
            if (DesignDisabled(caption)) a->setEnabled(false);
            if (DesignHidden(caption)) a->setVisible(false);
            actions_.emplace(caption, a);
            const QString qcaption = Q(caption);
            // The caption is captured by value, once as std::string for the comparisons and once
            // as QString for the signal.
            connect(a, &QAction::triggered, this, [this, qcaption, caption](bool checked) {
                if (caption == "TOP MENU ON/OFF") {
                    // A hook set by the owner takes the item over completely; without one the
                    // window shrinks the tabs when the item is unticked and writes the new tick
                    // into the item's control state itself.
                    if (OnTopMenu) {
                        OnTopMenu();
                    } else {
                        SetTabsShrunk(!checked);
                        cfg_.Controls().SetChecked("menu:TOP MENU ON/OFF", checked);
                    }
                } else if (caption == "Mentés fájlba") {
                    emit SaveToFileRequested();
                } else if (caption == "Megnyitás fájlból") {
                    emit OpenFromFileRequested();
                } else if (caption == "Export memory") {
                    emit ExportMemoryRequested();
                }
                // Emitted for every item, including the file items that also raised their own
                // signal above, so a listener on MenuTriggered sees all menu commands.
                emit MenuTriggered(qcaption);
            });
        }
    }
}

void ConfiguratorWindow::BuildLanguageMenu() {
    // Item n is language code n; the ticked one follows the stored code.
    static const char* const kCaptions[] = {"Magyar",  "English",      "Deutsch", "Slovenčina SK",
                                            "Italiano", "Slovenský SI", "Dutch",   "Český",
                                            "Suomi",    "France",       "Espanol"};
    // The language menu is added after MenuSpecs, so it comes last on the menu bar.
    QMenu* menu = menuBar()->addMenu(QStringLiteral("Nyelv / Language"));
    menu->menuAction()->setObjectName(QStringLiteral("Nyelv1"));
    menu->menuAction()->setProperty("morvaneNoCatalogue", true);
    // The loop runs over the core's list of language keys; position n in the menu gives language
    // code n.
    for (int code = 0; code < int(Configurator::kLanguageMenuItems.size()); ++code) {
        QAction* a = menu->addAction(QString::fromUtf8(kCaptions[code]));
        // The object name is the control key whose checked state Refresh copies into the tick, so
        // the tick follows the core rather than the click.
        a->setObjectName(QString::fromUtf8(Configurator::kLanguageMenuItems[size_t(code)]));
        // Each language is named in its own words in every language.
        a->setProperty("morvaneNoCatalogue", true);
        a->setCheckable(true);
        languageActions_.push_back(a);
        // The click only reports the code; the tick changes when the core marks that language's
        // key as checked and Refresh next runs.
        connect(a, &QAction::triggered, this, [this, code] { emit LanguageChosen(code); });
    }
    // The Greek text set, in advanced mode only; the stored code stays.
    menu->addSeparator();
    // Not given a check mark, and its visibility is set by Refresh from the "Export memory" item's
    // state.
    greekAction_ = menu->addAction(QStringLiteral("Gorog karakter"));
    greekAction_->setObjectName(QStringLiteral("Gorogkarakter1"));
    greekAction_->setVisible(false);
    connect(greekAction_, &QAction::triggered, this, [this] { emit LanguageChosen(kLanguageGreek); });
}

// One flat button per entry of MenuButtons(), in that order, with a stretch after them to keep
// them at the top of the column.
void ConfiguratorWindow::BuildMenuColumn(QWidget* column) {
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    for (const MenuButtonInfo& info : MenuButtons()) {
        auto* b = new QPushButton(QString::fromUtf8(info.caption), column);
        b->setObjectName(QString::fromUtf8(info.name));
        b->setFlat(true);
        b->setAutoFillBackground(true);
        b->setMinimumHeight(34);
        b->setMinimumWidth(190);
        b->setMouseTracking(true);
        // The window filters the button's mouse events, so eventFilter can paint the hover colour.
        b->installEventFilter(this);
        b->setVisible(info.visible);
        v->addWidget(b);
        menuButtons_.push_back(b);
        // Button name to page caption; SelectMenuButton, ShowPage, WayIn and UpdatePageLinks find
        // a button's page through this map.
        buttonPage_[info.name] = info.page;
        const std::string name = info.name;
        connect(b, &QPushButton::clicked, this, [this, name] { SelectMenuButton(name); });
    }
    v->addStretch(1);
}

// A link button for each top-level page, all hidden at first; UpdatePageLinks shows the ones that
// are offered.
void ConfiguratorWindow::BuildPageLinks(QWidget* row) {
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(3);
    for (const PageRegistry::Page& p : registry_.Pages()) {
        if (!p.parent.empty()) continue;
        // The extra input pages go by the caption of their input.
        QString caption = Q(p.caption);
        // A three-character caption starting "Be" is shown in full: "Be5" becomes "Bemenet 5.".
        if (p.caption.size() == 3 && p.caption.starts_with("Be"))
            caption = Utf("Bemenet ") + Q(p.caption.substr(2)) + QStringLiteral(".");
        auto* b = new QPushButton(caption, row);
        b->setObjectName(Q(PageLinkName(p.caption)));
        b->setFlat(true);
        b->setAutoFillBackground(true);
        b->setMinimumHeight(30);
        // Sized from its caption before it is hidden, so the button keeps room for its text once
        // shown.
        b->setMinimumWidth(b->sizeHint().width() + 16);
        b->hide();
        h->addWidget(b);
        pageLinks_.emplace_back(p.caption, b);
        const std::string page = p.caption;
        connect(b, &QPushButton::clicked, this, [this, page] { ShowPage(page); });
    }
    h->addStretch(1);
    // The whole row starts hidden; UpdatePageLinks decides whether it shows.
    row->hide();
}

// A page link is offered only for a page that is offered and that no visible menu button already
// leads to. The row itself shows only while the tabs are shrunk and at least one link is offered;
// with full-size tabs the tab bar serves instead.
void ConfiguratorWindow::UpdatePageLinks() {
    if (!linkRow_) return;
    ControlSet& set = cfg_.Controls();
    bool any = false;
    for (const auto& [caption, b] : pageLinks_) {
        bool viaMenu = false;
        for (QPushButton* m : menuButtons_)
            if (!m->isHidden() && buttonPage_[m->objectName().toStdString()] == caption) viaMenu = true;
        const bool offer = !viaMenu && PageOffered(caption);
        any = any || offer;
        const std::string name = b->objectName().toStdString();
        // The link's visibility is written into the control set as well, so the core sees which
        // links are offered.
        set[name].visible = offer;
        // setVisible is called only when the state actually changes, which avoids needless layout
        // work on every update.
        if (b->isHidden() == offer) b->setVisible(offer);
    }
    const bool row = any && tabsShrunk_;
    if (linkRow_->isHidden() == row) linkRow_->setVisible(row);
}

// The link of the page now current in the main page control gets the selected colour and every
// other link gets none.
void ConfiguratorWindow::PaintPageLinks() {
    ControlSet& set = cfg_.Controls();
    for (const auto& [caption, b] : pageLinks_) {
        // PageOffered is checked before FindPage is used, so FindPage is only called for a caption
        // it can find.
        const uint32_t color = pages_->currentWidget() && PageOffered(caption) &&
                                       registry_.FindPage(caption)->page == pages_->currentWidget()
                                   ? kSelectedColor
                                   : kNoColor;
        const std::string name = b->objectName().toStdString();
        const ControlState* s = set.Find(name);
        // The colour is written only when it differs, because each write raises the set's Changed
        // signal and passes through OnControlChanged.
        if (!s || s->color != color) set.SetColor(name, color);
    }
}

// A sub-page control shows its own tab bar only when its selector row is hidden and more than one
// of its tabs is still visible; with one or no tab the bar is not needed.
void ConfiguratorWindow::UpdateInnerTabs() {
    std::set<QTabWidget*> done;
    for (const PageRegistry::Page& p : registry_.Pages()) {
        // Each page control is handled once, even though several registry entries point at it.
        if (p.parent.empty() || !p.selector || !p.tabs || done.count(p.tabs)) continue;
        done.insert(p.tabs);
        int offered = 0;
        for (int i = 0; i < p.tabs->count(); ++i) offered += p.tabs->isTabVisible(i) ? 1 : 0;
        QWidget* row = p.selector->parentWidget();
        const bool tabs = row && row->isHidden() && offered > 1;
        QTabBar* bar = p.tabs->tabBar();
        // Only a change of state is applied.
        if (bar->isHidden() == tabs) {
            bar->setVisible(tabs);
            p.tabs->setDocumentMode(true);  // lays the page control out again
        }
    }
}

// Returns the widget through which the user can reach the page: a visible menu button, a visible
// page link in a visible row, or the main tab bar when the tabs are not shrunk. For a sub-page it
// returns its selector, or the inner tab bar when that is shown and more than two pixels tall. It
// returns null when the page's tab is hidden or none of these applies.
QWidget* ConfiguratorWindow::WayIn(const std::string& caption, const std::string& parent) const {
    for (const PageRegistry::Page& p : registry_.Pages()) {
        // An empty parent matches top-level pages only; a given parent matches only sub-pages of
        // that parent.
        if (p.caption != caption || (parent.empty() ? !p.parent.empty() : p.parent != parent)) continue;
        const int index = p.tabs->indexOf(p.page);
        if (index < 0 || !p.tabs->isTabVisible(index)) return nullptr;
        if (p.parent.empty()) {
            for (QPushButton* m : menuButtons_) {
                auto it = buttonPage_.find(m->objectName().toStdString());
                if (!m->isHidden() && it != buttonPage_.end() && it->second == caption) return m;
            }
            for (const auto& [page, b] : pageLinks_)
                if (page == caption && !b->isHidden() && !linkRow_->isHidden()) return b;
            return tabsShrunk_ ? nullptr : pages_->tabBar();
        }
        if (p.selector && !p.selector->isHidden() && p.selector->parentWidget() &&
            !p.selector->parentWidget()->isHidden())
            return p.selector;
        if (!p.tabs->tabBar()->isHidden() && p.tabs->tabBar()->height() > 2) return p.tabs->tabBar();
        return nullptr;
    }
    return nullptr;
}

// The Read and Send buttons, the progress bar, the link's state labels, the client field, the
// firmware hint and the RX lamp, laid out in one row in that order.
void ConfiguratorWindow::BuildTransferStrip(QWidget* strip) {
    auto* h = new QHBoxLayout(strip);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(kRowSpacing);
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, strip);
        b->setObjectName(QString::fromUtf8(name));
        b->setMinimumSize(110, 34);
        h->addWidget(b);
        return b;
    };
    QPushButton* read = button(linkctl::ReadButton, Utf("Olvasás"));
    QPushButton* send = button(linkctl::SendButton, Utf("Elküldés"));
    // The clicks are forwarded as the window's own signals; the transfers themselves are not run
    // here.
    connect(read, &QPushButton::clicked, this, &ConfiguratorWindow::ReadRequested);
    connect(send, &QPushButton::clicked, this, &ConfiguratorWindow::SendRequested);
    auto* progress = new QProgressBar(strip);
    progress->setObjectName(QString::fromUtf8(linkctl::Progress));
    // The bar starts at a range of 0 to 26 and a value of 0.
    progress->setRange(0, 26);
    progress->setValue(0);
    progress->setMinimumWidth(160);
    h->addWidget(progress, 1);
    auto label = [&](const char* name, const QString& text, bool visible = true) {
        auto* l = new QLabel(text, strip);
        l->setObjectName(QString::fromUtf8(name));
        l->setVisible(visible);
        h->addWidget(l);
        return l;
    };
    label(linkctl::StateLabel, QStringLiteral("TxCel: 0"));
    label(linkctl::ResendLabel, QStringLiteral("TX_re_semd: 0"));
    label(linkctl::StateLabel2, QStringLiteral("TXcel: 0"), false);
    label(linkctl::ClockLabel, QString());
    label(linkctl::ClientLabel, QString(), false);
    auto* client = new QLineEdit(strip);
    client->setObjectName(QString::fromUtf8(linkctl::ClientEdit));
    client->hide();
    h->addWidget(client);
    // The new-firmware hint: the label blinks beside the "Firmware" button.
    // The pair has a place of its own, shown while the button is, and the
    // label keeps its room while it is dark, so that the blinking moves
    // nothing else in the row.
    auto* hint = new QWidget(strip);
    // The hint widget's visibility follows the firmware button's visibility in the control set
    // (see OnControlChanged), so label and button appear and disappear as a pair.
    hint->setObjectName(QString::fromLatin1(kFirmwareHint));
    auto* hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(kRowSpacing);
    auto* fresh = new QLabel(Utf("Van új elérhető firmware!"), hint);
    fresh->setObjectName(QString::fromLatin1(linkctl::NewFirmwareLabel));
    fresh->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    QSizePolicy keep = fresh->sizePolicy();
    // A hidden label still takes its place in the row, which keeps the blinking from shifting the
    // widgets beside it.
    keep.setRetainSizeWhenHidden(true);
    fresh->setSizePolicy(keep);
    fresh->hide();
    hintRow->addWidget(fresh);
    auto* firmware = new QPushButton(Utf("Firmware"), hint);
    firmware->setObjectName(QString::fromLatin1(linkctl::FirmwareButton));
    firmware->setMinimumSize(110, 34);
    firmware->hide();
    hintRow->addWidget(firmware);
    hint->hide();
    h->addWidget(hint);
    // Created hidden; Refresh shows it whenever the core is in demo mode.
    label("ModeText", Utf("Bemutató mód: nincs csatlakoztatott eszköz"), false);
    // The "RX" lamp: lit for a moment whenever bytes arrive.
    QLabel* lamp = label(kRxLamp, QStringLiteral("RX"));
    // A fixed size, so lighting the lamp never changes the row's layout.
    lamp->setFixedSize(25, 25);
    lamp->setAlignment(Qt::AlignCenter);
    lamp->setFrameShape(QFrame::Panel);
    lamp->setFrameShadow(QFrame::Raised);
}

// One label per slot of panels_, then a hidden permanent panel for the trace file at the right
// end.
void ConfiguratorWindow::BuildStatusBar() {
    // Panel 0 is a narrow lead panel; 1 the product, 2 the firmware, 3 errors and progress.
    for (size_t i = 0; i < panels_.size(); ++i) {
        // Panel 3 is created wider and with stretch 1, so it takes the room left over by the
        // others.
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(i == 0 ? 60 : i == 3 ? 220 : 140);
        // Refresh fills these labels from the core's StatusPanels strings at the same index.
        statusBar()->addWidget(panel, i == 3 ? 1 : 0);
        panels_[i] = panel;
    }
    // The serial trace's file while a trace runs.
    auto* trace = new QLabel(this);
    // Added as a permanent widget, so temporary status messages cannot cover it.
    trace->setObjectName(QString::fromUtf8(kTracePanel));
    trace->setFrameShape(QFrame::StyledPanel);
    trace->setFrameShadow(QFrame::Sunken);
    trace->hide();
    statusBar()->addPermanentWidget(trace);
    statusBar()->setSizeGripEnabled(true);
}

// The click handlers look their page up by index at click time rather than holding a reference to
// the entry.
void ConfiguratorWindow::WireSelectors() {
    // Only sub-pages that have a selector button get a click handler.
    for (size_t i = 0; i < registry_.Pages().size(); ++i) {
        PageRegistry::Page& p = registry_.Pages()[i];
        if (!p.parent.empty() && p.selector) {
            connect(p.selector, &QAbstractButton::clicked, this, [this, i] { SelectPanel(registry_.Pages()[i]); });
        }
    }
    // Tabs that are visible report their pages as shown too.
    std::vector<QTabWidget*> seen;
    // One currentChanged connection per page control, shared by all pages in it, so each switch
    // reports exactly one PageShown with the caption of the page now current.
    for (PageRegistry::Page& p : registry_.Pages()) {
        if (!p.tabs || std::find(seen.begin(), seen.end(), p.tabs) != seen.end()) continue;
        seen.push_back(p.tabs);
        QTabWidget* tabs = p.tabs;
        connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int) {
            for (PageRegistry::Page& q : registry_.Pages()) {
                if (q.tabs == tabs && q.page == tabs->currentWidget()) {
                    emit PageShown(Q(q.caption));
                    break;
                }
            }
        });
    }
}

void ConfiguratorWindow::WireFields() {
    // Pop-up menu of the eight phone number fields.
    for (int n = 1; n <= 8; ++n) {
        // The fields are found by name; a number with no such field is skipped.
        auto* field = findChild<QLineEdit*>(QStringLiteral("MaskEdit%1").arg(n));
        if (!field) continue;
        // The menu is built on each request and runs modally. Dismissing it without a choice
        // changes nothing, and an owner's OnPhoneMenu hook takes the choice instead of the
        // built-in handling.
        connect(field, &QWidget::customContextMenuRequested, this, [this, field, n](const QPoint& pos) {
            QMenu menu(field);
            for (const char* item : {"Delete", "+3630", "+3620"}) menu.addAction(QString::fromLatin1(item));
            QAction* chosen = menu.exec(field->mapToGlobal(pos));
            if (!chosen) return;
            if (OnPhoneMenu) OnPhoneMenu(n, chosen->text().toStdString());
            else ApplyPhoneMenuItem(field, chosen->text());
        });
    }
    // The speaker pictures of the channel pages lead to their voice slot on
    // "Hangok", its label painted red.
    const std::pair<const char*, const char*> speakers[] = {{"Speaker1", "VoiceLabel2"}, {"Speaker2", "VoiceLabel3"},
                                                            {"Speaker3", "VoiceLabel4"}, {"Speaker4", "VoiceLabel5"},
                                                            {"Speaker10", "VoiceLabel6"}, {"Speaker9", "VoiceLabel7"}};
    // Each speaker button resets the font colour of all six voice labels, shows "Hangok", then
    // paints its own label red.
    for (const auto& [speaker, label] : speakers) {
        auto* b = findChild<QPushButton*>(QString::fromLatin1(speaker));
        if (!b) continue;
        const std::string target = label;
        connect(b, &QPushButton::clicked, this, [this, target] {
            ControlSet& set = cfg_.Controls();
            for (int n = 2; n <= 7; ++n) set.SetFontColor("VoiceLabel" + std::to_string(n), kNoColor);
            // The page is shown before the target is painted, because showing "Hangok" through its
            // button resets VoiceLabel2's colour in SelectMenuButton and would otherwise undo the
            // red that Speaker1 asks for.
            ShowPage("Hangok");
            set.SetFontColor(target, Rgb(255, 0, 0));
        });
    }
    // Characters left of the SMS header.
    auto* header = findChild<QLineEdit*>(QStringLiteral("Edit12"));
    // The counter is wired only when both the SMS header field and its label exist.
    auto* left = findChild<QLabel*>(QString::fromLatin1(pagekey::HeaderLeftLabel));
    if (header && left) {
        connect(header, &QLineEdit::textChanged, left, [left](const QString& text) {
            // Recounted on every edit of the header text, including edits made by code.
            left->setText(QString::number(SmsHeaderCharsLeft(text.toStdString())));
        });
    }
}

// Returns false and leaves the field untouched for any item other than the three known ones, so
// the caller can tell an unhandled choice.
bool ConfiguratorWindow::ApplyPhoneMenuItem(QLineEdit* field, const QString& item) {
    if (item == QLatin1String("Delete")) {
        field->setText(QString());
    } else if (item == QLatin1String("+3630") || item == QLatin1String("+3620")) {
        field->setText(item);
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- keys

void ConfiguratorWindow::SeedKeys(const std::set<std::string>& known) {
    // Runs once in the constructor, after the binder exists and before the Changed subscription.
    // It writes the design state of pages, alias keys and menu items into the set unless the core
    // already holds them, and in that case applies the core's state to the widgets.
    ControlSet& set = cfg_.Controls();
    // Pages named like a control: their state is the page's, not the widget's.
    for (PageRegistry::Page& p : registry_.Pages()) {
        // "TabSheet" keys the core does not know take the page's design visibility; a key the core
        // already holds keeps the core's value.
        for (const std::string& key : p.keys) {
            if (key.starts_with("TabSheet") && !known.count(key)) set[key].visible = p.designVisible;
        }
    }
    // Pages: design state unless the core already decided.
    std::vector<std::string> decided;
    // A "page:" key the core already holds is applied below, after the design hiding, so the
    // core's decision wins over the design state.
    for (PageRegistry::Page& p : registry_.Pages()) {
        for (const std::string& key : p.keys) {
            if (!key.starts_with("page:")) continue;
            if (set.Has(key)) {
                decided.push_back(key);
            } else {
                // Both the set and pageVisible_ are written here; pageVisible_ records what the
                // widgets show now (all visible), so the page is applied only when the two
                // disagree.
                set[key].visible = p.designVisible;
                pageVisible_[key] = true;  // the widgets' own state
            }
        }
    }
    // Pages hidden at design time, then what the core decided before the
    // window existed.
    for (PageRegistry::Page& p : registry_.Pages())
        if (!p.designVisible) ApplyPageKey(p.keys.front());
    // Applied last, so a page the core shows is shown even if its design state hides it.
    for (const std::string& key : decided) ApplyPageKey(key);
    // Further keys take the state of their first control.
    for (const auto& [key, primary] : registry_.Aliases()) {
        // Each alias key is seeded once; aliasSnapshot_ holds the value last pushed to its primary
        // controls.
        if (aliasSnapshot_.count(key)) continue;
        if (!set.Has(key)) {
            const ControlState* s = set.Find(primary);
            // A key unknown to the core copies its primary's state, or a default state when the
            // primary has none either, and that copy becomes its snapshot, so nothing needs
            // pushing.
            set[key] = s ? *s : ControlState{};
            aliasSnapshot_[key] = set[key];
        } else {
            // Decided by the core before the window existed: start from the
            // design state so that the differences are applied.
            const ControlState* s = set.Find(primary);
            // The snapshot is the primary's design state, so ApplyAliasKey sees every field where
            // the core's value differs and pushes those fields.
            aliasSnapshot_[key] = s ? *s : ControlState{};
            ApplyAliasKey(key);
        }
    }
    // Menu items.
    for (const auto& [caption, action] : actions_) {
        // Every recorded title and item, including hidden and separator-free captions, gets a
        // "menu:" key.
        const std::string key = "menu:" + caption;
        if (!set.Has(key)) {
            ControlState s;
            s.text = caption;
            s.visible = action->isVisible();
            // Taken from DesignDisabled rather than the action, since a hidden action would
            // otherwise seed a false "enabled".
            s.enabled = !DesignDisabled(caption);
            s.checked = action->isChecked();
            set[key] = s;
        } else {
            // A menu key the core set before the window existed is pushed onto the actions.
            ApplyMenuKey(key);
        }
    }
}

// Dispatches one changed control name to every applier it concerns; a "menu:" key is handled by
// ApplyMenuKey alone, while other names can pass through several of the checks below.
void ConfiguratorWindow::OnControlChanged(const std::string& name) {
    if (name.starts_with("menu:")) {
        ApplyMenuKey(name);
        return;
    }
    if (!registry_.PagesOfKey(name).empty()) {
        // Pages follow the visibility of their keys only (a selector panel's
        // colour or caption leaves its page alone).
        const ControlState* s = cfg_.Controls().Find(name);
        auto it = pageVisible_.find(name);
        // Applied only when the key's visibility differs from what the widgets last showed, so
        // colour or caption changes on the same key do not re-run the page logic.
        if (s && (it == pageVisible_.end() || it->second != s->visible)) ApplyPageKey(name);
    }
    if (aliasSnapshot_.count(name)) ApplyAliasKey(name);
    // A change to a selector row's holder can hide or show the row, which decides whether the
    // inner tab bar is needed.
    if (selectorRowNames_.count(name)) UpdateInnerTabs();
    // Menu buttons are named "MENUSEL…"; showing or hiding one changes which pages need a link.
    if (name.starts_with("MENUSEL")) UpdatePageLinks();
    // The binder wrote the bare caption into the title.
    if (name == linkctl::Window && isVisible()) UpdateTitle();
    if (name == linkctl::FirmwareButton) {
        const ControlState* s = cfg_.Controls().Find(name);
        // The hint container follows the firmware button's visibility only when the button has a
        // state and the container exists; the label inside it blinks on its own.
        if (auto* hint = findChild<QWidget*>(QString::fromLatin1(kFirmwareHint)); hint && s)
            if (hint->isHidden() == s->visible) hint->setVisible(s->visible);
    }
    // Runs for every name, after the specific handlers above.
    ApplyExtraState(name);
    FollowCoreValue(name);
}

// Shows or hides every page tied to the key, together with its other keys, its selector and, for a
// top-level page, its menu buttons, keeping the set, pageVisible_ and the widgets in agreement.
void ConfiguratorWindow::ApplyPageKey(const std::string& key) {
    ControlSet& set = cfg_.Controls();
    const ControlState* state = set.Find(key);
    // A key with no state changes nothing.
    if (!state) return;
    const bool visible = state->visible;
    for (PageRegistry::Page* p : registry_.PagesOfKey(key)) {
        // All keys of the page are marked as applied at once, so a later change reported for
        // another of its keys with the same visibility does not apply the page again.
        for (const std::string& k : p->keys) pageVisible_[k] = visible;
        if (p->selector) pageVisible_[p->selector->objectName().toStdString()] = visible;
        const int index = p->tabs->indexOf(p->page);
        // The tab is hidden rather than removed, so the page keeps its index and its registry
        // entry stays valid.
        if (index >= 0) p->tabs->setTabVisible(index, visible);
        for (const std::string& k : p->keys) set[k].visible = visible;
        if (p->selector) {
            set[p->selector->objectName().toStdString()].visible = visible;
            p->selector->setVisible(visible);
        }
        if (p->parent.empty()) {
            // The page's menu button goes with it.
            for (QPushButton* b : menuButtons_) {
                // The map's operator[] adds an empty entry for an unknown name, which matches no
                // page.
                if (buttonPage_[b->objectName().toStdString()] != p->caption) continue;
                set[b->objectName().toStdString()].visible = visible;
                b->setVisible(visible);
            }
        }
        // Hiding a tab can change the page control's current page, so the stack's visibility is
        // reset before the links and inner tabs are recalculated.
        SyncStack(p->tabs);
        if (p->parent.empty()) UpdatePageLinks();
        else UpdateInnerTabs();
        // A hidden current sub-page hands over to the page now current.
        if (!p->parent.empty() && !visible) {
            // Finds the page that became current in the same page control and paints its selector
            // as selected and the other selectors of that control as not.
            for (PageRegistry::Page& q : registry_.Pages()) {
                if (q.tabs == p->tabs && q.page == p->tabs->currentWidget() && q.selector) {
                    for (PageRegistry::Page& r : registry_.Pages()) {
                        if (r.tabs != p->tabs || !r.selector) continue;
                        const std::string n = r.selector->objectName().toStdString();
                        const uint32_t color = &r == &q ? kSelectedColor : kNoColor;
                        const ControlState* rs = set.Find(n);
                        // Only changed colours are written, each write going back through
                        // OnControlChanged.
                        if (!rs || rs->color != color) set.SetColor(n, color);
                    }
                }
            }
        }
    }
}

void ConfiguratorWindow::SyncStack(QTabWidget* tabs) {
    // Only the current page of a page control is shown.
    for (int i = 0; i < tabs->count(); ++i) {
        // Each page of the control is set visible only when it is the current one, and only when
        // its state differs.
        QWidget* w = tabs->widget(i);
        const bool current = w == tabs->currentWidget();
        if (w->isHidden() == current) w->setVisible(current);
    }
}

// Pushes a change of an alias key onto each of its primary controls. Visibility and enabled state
// always follow the key; the other fields are copied only when the key's own value changed since
// the snapshot, so a primary's own edits survive unrelated changes of the key. For example, with a
// snapshot text "A" and a new text "B", the primary's text becomes "B", while its checked state is
// left alone if the key's tick did not change.
void ConfiguratorWindow::ApplyAliasKey(const std::string& key) {
    ControlSet& set = cfg_.Controls();
    const ControlState* now = set.Find(key);
    // A key with no state pushes nothing and keeps its old snapshot.
    if (!now) return;
    const ControlState before = aliasSnapshot_[key];
    const ControlState after = *now;
    // The snapshot is updated before the primaries are changed, so changes those writes cause
    // report against the new value.
    aliasSnapshot_[key] = after;
    auto [first, last] = registry_.Aliases().equal_range(key);
    std::vector<std::string> primaries;
    // Primaries are copied out first; the Change calls below can re-enter OnControlChanged for the
    // primaries while the loop runs.
    for (auto it = first; it != last; ++it) primaries.push_back(it->second);
    for (const std::string& primary : primaries) {
        set.Change(primary, [&](ControlState& c) {
            // Shown and enabled always follow the key (what shaping sets);
            // the other fields only when the key's value changed.
            c.visible = after.visible;
            c.enabled = after.enabled;
            if (before.checked != after.checked) c.checked = after.checked;
            if (before.text != after.text) c.text = after.text;
            if (before.items != after.items) c.items = after.items;
            if (before.itemIndex != after.itemIndex) c.itemIndex = after.itemIndex;
            if (before.color != after.color) c.color = after.color;
            if (before.fontColor != after.fontColor) c.fontColor = after.fontColor;
        });
    }
}

// Pushes a "menu:" key's state onto every action recorded under its caption, and carries two side
// effects: the tab size for "TOP MENU ON/OFF", and the "Admin" page for "Export memory".
void ConfiguratorWindow::ApplyMenuKey(const std::string& key) {
    const ControlState* s = cfg_.Controls().Find(key);
    if (!s) return;
    // substr(5) drops the five characters of "menu:", so "menu:Tiltás" looks up "Tiltás".
    auto [first, last] = actions_.equal_range(key.substr(5));
    for (auto it = first; it != last; ++it) {
        QAction* a = it->second;
        a->setVisible(s->visible);
        a->setEnabled(s->enabled);
        if (a->isCheckable() && a->isChecked() != s->checked) {
            // The blocker stops the action from emitting its signals while the tick is set from
            // the state, so applying the core's tick is not taken for a user's action.
            const QSignalBlocker block(a);
            a->setChecked(s->checked);
        }
    }
    // A ticked item means full-size tabs, an unticked one shrunk tabs.
    if (key == "menu:TOP MENU ON/OFF") SetTabsShrunk(!s->checked);
    // The advanced mode that offers "Export memory" offers the "Admin" page too.
    if (key == "menu:Export memory") {
        const bool on = s->visible;
        const ControlState* admin = cfg_.Controls().Find("page:Admin");
        // Written only when it differs, since the write runs ApplyPageKey through
        // OnControlChanged.
        if (!admin || admin->visible != on) cfg_.Controls().SetVisible("page:Admin", on);
    }
}

void ConfiguratorWindow::ApplyExtraState(const std::string& name) {
    // Values the generic binding does not carry: spin values and the
    // captions of the check lists.
    const ControlState* s = cfg_.Controls().Find(name);
    // A name with no state changes nothing; every widget bearing the name is visited, since
    // several can share it.
    if (!s) return;
    const QString qname = Q(name);
    for (QWidget* w : findChildren<QWidget*>(qname)) {
        if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            bool ok = false;
            // The text is trimmed before parsing, so " 12 " sets 12; text that is not a whole
            // number leaves the spin box as it is.
            const int v = Q(s->text).trimmed().toInt(&ok);
            if (ok && spin->value() != v) {
                // Blocked, so setting the value does not report an edit back.
                const QSignalBlocker block(spin);
                spin->setValue(v);
            }
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            // Captions are copied only when the state has exactly as many items as the list, so a
            // list of another length is left as it is.
            if (s->items.size() == static_cast<size_t>(list->count())) {
                for (int i = 0; i < list->count(); ++i) list->item(i)->setText(Q(s->items[static_cast<size_t>(i)]));
            }
        }
    }
}

// ---------------------------------------------------------------- navigation

void ConfiguratorWindow::SelectMenuButton(const std::string& name) {
    // All menu buttons lose their colour before the chosen one is marked, so only one is ever
    // selected.
    ControlSet& set = cfg_.Controls();
    for (QPushButton* b : menuButtons_) set.SetColor(b->objectName().toStdString(), kNoColor);
    set.SetColor(name, kSelectedColor);
    // The "Hangok" button gives the first input's slot label its colour back.
    if (name == "MENUSEL6") set.SetFontColor("VoiceLabel2", kNoColor);
    // operator[] returns an empty caption for a button with no page, and then only the colours
    // change.
    const std::string caption = buttonPage_[name];
    PageRegistry::Page* p = caption.empty() ? nullptr : registry_.FindPage(caption);
    if (!p) return;
    const int index = pages_->indexOf(p->page);
    if (index < 0) return;
    const bool changed = pages_->currentIndex() != index;
    pages_->setCurrentIndex(index);
    // When the index changes, the currentChanged connection made in WireSelectors reports the
    // page; otherwise no signal fires, so PageShown is emitted here.
    if (!changed) emit PageShown(Q(caption));  // a click on the current page shows it again
}

// Clears the hover colour from every button that is neither selected nor plain, then paints the
// named button in the hover colour unless it is the selected one. An empty name only clears.
void ConfiguratorWindow::HoverMenuButton(const std::string& name) {
    ControlSet& set = cfg_.Controls();
    for (QPushButton* b : menuButtons_) {
        const std::string n = b->objectName().toStdString();
        const ControlState* s = set.Find(n);
        if (s && s->color != kSelectedColor && s->color != kNoColor) set.SetColor(n, kNoColor);
    }
    if (name.empty()) return;
    const ControlState* s = set.Find(name);
    if (!s || s->color != kSelectedColor) set.SetColor(name, kHoverColor);
}

// Paints the selector of the chosen sub-page and clears the others of the same page control, then
// makes its page current, emitting PageShown itself when the page was already current.
void ConfiguratorWindow::SelectPanel(PageRegistry::Page& page) {
    ControlSet& set = cfg_.Controls();
    for (PageRegistry::Page& q : registry_.Pages()) {
        if (q.tabs == page.tabs && q.selector && &q != &page) set.SetColor(q.selector->objectName().toStdString(), kNoColor);
    }
    if (page.selector) set.SetColor(page.selector->objectName().toStdString(), kSelectedColor);
    const bool changed = page.tabs->currentWidget() != page.page;
    page.tabs->setCurrentWidget(page.page);
    if (!changed) emit PageShown(Q(page.caption));
}

// Refuses sub-pages and unknown captions. A page with a menu button is shown through that button;
// a page without one is made current with every menu button cleared.
bool ConfiguratorWindow::ShowPage(const std::string& caption) {
    PageRegistry::Page* p = registry_.FindPage(caption);
    if (!p || !p->parent.empty()) return false;
    for (const auto& [button, page] : buttonPage_) {
        if (page == caption) {
            // buttonPage_ is sorted by button name, so the first button leading to the page is
            // taken.
            SelectMenuButton(button);
            return true;
        }
    }
    ControlSet& set = cfg_.Controls();
    for (QPushButton* b : menuButtons_) set.SetColor(b->objectName().toStdString(), kNoColor);
    // Changing the current widget fires currentChanged, which repaints the page links and reports
    // PageShown.
    pages_->setCurrentWidget(p->page);
    return true;
}

// An empty parent accepts the first sub-page of that caption under any parent.
bool ConfiguratorWindow::ShowSubPage(const std::string& caption, const std::string& parent) {
    PageRegistry::Page* p = nullptr;
    for (PageRegistry::Page& q : registry_.Pages()) {
        if (q.caption == caption && !q.parent.empty() && (parent.empty() || q.parent == parent)) {
            p = &q;
            break;
        }
    }
    if (!p) return false;
    // The pages holding it first.
    PageRegistry::Page* holder = registry_.FindPage(p->parent);
    if (holder && holder->parent.empty()) {
        ShowPage(holder->caption);
    } else if (holder) {
        ShowSubPage(holder->caption, holder->parent);
    }
    // Pages with a selector are selected through it so its colour follows; the rest are made
    // current directly.
    if (p->selector) {
        SelectPanel(*p);
    } else {
        p->tabs->setCurrentWidget(p->page);
    }
    return true;
}

std::string ConfiguratorWindow::CurrentPage() const {
    // Returns the caption of the top-level page now current, or an empty string when none matches.
    for (const PageRegistry::Page& p : registry_.Pages())
        if (p.parent.empty() && p.page == pages_->currentWidget()) return p.caption;
    return {};
}

std::string ConfiguratorWindow::CurrentSubPage(const std::string& parent) const {
    // Returns the current page of the first sub-page control under parent, or an empty string.
    for (const PageRegistry::Page& p : registry_.Pages())
        if (p.parent == parent && p.page == p.tabs->currentWidget()) return p.caption;
    return {};
}

// An empty parent matches top-level pages only. The first matching entry decides, and its page
// counts as offered when its tab is present and visible.
bool ConfiguratorWindow::PageOffered(const std::string& caption, const std::string& parent) const {
    for (const PageRegistry::Page& p : registry_.Pages()) {
        if (p.caption != caption || (!parent.empty() && p.parent != parent)) continue;
        if (parent.empty() && !p.parent.empty()) continue;
        const int index = p.tabs->indexOf(p.page);
        return index >= 0 && p.tabs->isTabVisible(index);
    }
    return false;
}

// Lists every page the user can actually end up viewing, as (parent, caption) pairs. A page with
// offered sub-pages is replaced by those sub-pages, recursively. For example, top-level "X" with
// offered sub-pages "a" and "b" gives ("X","a") and ("X","b"), while a top-level "Y" with none
// gives ("","Y").
std::vector<std::pair<std::string, std::string>> ConfiguratorWindow::OfferedViews() const {
    std::vector<std::pair<std::string, std::string>> out;
    // Depth-first: a page with offered sub-pages is shown through them.
    std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& parent,
                                                                          const std::string& caption) {
        // Only offered sub-pages count, so a page whose sub-pages are all hidden is listed itself.
        bool any = false;
        for (const PageRegistry::Page& q : registry_.Pages()) {
            if (q.parent != caption || !PageOffered(q.caption, q.parent)) continue;
            any = true;
            walk(caption, q.caption);
        }
        if (!any) out.emplace_back(parent, caption);
    };
    for (const PageRegistry::Page& p : registry_.Pages()) {
        if (p.parent.empty() && PageOffered(p.caption)) walk(std::string(), p.caption);
    }
    return out;
}

// Also keeps tabsShrunk_ for UpdatePageLinks and WayIn, and mirrors the state onto the "TOP MENU
// ON/OFF" tick, which is ticked when the tabs are full size.
void ConfiguratorWindow::SetTabsShrunk(bool shrunk) {
    tabsShrunk_ = shrunk;
    pages_->tabBar()->setStyleSheet(shrunk ? QString::fromLatin1(kShrunkTabs) : QString());
    // The tab bar is told its size hint changed, so the page control lays out the new tab height.
    pages_->tabBar()->updateGeometry();
    UpdatePageLinks();
    if (QAction* a = MenuAction("TOP MENU ON/OFF")) {
        // Blocked, so setting the tick does not emit the action's signals back.
        const QSignalBlocker block(a);
        a->setChecked(!shrunk);
    }
}

// Returns null for a caption that was never added to a menu.
QAction* ConfiguratorWindow::MenuAction(const std::string& caption) const {
    auto it = actions_.find(caption);
    return it == actions_.end() ? nullptr : it->second;
}

// An item is offered only when it is visible and enabled and, when it belongs to a menu, that
// menu's title is visible and enabled too.
bool ConfiguratorWindow::MenuItemOffered(const std::string& caption) const {
    const QAction* a = MenuAction(caption);
    if (!a || !a->isVisible() || !a->isEnabled()) return false;
    const auto* menu = qobject_cast<const QMenu*>(a->parent());
    return !menu || (menu->menuAction()->isVisible() && menu->menuAction()->isEnabled());
}

// Calls apply now and again on each change of the item or of its menu's title action, with whether
// the item is offered. The connections last as long as receiver. An unknown caption gets a single
// apply(false) and no connections.
void ConfiguratorWindow::FollowMenuItem(const std::string& caption, QObject* receiver,
                                        std::function<void(bool offered)> apply) {
    QAction* a = MenuAction(caption);
    if (!a) {
        apply(false);
        return;
    }
    // The caption is captured by value, so the hook keeps working after the caller's string is
    // gone.
    auto update = [this, caption, apply] { apply(MenuItemOffered(caption)); };
    connect(a, &QAction::changed, receiver, update);
    if (auto* menu = qobject_cast<QMenu*>(a->parent())) connect(menu->menuAction(), &QAction::changed, receiver, update);
    update();
}

// ---------------------------------------------------------------- events

void ConfiguratorWindow::Refresh() {
    // Polled every 200 ms while shown: Greek set visibility, language ticks, status panel texts,
    // the demo label and the title.
    if (greekAction_) {
        // Advanced mode offers "Export memory"; it offers the Greek set too.
        const ControlState* advanced = cfg_.Controls().Find("menu:Export memory");
        // The Greek item shows exactly when "Export memory" is visible in the set.
        greekAction_->setVisible(advanced && advanced->visible);
    }
    for (QAction* a : languageActions_) {
        const ControlState* state = cfg_.Controls().Find(a->objectName().toStdString());
        // A language with no state in the set is shown unticked.
        const bool on = state && state->checked;
        if (a->isChecked() != on) {
            const QSignalBlocker block(a);
            a->setChecked(on);
        }
    }
    for (size_t i = 0; i < panels_.size(); ++i) {
        const QString text = QString::fromStdString(cfg_.StatusPanels[i]);
        // Texts are set only when they differ, so polling does not repaint unchanged labels.
        if (panels_[i]->text() != text) panels_[i]->setText(text);
    }
    if (auto* mode = findChild<QLabel*>(QStringLiteral("ModeText"))) mode->setVisible(cfg_.DemoMode);
    // The caption is completed once the window is in use (the languages take
    // the design caption of a window not yet shown).
    if (isVisible()) UpdateTitle();
}

// Builds "<caption> <version> - <product>" from the caption, the firmware panel text and the
// product. The "Firmware: " prefix is tried before "Firmware:", so the space goes with it. For
// example, caption "Cfg", panel "Firmware:X1" and product "P" give "Cfg X1 - P". An empty version
// becomes "?", and the " - product" part is left out when the product is empty.
std::string ConfiguratorWindow::TitleFor(const std::string& caption, const std::string& firmwarePanel,
                                         const std::string& product) {
    std::string version = firmwarePanel;
    for (const char* prefix : {"Firmware: ", "Firmware:"}) {
        if (version.starts_with(prefix)) {
            version.erase(0, std::string(prefix).size());
            break;
        }
    }
    if (version.empty()) version = "?";
    std::string title = caption;
    // A separating space is added only when the caption does not already end in one.
    if (!title.empty() && title.back() != ' ') title += ' ';
    title += version;
    if (!product.empty()) title += " - " + product;
    return title;
}

void ConfiguratorWindow::UpdateTitle() {
    // The caption in the language of the texts, followed by the firmware the
    // device told and its product.
    const QString title = Q(TitleFor(Tr("TQ7Form1|", kDesignTitle), cfg_.StatusPanels[2], cfg_.ProductText()));
    // Set only on a change, since Refresh calls this five times a second.
    if (windowTitle() != title) setWindowTitle(title);
}

// The base class runs first; then the window fits the screen once, is refreshed and starts
// polling.
void ConfiguratorWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FitToScreen();
    Refresh();
    refresh_->start();
}

void ConfiguratorWindow::FitToScreen() {
    // Once, on the first show on a screen (an image rendered off the screen
    // keeps the default size).
    if (fitted_ || testAttribute(Qt::WA_DontShowOnScreen)) return;
    fitted_ = true;
    const QScreen* s = screen();
    if (!s) return;
    const QRect available = s->availableGeometry();
    QSize frame = frameGeometry().size() - size();
    // Before the window manager frames the window, an 8 by 32 pixel frame is assumed.
    if (frame.height() <= 0) frame = QSize(8, 32);  // not framed yet: a usual title bar
    const QSize room = available.size() - frame;
    // Example: an available area of 1920x1040 with an 8x32 frame leaves 1912x1008, so a 2000x1100
    // window shrinks to 1912x1008, though never below its layouts' minimum size hint.
    const QSize fitted = size().boundedTo(room).expandedTo(minimumSizeHint());
    if (fitted != size()) resize(fitted);
}

QRect ConfiguratorWindow::PlaceOnScreen(const QRect& available, const QSize& frame, const QPoint& at,
                                        const QSize& wanted, const QSize& minimum) {
    // The whole window, its title bar and its status bar, on the screen: no
    // larger than the room the frame leaves (unless its layouts need more),
    // and moved in where it would reach past the screen's edge.
    const QSize size = wanted.boundedTo(available.size() - frame).expandedTo(minimum);
    // The frame is added back to get the outer size that must fit on the screen.
    const QSize outer = size + frame;
    // Example: an available area from x 0 to 1919 and an outer width of 1000 allow x up to 920, so
    // a window at x 1200 moves to 920. When the window is wider than the screen, max keeps the
    // bound at the left edge.
    const int x = std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - outer.width()));
    const int y = std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height()));
    return QRect(QPoint(x, y), outer);
}

// Resizes while keeping the framed window on its screen. Off-screen rendering and windows without
// a screen take the wanted size as it is.
void ConfiguratorWindow::ResizeOnScreen(const QSize& wanted) {
    const QScreen* s = screen();
    if (!s || testAttribute(Qt::WA_DontShowOnScreen)) {
        resize(wanted);
        return;
    }
    QSize frame = frameGeometry().size() - size();
    if (frame.height() <= 0) frame = QSize(8, 32);  // not framed yet: a usual title bar
    // The layouts take a new font first: the window is never smaller than
    // they need.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Posted layout requests are processed just before this, so minimumSizeHint already reflects
    // the new font when the placement is computed.
    const QRect placed = PlaceOnScreen(s->availableGeometry(), frame, frameGeometry().topLeft(), wanted, minimumSizeHint());
    // resize takes the client size, so the frame is subtracted from the placed outer rectangle.
    resize(placed.size() - frame);
    // The window is moved only when the placement actually moved it.
    if (placed.topLeft() != frameGeometry().topLeft()) move(placed.topLeft());
}

// Both timers stop on hide, so neither polling nor the strip animation runs while the window is
// not shown.
void ConfiguratorWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    refresh_->stop();
    stripTimer_->stop();
}

// Restarts the strip from one pixel, in the selected colour, raised above the central widget's
// other children so the layout does not cover it.
void ConfiguratorWindow::StartStrip() {
    cfg_.Controls().SetColor(kStartStrip, kSelectedColor);
    stripWidth_ = 1;
    strip_->setGeometry(0, 0, 1, 5);
    strip_->raise();
    stripTimer_->start();
}

// True while the strip is still growing.
bool ConfiguratorWindow::StripRunning() const { return stripTimer_->isActive(); }

// Each tick widens the strip by 20 pixels until it reaches or passes the window width, then clamps
// it to the width and stops. For a 1000-pixel window the widths run 1, 21, …, 981, 1001, and the
// next tick stops the timer and sets the strip to 1000.
void ConfiguratorWindow::StripTick() {
    const int full = width();
    if (full > stripWidth_) {
        stripWidth_ += 20;
        strip_->setGeometry(0, 0, stripWidth_, 5);
    } else {
        stripTimer_->stop();
        strip_->setGeometry(0, 0, full, 5);
    }
}

// Once the strip has finished, it keeps the window's full width through later resizes; a strip
// still at one pixel or still growing is left alone.
void ConfiguratorWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A strip that has run out follows the window's width.
    if (!stripTimer_->isActive() && strip_->width() > 1) strip_->setGeometry(0, 0, width(), 5);
}

// The MayClose hook can veto the close. After an accepted close, OnClosed runs from the event loop
// once the close event has been handled, and it is checked again at that moment in case it was
// cleared.
void ConfiguratorWindow::closeEvent(QCloseEvent* event) {
    if (MayClose && !MayClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (OnClosed) QTimer::singleShot(0, this, [this] { if (OnClosed) OnClosed(); });
}

// Watches the menu buttons, the central widget and the menu column. Moving over or entering a menu
// button paints its hover colour; moving over anything else that is watched clears it. Entering a
// widget that is not a menu button changes nothing, and every event still goes on to the base
// class.
bool ConfiguratorWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        auto* b = qobject_cast<QPushButton*>(watched);
        if (b && std::find(menuButtons_.begin(), menuButtons_.end(), b) != menuButtons_.end()) {
            HoverMenuButton(b->objectName().toStdString());
        } else if (event->type() == QEvent::MouseMove) {
            // Only a move clears the hover colour, so entering the column from a button does not
            // drop the button's hover before the pointer moves.
            HoverMenuButton(std::string());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Moves over the window's own area, outside the watched widgets, also clear the hover colour.
void ConfiguratorWindow::mouseMoveEvent(QMouseEvent* event) {
    HoverMenuButton(std::string());
    QMainWindow::mouseMoveEvent(event);
}

}  // namespace morvane
