/*
 * Builds the module status dialog and repaints it from a StatusWindowView, with no link logic of
 * its own. The constructor creates every widget once and keeps pointers to the ones Show later
 * changes: the indicators in a two-column grid, the signal gauge, seven read-only fields, the
 * Contact ID panel, the buttons and a two-panel bar. Show sets each widget only where its value or
 * visibility differs and records the height the view asks for. FitHeight turns that height and the
 * scale factor from ApplyScale into the window's height, bounded by the content and the screen.
 * Shown and Closed report opening and closing; TestEndClicked forwards the hidden test button.
 */
#include "gui/live/status_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "gui/host/language_ui.h"
#include "gui/live/live_widgets.h"

namespace morvane {

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }
QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// Tests isHidden, the widget's own hide flag, rather than isVisible, so the call works before the
// dialog is shown and calls setVisible only on a real change, which keeps the layout from being
// redone for nothing.
void SetShown(QWidget* w, bool shown) {
    // Visibility as the window will have it, also while it is hidden itself.
    if (w->isHidden() == shown) w->setVisible(shown);
}

// Writes the text only when it differs, so repeated Show calls with the same view leave the field
// alone.
void SetText(QLineEdit* e, const std::string& text) {
    const QString t = Utf8(text);
    if (e->text() != t) e->setText(t);
}

void SetText(QLabel* l, const std::string& text) {
    const QString t = Utf8(text);
    if (l->text() != t) l->setText(t);
}

}  // namespace

