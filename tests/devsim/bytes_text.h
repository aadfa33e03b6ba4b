#pragma once
// A text as the bytes the simulated device takes and gives, and back.
#include <string>

#include "devsim/devsim.h"

namespace morvane::devsim {

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace morvane::devsim
