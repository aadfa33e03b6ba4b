#pragma once
// Screen images of the event log window with records of a Tarvex (H), the
// same window of a Tessaly (L) with a GPS fix selected, and the signal
// strength chart with a fortnight of values: "Naplo_kiolvasasa.png",
// "Naplo_kiolvasasa-GPS_L.png" and "Terero.png".
#include <string>
#include <vector>

namespace morvane {

// Writes the images into dir (which exists) and appends their paths to
// files; the error, or empty.
std::string WriteLogScreenshots(const std::string& dir, std::vector<std::string>& files);

}  // namespace morvane
