#pragma once
// A window rendered to a PNG file off the screen, in the current language:
// the screen images of the screenshot aid are taken through here.
#include <filesystem>

class QWidget;

namespace morvane {

// The language the images are taken in (a code 0..11); without one, the
// current language.
void SetShotLanguage(int code);
int ShotLanguage();

// Makes the images' language the current one and writes it into every
// window and the message slots.
void ApplyShotLanguage();

// Lets the event loop run the pending layout and paint work.
void SettleEvents();

// Writes the current language's catalogue into the window, shows it off the
// screen, lets it settle, saves it as PNG and hides it again. False when the
// file cannot be written.
bool ShootWindow(QWidget& window, const std::filesystem::path& file);

// Saves a window that is already shown, as it is now.
bool SaveShownWindow(QWidget& window, const std::filesystem::path& file);

}  // namespace morvane
