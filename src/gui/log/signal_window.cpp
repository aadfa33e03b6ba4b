/*
 * Draws the signal strength history as a Qt line chart whose horizontal axis is the point index
 * and whose vertical axis is the level. The core signals PointsChanged as points arrive; that call
 * only marks the chart dirty and starts a single-shot timer, so bursts of points cost one Redraw
 * per interval. Redraw thins the points with DrawnPoints, rebuilds the axis labels with RunLabels
 * and updates the count. The count is rewritten whenever a language is applied, and done emits
 * Closed only for a window that was actually showing.
 */
#include "gui/log/signal_window.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "app/log_windows.h"
#include "gui/host/language_ui.h"
#include "gui/host/named_widgets.h"
#include "gui/host/qt_text.h"

namespace morvane {


// A run starts at a non-empty label that differs from the previous point's label; an empty label
// breaks a run. For labels A, A, B, "", B the runs are {0,A}, {2,B}, {4,B}.
std::vector<AxisLabel> RunLabels(const std::vector<SignalPoint>& points, size_t most) {
    std::vector<AxisLabel> runs;
    const std::string* previous = nullptr;
    for (size_t i = 0; i < points.size(); ++i) {
        const std::string& label = points[i].label;
        if (!label.empty() && (!previous || *previous != label)) runs.push_back({int(i), Q(label)});
        previous = &label;
    }
    if (most == 0 || runs.size() <= most) return runs;
    // The step is rounded up so that no more than `most` runs are kept: 100 runs with most 40 give
    // step 3 and keep 34 labels (indices 0, 3, …, 99).
    const size_t step = (runs.size() + most - 1) / most;
    std::vector<AxisLabel> kept;
    for (size_t i = 0; i < runs.size(); i += step) kept.push_back(runs[i]);
    return kept;
}

QList<QPointF> DrawnPoints(const std::vector<SignalPoint>& points, int most) {
    QList<QPointF> out;
    const int n = int(points.size());
    // Fewer than two allowed points cannot hold a low/high pair, so then every point is drawn.
    if (n <= most || most < 2) {
        out.reserve(n);
        for (int i = 0; i < n; ++i) out.append(QPointF(i, points[size_t(i)].value));
        return out;
    }
    // Each stretch yields at most two points, so the result never exceeds `most`. Since n > most ≥
    // 2 * stretches, no stretch is empty. For example, 10000 points with most 4000 give 2000
    // stretches of 5 points each.
    const int stretches = most / 2;
    out.reserve(most);
    for (int s = 0; s < stretches; ++s) {
        // The product is taken in 64 bits so n * s cannot overflow int for long histories.
        const int from = int(int64_t(n) * s / stretches);
        const int to = int(int64_t(n) * (s + 1) / stretches);
        int lo = from, hi = from;
        for (int i = from; i < to; ++i) {
            // The strict comparisons keep the first index on ties.
            if (points[size_t(i)].value < points[size_t(lo)].value) lo = i;
            if (points[size_t(i)].value > points[size_t(hi)].value) hi = i;
        }
        // The low and high points are appended in index order so the line still runs left to
        // right; a flat stretch contributes one point.
        const int a = std::min(lo, hi), b = std::max(lo, hi);
        out.append(QPointF(a, points[size_t(a)].value));
        if (b != a) out.append(QPointF(b, points[size_t(b)].value));
    }
    return out;
}

SignalWindow::SignalWindow(SignalWindowCore& core, QWidget* parent)
    : QDialog(parent), core_(core), redraw_(new QTimer(this)) {
    setObjectName(QString::fromLatin1(SignalWindowCore::kClassName));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(6);

    series_ = new QLineSeries;
    series_->setObjectName(QStringLiteral("Series1"));
    series_->setName(U("Térerő"));
    auto* chart = new QChart;
    chart->addSeries(series_);
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));

    axisX_ = new QCategoryAxis;
    axisX_->setObjectName(QStringLiteral("AxisX"));
    axisX_->setTitleText(U("Mérés (sorszám ÷ 24)"));
    axisX_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axisX_->setStartValue(0);
    // The axis starts at 0..1 so it has a width before any point exists.
    axisX_->setRange(0, 1);
    axisY_ = new QValueAxis;
    axisY_->setObjectName(QStringLiteral("AxisY"));
    axisY_->setTitleText(U("Térerő (CSQ, 0-31)"));
    axisY_->setRange(0, EventLog::kSignalValueMax);
    axisY_->setTickCount(8);
    axisY_->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(axisX_, Qt::AlignBottom);
    chart->addAxis(axisY_, Qt::AlignLeft);
    series_->attachAxis(axisX_);
    series_->attachAxis(axisY_);

    view_ = new QChartView(chart, this);
    view_->setObjectName(QStringLiteral("Chart1"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setMinimumSize(720, 380);
    outer->addWidget(view_, 1);

    auto* buttons = new QHBoxLayout;
    QPushButton* read = Button(this, "ButtonRead", "Olvasás");
    QPushButton* exportCsv = Button(this, "ButtonExport", "Export CSV");
    QPushButton* exit = Button(this, "ButtonExit", "Kilépés");
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("PointCount"));
    count_->setProperty("morvaneNoCatalogue", true);  // the count, with its unit in the window's language
    buttons->addWidget(read);
    buttons->addWidget(exportCsv);
    buttons->addSpacing(12);
    buttons->addWidget(count_);
    buttons->addStretch(1);
    buttons->addWidget(exit);
    outer->addLayout(buttons);

    connect(read, &QPushButton::clicked, this, &SignalWindow::ReadClicked);
    connect(exportCsv, &QPushButton::clicked, this, &SignalWindow::ExportClicked);
    connect(exit, &QPushButton::clicked, this, &QDialog::close);

    redraw_->setInterval(kRedrawMs);
    redraw_->setSingleShot(true);
    // When Cleared or Ended has already redrawn directly, dirty_ is false and the timer's redraw
    // is skipped.
    connect(redraw_, &QTimer::timeout, this, [this] {
        if (dirty_) Redraw();
    });

    // Draws the empty chart and sets the count once, so both are valid before the first read.
    Refresh();
    Redraw();
    resize(sizeHint());
}

