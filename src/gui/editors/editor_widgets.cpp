/*
 * Connects the editors' Qt widgets to the settings model's controls and provides small builders
 * that make named widgets. BindAll finds each child of the root whose objectName, after the window
 * prefix, is a model key. It hooks that widget's change signal so edits are written into the model
 * and reported through OnEdited, then fills every widget from the model. Show and ShowOne fill
 * widgets with signals blocked, so loading values never feeds back into the model. The editorui
 * builders set objectName on each widget they create, which is how the binder and the shell find
 * them.
 */
#include "gui/editors/editor_widgets.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "config/settings_model.h"
#include "gui/host/language_ui.h"
#include "gui/host/qt_text.h"

namespace morvane {

// The model is held by reference, so it must outlive the binder.
ModelBinder::ModelBinder(QWidget* root, SettingsModel& model, std::string prefix, QObject* parent)
    : QObject(parent), root_(root), model_(model), prefix_(std::move(prefix)) {}

void ModelBinder::BindAll() {
    // findChildren searches recursively by default, so widgets nested in group boxes or tab pages
    // are bound too.
    for (QWidget* w : root_->findChildren<QWidget*>()) {
        const std::string name = S(w->objectName());
        // Example: with prefix "TDPhone1." a widget named "SpinX" is bound only if the model has
        // "TDPhone1.SpinX". Unnamed widgets are skipped.
        if (name.empty() || !model_.Has(prefix_ + name)) continue;
        Bind(w, prefix_ + name);
    }
    // Fills every bound widget at once, so the window starts out showing the model's values.
    Show();
}

// A widget of a type not handled below is still stored in bound_, so Show keeps its enabled state
// in step with the model, but its edits are not written back.
void ModelBinder::Bind(QWidget* w, const std::string& key) {
    bound_.emplace_back(w, key);
    // Keys come from BindAll as prefix_ + name, so cutting off prefix_.size() characters gives
    // back the bare name that OnEdited receives.
    const std::string name = key.substr(prefix_.size());
    auto edited = [this, name] {
        if (OnEdited) OnEdited(name);
    };
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        // valueChanged also fires on programmatic changes, which is why ShowOne blocks signals
        // while it fills the widgets.
        connect(spin, &QSpinBox::valueChanged, this, [this, key, edited](int v) {
            model_.SetValue(key, v);
            edited();
        });
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
        connect(slider, &QAbstractSlider::valueChanged, this, [this, key, edited](int v) {
            model_.SetValue(key, v);
            edited();
        });
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        connect(check, &QCheckBox::toggled, this, [this, key, edited](bool on) {
            model_.SetChecked(key, on);
            edited();
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, key, edited](int i) {
            model_.SetValue(key, i);
            edited();
        });
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // textEdited fires only for user edits, not for setText, so ShowOne's updates never reach
        // the model.
        connect(edit, &QLineEdit::textEdited, this, [this, key, edited](const QString& t) {
            model_.SetText(key, S(t));
            edited();
        });
    }
}

void ModelBinder::ShowOne(QWidget* w, const std::string& key) {
    // At requires the key to exist, which BindAll checked before binding.
    const SettingControl& c = model_.At(key);
    const QSignalBlocker block(w);
    w->setEnabled(c.enabled);
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        // The range is set before the value so the value is not clamped by the old range. Example:
        // with an old range of 0..10, a value of 50 would otherwise become 10.
        spin->setRange(c.minValue, c.maxValue);
        spin->setValue(c.value);
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
        slider->setRange(c.minValue, c.maxValue);
        slider->setValue(c.value);
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        check->setChecked(c.value != 0);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // The model's items are the design texts: shown in the window's language.
        QStringList items;
        for (const std::string& item : c.items) items << Q(item);
        items = ShownItems(combo, items);
        // The list is rebuilt only when its texts differ, because clearing it would also reset the
        // current index.
        bool same = combo->count() == items.size();
        for (int i = 0; same && i < combo->count(); ++i) same = combo->itemText(i) == items[i];
        if (!same) {
            combo->clear();
            combo->addItems(items);
        }
        // An index past the end clears the selection. Example: with 3 items, a value of 5 shows
        // index -1.
        combo->setCurrentIndex(c.value < combo->count() ? c.value : -1);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // Phone texts lose their trailing spaces: "123  " has its last non-space at 2, so
        // substr(0, 3) gives "123". An all-space text gives npos + 1 = 0, which yields an empty
        // string.
        const std::string text = c.kind == ControlKind::kPhone ? c.text.substr(0, c.text.find_last_not_of(' ') + 1) : c.text;
        // setText is called only when the text differs, so an unchanged field keeps its cursor.
        if (edit->text() != Q(text)) edit->setText(Q(text));
    }
}

void ModelBinder::Show() {
    for (const auto& [w, key] : bound_) ShowOne(w, key);
}

namespace editorui {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(U(caption), parent);
    // Object names are plain ASCII keys, while captions go through U so their accented letters
    // survive.
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QCheckBox(U(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QSpinBox* Spin(QWidget* parent, const std::string& name, int lo, int hi, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(Q(name));
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

QComboBox* Combo(QWidget* parent, const std::string& name, const std::vector<std::string>& items, int index) {
    auto* c = new QComboBox(parent);
    c->setObjectName(Q(name));
    for (const std::string& i : items) c->addItem(Q(i));
    c->setCurrentIndex(index);
    return c;
}

QLineEdit* Edit(QWidget* parent, const std::string& name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(Q(name));
    // A maxLength of zero or below keeps QLineEdit's default limit.
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

void Row(QGridLayout* grid, int row, const char* caption, QWidget* field, int column) {
    // The label has no parent here; addWidget reparents it to the grid's widget.
    auto* label = new QLabel(U(caption));
    // The buddy lets the label's mnemonic move focus to the field.
    label->setBuddy(field);
    grid->addWidget(label, row, column);
    grid->addWidget(field, row, column + 1);
}

}  // namespace editorui

}  // namespace morvane
