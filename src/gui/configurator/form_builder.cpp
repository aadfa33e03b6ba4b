/*
 * Builds the configurator's settings pages and keeps the registry that maps page keys and captions
 * to widgets. PageRegistry stores each page with its "page:" key and any extra keys, and gathers
 * control captions through NoteCaption. FinishCaptions then turns the unambiguous captions into
 * aliases and clears what was gathered, so it belongs after the pages are built. Form lays out
 * controls on a three-column grid, one row per call, with captions in column 0, fields in column 1
 * and extra widgets from Beside in the stretching column 2; each control gets its objectName and
 * its caption noted. MakeRecipientList builds the eight-item check lists used for SMS and call
 * recipients.
 */
#include "gui/configurator/form_builder.h"

#include <QCheckBox>
#include <QColor>
#include <QFontMetrics>
#include <QPalette>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace morvane {

// Helpers for page-building code: Utf reads a UTF-8 literal, and N joins a prefix, a number and a
// suffix, so N("MaskEdit", 3, "") gives "MaskEdit3".
QString Utf(const char* s) { return QString::fromUtf8(s); }

QString N(const char* prefix, int n, const char* suffix) {
    return QString::fromUtf8(prefix) + QString::number(n) + QString::fromUtf8(suffix);
}

// ---------------------------------------------------------------- registry

PageRegistry::Page& PageRegistry::AddPage(const std::string& caption, const std::string& parent, QTabWidget* tabs,
                                          QWidget* page, std::vector<std::string> extraKeys) {
    // The page's own "page:<caption>" key always comes first, followed by the extra keys in the
    // order given.
    Page p;
    p.caption = caption;
    p.parent = parent;
    p.tabs = tabs;
    p.page = page;
    p.keys.push_back("page:" + caption);
    for (auto& k : extraKeys) p.keys.push_back(std::move(k));
    pages_.push_back(std::move(p));
    return pages_.back();
}

PageRegistry::Page* PageRegistry::FindPage(const std::string& caption, const std::string& parent) {
    for (Page& p : pages_) {
        // An empty parent matches a page under any parent, so the first page added with that
        // caption is returned.
        if (p.caption == caption && (parent.empty() || p.parent == parent)) return &p;
    }
    return nullptr;
}

std::vector<PageRegistry::Page*> PageRegistry::PagesOfKey(const std::string& key) {
    std::vector<Page*> out;
    for (Page& p : pages_) {
        // Returns every page that carries the key, in the order they were added, or an empty
        // vector for an unknown key.
        if (std::find(p.keys.begin(), p.keys.end(), key) != p.keys.end()) out.push_back(&p);
    }
    return out;
}

void PageRegistry::AddAlias(const std::string& key, const std::string& objectName) {
    // An empty key, or a key equal to the object's own name, adds nothing, and a pair that is
    // already stored is not added again, though one key may alias several objects.
    if (key.empty() || key == objectName) return;
    auto [first, last] = aliases_.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second == objectName) return;
    aliases_.emplace(key, objectName);
}

void PageRegistry::NoteCaption(const QString& caption, const std::string& objectName) {
    QString c = caption;
    // Mnemonic ampersands and surrounding blanks are removed, so "&Olvasás " and "Olvasás" are
    // noted under the same caption; a caption left empty is dropped.
    c.remove(QLatin1Char('&'));
    c = c.trimmed();
    if (c.isEmpty()) return;
    captions_[c.toStdString()].push_back(objectName);
}

void PageRegistry::FinishCaptions() {
    for (const auto& [caption, names] : captions_) {
        // A caption on one control (or on one control and its caption label).
        std::vector<std::string> controls;
        for (const std::string& n : names) {
            // A name longer than five characters that ends in "Label" counts as a caption label,
            // so "Edit1Label" is a label while "Label" alone is a control.
            const bool isLabel = n.size() > 5 && n.ends_with("Label");
            if (!isLabel) controls.push_back(n);
        }
        // A caption on two or more controls stays ambiguous and gets no alias: one on "Edit1" and
        // "Edit1Label" aliases both names, one on "Edit1" and "Edit2" aliases neither.
        if (controls.size() > 1) continue;
        for (const std::string& n : names) AddAlias(caption, n);
    }
    // Cleared, so a later call considers only the captions noted after this one.
    captions_.clear();
}

// ---------------------------------------------------------------- form

Form::Form(QWidget* host, PageRegistry& registry) : host_(host), reg_(registry), grid_(new QGridLayout(host)) {
    // Column 2 takes the spare width, so captions and fields keep their size and Beside widgets
    // sit right after the field.
    grid_->setContentsMargins(8, 8, 8, 8);
    grid_->setHorizontalSpacing(10);
    grid_->setVerticalSpacing(5);
    grid_->setColumnStretch(2, 1);
}

