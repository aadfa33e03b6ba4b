/*
 * Builds the settings pages of the configurator window. PageFactory appends main pages to the main
 * tab widget and nests inner page controls in them. Each inner control has a row of flat selector
 * panels above a tab widget whose tab bar is hidden, and holds sub-pages and sub-tabs. Every page
 * is registered in the PageRegistry under its caption, parent and keys. The Build functions fill
 * the pages with Form rows whose objectNames are the control names the settings binding looks up.
 * BuildSettingsPages runs the basic pages, then the channel pages, and calls FinishCaptions last,
 * so captions are counted over every page.
 */
#include "gui/configurator/settings_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/host/qt_text.h"

namespace morvane {

// ---------------------------------------------------------------- factory

namespace {
// A page that has a control name of its own ("TabSheet26") carries it.
void NameAfterKeys(QWidget* page, const std::vector<std::string>& keys) {
    // Any key starting with "TabSheet" names the page, the last one winning; with keys
    // {"TabSheet26", "page:TabSheet26"} the page is named "TabSheet26".
    for (const std::string& k : keys)
        if (k.starts_with("TabSheet")) page->setObjectName(QString::fromStdString(k));
}
}  // namespace

PageFactory::PageFactory(PageRegistry& registry, QTabWidget* mainPages) : reg_(registry), main_(mainPages) {}

// Gives the page a zero-margin vertical layout holding a frameless, resizable scroll area. It
// returns the scroll area's content widget, which has its own vertical layout with the given
// margins; the page must not have a layout yet.
QWidget* PageFactory::Scrolled(QWidget* page, int margin) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(4);
    scroll->setWidget(content);
    // The viewport shows the page's own background.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    outer->addWidget(scroll);
    return content;
}

// Appends a tab to the main page control, registers it with an empty parent and returns its
// scrolled content (margin 4), on which Row and Inner rely for the vertical layout.
QWidget* PageFactory::MainPage(const std::string& caption, std::vector<std::string> extraKeys) {
    auto* page = new QWidget;
    main_->addTab(page, QString::fromStdString(caption));
    NameAfterKeys(page, extraKeys);
    reg_.AddPage(caption, std::string(), main_, page, std::move(extraKeys));
    return Scrolled(page, 4);
}

// The page must be a content widget with a vertical layout, as MainPage returns. The selector row
// goes on top and the tabs take the remaining height; the tabs' own bar is hidden, so the selector
// panels added by SubPage are the visible choice.
InnerPages PageFactory::Inner(QWidget* page, const std::string& parentCaption) {
    InnerPages inner;
    inner.parent = parentCaption;
    inner.selectorRow = new QWidget(page);
    inner.selectors = new QHBoxLayout(inner.selectorRow);
    inner.selectors->setContentsMargins(0, 0, 0, 0);
    inner.selectors->setSpacing(3);
    inner.tabs = new QTabWidget(page);
    inner.tabs->tabBar()->hide();
    inner.tabs->setDocumentMode(true);
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    layout->addWidget(inner.selectorRow);
    layout->addWidget(inner.tabs, 1);
    return inner;
}

// Adds a scrolled sub-page (margin 2) and a flat selector panel named panelName that shares the
// selector row equally with the other panels.
QWidget* PageFactory::SubPage(InnerPages& inner, const std::string& caption, const char* panelName,
                              const QString& panelCaption, std::vector<std::string> extraKeys) {
    auto* page = new QWidget;
    inner.tabs->addTab(page, QString::fromStdString(caption));
    NameAfterKeys(page, extraKeys);
    QWidget* content = Scrolled(page, 2);
    auto* panel = new QPushButton(panelCaption, inner.selectorRow);
    panel->setObjectName(QString::fromUtf8(panelName));
    panel->setFlat(true);
    panel->setAutoFillBackground(true);
    panel->setMinimumHeight(40);
    panel->setMinimumWidth(60);
    panel->setToolTip(panelCaption);
    inner.selectors->addWidget(panel, 1);
    // The panel's name joins the page's keys, so a change of the panel's key shows or hides the
    // page too.
    extraKeys.push_back(panelName);
    PageRegistry::Page& p = reg_.AddPage(caption, inner.parent, inner.tabs, page, std::move(extraKeys));
    p.selector = panel;
    return content;
}

