#pragma once
// Screen images of the editors, each named after its window
// ("TDPhone1.png", "TQ7IO8.png", ...), with sample content.
#include <string>
#include <vector>

namespace morvane {

class ConfiguratorSession;
class QtShell;

// Writes the images into dir and appends their paths to files; the error
// text, or empty.
std::string WriteEditorScreenshots(QtShell& shell, ConfiguratorSession& session, const std::string& dir,
                                   std::vector<std::string>& files);

}  // namespace morvane
