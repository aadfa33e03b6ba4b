#pragma once
// Screen images of the program for one device type: the launcher with the
// device detected and every page and sub-page of the configurator as it is
// shaped for that type and firmware version, one PNG file each.
#include <string>
#include <vector>

namespace morvane {

class Program;

struct ScreenshotResult {
    std::vector<std::string> files;  // written, in page order
    std::string error;               // empty on success
};

// File name of a view: the captions from the main page down, joined by "-",
// with accents dropped and other characters outside [A-Za-z0-9.+] as "_".
std::string ScreenshotFileName(const std::vector<std::string>& captions);

// Shows the launcher as it detects a device of that type letter (it is
// activated on a pseudo-terminal, so it reads and writes the settings store:
// the program runs this on a scratch settings file), shapes the configurator
// for the type and firmware version (as a start without a device would) and
// writes the images into dir (created when missing). The windows are
// rendered off the screen.
ScreenshotResult WriteScreenshots(Program& program, const std::string& dir, int deviceType, int version);

// The module status window of a Tarvex (H, 9.3), a Quendor (J, 9.0) and a
// WiFi gate ('d', 2.5, with its last Contact ID), each showing a plausible
// status block, and the monitor window in its "Monitor+AT" form with some
// traffic: "Modul_allapot-H_9.3.png", "Modul_allapot-J_9.0.png",
// "Modul_allapot-d_2.5.png" and "Monitor.png" in dir.
ScreenshotResult WriteLiveScreenshots(const std::string& dir);
// The GSM menu's windows (module information, SMS centre, balance) with
// sample contents.
ScreenshotResult WriteGsmScreenshots(Program& program, const std::string& dir);

}  // namespace morvane