// Unlike SubPage, the tab gets no scroll area and no selector; the page itself is returned with a
// 2-pixel margin layout.
QWidget* PageFactory::SubTab(QTabWidget* tabs, const std::string& parent, const std::string& caption,
                             std::vector<std::string> extraKeys) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    tabs->addTab(page, QString::fromStdString(caption));
    reg_.AddPage(caption, parent, tabs, page, std::move(extraKeys));
    return page;
}

// The page must carry a QVBoxLayout, as the content of MainPage, SubPage and SubTab does; the row
// takes the spare height.
QHBoxLayout* PageFactory::Row(QWidget* page) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    qobject_cast<QVBoxLayout*>(page->layout())->addLayout(row, 1);
    return row;
}

// A top-aligned plain widget; a Form built on it fills it with its grid.
QWidget* PageFactory::Column(QHBoxLayout* row, int stretch) {
    auto* w = new QWidget;
    row->addWidget(w, stretch, Qt::AlignTop);
    return w;
}

// ---------------------------------------------------------------- tables

const std::vector<std::string>& MainPageCaptions() {
    // Built once on first use; the returned reference stays valid for the program's life.
    static const std::vector<std::string> captions = {
        "Admin",   "Alapadatok", "Telefonszámok", "Bejövő telefoszámok", "Bemenetek", "Kimenet",
        "Be5",     "Be6",        "Be7",           "Be8",                 "Hangok",    "Tápmonitor",
        "Életjel", "Egyéb",      "Hőméséklet",    "GPS",                 "Sebesség",  "Emelés",
        "CID/SMS", "Távfelügyelet", "Vonalszimulátor", "Anti-Jammer",    "Nyitás/zárás", "TabSheet42"};
    return captions;
}

const std::vector<MenuButtonInfo>& MenuButtons() {
    // Where not empty, the third string of each entry is a caption listed in MainPageCaptions;
    // MENUSEL11 has neither label nor page.
    static const std::vector<MenuButtonInfo> buttons = {
        {"MENUSEL1", "Alapadatok - 1", "Alapadatok", true},
        {"MENUSEL2", "Telefonszámok - 2", "Telefonszámok", true},
        {"MENUSEL3", "Vezérlő telefonszámok - 3", "Bejövő telefoszámok", true},
        {"MENUSEL4", "Bemenetek - 4", "Bemenetek", true},
        {"MENUSEL5", "Kimenetek - 5", "Kimenet", true},
        {"MENUSEL6", "Hangok - 6", "Hangok", true},
        {"MENUSEL7", "CID/SMS", "CID/SMS", false},
        {"MENUSEL8", "Tápmonitor - 8", "Tápmonitor", true},
        {"MENUSEL9", "Életjel küldés - 9", "Életjel", true},
        {"MENUSEL10", "Távfelügyelet - 10", "Távfelügyelet", true},
        {"MENUSEL11", "", "", false},
        {"MENUSEL12", "Élesit / Hatástalanit -12", "Nyitás/zárás", true},
        {"MENUSEL13", "Egyeb - 13", "Egyéb", true},
        {"MENUSEL14", "Vonalszimulator - 14", "Vonalszimulátor", true},
    };
    return buttons;
}

// The position in this list is the value of an input type combo: index 1 is the default of inputs
// 1 to 4, index 0 that of inputs 5 to 8.
const QStringList& InputTypes() {
    static const QStringList items = {Utf("00/ Nem használt"),         Utf("01/ 24h normál bemenet"),
                                      Utf("02/ Központi bemenet"),     Utf("03/ Központi késl. bemenet"),
                                      Utf("04/ Késletetet bemenet"),   Utf("05/ Ki/be kapcsolás")};
    return items;
}

// ---------------------------------------------------------------- pages