// Every caption is a child of the dialog, which owns and deletes it, and carries the given object
// name so it can be found by name.
QLabel* StatusWindow::Caption(const char* name, const char* text) {
    auto* l = new QLabel(Utf8(text), this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

StatusWindow::StatusWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::fromLatin1(StatusWindowCore::kClassName));
    setWindowTitle(Utf8(StatusWindowCore::kCaption));
    // Kept as the starting point size that ApplyScale scales from.
    basePointSize_ = font().pointSizeF();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 10, 12, 0);
    outer->setSpacing(8);

    // Title and logo.
    auto* head = new QHBoxLayout;
    auto* title = Caption("LabelTitle", "");
    title->setText(QStringLiteral("<span style=\"font-size:x-large; font-weight:600\">%1</span>")
                       .arg(Utf8(StatusWindowCore::kCaption)));
    head->addWidget(title);
    head->addStretch(1);
    logo_ = Caption("Image1", "");
    head->addWidget(logo_);
    outer->addLayout(head);

    // The indicators in two columns, the signal bar beside them.
    auto* body = new QHBoxLayout;
    body->setSpacing(18);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    struct Row {
        int indicator;
        const char* captionName;
        const char* caption;
        int column;
        int row;
    };
    // Columns 0 and 1 become grid columns 0/1 and 3/4 through column * 3, so grid column 2 stays
    // empty as a gap between the two halves.
    const Row rows[] = {
        {kInput1, "LabelInput1", "Bemenet 1:", 0, 0},   {kInput2, "LabelInput2", "Bemenet 2:", 0, 1},
        {kInput3, "LabelInput3", "Bemenet 3:", 0, 2},   {kInput4, "LabelInput4", "Bemenet 4:", 0, 3},
        {kTamper, "LabelTamper", "Tamper:", 0, 4},      {kPower, "LabelPower", "Tápfeszültég:", 0, 5},
        {kArming, "LabelArming", "Élesítés", 0, 6},     {kOutput1, "LabelOutput1", "Ki 1:", 1, 0},
        {kOutput2, "LabelOutput2", "Ki 2:", 1, 1},      {kOutput3, "LabelOutput3", "Ki 3:", 1, 2},
        {kOutput4, "LabelOutput4", "Ki 4:", 1, 3},      {kLineVoltage, "LabelLineVoltage", "Vonali feszültség:", 1, 4},
        {kExternalLine, "LabelExternalLine", "Külső vonal:", 1, 5},
    };
    for (const Row& r : rows) {
        QLabel* caption = Caption(r.captionName, r.caption);
        auto* ind = new IndicatorWidget(QString::fromLatin1(IndicatorName(r.indicator)), this);
        // indicators_ is indexed by the indicator constant, so Show and Indicator can reach any
        // indicator by that constant.
        indicators_[size_t(r.indicator)] = ind;
        grid->addWidget(caption, r.row, r.column * 3, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(ind, r.row, r.column * 3 + 1);
        switch (r.indicator) {
        case kInput3: input3Caption_ = caption; break;
        case kInput4: input4Caption_ = caption; break;
        case kTamper: tamperCaption_ = caption; break;
        case kArming: armingCaption_ = caption; break;
        case kLineVoltage: lineVoltageLabel_ = caption; break;
        // The four output captions are stored by their distance from kOutput1, so kOutput1 goes to
        // slot 0 and kOutput4 to slot 3, the order Show reads outputCaptions_ in.
        case kOutput1: case kOutput2: case kOutput3: case kOutput4:
            outputCaptions_[size_t(r.indicator - kOutput1)] = caption;
            break;
        default: break;
        }
    }
    // Gives the empty grid column 2 a 16 pixel gap between caption column 0 and caption column 1.
    grid->setColumnMinimumWidth(2, 16);
    // The line voltage label carries the value: room for "Vonali feszültség: 382".
    lineVoltageLabel_->setMinimumWidth(lineVoltageLabel_->fontMetrics().horizontalAdvance(Utf8("Vonali feszültség: 888")));
    body->addLayout(grid);
    auto* gaugeColumn = new QVBoxLayout;
    gaugeColumn->addWidget(Caption("LabelTerero", "Térerő"), 0, Qt::AlignHCenter);
    gauge_ = new SignalGauge(this);
    gaugeColumn->addWidget(gauge_, 1, Qt::AlignHCenter);
    body->addLayout(gaugeColumn);
    body->addStretch(1);
    outer->addLayout(body);

    // The fields.
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(6);
    // All seven fields are created here; 0 to 2 go into the fields grid below, 3 to 6 are moved
    // into the Contact ID panel, so hiding that panel hides all four.
    for (int i = 0; i < 7; ++i) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        e->setReadOnly(true);
        edits_[size_t(i)] = e;
    }
    // Field 0 is made wide enough for a long module state text in this font plus 16 pixels of
    // margin.
    edits_[0]->setMinimumWidth(edits_[0]->fontMetrics().horizontalAdvance(Utf8("SLIC: SPI vétel van, de totál rossz (8)")) + 16);
    fields->addWidget(Caption("LabelState", "Hibakód/CID:"), 0, 0, Qt::AlignRight);
    fields->addWidget(edits_[0], 0, 1, 1, 2);
    fields->addWidget(Caption("LabelRegistration", "GSM Státusz:"), 1, 0, Qt::AlignRight);
    fields->addWidget(edits_[1], 1, 1, 1, 2);
    temperatureCaption_ = Caption("LabelTemperature", "Hőméséklet:");
    fields->addWidget(temperatureCaption_, 2, 0, Qt::AlignRight);
    // The temperature field is capped at twice the width of "-888", so it stays narrow while
    // column 2 takes the spare width.
    edits_[2]->setMaximumWidth(edits_[2]->fontMetrics().horizontalAdvance(QStringLiteral("-888")) * 2);
    fields->addWidget(edits_[2], 2, 1);
    celsius_ = Caption("LabelCelsius", "°C");
    fields->addWidget(celsius_, 2, 2, Qt::AlignLeft);
    fields->setColumnStretch(2, 1);
    outer->addLayout(fields);

    // The last Contact ID message of 'd' devices, hidden for the others.
    lastCid_ = new QWidget(this);
    lastCid_->setObjectName(QStringLiteral("PanelLastCid"));
    auto* cid = new QGridLayout(lastCid_);
    cid->setContentsMargins(0, 0, 0, 0);
    cid->setHorizontalSpacing(10);
    cid->setVerticalSpacing(6);
    const char* cidCaptions[4][2] = {{"LabelLastCid", "Utolsó CID kód:"},
                                     {"LabelAccount", "Ügyfélkód:"},
                                     {"LabelPartZone", "Part+Zóna:"},
                                     {"LabelEvent", "Eseménykód:"}};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(Utf8(cidCaptions[i][1]), lastCid_);
        l->setObjectName(QString::fromLatin1(cidCaptions[i][0]));
        cid->addWidget(l, i, 0, Qt::AlignRight);
        // Reparenting moves the field from the dialog into the panel before it is placed in the
        // panel's grid.
        edits_[size_t(3 + i)]->setParent(lastCid_);
        cid->addWidget(edits_[size_t(3 + i)], i, 1);
    }
    // Starts hidden; Show reveals it only when the view's display asks for the last Contact ID.
    lastCid_->hide();
    outer->addWidget(lastCid_);
    // A taller window (the last Contact ID's 620 pixels) keeps its rows together.
    outer->addStretch(1);

    // The buttons.
    auto* buttons = new QHBoxLayout;
    testEnd_ = new QPushButton(Utf8("Tesztelés END"), this);
    testEnd_->setObjectName(QStringLiteral("ButtonTestEnd"));
    // Not an autodefault button, so Enter keeps going to the exit button, the only default.
    testEnd_->setAutoDefault(false);
    testEnd_->hide();
    buttons->addWidget(testEnd_);
    buttons->addStretch(1);
    auto* exit = new QPushButton(Utf8("Kilépés"), this);
    exit->setObjectName(QStringLiteral("BitBtnExit"));
    exit->setDefault(true);
    buttons->addWidget(exit);
    outer->addLayout(buttons);
    // Closing goes through done, which emits Closed.
    connect(exit, &QPushButton::clicked, this, &QDialog::close);
    connect(testEnd_, &QPushButton::clicked, this, &StatusWindow::TestEndClicked);

    // The status bar: panel 0 the GSM clock, panel 1 the link's state.
    bar_ = new QWidget(this);
    bar_->setObjectName(QStringLiteral("StatusBar1"));
    // Lets the bar paint its palette's Window color, which Show switches to red.
    bar_->setAutoFillBackground(true);
    auto* barLayout = new QHBoxLayout(bar_);
    barLayout->setContentsMargins(2, 2, 2, 2);
    barLayout->setSpacing(2);
    panel0_ = new QLabel(bar_);
    panel0_->setObjectName(QStringLiteral("StatusPanel0"));
    panel0_->setMinimumWidth(150);
    panel1_ = new QLabel(bar_);
    panel1_->setObjectName(QStringLiteral("StatusPanel1"));
    panel1_->setMinimumWidth(50);
    for (QLabel* panel : {panel0_, panel1_}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setMargin(2);
    }
    barLayout->addWidget(panel0_);
    barLayout->addWidget(panel1_, 1);
    outer->addWidget(bar_);

    // The hidden template pictures the indicators copy.
    const std::pair<const char*, Picture> templates[] = {
        {"KIkep", Picture::Ki}, {"BEkep", Picture::Be}, {"Nullkep", Picture::Empty}};
    for (const auto& [name, picture] : templates) {
        auto* t = new IndicatorWidget(QString::fromLatin1(name), this);
        t->SetPicture(picture);
        t->hide();
    }

    // A default-built view puts every widget into the state Show gives it before the first real
    // view arrives.
    StatusWindowView initial;
    Show(initial);
    resize(sizeHint());
}

