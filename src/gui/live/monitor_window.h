#pragma once
// The monitor window (TQ7Form3, "Monitor"): the read-only text area of the
// device's pass-through traffic (RichEdit1), the entry Edit1 with "Send AT"
// and "SMS end" (the "Monitor+AT" form), "Monitorablak törlése", "Mentés
// fájlba", "Kilépés", a disabled "Nyomtatás" and the yellow notice to
// restart the GSM module. It shows the text it is given and reports its
// buttons; the monitor's logic is the core's.
#include <QDialog>

#include "foundation/settings_values.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace morvane {

class MonitorWindow : public QDialog {
    Q_OBJECT
public:
    explicit MonitorWindow(QWidget* parent = nullptr);

    // The form: "Send AT", "SMS end" and the entry shown for "Monitor+AT",
    // where Enter sends; otherwise Enter is "Kilépés".
    void SetWithAt(bool withAt);
    // The text area (plain line ends; see PlainLineEnds).
    void SetText(const QString& text);
    void AppendText(const QString& text);
    QString Text() const;
    void ApplyScale(Scale scale);
    double ScaleFactor() const { return factor_; }

    QLineEdit* Entry() const { return entry_; }
    QPlainTextEdit* TextArea() const { return text_; }

signals:
    void Shown();
    void Closed();
    void ClearClicked();
    void SaveClicked();
    void SendAtClicked(const QString& text);
    void SmsEndClicked(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void SetTextFont(double factor);

    QPlainTextEdit* text_ = nullptr;
    QLineEdit* entry_ = nullptr;
    QPushButton* sendAt_ = nullptr;
    QPushButton* smsEnd_ = nullptr;
    QPushButton* exit_ = nullptr;
    qreal basePointSize_ = 0;
    double factor_ = 1.0;
};

}  // namespace morvane