namespace {

// Several controls are created and then hidden, so they exist under their names for lookups by
// objectName without being shown.
void BuildAdmin(PageFactory& f) {
    QWidget* page = f.MainPage("Admin");
    QWidget* col = PageFactory::Column(PageFactory::Row(page));
    Form form(col, f.Registry());
    form.Title(Utf("Szerviz eszközök"));
    form.Button("AdminSave", Utf("Mentés fájlba"));
    form.Button("AdminOpen", Utf("Megnyitás fájlból"));
    form.Button("MemoryLoad", Utf("Memory load"));
    form.Button("EraseChip", Utf("Erase CHIP 25Q32"));
    form.Button("Button19", Utf("Modul állapotok"));
    QCheckBox* cid = form.Check("CheckBox14", Utf("Contact ID tábla küldése/olvasása"), true);
    cid->hide();
    // Sound and test buttons kept for service use.
    QPushButton* sound = form.Button("AdminSoundAll", Utf("SOUNDall"));
    sound->hide();
    QPushButton* test = form.Button("AdminTest", Utf("Test"));
    test->hide();
    // Hidden endpoint fields and the preset choice.
    QLineEdit* host = form.Edit("Edit10", Utf("Host:"), QString(), 63);
    QLineEdit* addr = form.Edit("Edit11", Utf("Cím:"), QString(), 45);
    QComboBox* preset = form.Combo("ComboBox14", Utf("Preset:"), {QString(), Utf("Preset 1")}, 0);
    // Form places the caption as a separate label, so the label is hidden too; CaptionOf gives
    // null when there is none.
    for (QWidget* w : std::initializer_list<QWidget*>{host, addr, preset}) w->hide();
    for (const char* n : {"Edit10", "Edit11", "ComboBox14"})
        if (QLabel* l = form.CaptionOf(n)) l->hide();
    form.Stretch();
}

void BuildCustomer(PageFactory& f) {
    QWidget* page = f.MainPage("Alapadatok");
    QWidget* col = PageFactory::Column(PageFactory::Row(page), 1);
    Form form(col, f.Registry());
    form.Title(Utf("Ügyfél adatok"));
    const char* captions[] = {"Ügyfél név:", "Telepítési cím:", "GSM telefonszám:", "Riasztóközpont típusa:",
                              "GSM átjelző típusa:", "Telepítés dátuma:"};
    // Names Edit2..Edit7: i = 0 gives "Edit2" with the first caption.
    for (int i = 0; i < 6; ++i) {
        QLineEdit* e = form.Edit(S(N("Edit", i + 2)).c_str(), Utf(captions[i]), QString(), 128);
        e->setMinimumWidth(420);
    }
    form.Stretch();
}

void BuildPhoneNumbers(PageFactory& f) {
    QWidget* page = f.MainPage("Telefonszámok");
    QWidget* col = PageFactory::Column(PageFactory::Row(page));
    Form form(col, f.Registry());
    form.Title(Utf("Telefonszámok"));
    // Fields MaskEdit1..MaskEdit8, each captioned "Telefonszám n:".
    for (int i = 1; i <= 8; ++i) {
        QLineEdit* e = form.Edit(S(N("MaskEdit", i)).c_str(), N("Telefonszám ", i, ":"), QString(), 16);
        // One optional digit or sign, then fifteen optional digits; blanks are spaces.
        e->setInputMask(QStringLiteral("#999999999999999; "));
        // Sixteen spaces fill the sixteen mask positions with the blank character.
        e->setText(QString(16, QLatin1Char(' ')));
        // The standard edit menu is replaced by the customContextMenuRequested signal.
        e->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    form.Stretch();
}

// A table whose column count follows the headers, with 20-pixel rows and single whole-row
// selection.
QTableWidget* Grid(QWidget* parent, const char* name, int rows, const QStringList& headers) {
    auto* t = new QTableWidget(rows, static_cast<int>(headers.size()), parent);
    t->setObjectName(QString::fromUtf8(name));
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->setDefaultSectionSize(20);
    t->verticalHeader()->setMinimumWidth(34);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    return t;
}

// A hidden progress bar running from 0 to 100 and starting at 0.
QProgressBar* Progress(QWidget* parent, const char* name) {
    auto* p = new QProgressBar(parent);
    p->setObjectName(QString::fromUtf8(name));
    p->setRange(0, 100);
    p->setValue(0);
    p->hide();
    return p;
}

// Three selector panels: Panel62 (own memory list), Panel63 (SIM phonebook), Panel64 (time zones).
void BuildIncoming(PageFactory& f) {
    QWidget* page = f.MainPage("Bejövő telefoszámok");
    InnerPages inner = f.Inner(page, "Bejövő telefoszámok");
    PageRegistry& reg = f.Registry();

    // Incoming number list.
    {
        QWidget* sub = f.SubPage(inner, "Saját memóriás", "Panel62", Utf("Saját memóriás"));
        QHBoxLayout* row = PageFactory::Row(sub);
        auto* left = new QWidget;
        row->addWidget(left, 1);
        auto* lv = new QVBoxLayout(left);
        lv->setContentsMargins(0, 0, 0, 0);
        auto* number = new QLabel(Utf("Number: "), left);
        number->setObjectName(QStringLiteral("LabelNumber"));
        lv->addWidget(number);
        // The table is created with its full 1000 rows up front.
        QTableWidget* grid = Grid(left, "NumberGrid", 1000, {Utf("Telefonszám"), Utf("Név")});
        grid->setColumnWidth(0, 150);
        lv->addWidget(grid, 1);
        QProgressBar* progress = Progress(left, "NumberListProgress");
        lv->addWidget(progress);

        QWidget* right = PageFactory::Column(row);
        Form form(right, reg);
        const char* boxes[] = {"OUT1 Control", "OUT2 Control", "OUT3 Control", "OUT4 Control",
                               "Open/Close",   "Voice menu / no code", "Direct DTMF Control"};
        // CONTR1..CONTR7 in the order of the captions; CONTR20 below has no caption, and CONTR23
        // starts disabled.
        for (int i = 0; i < 7; ++i) form.Check(S(N("CONTR", i + 1)).c_str(), Utf(boxes[i]), false);
        form.Combo("CONTR20", QString(),
                   {Utf("Everytime enabled"), Utf("Time Zona1"), Utf("Time Zona2"), Utf("Time Zona3")}, 0);
        form.Check("CONTR22", Utf("IN4 Everytime Disabled"), false);
        form.Check("CONTR23", Utf("IN3 Everytime Enabled"), false, false);
        form.Button("ButtonCopyAll", Utf("Copy Setting all phone number"));
        // These buttons are made without Form, so they get no caption labels; each row spans both
        // grid columns.
        auto* search = SpacedRow();
        auto* searchEdit = new QLineEdit(right);
        searchEdit->setObjectName(QStringLiteral("EditSearch"));
        auto* searchButton = new QPushButton(Utf("Keresés"), right);
        searchButton->setObjectName(QStringLiteral("ButtonSearch"));
        search->addWidget(searchEdit, 1);
        search->addWidget(searchButton);
        form.AddLayout(search);
        auto* rw = SpacedRow();
        auto* read = new QPushButton(Utf("Olvasás"), right);
        read->setObjectName(QStringLiteral("ListRead"));
        auto* write = new QPushButton(Utf("Írás"), right);
        write->setObjectName(QStringLiteral("ListWrite"));
        for (QPushButton* b : {read, write}) {
            b->setAutoFillBackground(true);
            b->setMinimumHeight(30);
            rw->addWidget(b);
        }
        form.AddLayout(rw);
        auto* files = SpacedRow();
        auto* save = new QPushButton(Utf("Fájlba mentés"), right);
        save->setObjectName(QStringLiteral("ListSaveFile"));
        auto* load = new QPushButton(Utf("Fájlból betöltés"), right);
        load->setObjectName(QStringLiteral("ListLoadFile"));
        files->addWidget(save);
        files->addWidget(load);
        form.AddLayout(files);
        form.Stretch();
    }
    // SIM phonebook.
    {
        const std::string caption = "SIM kártya számok (kompatibilitás régi modulokkal)";
        // The registry key uses the one-line caption, while the panel shows it on two lines.
        QWidget* sub = f.SubPage(inner, caption, "Panel63", Utf("SIM kártya számok\n(kompatibilitás régi modulokkal)"));
        QHBoxLayout* row = PageFactory::Row(sub);
        QTableWidget* grid = Grid(sub, "SimGrid", 11, {Utf("SIM"), Utf("Telefonszám"), Utf("Név")});
        grid->setColumnWidth(0, 60);
        grid->setColumnWidth(1, 170);
        row->addWidget(grid, 1);
        QWidget* right = PageFactory::Column(row);
        Form form(right, reg);
        form.Button("ButtonAddRow", Utf("Új sor hozzáadása"));
        form.Button("ButtonSimRead", Utf("Kiolvasás"));
        // Upload starts disabled.
        form.Button("ButtonSimWrite", Utf("Feltöltés"))->setEnabled(false);
        form.Button("SimSaveFile", Utf("Fájlba mentés"));
        form.Button("SimLoadFile", Utf("Fájlból betöltés"));
        form.Add(Progress(right, "SimProgress"));
        form.Stretch();
    }
    // Time zones.
    {
        QWidget* sub = f.SubPage(inner, "Time Zona", "Panel64", Utf("Time Zona"));
        QHBoxLayout* row = PageFactory::Row(sub);
        // Names are Tzona<z>hour, min, hour2 and min2; minutes step by 5 up to 55, so zone 2 ends
        // by default at 16:05 (Tzona2hour2 = 16, Tzona2min2 = 5).
        for (int z = 1; z <= 3; ++z) {
            QWidget* col = PageFactory::Column(row);
            Form form(col, reg);
            form.Title(N("Zona", z));
            form.Spin(S(N("Tzona", z, "hour")).c_str(), Utf("Kezdés óra:"), 8, 0, 23);
            form.Spin(S(N("Tzona", z, "min")).c_str(), Utf("Kezdés perc:"), 0, 0, 55, 5);
            form.Spin(S(N("Tzona", z, "hour2")).c_str(), Utf("Vége óra:"), 16, 0, 23);
            form.Spin(S(N("Tzona", z, "min2")).c_str(), Utf("Vége perc:"), 5, 0, 55, 5);
        }
        // The stretch keeps the three zone columns packed to the left.
        row->addStretch(1);
    }
}

// One input channel (inputs 1..4 and tamper) on its sub-page.
void InputChannel(QWidget* sub, PageRegistry& reg, int n, const char* textName, const QString& text) {
    // Names derive from n: n = 9 for tamper gives ComboBox9, BE9inv, SMSst9, VOICEst9 and
    // Speaker9.
    QHBoxLayout* row = PageFactory::Row(sub);
    QWidget* left = PageFactory::Column(row);
    QWidget* right = PageFactory::Column(row, 1);
    Form a(left, reg);
    a.Combo(S(N("ComboBox", n)).c_str(), Utf("Bemenet Típusa:"), InputTypes(), 1);
    a.Radio(S(N("BE", n, "inv")).c_str(), QString(), {Utf("Alaphelyzetben zárt"), Utf("Alaphelyzetben nyitott")},
            0);
    a.Edit(textName, Utf("SMS szöveg:"), text, 32);
    a.Recipients(S(N("SMSst", n)).c_str(), S(N("VOICEst", n)).c_str());
    a.Stretch();
    Form b(right, reg);
    b.Title(Utf("Beállítások"));
    // Channel pages of the inputs never preset the restore report.
    ChannelOptions(b, n, false);
    if (n == 1) b.Check("CheckEgyeb2_0", Utf("Automatikus riasztás bekapcsoláskor"), false);
    auto* speaker = new QPushButton(Utf("\u266B Hangüzenet"), right);
    speaker->setObjectName(QStringLiteral("Speaker%1").arg(n));
    speaker->setToolTip(Utf("Hangok"));
    // A fixed size keeps the button from stretching across the row that Add spans.
    speaker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b.Add(speaker);
    b.Stretch();
}

void BuildInputs(PageFactory& f) {
    QWidget* page = f.MainPage("Bemenetek");
    InnerPages inner = f.Inner(page, "Bemenetek");
    PageRegistry& reg = f.Registry();
    const char* textNames[] = {"riasztas", "riasztas2", "riasztas3", "riasztas4"};
    for (int n = 1; n <= 4; ++n) {
        const std::string caption = "Bemenet " + std::to_string(n) + ".";
        // Inputs 1 to 4 get panels Panel56..Panel59 and keys "page:Bemenet n.".
        QWidget* sub = f.SubPage(inner, caption, S(N("Panel", 55 + n)).c_str(), QString::fromStdString(caption));
        // The default SMS text for n = 3 is "3 bemenet riasztas".
        InputChannel(sub, reg, n, textNames[n - 1], N("", n, " bemenet riasztas"));
    }
    QWidget* tamper = f.SubPage(inner, "Tamper", "Panel60", Utf("Tamper"));
    InputChannel(tamper, reg, 9, "riasztas9", Utf("Belső szabotázs riasztás"));

    QWidget* more = f.SubPage(inner, "More settings", "Panel61", Utf("More settings"));
    QHBoxLayout* row = PageFactory::Row(more);
    Form a(PageFactory::Column(row), reg);
    a.Spin("SpinEdit15", Utf("Belépési késleltetés:"), 30, 2, 255);
    a.Spin("SpinEdit16", Utf("Kilépési késleltetés:"), 60, 2, 255);
    a.Edit("Edit8", Utf("Bemenet visszaállás szöveg:"), Utf("Visszaallas:"), 32);
    a.Spin("SpinEdit4", Utf("Csöngetési idő [mp.]:"), 30, 3, 180);
    a.Spin("SpinEdit5", Utf("Max. hivásismétlések száma:"), 50, 1, 180);
    a.Spin("SpinEdit18", Utf("Max beszélgetési idő:"), 90, 1, 255);
    a.Check("CheckEgyeb1", Utf("Körhívás funció"), false);
    a.Spin("SpinEdit21", Utf("Time between calls:"), 0, 0, 255);
    a.Spin("SpinEdit22", Utf("Time between round calls:"), 0, 0, 255);
    a.Stretch();
    row->addStretch(1);
}

// The index is the output type value: OUT1 defaults to 2, the others to 0.
const QStringList& OutputTypes() {
    static const QStringList items = {Utf("Egyállapotú időzített (MONO)"), Utf("Kétállapotú (BI)"),
                                      Utf("Élesítés a kimeneten"),         Utf("GSM hiba"),
                                      Utf("Sikertelen SMS"),               Utf("PSTN Hiba")};
    return items;
}

void BuildOutputs(PageFactory& f) {
    QWidget* page = f.MainPage("Kimenet");
    InnerPages inner = f.Inner(page, "Kimenet");
    // The selector row gets a name so it can be found by objectName.
    inner.selectorRow->setObjectName(QStringLiteral("OutputChooser"));
    PageRegistry& reg = f.Registry();
    for (int n = 1; n <= 4; ++n) {
        // Outputs 1 to 4 get panels Panel51..Panel54.
        QWidget* sub = f.SubPage(inner, "OUT" + std::to_string(n), S(N("Panel", 50 + n)).c_str(), N("OUT", n));
        QHBoxLayout* row = PageFactory::Row(sub);
        Form a(PageFactory::Column(row), reg);
        a.Title(N("OUT", n));
        a.Combo(S(N("ComboKi", n)).c_str(), Utf("Kimenet típusa:"), OutputTypes(), n == 1 ? 2 : 0);
        // OUT1 allows up to 65000, the other outputs up to 65535.
        QSpinBox* time = a.Spin(S(N("SpinKI", n)).c_str(), Utf("Idő:"), 3, 1, n == 1 ? 65000 : 65535);
        // The unit of the time beside it.
        auto* unit = new QComboBox;
        unit->setObjectName(N("KI", n, "SECMIN"));
        unit->addItems({Utf("Sec"), Utf("Min")});
        unit->setCurrentIndex(0);
        unit->setMinimumWidth(90);
        // The unit combo sits on the time's row, right after the spin box.
        a.Beside(unit);
        if (n == 1) {
            time->setEnabled(false);
            unit->setEnabled(false);
        }
        a.Check(S(N("CheckBox1KI", n)).c_str(), Utf("Bejövő híváskor vezérlés"), n == 1);
        a.Check(S(N("CheckBox2KI", n)).c_str(), Utf("Riasztáskor vezérlés"), false);
        // Checked and enabled only for OUT1; disabled and unchecked for the other outputs.
        a.Check(S(N("CheckBox3KI", n)).c_str(), Utf("Hivószámazonosítással vezérlés"), n == 1, n == 1);
        if (n == 1) a.Check("CheckBox5KI1", Utf("SMS sending, output change"), false);
        if (n == 2) {
            a.Check("CheckEgyeb2_7", Utf("Halvoret call active"), false)->hide();
            a.Button("TestCall", Utf("Test CALL"))->hide();
        }
        a.Button(S(N("TestKI", n)).c_str(), Utf("Teszt"));
        a.Stretch();
        row->addStretch(1);
    }
    // The TabSheet26 key also names this page through NameAfterKeys.
    QWidget* more = f.SubPage(inner, "More settings", "Panel55", Utf("More settings"),
                              {"TabSheet26", "page:TabSheet26"});
    // The inputs' "More settings" owns the plain key.
    if (PageRegistry::Page* p = reg.FindPage("More settings", "Kimenet")) p->keys[0] = "page:Kimenet/More settings";
    QHBoxLayout* row = PageFactory::Row(more);
    Form a(PageFactory::Column(row), reg);
    // Index -1 starts the combo with no choice selected.
    QComboBox* panel = a.Combo("ComboBox15", Utf("Bővítőpanel típusa"),
                               {Utf("Kimeneti bővítő panel"), Utf("Központi bővítő panel"), Utf("BUS bővítő")}, -1);
    // The alias covers the combo and its caption label, so a change of the key reaches both.
    reg.AddAlias("ExtensionPanelType", "ComboBox15");
    reg.AddAlias("ExtensionPanelType", "ComboBox15Label");
    (void)panel;
    a.Check("CheckBox12", Utf("Élesítés impulzussal"), false, false);
    a.Check("CheckBox2", Utf("SMS and CALL"), false, false);
    a.Check("CheckOutputSave", Utf("Kimenet mentése memóriába"), false)->hide();
    a.Stretch();
    row->addStretch(1);
}

void BuildExtraInputs(PageFactory& f) {
    for (int n = 5; n <= 8; ++n) {
        // Each main page Be5..Be8 also answers to "page:Bemenet n.", the same key form as the
        // sub-pages of inputs 1 to 4.
        QWidget* page = f.MainPage("Be" + std::to_string(n), {"page:Bemenet " + std::to_string(n) + "."});
        QHBoxLayout* row = PageFactory::Row(page);
        Form a(PageFactory::Column(row), f.Registry());
        a.Title(N("Bemenet ", n, "."));
        a.Combo(S(N("Be", n, "Type")).c_str(), Utf("Bemenet Típusa:"), InputTypes(), 0);
        a.Edit(S(N("Be", n, "Text")).c_str(), Utf("SMS szöveg:"), N("", n, " bemenet riasztas"), 32);
        a.Recipients(S(N("Be", n, "Sms")).c_str(), S(N("Be", n, "Voice")).c_str());
        a.Stretch();
        row->addStretch(1);
    }
}

}  // namespace

// Check names are "best" followed by n*10 plus the bit: n = 1 gives best11 and best13..best17 (no
// best12), and n = 9 gives best91..best97.
void ChannelOptions(Form& form, int n, bool restoreReport) {
    const char* caps[] = {"Visszaállásról is SMS/hívás", "Szirénahang", "Hangüzenet küldése",
                          "Távfelügyelet értesítés", "Híváskor nem kell felvenni!", "DTMF nyugtázás híváskor"};
    const int bits[] = {1, 3, 4, 5, 6, 7};
    for (int i = 0; i < 6; ++i) {
        // The siren (bit 3) is always preset on; the restore report (bit 1) only when
        // restoreReport is set.
        const bool on = bits[i] == 3 || (bits[i] == 1 && restoreReport);
        form.Check(S(N("best", n * 10 + bits[i])).c_str(), Utf(caps[i]), on);
    }
}

// The main tabs appear in the order these builders run, since each MainPage appends a tab.
void BuildBasicPages(PageFactory& f) {
    BuildAdmin(f);
    BuildCustomer(f);
    BuildPhoneNumbers(f);
    BuildIncoming(f);
    BuildInputs(f);
    BuildOutputs(f);
    BuildExtraInputs(f);
}

void BuildSettingsPages(PageFactory& f) {
    BuildBasicPages(f);
    BuildChannelPages(f);
    // A caption becomes a key only if it occurs once across all pages, so this must run after
    // every page is built.
    f.Registry().FinishCaptions();
}

}  // namespace morvane