void StatusWindow::SetLogo(const QPixmap& logo) {
    // A null pixmap is ignored, keeping any logo already set.
    if (logo.isNull()) return;
    // The logo is scaled to two text lines of the dialog's font, smooth-scaled.
    const int h = fontMetrics().height() * 2;
    logo_->setPixmap(logo.scaledToHeight(h, Qt::SmoothTransformation));
}

void StatusWindow::Show(const StatusWindowView& v) {
    const StatusDisplay& d = v.display;
    // Each indicator takes the picture at its own index in d.pictures.
    for (int i = 0; i < kIndicatorCount; ++i) indicators_[size_t(i)]->SetPicture(d.pictures[size_t(i)]);
    indicators_[kInput3]->SetBeCaptionShown(d.input3BeShown);
    indicators_[kInput4]->SetBeCaptionShown(d.input4BeShown);
    input3Caption_->setEnabled(d.input3CaptionEnabled);
    input4Caption_->setEnabled(d.input4CaptionEnabled);
    tamperCaption_->setEnabled(d.tamperCaptionEnabled);
    armingCaption_->setEnabled(d.armingCaptionEnabled);
    // The design caption (with the value for 'J') in the window's language.
    if (const QString t = ShownLead(lineVoltageLabel_, Utf8(d.lineVoltageLabel)); lineVoltageLabel_->text() != t)
        lineVoltageLabel_->setText(t);
    SetShown(lineVoltageLabel_, v.lineVoltageLabelShown);
    SetShown(indicators_[kLineVoltage], v.lineVoltageIndicatorShown);
    SetShown(indicators_[kOutput2], v.output2Shown);
    for (int i = 0; i < 4; ++i) SetShown(outputCaptions_[size_t(i)], v.outputCaptionShown[i]);
    gauge_->SetValue(d.gauge, d.gaugeColor);
    SetText(edits_[0], d.moduleState);
    SetText(edits_[1], d.registration);
    SetText(edits_[2], d.temperature);
    SetShown(temperatureCaption_, v.temperatureShown);
    SetShown(edits_[2], v.temperatureShown);
    SetShown(celsius_, v.celsiusShown);
    SetText(edits_[3], d.lastCid);
    SetText(edits_[4], d.account);
    SetText(edits_[5], d.partitionZone);
    SetText(edits_[6], d.event);
    // True when the panel's visibility is about to flip; only then does the height need refitting,
    // because the panel adds or removes four rows.
    const bool cidChanged = lastCid_->isHidden() == d.lastCidShown;
    SetShown(lastCid_, d.lastCidShown);
    SetShown(testEnd_, v.testEndShown);
    SetText(panel0_, v.panel0);
    SetText(panel1_, v.panel1);
    QPalette pal = bar_->palette();
    // Red when the view asks for it, otherwise the dialog's own Button color; the palette is
    // replaced only when the color differs.
    const QColor barColor = v.barRed ? QColor(255, 0, 0) : palette().color(QPalette::Button);
    if (pal.color(QPalette::Window) != barColor) {
        pal.setColor(QPalette::Window, barColor);
        bar_->setPalette(pal);
    }
    // Stored even when not applied at once, so a later ApplyScale or panel change uses the latest
    // height.
    designHeight_ = v.height;
    if (cidChanged) FitHeight();
}