QLabel* Form::Title(const QString& text, const char* name) {
    auto* l = new QLabel(text, host_);
    if (name) l->setObjectName(QString::fromUtf8(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    // Titles and other full-width rows span all three columns and take a row of their own.
    grid_->addWidget(l, row_++, 0, 1, 3);
    return l;
}

QLabel* Form::Text(const char* name, const QString& text) {
    auto* l = new QLabel(text, host_);
    if (name) l->setObjectName(QString::fromUtf8(name));
    l->setWordWrap(true);
    grid_->addWidget(l, row_++, 0, 1, 3);
    return l;
}

QLabel* Form::Caption(const char* name, const QString& caption) {
    // A control without a caption gets no label and nothing noted, and Place then puts it alone in
    // column 1.
    if (caption.isEmpty()) return nullptr;
    auto* l = new QLabel(caption, host_);
    const std::string labelName = std::string(name) + "Label";
    l->setObjectName(QString::fromStdString(labelName));
    // The label is kept by control name for CaptionOf, and the caption is noted for both the label
    // and the control so that FinishCaptions can alias the pair.
    captions_[name] = l;
    reg_.NoteCaption(caption, labelName);
    reg_.NoteCaption(caption, name);
    return l;
}

void Form::Place(QLabel* caption, QWidget* control) {
    if (caption) {
        // The buddy lets the label's mnemonic move focus to the control.
        caption->setBuddy(control);
        grid_->addWidget(caption, row_, 0);
        grid_->addWidget(control, row_, 1);
    } else {
        grid_->addWidget(control, row_, 1);
    }
    ++row_;
}

QLabel* Form::CaptionOf(const char* name) const {
    auto it = captions_.find(name);
    return it == captions_.end() ? nullptr : it->second;
}

QLineEdit* Form::Edit(const char* name, const QString& caption, const QString& text, int maxLength) {
    auto* e = new QLineEdit(text, host_);
    e->setObjectName(QString::fromUtf8(name));
    e->setMaxLength(maxLength);
    // Fields of 32 or more characters get a wider minimum width of 260 pixels (a maxLength of 40
    // gets it), while shorter ones use kFieldWidth.
    e->setMinimumWidth(maxLength >= 32 ? 260 : kFieldWidth);
    Place(Caption(name, caption), e);
    return e;
}

QSpinBox* Form::Spin(const char* name, const QString& caption, int value, int min, int max, int step,
                     const QString& suffix) {
    auto* s = new QSpinBox(host_);
    s->setObjectName(QString::fromUtf8(name));
    s->setRange(min, max);
    s->setSingleStep(step);
    // The range is set before the value, so a value outside min..max is clamped to this range and
    // not to the spin box's default one.
    s->setValue(value);
    if (!suffix.isEmpty()) s->setSuffix(suffix);
    s->setMinimumWidth(90);
    s->setMaximumWidth(kFieldWidth);
    Place(Caption(name, caption), s);
    return s;
}

QSpinBox* Form::SpinPhrase(const char* name, const QString& caption, int value, int min, int max) {
    auto* s = new QSpinBox(host_);
    s->setObjectName(QString::fromUtf8(name));
    s->setRange(min, max);
    s->setValue(value);
    s->setFixedWidth(90);
    // Here the spin box comes before its caption, and the whole row spans the grid so that the two
    // read as a phrase.
    auto* row = SpacedRow();
    row->addWidget(s);
    if (QLabel* l = Caption(name, caption)) {
        l->setBuddy(s);
        row->addWidget(l);
    }
    row->addStretch(1);
    grid_->addLayout(row, row_++, 0, 1, 3);
    return s;
}

void Form::Beside(QWidget* w) {
    w->setParent(host_);
    // Goes into column 2 of the last row placed, or into row 0 when no row has been placed yet.
    grid_->addWidget(w, std::max(row_ - 1, 0), 2, Qt::AlignLeft | Qt::AlignVCenter);
}

QComboBox* Form::Combo(const char* name, const QString& caption, const QStringList& items, int index,
                       bool editable) {
    auto* c = new QComboBox(host_);
    c->setObjectName(QString::fromUtf8(name));
    c->setEditable(editable);
    c->addItems(items);
    c->setCurrentIndex(index);
    c->setMinimumWidth(kFieldWidth);
    Place(Caption(name, caption), c);
    return c;
}

QCheckBox* Form::Check(const char* name, const QString& caption, bool checked, bool enabled) {
    auto* c = new QCheckBox(caption, host_);
    c->setObjectName(QString::fromUtf8(name));
    c->setChecked(checked);
    c->setEnabled(enabled);
    // A check box shows its own caption, so the caption is noted for the box alone and no label is
    // made.
    reg_.NoteCaption(caption, name);
    grid_->addWidget(c, row_++, 0, 1, 3);
    return c;
}

QGroupBox* Form::Radio(const char* name, const QString& caption, const QStringList& items, int index) {
    auto* g = new QGroupBox(caption, host_);
    g->setObjectName(QString::fromUtf8(name));
    auto* l = new QHBoxLayout(g);
    l->setContentsMargins(6, 2, 6, 2);
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i], g);
        // When index lies within items exactly one button starts checked; an index outside them
        // leaves every button unchecked.
        r->setChecked(i == index);
        l->addWidget(r);
    }
    l->addStretch(1);
    if (!caption.isEmpty()) reg_.NoteCaption(caption, name);
    grid_->addWidget(g, row_++, 0, 1, 3);
    return g;
}

