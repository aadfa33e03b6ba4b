#pragma once
// The simulated WiFi/Bluetooth controller module: a text protocol of its
// own on its own line. Each command starts with "+++" and ends after its
// last ";" (the command's name says how many fields it has); answers carry
// values as key "=" value ";".
//
//   +++setwifi=NAME;PASSWORD;        OK     network name and password
//   +++setwebuser=USER;PASSWORD;     OK     web account
//   +++setweb=HOST;PORT;PAGE;        OK     web service
//   +++setplace=PLACE;               OK     place (UTF-8)
//   +++setwifion=0|1;                OK     WiFi off or on
//   +++getstore=?;                   the stored values (BT_PIN=..;WIFI_ON=..;
//                                    WIFI_SSID=..;MAC_ADDR=..;ESP_STAT=..; and more)
//   +++getssid=?;                    the visible networks, two lines each:
//                                    SSID = "NAME"  /  RSSI = -60
//   +++getsecurity=?;                BT_SECURE=PIN;
//   +++setbtp=PIN;                   OK, then the module restarts with the PIN
// Anything else between "+++" and ";" is answered "ERROR".
//
// ESP_STAT is five characters "0"/"1": WiFi on, joined to a network (its
// name visible and the password right), server reached (a web service
// set), MQTT up (an account set too), registered (all of that and a place).
#include <cstdint>
#include <string>
#include <vector>

namespace morvane::devsim {

struct WifiNetwork {
    std::string ssid;
    int rssi = -60;
    std::string password;  // the password that joins it
};

struct WifiOptions {
    std::vector<WifiNetwork> networks = {{"Morva-Home", -52, "titok1234"}, {"Iroda_5G", -71, "office99"},
                                         {"Vendeg", -83, ""}};
    std::string pin = "1234";           // the Bluetooth PIN
    std::string ssid = "Morva-Home";    // stored network
    std::string password = "titok1234";
    bool wifiOn = true;
    std::string mac = "24:6F:28:A1:B2:C3";
    // Chosen failures.
    bool silent = false;          // answers nothing
    bool keepPin = false;         // "+++setbtp" answers OK but the PIN stays
    bool noServer = false;        // the web service is never reached
};

class WifiModuleModel {
public:
    explicit WifiModuleModel(WifiOptions options = {});

    // Takes received bytes, returns the answer (possibly empty).
    std::string Receive(const std::string& bytes);

    // Stored values.
    const std::string& Pin() const { return o_.pin; }
    const std::string& Ssid() const { return o_.ssid; }
    const std::string& Password() const { return o_.password; }
    bool WifiOn() const { return o_.wifiOn; }
    const std::string& User() const { return user_; }
    const std::string& UserPassword() const { return userPassword_; }
    const std::string& Place() const { return place_; }
    const std::string& WebHost() const { return webHost_; }
    const std::string& WebPort() const { return webPort_; }
    const std::string& WebPage() const { return webPage_; }
    std::string EspStat() const;
    int Restarts() const { return restarts_; }
    // Commands received, as sent.
    const std::vector<std::string>& Commands() const { return commands_; }

    // The number of ';'-ended fields of a command by its name (1 for unknown ones).
    static int FieldCount(const std::string& name);

private:
    std::string Answer(const std::string& command);
    bool Joined() const;

    WifiOptions o_;
    std::string input_;
    std::string user_, userPassword_, place_;
    std::string webHost_, webPort_, webPage_;
    int restarts_ = 0;
    std::vector<std::string> commands_;
};

}  // namespace morvane::devsim
