/*
 * Fills the shared settings model and the number list with sample values for the door phone, gate,
 * bus and Wi-Fi editors, then works through a fixed list of window class names. For each name it
 * gets the window from the shell, prepares it, and writes a PNG named after the class into the
 * chosen directory. It returns an empty string when every window was written, and otherwise a
 * message at the first failure. files receives each written path in order, so after a failure it
 * holds only the shots written before it.
 */
#include "gui/editors/editor_screens.h"

#include <QApplication>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <filesystem>

#include "app/configurator_session.h"
#include "app/wifi_controller.h"
#include "config/door_editor.h"
#include "config/door_phone.h"
#include "gui/editors/door_phone_window.h"
#include "gui/editors/door_window.h"
#include "gui/editors/module_windows.h"
#include "gui/host/qt_host.h"
#include "link/device_commands.h"
#include "link/wifi_module.h"
#include "gui/host/screen_shot.h"

namespace morvane {

namespace {

bool Shoot(QWidget& w, const std::filesystem::path& file) { return ShootWindow(w, file); }

}  // namespace

std::string WriteEditorScreenshots(QtShell& shell, ConfiguratorSession& session, const std::string& dir,
                                   std::vector<std::string>& files) {
    const std::filesystem::path out(dir);
    std::error_code ec;
    // Errors are caught in ec here; a directory that cannot be made shows up later as a "cannot
    // write" failure.
    std::filesystem::create_directories(out, ec);
    SettingsModel& m = session.Model();
    // A door phone with two flats and a night block.
    m.SetText(doorphone::Key("MaskEdit1"), "+36301234567");
    m.SetText(doorphone::Key("MaskEdit2"), "+36209876543");
    m.SetText(doorphone::Key("MaskEdit3"), "06701112233");
    m.SetChecked(doorphone::Key("CheckBox1"), true);
    m.SetValue(doorphone::Key("ComboBox1"), 3);
    // A gate installation.
    m.SetValue(door::Key("SpinKI1"), 5);
    m.SetChecked(door::Key("CheckBox1KI1"), true);
    m.SetChecked(door::Key("CheckBox3KI1"), true);
    door::SetHeartbeat(m, true);
    m.SetText(door::Key2("MaskEdit1"), "+36301234567");
    NumberListGrid& list = session.NumberList().Grid();
    // The sample starts at row 1; the door window's table begins with core row 1.
    list.rows[1] = {"+36301234567", "Kapus"};
    list.rows[2] = {"+36209876543", "Iroda"};
    list.rows[3] = {"06701110123", "Szerviz"};
    // A bus with a board and two sensors.
    m.SetPoint[0] = 25;
    m.SetPoint[1] = 19;
    std::array<uint8_t, 256> busSlots;
    // All 256 bytes start at 0xFF, and sample s goes into bytes 16 * s to 16 * s + 2, so the
    // second sample fills bytes 16 to 18.
    busSlots.fill(0xFF);
    const uint8_t sample[3][3] = {{253, 0x05, 0x82}, {254, 23, 2}, {254, 0x83, 1}};
    for (int s = 0; s < 3; ++s)
        for (int b = 0; b < 3; ++b) busSlots[size_t(16 * s + b)] = sample[s][b];

    struct Shot {
        const char* className;
        std::function<void(QWidget&)> prepare;
    };
    // Each prepare step casts the window to the class that is registered under its name; windows
    // with an empty step are shot as they are.
    const Shot shots[] = {
        {"TDPhone1", [](QWidget& w) { static_cast<DoorPhoneWindow&>(w).Refresh(); }},
        {"Tdoor", [](QWidget&) {}},
        {"Tdoor2", [](QWidget& w) { static_cast<DoorSettingsWindow&>(w).Refresh(); }},
        {"TQ7IO8", [](QWidget&) {}},
        {"TQ7Form11",
         [&](QWidget& w) {
             auto& panel = static_cast<BusPanelWindow&>(w);
             panel.ShowSlots(busSlots);
             panel.ShowSetPoints();
         }},
        {"TQ7BUS2", [](QWidget&) {}},
        {"TWifi",
         [](QWidget& w) {
             // A network list and a read as the module gives them.
             WifiModule::Shown& o = static_cast<WifiWindow&>(w).Core().Module().Out;
             // Each value is paired with its changed flag, and the status, colour and gauge come
             // from the module's own converters.
             o.networks = {{"Morva-Home", "-52"}, {"Iroda_5G", "-71"}, {"Vendeg", "-83"}};
             o.networksChanged = true;
             o.ssidText = "Morva-Home";
             o.ssidTextChanged = true;
             o.mac = "24:6F:28:A1:B2:C3";
             o.storedShown = true;
             o.status = WifiModule::StatusText("11110");
             o.statusColor = WifiModule::StatusColor("11110");
             o.gauge2 = WifiModule::SignalGauge("-52");
             o.panel0 = WifiModule::kComClose;
             o.panel1 = "RX: 412";
         }},
    };
    for (const Shot& shot : shots) {
        QWidget* w = shell.Window(shot.className);
        // A missing window ends the run with a message naming the class, and no later windows are
        // shot.
        if (!w) return std::string("no window ") + shot.className;
        shot.prepare(*w);
        const auto file = out / (std::string(shot.className) + ".png");
        if (!Shoot(*w, file)) return "cannot write " + file.string();
        files.push_back(file.string());
    }
    return {};
}

}  // namespace morvane
