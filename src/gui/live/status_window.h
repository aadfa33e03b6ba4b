#pragma once
// The module status window (TQ7Form2, "Modul állapot"): the input, output,
// tamper, power, arming, line voltage and external line indicators, the
// signal bar, the module state, registration and temperature fields, the
// last Contact ID fields of 'd' devices, "Tesztelés END", "Kilépés" and a
// two-panel status bar. It paints a StatusWindowView and reports its
// opening, its closing and its button; it holds no link logic.
#include <QDialog>

#include <array>

#include "app/live_windows.h"
#include "foundation/settings_values.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace morvane {

class IndicatorWidget;
class SignalGauge;

class StatusWindow : public QDialog {
    Q_OBJECT
public:
    explicit StatusWindow(QWidget* parent = nullptr);

    void Show(const StatusWindowView& view);
    // The window size setting's scale (once per run): the fonts and the
    // window grow or shrink by it, never beyond the screen, and the window
    // goes to the top left corner.
    void ApplyScale(Scale scale);
    double ScaleFactor() const { return factor_; }
    void SetLogo(const QPixmap& logo);

    IndicatorWidget* Indicator(int indicator) const { return indicators_[size_t(indicator)]; }
    SignalGauge* Gauge() const { return gauge_; }

signals:
    void Shown();
    void Closed();
    void TestEndClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QLabel* Caption(const char* name, const char* text);
    void FitHeight();

    std::array<IndicatorWidget*, kIndicatorCount> indicators_{};
    SignalGauge* gauge_ = nullptr;
    QLabel* input3Caption_ = nullptr;
    QLabel* input4Caption_ = nullptr;
    QLabel* tamperCaption_ = nullptr;
    QLabel* armingCaption_ = nullptr;
    QLabel* lineVoltageLabel_ = nullptr;
    std::array<QLabel*, 4> outputCaptions_{};
    QLabel* temperatureCaption_ = nullptr;
    QLabel* celsius_ = nullptr;
    std::array<QLineEdit*, 7> edits_{};  // Edit1..Edit7
    QWidget* lastCid_ = nullptr;
    QWidget* bar_ = nullptr;
    QLabel* panel0_ = nullptr;
    QLabel* panel1_ = nullptr;
    QPushButton* testEnd_ = nullptr;
    QLabel* logo_ = nullptr;
    qreal basePointSize_ = 0;
    double factor_ = 1.0;
    int designHeight_ = 0;  // height asked for by the view (0: the layout's)
};

}  // namespace morvane
