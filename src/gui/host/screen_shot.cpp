/*
 * Renders windows to PNG files in a chosen language without putting them on screen. ShotLanguage
 * gives the code stored by SetShotLanguage, or the current language while none is stored.
 * ShootWindow applies that language, shows the window off-screen, lets events settle, grabs it and
 * then restores it.
 */
#include "gui/host/screen_shot.h"

#include <QApplication>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

#include "foundation/language.h"
#include "gui/host/language_ui.h"

namespace morvane {

namespace {
// -1 means no shot language has been chosen; any stored code of 0 or more overrides
// CurrentLanguage.
int gShotLanguage = -1;
}  // namespace

void SetShotLanguage(int code) { gShotLanguage = code; }
int ShotLanguage() { return gShotLanguage >= 0 ? gShotLanguage : CurrentLanguage(); }

void ApplyShotLanguage() {
    const int code = ShotLanguage();
    SetCurrentLanguage(code);
    ApplyLanguageToWindows(code);
}

void SettleEvents() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool SaveShownWindow(QWidget& window, const std::filesystem::path& file) {
    return window.grab().save(QString::fromStdString(file.string()), "PNG");
}

bool ShootWindow(QWidget& window, const std::filesystem::path& file) {
    if (!window.objectName().isEmpty()) ApplyLanguage(&window, ShotLanguage());
    // The caller's own off-screen setting is remembered here and put back after the hide, not
    // forced off.
    const bool offScreen = window.testAttribute(Qt::WA_DontShowOnScreen);
    window.setAttribute(Qt::WA_DontShowOnScreen, true);
    window.show();
    if (window.layout()) window.layout()->activate();
    SettleEvents();
    const bool ok = SaveShownWindow(window, file);
    window.hide();
    window.setAttribute(Qt::WA_DontShowOnScreen, offScreen);
    return ok;
}

}  // namespace morvane
