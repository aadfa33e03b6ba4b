#pragma once
// What the editor windows share: widgets bound to the settings model's
// controls of their window ("<window>.<name>", matched by objectName), and
// small builders for labelled fields.
#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace morvane {

class SettingsModel;

// Shows the model's controls in the widgets under a root and writes the
// user's edits back. `prefix` is the window's key part ("TDPhone1.").
class ModelBinder : public QObject {
    Q_OBJECT
public:
    ModelBinder(QWidget* root, SettingsModel& model, std::string prefix, QObject* parent = nullptr);
    // Binds every widget under the root whose objectName the model knows.
    void BindAll();
    // The model's state into the widgets again.
    void Show();
    // After the model took an edit: the control's name (without prefix).
    std::function<void(const std::string& name)> OnEdited;

private:
    void Bind(QWidget* w, const std::string& key);
    void ShowOne(QWidget* w, const std::string& key);
    QWidget* root_;
    SettingsModel& model_;
    std::string prefix_;
    std::vector<std::pair<QWidget*, std::string>> bound_;
};

namespace editorui {
QString U(const char* utf8);
QPushButton* Button(QWidget* parent, const char* name, const char* caption);
QCheckBox* Check(QWidget* parent, const char* name, const char* caption);
QSpinBox* Spin(QWidget* parent, const std::string& name, int lo, int hi, int value);
QComboBox* Combo(QWidget* parent, const std::string& name, const std::vector<std::string>& items, int index);
QLineEdit* Edit(QWidget* parent, const std::string& name, int maxLength = 0);
// A label and a field on one row of a grid.
void Row(QGridLayout* grid, int row, const char* caption, QWidget* field, int column = 0);
}  // namespace editorui

}  // namespace morvane
