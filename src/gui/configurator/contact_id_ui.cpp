/*
 * Ties the Contact ID page's widgets to the Cid tables of the session's settings model, in both
 * directions. The constructor finds the grids, recipient list, name label, buttons and code edits
 * by objectName, sizes the grids and connects their signals, then Refresh copies the model into
 * every widget. User edits flow back through OnCellChanged, which writes a cell through EditCell
 * and shows the text that was kept, and through OnRecipientTicked, which stores the list's mask
 * for eventRow_. The showing_ flag is set while code fills widgets, so the itemChanged signals
 * this raises are not taken as user edits. MountContactIdPage reuses an instance already parented
 * to the window.
 */
#include "gui/configurator/contact_id_ui.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <stdexcept>

#include "app/configurator_session.h"
#include "config/cid_defaults.h"
#include "config/contact_id.h"
#include "config/settings_model.h"
#include "foundation/language.h"
#include "gui/configurator/configurator_window.h"
#include "gui/host/qt_text.h"

namespace morvane {

namespace {

// MountContactIdPage looks for this objectName among the window's direct children to find a page
// object that is already mounted.
constexpr const char* kObjectName = "ContactIdPageUi";
// PageShown's caption is compared with this, and only this page coming up makes the recipients be
// checked again.
constexpr const char* kCidPage = "CID/SMS";
// Serves both as the label widget's objectName and as the ControlSet key whose text ShowEventRow
// keeps up to date.
constexpr const char* kEventNameLabel = "LabelEventName";
// The first eight list items map to bits 0..7 of a uint8_t mask, and any item past the eighth is
// ignored.
constexpr int kRecipients = 8;

// Any value other than kZones selects the event table.
CidGrid& GridOf(ContactIdTables& t, CidTable table) { return table == CidTable::kZones ? t.zones : t.events; }

// The item of a cell, made when the cell has none yet.
QTableWidgetItem* CellItem(QTableWidget* grid, int row, int column) {
    // A cell that was never written has no item, so one is created here before setText, and
    // setItem hands it to the grid.
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    return item;
}

}  // namespace

ContactIdPageUi::ContactIdPageUi(QWidget* window, ConfiguratorSession& session, View& view, QObject* parent)
    : QObject(parent), session_(session), view_(view) {
    setObjectName(QString::fromLatin1(kObjectName));
    // With no window every pointer stays null, so Valid() returns false.
    if (!window) return;
    zones_ = window->findChild<QTableWidget*>(QStringLiteral("StringGrid2"));
    events_ = window->findChild<QTableWidget*>(QStringLiteral("StringGrid3"));
    list_ = window->findChild<QListWidget*>(QStringLiteral("SMSst7"));
    label_ = window->findChild<QLabel*>(QString::fromLatin1(kEventNameLabel));
    loadZones_ = window->findChild<QPushButton*>(QStringLiteral("BitBtn17"));
    loadEvents_ = window->findChild<QPushButton*>(QStringLiteral("BitBtn16"));
    assignAll_ = window->findChild<QPushButton*>(QStringLiteral("Button20"));
    // The account and channel codes live in the model; the edits show them
    // and every edit goes back at once.
    for (const auto& [name, field] : ContactIdChannelFields()) {
        // A missing edit still gets a null slot, so that index i keeps matching field i of
        // ContactIdChannelFields in Refresh.
        auto* edit = window->findChild<QLineEdit*>(QString::fromLatin1(name));
        codeEdits_.push_back(edit);
        if (!edit) continue;
        // textEdited fires only on typing and not on Refresh's setText, so showing a code never
        // writes it back.
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            session_.Model().Cid.channels.*field = text.toStdString();
        });
    }
    // The code edits are wired even when the grids or the list are missing, but everything below
    // needs all three.
    if (!Valid()) return;

    // Rows of the grids are the table rows 1..256.
    for (QTableWidget* grid : {zones_, events_}) {
        // Grows the grids to hold every table row and two columns, and leaves larger grids as they
        // are.
        if (grid->rowCount() < kCidRows) grid->setRowCount(kCidRows);
        if (grid->columnCount() < 2) grid->setColumnCount(2);
    }
    connect(zones_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { OnCellChanged(CidTable::kZones, item); });
    connect(events_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { OnCellChanged(CidTable::kEvents, item); });
    connect(events_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        // Grid rows count from 0 and table rows from 1, so grid row 0 selects event row 1; row -1,
        // meaning no current cell, is ignored.
        if (row >= 0) SelectEventRow(row + 1);
    });
    // itemChanged also fires when a check state or flags change, so showing_ keeps the ticks set
    // by code out of the model.
    connect(list_, &QListWidget::itemChanged, this, [this] { OnRecipientTicked(); });
    if (loadEvents_) connect(loadEvents_, &QPushButton::clicked, this, [this] { LoadDefaultEvents(); });
    if (loadZones_) connect(loadZones_, &QPushButton::clicked, this, [this] { LoadDefaultZones(); });
    if (assignAll_) connect(assignAll_, &QPushButton::clicked, this, [this] { AssignToAllEvents(); });

    // The recipients that can be ticked follow the phone numbers: look again
    // when the page comes up and when a number changes (after the settings
    // binding has taken the new number).
    if (auto* cw = qobject_cast<ConfiguratorWindow*>(window)) {
        // Queued, so the check runs only once control returns to the event loop.
        connect(
            cw, &ConfiguratorWindow::PageShown, this,
            [this](const QString& caption) {
                if (caption == QString::fromUtf8(kCidPage)) ShowEnabledRecipients();
            },
            Qt::QueuedConnection);
    }
    for (int n = 1; n <= kRecipients; ++n) {
        if (auto* phone = window->findChild<QLineEdit*>(QStringLiteral("MaskEdit%1").arg(n)))
            connect(phone, &QLineEdit::textChanged, this, [this] { ShowEnabledRecipients(); }, Qt::QueuedConnection);
    }

    // The grid's first row is the current one until the user picks another.
    {
        // Blocked so that setting the first cell does not run SelectEventRow, since eventRow_
        // already starts at 1.
        const QSignalBlocker block(events_);
        events_->setCurrentCell(0, 0);
    }
    Refresh();
}