// The window is as tall as the view asks (620 with the last Contact ID, at
// the window's scale), and never shorter than its content or taller than
// the screen.
void StatusWindow::FitHeight() {
    // Activating the layout first makes minimumSizeHint count widgets just shown or hidden.
    // Example: designHeight_ 620 at factor 1.25 asks 775; with a minimum of 700 that stays 775,
    // and a screen room of 740 then trims it to 740.
    if (layout()) layout()->activate();
    int h = minimumSizeHint().height();
    // Without a design height the layout's preferred height is used instead.
    if (designHeight_ > 0) h = std::max(h, int(std::lround(designHeight_ * factor_)));
    else h = std::max(h, sizeHint().height());
    h = std::min(h, WindowRoom(*this).height());
    resize(width(), h);
}

void StatusWindow::ApplyScale(Scale scale) {
    // The factor is stored before FitHeight so the design height is scaled by the new value.
    factor_ = ApplyWindowScale(*this, basePointSize_, scale);
    FitHeight();
}

void StatusWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    emit Shown();
}

// Every way out ("Kilépés", Esc, the close box) ends here.
void StatusWindow::done(int result) {
    // Read before QDialog::done hides the dialog, so Closed is emitted only if the dialog was
    // showing and not for a done on a hidden one.
    const bool wasShown = isVisible();
    QDialog::done(result);
    if (wasShown) emit Closed();
}

}  // namespace morvane
