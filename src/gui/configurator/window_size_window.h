#pragma once
// The window size window (TQ7Form7): the screen size the configurator and
// the live windows are scaled for, kept as the "monitor" setting and applied
// once per run when those windows first come up.
#include <QDialog>
#include <QSize>

#include <array>

class QLabel;
class QRadioButton;

namespace morvane {

class WindowSizeWindow : public QDialog {
    Q_OBJECT
public:
    // The five choices, index 0..4 = the stored "monitor" value.
    static constexpr std::array<const char*, 5> kChoices = {"600 x 480", "800 x 600", "1024 x 768", "1280 x 1024",
                                                           "1600 x 1280"};

    explicit WindowSizeWindow(QWidget* parent = nullptr);

    // The choice shown (0..4).
    int Choice() const;
    void Choose(int index);
    // "Beállít": stores the choice; false (the window says so) when the
    // settings cannot be written.
    bool Apply();
    // The screen size a choice names.
    static QSize ChoiceSize(int index);
    // Offers the choices that fit a screen of that size (the others are
    // disabled, and a note under them names the screen's size); done each
    // time the window opens, for its screen.
    void OfferFor(const QSize& screenSize);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::array<QRadioButton*, 5> choices_{};
    QLabel* note_ = nullptr;
    QLabel* tooLarge_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace morvane
