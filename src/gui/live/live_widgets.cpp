/*
 * Paints the status window's indicator and signal bar and fits windows to their screen. Both
 * widgets keep their own state, repaint only when a setter changes it, and take their size from
 * the font height, so a larger font makes them larger. ApplyWindowScale sets that font, shrinking
 * it step by step until the window's minimum size fits the room WindowRoom gives, and then sizes
 * and places the window.
 */
#include "gui/live/live_widgets.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace morvane {

namespace {

// Unpacks 0xRRGGBB and ignores the top byte; for example 0x45B85F gives (69, 184, 95).
QColor FromRgb(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

// ---------------------------------------------------------------- indicator

IndicatorWidget::IndicatorWidget(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IndicatorWidget::SetPicture(Picture picture) {
    // Repaints only on a real change, so repeated updates with the same picture cost nothing.
    if (picture == picture_) return;
    picture_ = picture;
    update();
}

void IndicatorWidget::SetBeCaptionShown(bool shown) {
    if (shown == beShown_) return;
    beShown_ = shown;
    update();
}

// 85 x 25 at the usual font: both follow the font's height.
QSize IndicatorWidget::sizeHint() const {
    // At a font height of 17 px, h = lround(25.5) = 26 and the width is lround(88.4) = 88.
    const int h = int(std::lround(fontMetrics().height() * 1.5));
    return {int(std::lround(h * 3.4)), h};
}

void IndicatorWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px frame on pixel centres, so with antialiasing it stays
    // sharp and inside the widget.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = outer.height() / 4;
    const QRectF left(outer.left(), outer.top(), outer.width() / 2, outer.height());
    const QRectF right(outer.center().x(), outer.top(), outer.width() / 2, outer.height());
    const QColor unlit = palette().color(QPalette::Button);
    const QColor frame = palette().color(QPalette::Mid);

    QPainterPath shape;
    shape.addRoundedRect(outer, radius, radius);
    // Clipping to the rounded shape keeps the square corners of the lit half inside the rounded
    // outline.
    p.setClipPath(shape);
    p.fillRect(outer, unlit);
    if (picture_ == Picture::Ki) p.fillRect(left, KiColor());
    if (picture_ == Picture::Be) p.fillRect(right, BeColor());
    // Clipping is turned off before the frame is stroked, so the stroke is not cut at the edge.
    p.setClipping(false);
    QPen pen(frame);
    pen.setWidthF(1.0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(outer, radius, radius);
    // The divider is drawn for every picture but Empty.
    if (picture_ != Picture::Empty) p.drawLine(QPointF(outer.center().x(), outer.top()), QPointF(outer.center().x(), outer.bottom()));

    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    const QColor text = palette().color(QPalette::ButtonText);
    // The caption on a lit half is white; on an unlit half it uses the palette's button text
    // colour.
    p.setPen(picture_ == Picture::Ki ? QColor(Qt::white) : text);
    p.drawText(left, Qt::AlignCenter, QStringLiteral("KI"));
    // With the caption hidden, the right half can still light green but carries no text.
    if (beShown_) {
        p.setPen(picture_ == Picture::Be ? QColor(Qt::white) : text);
        p.drawText(right, Qt::AlignCenter, QStringLiteral("BE"));
    }
}

// ---------------------------------------------------------------- signal bar

SignalGauge::SignalGauge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Gauge1"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void SignalGauge::SetValue(int value, uint32_t rgb) {
    // Out-of-range values are clamped first, so both the change test and the bar height stay
    // within 0..kMaximum.
    value = std::clamp(value, 0, kMaximum);
    const QColor color = FromRgb(rgb);
    if (value == value_ && color == color_) return;
    value_ = value;
    color_ = color;
    update();
}

QSize SignalGauge::sizeHint() const {
    const int h = fontMetrics().height();
    // The width is 1.6 font heights and the height is 7; at 17 px that gives 27 by 119.
    return {int(std::lround(h * 1.6)), h * 7};
}

void SignalGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillRect(outer, palette().color(QPalette::Base));
    // The bar fills from the bottom: at kMaximum it is full, and at half of kMaximum the lower
    // half is filled.
    const qreal filled = outer.height() * value_ / kMaximum;
    p.fillRect(QRectF(outer.left(), outer.bottom() - filled, outer.width(), filled), color_);
    QPen pen(palette().color(QPalette::Mid));
    pen.setWidthF(1.0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(outer);
}

// ---------------------------------------------------------------- scaling

QSize WindowRoom(const QWidget& window) {
    const QScreen* screen = window.screen();
    // Without a screen the room is worked out from 1366 by 768, which gives 1356 by 728.
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    // A title bar and the frame.
    return {avail.width() - 10, avail.height() - 40};
}

double ApplyWindowScale(QWidget& window, qreal basePointSize, Scale scale) {
    const QSize room = WindowRoom(window);
    double factor = double(scale.num) / scale.den;
    // Each pass applies the font, relayouts and tests the minimum size, shrinking the factor by
    // 10% per failed pass (1.0, 0.9, 0.81, ...). The loop stops at the first fit or after testing
    // a factor under 0.3, so it always ends.
    for (;;) {
        QFont f = window.font();
        f.setPointSizeF(basePointSize * factor);
        window.setFont(f);
        // activate makes the layout take the new font at once; otherwise minimumSizeHint would
        // still report the size for the old font.
        if (window.layout()) window.layout()->activate();
        const QSize need = window.minimumSizeHint();
        if ((need.width() <= room.width() && need.height() <= room.height()) || factor < 0.3) break;
        factor *= 0.9;
    }
    // The preferred size is raised to at least the minimum, then capped to the room.
    window.resize(window.sizeHint().expandedTo(window.minimumSizeHint()).boundedTo(room));
    const QScreen* screen = window.screen();
    const QPoint origin = screen ? screen->availableGeometry().topLeft() : QPoint();
    // The window is placed 5 px in from the top left corner of the available area.
    window.move(origin + QPoint(5, 5));
    return factor;
}

}  // namespace morvane
