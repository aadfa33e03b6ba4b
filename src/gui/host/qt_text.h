#pragma once
// Text between the core (std::string, UTF-8) and Qt (QString).
#include <QString>

#include <string>

namespace morvane {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

}  // namespace morvane
