#pragma once
// Screen images of the firmware progress window during a download and of
// the sound page during an upload.
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace morvane {

class ConfiguratorSession;
class QtShell;

// "Firmware_Download.png" (the window at block 300 of 512 for a Tarvex of
// firmware 9.3) and "Hangok-Feltoltes.png" (the sound page, shown by
// showSoundPage, with slot files and an upload under way) in dir; the files
// written are added to files. The error text, empty on success.
std::string WriteFirmwareScreenshots(QtShell& shell, ConfiguratorSession& session, QWidget* configurator,
                                     const std::function<void()>& showSoundPage, const std::string& dir,
                                     std::vector<std::string>& files);

}  // namespace morvane
