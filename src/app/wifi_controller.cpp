/*
 * Prepares the WifiModule's commands for the WiFi/Bluetooth window. Each command checks or clears
 * the module's In and Out fields, may write settings under the registry key, and starts the module
 * on the port named by the stored setting. Activate closes the launcher's port before activating
 * the module, and Close closes the module before reopening that port.
 */
#include "app/wifi_controller.h"

#include <algorithm>
#include <cctype>

#include "foundation/language.h"
#include "foundation/settings_store.h"
#include "foundation/settings_values.h"
#include "link/async_comm.h"
#include "link/port_names.h"

namespace morvane {

WifiController::WifiController(View& view, std::string registryKey, TAsynComm32* launcherPort)
    : view_(view), key_(std::move(registryKey)), launcherPort_(launcherPort), module_(view) {}

std::vector<std::string> WifiController::BluetoothPorts() {
    std::vector<std::string> ports;
    // Only devices whose kind is "Bluetooth" are kept, in the order the enumeration gives.
    for (const SerialDevice& d : EnumerateSerialDevices())
        if (d.kind == "Bluetooth") ports.push_back(d.path);
    return ports;
}

void WifiController::Activate() {
    if (launcherPort_) launcherPort_->Close();
    module_.Activate();
    const std::string stored = SettingsStore::Read(key_, setting::BlueToothPort.name);
    // The combo box text is the setting without its first four characters, the length of
    // kPortPrefix. A setting of four characters or fewer shows an empty text.
    PortText = stored.size() > 4 ? stored.substr(4) : std::string();
    PortItems = BluetoothPorts();
}

void WifiController::Close() {
    module_.Close();
    if (launcherPort_) launcherPort_->Open();
}

void WifiController::ChoosePort(const std::string& text) {
    PortText = text;
    // A typed "/dev/rfcomm0" is stored with the prefix, and PortName gives back "/dev/rfcomm0".
    SettingsStore::Write(key_, setting::BlueToothPort.name, kPortPrefix + text);
}

std::string WifiController::PortName() const {
    const std::string stored = SettingsStore::Read(key_, setting::BlueToothPort.name);
    // A setting without the prefix is used whole.
    return stored.starts_with(kPortPrefix) ? stored.substr(4) : stored;
}

void WifiController::ChooseNetwork(int index) {
    const auto& nets = module_.Out.networks;
    // An index outside the list is ignored and leaves NetworkChosen as it was.
    if (index < 0 || index >= int(nets.size())) return;
    NetworkChosen = true;
    module_.In.ssid = nets[size_t(index)].name;
    module_.Out.gauge2 = WifiModule::SignalGauge(nets[size_t(index)].signal);
}

bool WifiController::Send() {
    WifiModule::Fields& f = module_.In;
    Missing.clear();
    module_.SetRegistrationPending(false);
    module_.Out.gauge1 = 0;
    module_.Out.gauge1Visible = true;
    // The WiFi name and password are saved only when a password is given and a real name is typed
    // or a network was chosen.
    if ((!f.ssid.empty() && f.ssid != module_.SelectPrompt) || NetworkChosen) {
        if (!f.password.empty()) {
            SettingsStore::Write(key_, setting::WifiSsid.name, f.ssid);
            SettingsStore::Write(key_, setting::WifiPsw.name, f.password);
        }
    }
    if (!f.user.empty() || !f.userPassword.empty() || !f.place.empty()) {
        // Each empty account field is marked in Missing, signalled and shown as a message. Send
        // then returns false without starting the module.
        if (module_.AccountFilled()) {
            SettingsStore::Write(key_, setting::UserEmail.name, f.user);
            SettingsStore::Write(key_, setting::UserPsw.name, f.userPassword);
            SettingsStore::Write(key_, setting::UserPlace.name, f.place);
        } else {
            // The messages in the user's language.
            const std::pair<const std::string*, std::pair<const char*, std::string>> fields[] = {
                {&f.user, {"WEBuser", Tr("TWifi|NoUser", kNoUser)}},
                {&f.userPassword, {"WEBpsw", Tr("TWifi|NoPassword", kNoPassword)}},
                {&f.place, {"WEBplace", Tr("TWifi|NoPlace", kNoPlace)}}};
            for (const auto& [value, what] : fields) {
                if (!value->empty()) continue;
                Missing.insert(what.first);
                module_.Changed()();
                view_.Message(what.second);
            }
            return false;
        }
    }
    // The network prompt is no network name.
    if (f.ssid == module_.SelectPrompt && !NetworkChosen) f.ssid.clear();
    module_.Start(WifiModule::kSendNetwork, PortName());
    return true;
}

void WifiController::Read() {
    WifiModule::Fields& f = module_.In;
    // Every field and shown value is emptied before the read, so the window shows only what the
    // module answers.
    f.password.clear();
    f.user.clear();
    f.userPassword.clear();
    f.place.clear();
    f.ssid.clear();
    module_.Out.mac.clear();
    module_.Out.ssidText.clear();
    module_.Out.ssidTextChanged = true;
    module_.Out.status = WifiModule::kStatusUnknown;
    module_.Out.statusColor = kNoColor;
    module_.Out.gauge1 = 0;
    module_.Out.gauge1Visible = true;
    module_.Start(WifiModule::kRead, PortName());
}

void WifiController::Refresh() {
    module_.Out.ssidText = kRefreshCaption;
    module_.Out.ssidTextChanged = true;
    NetworkChosen = false;
    module_.Start(WifiModule::kRefresh, PortName());
    // The module takes one step right after the refresh starts.
    module_.Step();
}

bool WifiController::ChangePin() {
    const std::string& pin = module_.In.pin;
    // The PIN must be exactly four ASCII digits: "123" and "12a4" are refused with kPinError.
    if (pin.size() != 4 || !std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        view_.Message(kPinError);
        return false;
    }
    module_.Start(WifiModule::kPinCheck, PortName());
    return true;
}

bool WifiController::Command() {
    const std::optional<std::string> text = view_.Prompt(kCommandTitle, kCommandPrompt, "");
    // A cancelled prompt returns false; an empty text is accepted and sent as the command.
    if (!text) return false;
    module_.In.command = *text;
    module_.Start(WifiModule::kCommand, PortName());
    return true;
}

}  // namespace morvane
