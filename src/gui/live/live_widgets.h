#pragma once
// The drawn controls of the module status window: the two-state indicator
// (the "KI" / "BE" picture, or the empty one) and the vertical signal bar.
// Both are painted from their state at the widget's size, so they stay sharp
// at every window scale; their size follows the font.
#include <QColor>
#include <QWidget>

#include <cstdint>

#include "foundation/settings_values.h"
#include "link/status_display.h"

namespace morvane {

class IndicatorWidget : public QWidget {
    Q_OBJECT
public:
    explicit IndicatorWidget(const QString& name, QWidget* parent = nullptr);

    void SetPicture(Picture picture);
    Picture CurrentPicture() const { return picture_; }
    // The "BE" caption over the right half (hidden for inputs 3 and 4 of
    // some types).
    void SetBeCaptionShown(bool shown);
    bool BeCaptionShown() const { return beShown_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The lit halves: "KI" red, "BE" green.
    static QColor KiColor() { return QColor(214, 64, 52); }
    static QColor BeColor() { return QColor(69, 184, 95); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Picture picture_ = Picture::Empty;
    bool beShown_ = true;
};

class SignalGauge : public QWidget {
    Q_OBJECT
public:
    explicit SignalGauge(QWidget* parent = nullptr);

    void SetValue(int value, uint32_t rgb);
    int Value() const { return value_; }
    QColor BarColor() const { return color_; }
    static constexpr int kMaximum = kSignalMax;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int value_ = 0;
    QColor color_ = QColor(255, 0, 0);
};

// Scales a window's fonts from its base point size by the window size
// setting, shrinking the factor further when the window would not fit on its
// screen (1366 x 768 and up hold both windows at every setting), sizes the
// window to its content and moves it to the screen's top left corner (5, 5).
// Returns the factor used.
double ApplyWindowScale(QWidget& window, qreal basePointSize, Scale scale);
// The room a window has on its screen (the whole screen less the title bar).
QSize WindowRoom(const QWidget& window);

}  // namespace morvane