void SignalWindow::Refresh() { setWindowTitle(ShownText(this, Q(core_.Title()))); }

void SignalWindow::ShowCount() {
    count_->setText(WindowText(this, "PointCountText", "%1 mérés").arg(core_.Points().size()));
}

bool SignalWindow::event(QEvent* event) {
    // The count's unit comes from the window's language, so it is rebuilt after each language
    // change.
    if (event->type() == LanguageAppliedEvent()) ShowCount();
    return QDialog::event(event);
}

void SignalWindow::PointsChanged() {
    dirty_ = true;
    // Later calls while the timer runs only set dirty_, so redraws happen at most once per
    // kRedrawMs.
    if (!redraw_->isActive()) redraw_->start();
}

void SignalWindow::Redraw() {
    dirty_ = false;
    const std::vector<SignalPoint>& points = core_.Points();
    series_->replace(DrawnPoints(points, kMaxDrawnPoints));
    // Every old category is removed before the new runs are added, so labels from an earlier read
    // do not remain.
    for (const QString& label : axisX_->categoriesLabels()) axisX_->remove(label);
    std::set<QString> used;
    for (const AxisLabel& l : RunLabels(points, kMaxLabels))
        if (used.insert(l.text).second) axisX_->append(l.text, l.x);
    // The upper bound is the last index, at least 1: 500 points give 0..499, while 0 or 1 points
    // give 0..1.
    axisX_->setRange(0, std::max<qreal>(1, qreal(points.size()) - 1));
    ShowCount();
}

void SignalWindow::showEvent(QShowEvent* event) {
    Refresh();
    QDialog::showEvent(event);
    emit Shown();
}

void SignalWindow::done(int result) {
    // Visibility is read before QDialog::done hides the window, so closing a dialog that was never
    // shown emits no Closed.
    const bool wasShown = isVisible();
    QDialog::done(result);
    if (wasShown) emit Closed();
}

}  // namespace morvane
