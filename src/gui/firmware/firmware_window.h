#pragma once
// The firmware progress window (TQ7Form9): the step text, the processor,
// firmware, hardware and boot labels, the progress bar, "Download Start"
// with its version caption, "Kilépés", the hidden "Voice MENU" button,
// "Voice menu download disabled", the "A7672" box and the popup menus of
// "Download Start" ("Format Event") and of the no-new-firmware label
// ("Download OLD firmware!", "Erase Event"). Slightly translucent, with
// rounded corners. It paints its core's controls and passes the clicks on;
// the image and the link are the core's.
#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace morvane {

class ControlSet;

class FirmwareWindow : public QDialog {
    Q_OBJECT
public:
    explicit FirmwareWindow(QWidget* parent = nullptr);

    // Shows the controls' states (text, enabled, visible, checked).
    void Paint(const ControlSet& controls);
    void SetProgress(int position, int max);
    QProgressBar* Progress() const { return progress_; }

signals:
    void Shown();
    void Closed();
    void StartClicked();
    void ExitClicked();
    void VoiceMenuClicked();
    void OldFirmwareChosen();
    void EraseEventChosen();
    void FormatEventChosen();
    void BoxToggled(const QString& name, bool checked);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    QLabel* step_ = nullptr;
    QProgressBar* progress_ = nullptr;
    const ControlSet* painted_ = nullptr;  // shown again in a new language
};

}  // namespace morvane