void ContactIdPageUi::Refresh() {
    const auto& fields = ContactIdChannelFields();
    for (size_t i = 0; i < codeEdits_.size() && i < fields.size(); ++i) {
        QLineEdit* edit = codeEdits_[i];
        const QString text = QString::fromStdString(session_.Model().Cid.channels.*fields[i].second);
        // setText is skipped when the text already matches, so an edit the user is in keeps its
        // cursor.
        if (edit && edit->text() != text) edit->setText(text);
    }
    if (!Valid()) return;
    FillGrid(zones_, CidTable::kZones);
    FillGrid(events_, CidTable::kEvents);
    ShowEnabledRecipients();
    ShowEventRow();
}

void ContactIdPageUi::FillGrid(QTableWidget* grid, CidTable table) {
    const CidGrid& rows = GridOf(session_.Model().Cid, table);
    // The earlier flag is restored rather than cleared, so a fill started while the guard is
    // already on leaves it on.
    const bool wasShowing = showing_;
    showing_ = true;
    for (int r = 1; r <= kCidRows; ++r) {
        const CidRow& row = rows[r];
        QTableWidgetItem* code = CellItem(grid, r - 1, kCodeColumn);
        QTableWidgetItem* name = CellItem(grid, r - 1, kNameColumn);
        // Only changed cells are written, which keeps down the itemChanged signals that
        // OnCellChanged then ignores.
        if (code->text() != Q(row.code)) code->setText(Q(row.code));
        if (name->text() != Q(row.name)) name->setText(Q(row.name));
    }
    showing_ = wasShowing;
}

void ContactIdPageUi::OnCellChanged(CidTable table, QTableWidgetItem* item) {
    if (showing_ || !item) return;
    const int row = item->row() + 1;
    const int column = item->column();
    ContactIdTables& t = session_.Model().Cid;
    std::string kept;
    try {
        // EditCell applies the grid rules and returns the text the table now holds for the cell,
        // which may differ from what was typed.
        kept = EditCell(t, table, row, column, item->text().toStdString());
    } catch (const std::out_of_range&) {
        // A cell outside the table's rows and columns keeps nothing: it
        // shows what the table holds there (nothing).
        kept.clear();
        // Inside the table's rows and its code and name columns, the cell shows the stored value;
        // a third column or a row past the table shows an empty string.
        if (row >= 1 && row <= kCidRows && (column == kCodeColumn || column == kNameColumn)) {
            const CidRow& cell = GridOf(t, table)[row];
            kept = column == kCodeColumn ? cell.code : cell.name;
        }
    }
    if (item->text() != Q(kept)) {
        // The guard stops the itemChanged raised by this rewrite from re-entering this method.
        showing_ = true;
        item->setText(Q(kept));
        showing_ = false;
    }
    // Renaming the selected event refreshes the label and ticks at once, while code and zone edits
    // leave them as they are.
    if (table == CidTable::kEvents && row == eventRow_ && column == kNameColumn) ShowEventRow();
}

