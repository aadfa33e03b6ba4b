// The pages' widgets and the settings model: the model's state goes into the
// widgets, the user's edits go back into the model.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "config/configurator.h"
#include "config/settings_model.h"
#include "gui/configurator/configurator_window.h"
#include "gui/host/language_ui.h"
#include "gui/host/qt_text.h"

namespace morvane {

namespace {

// Searches every descendant of root by objectName, not just direct children; returns null when no
// widget carries the name, which BindSettings reports as missing.
QWidget* WidgetOf(QWidget* root, const std::string& name) {
    return root->findChild<QWidget*>(Q(name));
}

// Rebuilds the items only when the shown list differs, so an unchanged list keeps the combo's
// current index and edit text. An empty model list leaves the items placed at design time
// untouched.
void SetItems(QComboBox* combo, const std::vector<std::string>& items) {
    if (items.empty()) return;
    QStringList shown;
    for (const std::string& item : items) shown << Q(item);
    shown = ShownItems(combo, shown);
    bool same = combo->count() == shown.size();
    for (int i = 0; same && i < combo->count(); ++i) same = combo->itemText(i) == shown[i];
    // The lists match only with the same count and the same text at every index; one differing
    // text means clear and refill, which resets the current index that Show sets right afterwards.
    if (same) return;
    combo->clear();
    combo->addItems(shown);
}

// One control of the model into its widget.
void Show(QWidget* w, const SettingControl& c) {
    // Blocking the widget's signals keeps these setters from raising valueChanged, toggled or
    // itemChanged, which would run CommitControl and write the value straight back into the model
    // as a user edit.
    const QSignalBlocker block(w);
    w->setEnabled(c.enabled);
    switch (c.kind) {
    case ControlKind::kSpin:
        if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            // The range is set before the value, otherwise the new value is clamped to the old
            // range: with an old range 0..23 and a new 0..255, a value of 90 set first would end
            // up as 23.
            spin->setRange(c.minValue, c.maxValue);
            spin->setValue(c.value);
        }
        break;
    case ControlKind::kCheck:
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setChecked(c.value != 0);
        break;
    case ControlKind::kChoice:
    case ControlKind::kEditChoice:
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            SetItems(combo, c.items);
            // A model value at or beyond the item count leaves the combo with no current item (-1)
            // rather than a wrong one.
            combo->setCurrentIndex(c.value < combo->count() ? c.value : -1);
            // An editable combo shows the model's free text; it is written only when it differs,
            // so an unchanged text is left as it stands.
            if (combo->isEditable() && combo->currentText() != Q(c.text)) combo->setEditText(Q(c.text));
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            // Only direct radio children count, and the model value is the position of a radio in
            // this list.
            const auto radios = group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
            for (int i = 0; i < radios.size(); ++i) {
                const QSignalBlocker b(radios[i]);
                // An auto-exclusive radio cannot be unchecked on its own, so exclusivity is
                // dropped around setChecked; this lets every radio clear when the value matches
                // none, then the group becomes exclusive again.
                radios[i]->setAutoExclusive(false);
                radios[i]->setChecked(i == c.value);
                radios[i]->setAutoExclusive(true);
            }
        }
        break;
    case ControlKind::kText:
    case ControlKind::kPhone:
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // For free text the model's maxValue is the length limit; zero or less keeps the
            // widget's own limit, and phone fields keep theirs so their input mask is not cut.
            if (c.kind == ControlKind::kText && c.maxValue > 0) edit->setMaxLength(c.maxValue);
            // A masked phone field's text() and displayText() differ, so the text is rewritten
            // only when the model text matches neither form.
            if (edit->text() != Q(c.text) && edit->displayText() != Q(c.text)) edit->setText(Q(c.text));
        }
        break;
    case ControlKind::kList:
        if (auto* list = qobject_cast<QListWidget*>(w)) {
            // One row per bit, at most eight: value 0b00000101 checks rows 0 and 2.
            for (int i = 0; i < list->count() && i < 8; ++i) {
                QListWidgetItem* item = list->item(i);
                // The captions of the recipients (the numbers that are set).
                if (static_cast<size_t>(i) < c.items.size() && !c.items.empty()) {
                    const QString caption = Q(c.items[static_cast<size_t>(i)]);
                    if (item->text() != caption) item->setText(caption);
                }
                item->setCheckState((c.value >> i) & 1 ? Qt::Checked : Qt::Unchecked);
                Qt::ItemFlags f = item->flags();
                // A clear bit in itemEnabled greys the row out by dropping only ItemIsEnabled; the
                // item's other flags are kept.
                if ((c.itemEnabled >> i) & 1) f |= Qt::ItemIsEnabled;
                else f &= ~Qt::ItemIsEnabled;
                item->setFlags(f);
            }
        }
        break;
    }
}

}  // namespace

// Forgets earlier bindings and binds every model control that belongs to this window (an empty
// window field). It returns the names with no widget, and a missing widget is skipped rather than
// failing the binding.
std::vector<std::string> ConfiguratorWindow::BindSettings(SettingsModel& model) {
    model_ = &model;
    commits_.clear();
    coreValues_.clear();
    bound_.clear();
    std::vector<std::string> missing;
    for (const SettingControl& c : model.Controls()) {
        if (!c.window.empty()) continue;
        QWidget* w = WidgetOf(this, c.name);
        if (!w) {
            missing.push_back(c.name);
            continue;
        }
        bound_[c.name] = w;
        BindControl(c, w);
    }
    // The model's state goes into the widgets before the core's value fields are recorded below.
    ShowSettings();
    // The value fields the core holds for these names now; a later change of
    // them is the core's (see FollowCoreValue).
    for (const auto& [name, commit] : commits_) {
        // Only names that got a commit are recorded; FollowCoreValue compares later core states
        // against these fields.
        if (const ControlState* s = cfg_.Controls().Find(name)) coreValues_[name] = {s->text, s->checked, s->itemIndex};
    }
    return missing;
}

