#pragma once
// The signal strength window (TQ7Form6): the history as a line chart, its
// points in arrival order with the labels the read gave them on the
// horizontal axis, the level (0..35) upwards; "Olvasás", "Export CSV" and
// "Kilépés". The chart is redrawn at most five times a second while a read
// runs; a long history is drawn as the lowest and highest value of each
// stretch, so that the line keeps its shape at any length.
#include <QDialog>
#include <QList>
#include <QPointF>
#include <QString>

#include <vector>

#include "link/event_log.h"

class QCategoryAxis;
class QChartView;
class QLabel;
class QLineSeries;
class QTimer;
class QValueAxis;

namespace morvane {

class SignalWindowCore;

// A label of the horizontal axis at a point's position.
struct AxisLabel {
    int x = 0;
    QString text;
    bool operator==(const AxisLabel&) const = default;
};
// The first point of each run of points that carry the same label, at most
// `most` of them (every k-th run when there are more).
std::vector<AxisLabel> RunLabels(const std::vector<SignalPoint>& points, size_t most);
// The points to draw: all of them up to `most`, otherwise the lowest and the
// highest value of each of most / 2 stretches, in order.
QList<QPointF> DrawnPoints(const std::vector<SignalPoint>& points, int most);

class SignalWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxDrawnPoints = 4000;
    static constexpr size_t kMaxLabels = 40;
    static constexpr int kRedrawMs = 200;

    explicit SignalWindow(SignalWindowCore& core, QWidget* parent = nullptr);

    // The heading from the core.
    void Refresh();
    // The core's points changed: a redraw is due.
    void PointsChanged();
    // Draws the core's points now.
    void Redraw();

    QChartView* ChartView() const { return view_; }
    QLineSeries* Series() const { return series_; }
    QCategoryAxis* AxisX() const { return axisX_; }
    QValueAxis* AxisY() const { return axisY_; }

signals:
    void Shown();
    void Closed();
    void ReadClicked();
    void ExportClicked();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void done(int result) override;

private:
    void ShowCount();  // "<n> mérés" in the window's language

    SignalWindowCore& core_;
    QChartView* view_ = nullptr;
    QLineSeries* series_ = nullptr;
    QCategoryAxis* axisX_ = nullptr;
    QValueAxis* axisY_ = nullptr;
    QLabel* count_ = nullptr;
    QTimer* redraw_ = nullptr;
    bool dirty_ = false;
};

}  // namespace morvane
