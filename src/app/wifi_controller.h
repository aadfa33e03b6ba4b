#pragma once
// The WiFi/Bluetooth controller window without its window: the Bluetooth
// port choice (the system's rfcomm devices and any device path typed), the
// preparation of each command (checks, settings written) and the module's
// text protocol (WifiModule) behind them.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/view.h"
#include "link/wifi_module.h"

namespace morvane {

class TAsynComm32;

class WifiController {
public:
    static constexpr const char* kPortPrefix = "\\\\.\\";  // stored before the port's text
    static constexpr const char* kPinError = "PIN error!";
    static constexpr const char* kNoUser = "Nincs User_Email!";
    static constexpr const char* kNoPassword = "Nincs User Password!";
    static constexpr const char* kNoPlace = "Nincs User_place!";
    static constexpr const char* kCommandTitle = "Commmand";
    static constexpr const char* kCommandPrompt = "Please Write";
    static constexpr const char* kRefreshCaption = "Refresh";
    static constexpr uint32_t kMissingColor = Rgb(0xFF, 0, 0);

    // launcherPort: closed while the window is open, opened again after.
    WifiController(View& view, std::string registryKey, TAsynComm32* launcherPort = nullptr);

    WifiModule& Module() { return module_; }

    // The Bluetooth serial ports: the system's rfcomm devices in order.
    static std::vector<std::string> BluetoothPorts();

    // Activation and closing of the window.
    void Activate();
    void Close();

    // ComboBox1: its list, its text, and a choice or a typed path.
    std::vector<std::string> PortItems;
    std::string PortText;
    void ChoosePort(const std::string& text);
    // The port the commands open: the setting without its "\\.\".
    std::string PortName() const;

    // The fields (the window writes them as the user edits).
    WifiModule::Fields& Fields() { return module_.In; }
    // A network chosen from the list (index into the module's networks).
    bool NetworkChosen = false;
    void ChooseNetwork(int index);
    // "Creating new user": the account fields usable.
    bool AccountEnabled = false;
    // A click on the password's label.
    bool PasswordMasked = true;
    // Fields painted red by a stopped "Send" ("WEBuser", "WEBpsw", "WEBplace").
    std::set<std::string> Missing;

    // The command buttons; false when the preparation stopped.
    bool Send();
    void Read();
    void Refresh();
    bool ChangePin();
    bool Command();  // asks for the command text

private:
    View& view_;
    std::string key_;
    TAsynComm32* launcherPort_;
    WifiModule module_;
};

}  // namespace morvane
