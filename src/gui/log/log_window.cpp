/*
 * Shows the event log core's rows in a table view through a model, with a GPS view, a progress bar
 * and buttons whose clicks are forwarded as signals. Row changes and progress reported by the core
 * are gathered and shown by a single-shot timer at most kFlushMs after the first report, so a fast
 * read does not redraw the grid for every record. The model keeps its own row count, moves it
 * toward the core's count on each flush and tells the view which rows were added, removed or
 * changed. Selecting or double-clicking a cell asks the core for a GPS fix, which fills the GPS
 * view and the map address.
 */
#include "gui/log/log_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/log_windows.h"
#include "gui/host/language_ui.h"
#include "gui/host/named_widgets.h"
#include "gui/host/qt_text.h"

namespace morvane {

namespace {


QString PositionText(const QWidget* window, const GpsFix& fix) {
    if (!fix.HasPosition()) return WindowText(window, "NoPosition", "Nincs érvényes pozíció a megjegyzésben");
    return QStringLiteral("%1° %2, %3° %4")
        .arg(std::abs(*fix.latitude), 0, 'f', 6)
        .arg(*fix.latitude < 0 ? QLatin1Char('S') : QLatin1Char('N'))
        .arg(std::abs(*fix.longitude), 0, 'f', 6)
        .arg(*fix.longitude < 0 ? QLatin1Char('W') : QLatin1Char('E'));
}

}  // namespace

// ---------------------------------------------------------------- model

LogTableModel::LogTableModel(LogWindowCore& core, QObject* parent) : QAbstractTableModel(parent), core_(core) {
    // Starts in step with the core, so rows the core already holds appear without an insert.
    shown_ = core_.Table().RowCount();
}

int LogTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int LogTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
    // Also checks the core's count, which can run ahead of or behind shown_ until the next flush;
    // the core's rows are numbered from 1.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= core_.Table().RowCount()) return {};
    return Q(core_.Table().Row(index.row() + 1)[size_t(index.column())]);
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Vertical sections are numbered from 1; horizontal section 0 has an empty header and sections
    // 1 to 5 take headers 0 to 4.
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 1 || section > 5) return QString();
    return Q(core_.Texts().headers[size_t(section - 1)]);
}

// Example: shown_ 10, core 14 rows, first 8 gives an insert of rows 10 to 13 and a change of rows
// 7 to 9; with first 12 only the insert is reported, as no row the view knew changed.
void LogTableModel::RowsChanged(int first) {
    const int count = core_.Table().RowCount();
    const int before = shown_;
    if (count > shown_) {
        beginInsertRows(QModelIndex(), shown_, count - 1);
        shown_ = count;
        endInsertRows();
    } else if (count < shown_) {
        beginRemoveRows(QModelIndex(), count, shown_ - 1);
        shown_ = count;
        endRemoveRows();
    }
    // Rows the view knew before and that changed in place.
    const int last = std::min(before, count);
    // first is a core row number from 1, so first - 1 is the model row.
    if (first >= 1 && first <= last) emit dataChanged(index(first - 1, 0), index(last - 1, 5));
}

void LogTableModel::Reset() {
    beginResetModel();
    shown_ = core_.Table().RowCount();
    endResetModel();
}

// ---------------------------------------------------------------- window

LogWindow::LogWindow(LogWindowCore& core, QWidget* parent)
    : QDialog(parent), core_(core), model_(new LogTableModel(core, this)) {
    setObjectName(QString::fromLatin1(LogWindowCore::kClassName));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(6);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("StringGrid1"));
    grid_->setModel(model_);
    grid_->setWordWrap(false);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Rows of one height, no row header (column 0 holds the number): adding
    // rows never measures them.
    QHeaderView* rows = grid_->verticalHeader();
    rows->setVisible(false);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* columns = grid_->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(true);
    columns->setHighlightSections(false);
    FitColumns();
    outer->addWidget(grid_, 1);

    gps_ = new QFrame(this);
    gps_->setObjectName(QStringLiteral("GpsView"));
    static_cast<QFrame*>(gps_)->setFrameShape(QFrame::StyledPanel);
    auto* gpsRow = new QHBoxLayout(gps_);
    gpsRow->setContentsMargins(8, 6, 8, 6);
    auto* gpsText = new QVBoxLayout;
    gpsCaption_ = new QLabel(U("Válasszon ki egy megjegyzést a pozíció megjelenítéséhez."), gps_);
    gpsCaption_->setObjectName(QStringLiteral("GpsCaption"));
    gpsCaption_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    gpsPosition_ = new QLabel(gps_);
    gpsPosition_->setObjectName(QStringLiteral("GpsPosition"));
    gpsPosition_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    gpsText->addWidget(gpsCaption_);
    gpsText->addWidget(gpsPosition_);
    gpsRow->addLayout(gpsText, 1);
    mapButton_ = Button(gps_, "MapButton", "Térkép (OpenStreetMap)");
    mapButton_->setEnabled(false);
    gpsRow->addWidget(mapButton_, 0, Qt::AlignVCenter);
    outer->addWidget(gps_);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    outer->addWidget(progress_);

    auto* buttons = new QHBoxLayout;
    QPushButton* read = Button(this, "ButtonRead", "Olvasás");
    QPushButton* stop = Button(this, "ButtonStop", "Olvasás megállítása");
    QPushButton* exportCsv = Button(this, "ButtonExport", "Export CSV");
    QPushButton* openCsv = Button(this, "ButtonOpen", "Open CSV");
    QPushButton* exit = Button(this, "ButtonExit", "Kilépés");
    for (QPushButton* b : {read, stop, exportCsv, openCsv}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(exit);
    outer->addLayout(buttons);

    connect(read, &QPushButton::clicked, this, &LogWindow::ReadClicked);
    connect(stop, &QPushButton::clicked, this, &LogWindow::StopClicked);
    connect(exportCsv, &QPushButton::clicked, this, &LogWindow::ExportClicked);
    connect(openCsv, &QPushButton::clicked, this, &LogWindow::OpenClicked);
    connect(exit, &QPushButton::clicked, this, &QDialog::close);
    connect(mapButton_, &QPushButton::clicked, this, [this] {
        if (!mapUrl_.empty()) emit MapRequested(Q(mapUrl_));
    });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { CellChosen(current); });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        CellChosen(index);
        if (!mapUrl_.empty()) emit MapRequested(Q(mapUrl_));
    });

    flush_ = new QTimer(this);
    flush_->setSingleShot(true);
    flush_->setInterval(kFlushMs);
    connect(flush_, &QTimer::timeout, this, &LogWindow::Flush);

    Refresh();
    resize(sizeHint());
}