// The widget's type picks both the read-back and the signal that triggers it. A widget of any
// other type gets neither, so CommitControl ignores its name.
void ConfiguratorWindow::BindControl(const SettingControl& c, QWidget* w) {
    const std::string key = c.name;
    const bool phone = c.kind == ControlKind::kPhone;
    // Reads the widget into the model; the page rules of the control run
    // afterwards (see CommitControl).
    std::function<void()> commit;
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        commit = [this, key, spin] { model_->SetValue(key, spin->value()); };
        connect(spin, &QSpinBox::valueChanged, this, [this, key] { CommitControl(key); });
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable()) {
            commit = [this, key, combo] { model_->SetText(key, combo->currentText().toStdString()); };
            connect(combo, &QComboBox::currentTextChanged, this, [this, key] { CommitControl(key); });
        } else {
            commit = [this, key, combo] { model_->SetValue(key, combo->currentIndex()); };
            connect(combo, &QComboBox::currentIndexChanged, this, [this, key] { CommitControl(key); });
        }
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        const auto radios = group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
        // The radios are captured once at binding time; with no radio checked the model is left
        // unchanged.
        commit = [this, key, radios] {
            for (int i = 0; i < radios.size(); ++i)
                if (radios[i]->isChecked()) model_->SetValue(key, i);
        };
        for (QRadioButton* r : radios) {
            // toggled fires for the radio turning off and for the one turning on; committing only
            // on true gives one commit per click.
            connect(r, &QRadioButton::toggled, this, [this, key](bool on) {
                if (on) CommitControl(key);
            });
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        commit = [this, key, button] { model_->SetChecked(key, button->isChecked()); };
        connect(button, &QAbstractButton::toggled, this, [this, key] { CommitControl(key); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        commit = [this, key, edit, phone] {
            // Phone fields store the masked display form, blanks included; plain text fields store
            // text().
            model_->SetText(key, (phone ? edit->displayText() : edit->text()).toStdString());
        };
        connect(edit, &QLineEdit::textChanged, this, [this, key] { CommitControl(key); });
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        commit = [this, key, list] {
            // Bit i is set for each checked row among the first eight: rows 0 and 3 checked give
            // mask 9.
            int mask = 0;
            for (int i = 0; i < list->count() && i < 8; ++i)
                if (list->item(i)->checkState() == Qt::Checked) mask |= 1 << i;
            model_->SetMask(key, static_cast<uint8_t>(mask));
        };
        connect(list, &QListWidget::itemChanged, this, [this, key] { CommitControl(key); });
    }
    if (commit) commits_[key] = std::move(commit);
}

void ConfiguratorWindow::CommitControl(const std::string& name) {
    // Edits are ignored while the model is being shown in the widgets, and while a commit runs, so
    // a handler that changes widgets cannot start a nested commit.
    if (!model_ || showingSettings_ || committing_) return;
    auto it = commits_.find(name);
    if (it == commits_.end()) return;
    committing_ = true;
    it->second();
    // Without a handler no other control is assumed changed; with one, true means the rules
    // changed other controls, and every widget is refreshed after committing_ is cleared.
    const bool others = OnSettingEdited && OnSettingEdited(name);
    committing_ = false;
    if (others) ShowSettings();
}

// Shows one model control in its bound widget, used when the core restyled the widget.
void ConfiguratorWindow::ShowControl(const std::string& name) {
    if (!model_ || !model_->Has(name)) return;
    const SettingControl& c = model_->At(name);
    auto it = bound_.find(name);
    if (!c.window.empty() || it == bound_.end() || !it->second) return;
    QWidget* w = it->second;
    // Show applies the model's enabled flag; the prior state is put back below, so the core's
    // enabling of the widget survives. For example, the core disabled it and the model says
    // enabled, so it stays disabled.
    const bool enabled = w->isEnabled();
    showingSettings_ = true;
    Show(w, c);
    showingSettings_ = false;
    // Enabling stays with whoever set it last.
    if (w->isEnabled() != enabled) w->setEnabled(enabled);
}

// The core changed the control state of a model-bound widget, and the
// generic binding has applied it. A change of its value fields is the
// core's own (a rule that sets a value): the model takes it as an edit.
// Anything else (enabling, shaping, colours) applied the control state's
// stale value too: the model's value goes back into the widget.
void ConfiguratorWindow::FollowCoreValue(const std::string& name) {
    // Only widgets bound to the model with a read-back take part.
    if (!model_ || !commits_.count(name)) return;
    const ControlState* s = cfg_.Controls().Find(name);
    if (!s) return;
    const ValueFields now{s->text, s->checked, s->itemIndex};
    ValueFields& seen = coreValues_[name];
    // Unchanged value fields mean the core only restyled the widget, and its stale value is
    // overwritten with the model's.
    if (now == seen) {
        ShowControl(name);
        return;
    }
    // The new fields are recorded first, so the same core state is not taken as an edit twice; the
    // commit then reads the value the binding already put into the widget.
    seen = now;
    CommitControl(name);
}

void ConfiguratorWindow::ShowSettings() {
    if (!model_) return;
    // The flag also stops CommitControl for any edit signal that escapes the blockers while the
    // widgets are written.
    showingSettings_ = true;
    for (const SettingControl& c : model_->Controls()) {
        if (!c.window.empty()) continue;
        auto it = bound_.find(c.name);
        if (it != bound_.end() && it->second) Show(it->second, c);
    }
    showingSettings_ = false;
}

}  // namespace morvane