void ContactIdPageUi::SelectEventRow(int row) {
    // Rows outside 1..kCidRows are ignored, so eventRow_ always indexes the tables.
    if (row < 1 || row > kCidRows) return;
    eventRow_ = row;
    ShowEnabledRecipients();
    ShowEventRow();
}

void ContactIdPageUi::ShowEventRow() {
    if (!Valid()) return;
    const ContactIdTables& t = session_.Model().Cid;
    // Bit i of the row's mask ticks list item i, so a mask of 5 ticks items 0 and 2.
    const uint8_t mask = t.smsMask[eventRow_];
    showing_ = true;
    for (int i = 0; i < list_->count() && i < kRecipients; ++i) {
        const Qt::CheckState want = (mask >> i) & 1 ? Qt::Checked : Qt::Unchecked;
        if (list_->item(i)->checkState() != want) list_->item(i)->setCheckState(want);
    }
    showing_ = false;
    const std::string& name = t.events[eventRow_].name;
    // The label is a control of the configurator: its state carries the text
    // so that the window's own refreshes keep it.
    ControlSet& controls = session_.Form().Controls();
    // The control state is written only when it is missing or its text differs from the event
    // name.
    const ControlState* s = controls.Find(kEventNameLabel);
    if (!s || s->text != name) controls.SetText(kEventNameLabel, name);
    if (label_ && label_->text() != Q(name)) label_->setText(Q(name));
}

void ContactIdPageUi::ShowEnabledRecipients() {
    if (!Valid()) return;
    // Every recipient list offers the same numbers.
    const uint8_t enabled = session_.Model().At(SettingsModel::RecipientLists().front()).itemEnabled;
    showing_ = true;
    for (int i = 0; i < list_->count() && i < kRecipients; ++i) {
        QListWidgetItem* item = list_->item(i);
        Qt::ItemFlags f = item->flags();
        if ((enabled >> i) & 1) f |= Qt::ItemIsEnabled;
        else f &= ~Qt::ItemIsEnabled;
        // setFlags raises itemChanged, which showing_ keeps from being stored as a tick.
        if (f != item->flags()) item->setFlags(f);
    }
    showing_ = false;
}

void ContactIdPageUi::OnRecipientTicked() {
    if (showing_) return;
    // All eight ticks are stored at once for the selected event row, so an untick clears its bit.
    session_.Model().Cid.smsMask[eventRow_] = ListMask();
}

uint8_t ContactIdPageUi::ListMask() const {
    if (!list_) return 0;
    uint8_t mask = 0;
    for (int i = 0; i < list_->count() && i < kRecipients; ++i)
        if (list_->item(i)->checkState() == Qt::Checked) mask = uint8_t(mask | (1u << i));
    return mask;
}

std::string ContactIdPageUi::DefaultsLanguage() const {
    const std::string& code = session_.Form().LanguageCode;
    // An empty language code falls back to "1" for the default tables.
    return code.empty() ? std::string("1") : code;
}

void ContactIdPageUi::LoadDefaultEvents() {
    // Refresh follows, so the grids, the name label and the ticks all show the loaded table.
    LoadDefaultEventTable(session_.Model().Cid, DefaultsLanguage());
    Refresh();
}

void ContactIdPageUi::LoadDefaultZones() {
    LoadDefaultZoneTemplate(session_.Model().Cid, DefaultsLanguage());
    Refresh();
}

bool ContactIdPageUi::AssignToAllEvents() {
    // Asked in the user's language.
    return AssignMaskToAllEvents(session_.Model().Cid, ListMask(), view_, MessageText(Msg::AddNumbersToAllEvents));
}

ContactIdPageUi* MountContactIdPage(QWidget* window, ConfiguratorSession& session, View& view) {
    if (!window) return nullptr;
    // Only direct children are searched, since a mounted page has the window as its parent, so a
    // second call returns that instance instead of wiring the widgets twice.
    if (auto* mounted = window->findChild<ContactIdPageUi*>(QString::fromLatin1(kObjectName), Qt::FindDirectChildrenOnly))
        return mounted;
    auto* ui = new ContactIdPageUi(window, session, view, window);
    // A window without both grids and the list keeps no page object, and deleting it also drops
    // the code edits' connections to it.
    if (!ui->Valid()) {
        delete ui;
        return nullptr;
    }
    return ui;
}

}  // namespace morvane