void LogWindow::RowsChanged(int first) {
    // Keeps the lowest changed row, 0 meaning none; reports of 50 then 42 leave 42.
    pendingFirst_ = pendingFirst_ == 0 ? first : std::min(pendingFirst_, first);
    // The timer is not restarted while running, so a steady stream of reports still flushes at
    // most kFlushMs after the first one.
    if (!flush_->isActive()) flush_->start();
}

void LogWindow::ProgressChanged() {
    // True when the bar's visibility must change, which is shown at once together with any waiting
    // rows.
    if (progress_->isHidden() == core_.ProgressVisible()) {
        Flush();
        return;
    }
    if (!flush_->isActive()) flush_->start();
}

void LogWindow::ResetRows() {
    // Pending rows are dropped because the reset covers every row.
    pendingFirst_ = 0;
    model_->Reset();
}

void LogWindow::Flush() {
    // Stopped for a direct call, so the timer does not flush a second time with nothing waiting.
    flush_->stop();
    if (pendingFirst_ != 0) model_->RowsChanged(pendingFirst_);
    pendingFirst_ = 0;
    ShowProgress();
}

// The design widths, widened where this font needs more room for the texts
// a column can hold.
void LogWindow::FitColumns() {
    const QFontMetrics fm = grid_->fontMetrics();
    const QFontMetrics header = grid_->horizontalHeader()->fontMetrics();
    // The padding is the focus frame margin on both sides plus 10 pixels.
    const int pad = 2 * grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 10;
    const LogTexts& texts = core_.Texts();
    std::array<int, 6> need{};
    need[0] = fm.horizontalAdvance(QStringLiteral("100000"));
    // Column 1 is wide enough for the text of any of the 256 event codes.
    for (int code = 0; code < 256; ++code) need[1] = std::max(need[1], fm.horizontalAdvance(Q(EventText(code, texts))));
    need[2] = fm.horizontalAdvance(Q(LogDateText("250101000000")));
    need[3] = fm.horizontalAdvance(QStringLiteral("31"));
    for (int state : {0, 1, 3, 255}) need[4] = std::max(need[4], fm.horizontalAdvance(Q(NetworkText(state, texts))));
    // Columns 1 to 5 are also wide enough for their header plus 8 pixels.
    for (size_t c = 1; c < 6; ++c) need[c] = std::max(need[c], header.horizontalAdvance(Q(texts.headers[c - 1])) + 8);
    int width = 0;
    for (size_t c = 0; c < need.size(); ++c) {
        // A column never goes below its design width; this font only widens it.
        const int w = std::max(LogWindowCore::kColumnWidths[c], need[c] + pad);
        grid_->setColumnWidth(int(c), w);
        width += w;
    }
    const int frame = 2 * grid_->frameWidth();
    // The minimum width fits every column, both frame edges and the always-shown vertical scroll
    // bar; the minimum height fits the header and twelve rows.
    grid_->setMinimumSize(width + frame + style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                          grid_->horizontalHeader()->sizeHint().height() +
                              12 * grid_->verticalHeader()->defaultSectionSize() + frame);
}

void LogWindow::Refresh() {
    setWindowTitle(ShownText(this, Q(core_.Title())));
    // Headers 1 to 5 are read again, as column 0 has none.
    model_->headerDataChanged(Qt::Horizontal, 1, 5);
    gps_->setVisible(core_.GpsShown());
    ShowProgress();
}

void LogWindow::ShowProgress() {
    progress_->setVisible(core_.ProgressVisible());
    progress_->setValue(core_.Progress());
}

void LogWindow::CellChosen(const QModelIndex& index) {
    if (!index.isValid()) return;
    // The core's rows are numbered from 1; cells without a fix leave the GPS view as it was.
    if (auto fix = core_.SelectCell(index.row() + 1, index.column())) ShowFix(fix);
}

void LogWindow::ShowFix(const std::optional<GpsFix>& fix) {
    if (!fix) return;
    gpsCaption_->setText(Q(fix->caption));
    gpsPosition_->setText(PositionText(this, *fix));
    mapUrl_ = MapUrl(*fix);
    // The map button is usable only while there is an address for it.
    mapButton_->setEnabled(!mapUrl_.empty());
}

void LogWindow::showEvent(QShowEvent* event) {
    // Texts and column widths are taken again with the fonts in effect when the window opens,
    // before the base class shows it.
    Refresh();
    FitColumns();
    QDialog::showEvent(event);
    emit Shown();
}

void LogWindow::done(int result) {
    // Read before QDialog::done hides the window, so Closed follows only a window that was
    // showing.
    const bool wasShown = isVisible();
    QDialog::done(result);
    if (wasShown) emit Closed();
}

}  // namespace morvane
