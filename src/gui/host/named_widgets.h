#pragma once
// Small widget makers shared by the windows.
#include <QPushButton>
#include <QString>

namespace morvane {

// A design text in UTF-8.
inline QString U(const char* text) { return QString::fromUtf8(text); }

// A push button named after its control (objectName), never a default button.
inline QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(U(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

}  // namespace morvane