QPushButton* Form::Button(const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, host_);
    b->setObjectName(QString::fromUtf8(name));
    reg_.NoteCaption(caption, name);
    // Buttons span only columns 0 and 1 and are left-aligned, so they keep their natural width.
    grid_->addWidget(b, row_++, 0, 1, 2, Qt::AlignLeft);
    return b;
}

void Form::Recipients(const char* smsName, const char* callName, bool enabled) {
    auto* box = new QWidget(host_);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto add = [&](const char* name, const QString& caption) {
        auto* v = new QVBoxLayout;
        auto* l = new QLabel(caption, box);
        // The column headers are named "<list>Label" but are not noted as captions, so they give
        // no aliases.
        l->setObjectName(QString::fromUtf8(name) + QStringLiteral("Label"));
        v->addWidget(l);
        QListWidget* list = MakeRecipientList(box, name);
        list->setEnabled(enabled);
        v->addWidget(list);
        h->addLayout(v);
    };
    add(smsName, QStringLiteral("SMS:"));
    // A null callName leaves only the SMS list.
    if (callName) add(callName, Utf("Hívás:"));
    h->addStretch(1);
    grid_->addWidget(box, row_++, 0, 1, 3);
}

void Form::Add(QWidget* w) { grid_->addWidget(w, row_++, 0, 1, 3); }

void Form::AddLayout(QLayout* l) { grid_->addLayout(l, row_++, 0, 1, 3); }

void Form::Stretch() { grid_->setRowStretch(row_++, 1); }

QHBoxLayout* SpacedRow() {
    auto* row = new QHBoxLayout;
    row->setSpacing(kRowSpacing);
    return row;
}

QListWidget* MakeRecipientList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromUtf8(name));
    // Wide enough for a whole phone number beside its check box.
    const QFontMetrics fm(list->font());
    // The width fits the longest number text plus 56 pixels for the check box and margins, and is
    // never less than 160 pixels.
    const int width = std::max(160, fm.horizontalAdvance(QStringLiteral("+363012345678901")) + 56);
    // Rows are the font height plus 10 pixels, and never less than 24 pixels.
    const int rowHeight = std::max(fm.height() + 10, 24);
    for (int i = 1; i <= 8; ++i) {
        auto* item = new QListWidgetItem(QStringLiteral("Phone%1").arg(i), list);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(width - 8, rowHeight));
    }
    QPalette palette = list->palette();
    // Disabled items are drawn in kDisabledItemText while the base keeps its active colour, so a
    // disabled list keeps its background.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgb(kDisabledItemText));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgb(kDisabledItemText));
    palette.setColor(QPalette::Disabled, QPalette::Base, palette.color(QPalette::Active, QPalette::Base));
    list->setPalette(palette);
    list->setUniformItemSizes(true);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height fits all eight rows and the frame, since both scroll bars are turned off.
    list->setFixedHeight(rowHeight * 8 + 2 * list->frameWidth() + 4);
    list->setFixedWidth(width);
    // An item given no caption stands for a recipient the device does not
    // offer on that list: it is left out rather than shown as a bare box.
    QObject::connect(list->model(), &QAbstractItemModel::dataChanged, list,
                     [list](const QModelIndex& first, const QModelIndex& last) {
                         // On each data change the affected rows are hidden when their text is
                         // blank and shown again once they have text; only rows whose hidden state
                         // differs are touched.
                         for (int r = first.row(); r <= last.row() && r < list->count(); ++r) {
                             QListWidgetItem* item = list->item(r);
                             const bool blank = item->text().trimmed().isEmpty();
                             if (item->isHidden() != blank) item->setHidden(blank);
                         }
                     });
    return list;
}

}  // namespace morvane
