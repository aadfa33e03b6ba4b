/*
 * Simulates the module's "+++" command protocol. Receive buffers incoming bytes and cuts complete
 * commands out of them, using FieldCount to know how many ';' end each one. It records every
 * command and, unless the silent option is set, hands it to Answer for a reply. Answer changes the
 * settings kept in the options copy and the private fields. EspStat derives its five flags from
 * those same values, so a status read reflects every earlier set command.
 */
#include "devsim/wifi_module.h"

namespace morvane::devsim {

WifiModuleModel::WifiModuleModel(WifiOptions options) : o_(std::move(options)) {}

// Names not listed here, unknown ones included, end at their first ';'; for example
// "+++setweb=h;80;p;" needs all three.
int WifiModuleModel::FieldCount(const std::string& name) {
    if (name == "setwifi" || name == "setwebuser") return 2;
    if (name == "setweb") return 3;
    return 1;
}

// Joined only when WiFi is on and a configured network matches both the stored name and the stored
// password exactly; the open network with an empty password matches an empty stored password.
bool WifiModuleModel::Joined() const {
    if (!o_.wifiOn) return false;
    for (const WifiNetwork& n : o_.networks)
        if (n.ssid == o_.ssid && n.password == o_.password) return true;
    return false;
}

std::string WifiModuleModel::EspStat() const {
    const bool wifi = o_.wifiOn;
    const bool joined = Joined();
    // Each flag requires the one before it, so the text is always a run of '1's followed by '0's,
    // for example "11100" when joined with a web host set but no user.
    const bool server = joined && !webHost_.empty() && !o_.noServer;
    const bool mqtt = server && !user_.empty();
    const bool registered = mqtt && !place_.empty();
    std::string s;
    for (bool b : {wifi, joined, server, mqtt, registered}) s += b ? '1' : '0';
    return s;
}

std::string WifiModuleModel::Receive(const std::string& bytes) {
    input_ += bytes;
    std::string out;
    for (;;) {
        const size_t start = input_.find("+++");
        if (start == std::string::npos) {
            // Keep a possible beginning of "+++".
            if (input_.size() > 2) input_.erase(0, input_.size() - 2);
            break;
        }
        const size_t eq = input_.find('=', start + 3);
        const size_t firstSemi = input_.find(';', start + 3);
        // Without a ';' after "+++" the command is incomplete: the buffer keeps everything from
        // before start and waits for more bytes.
        if (firstSemi == std::string::npos) break;
        // The name runs up to '=', or up to the first ';' when no '=' comes before it, so
        // "+++getstore=?;" gives "getstore".
        std::string name = input_.substr(start + 3, (eq == std::string::npos || eq > firstSemi ? firstSemi : eq) - start - 3);
        size_t end = firstSemi;
        // Moves end on to the last ';' the command needs; for "+++setweb=h;80;p;" end goes from
        // the first ';' to the third.
        for (int f = 1; f < FieldCount(name) && end != std::string::npos; ++f) end = input_.find(';', end + 1);
        if (end == std::string::npos) break;
        const std::string command = input_.substr(start, end + 1 - start);
        // Erasing through end also drops any stray bytes that came before "+++".
        input_.erase(0, end + 1);
        commands_.push_back(command);
        if (!o_.silent) out += Answer(command);
    }
    return out;
}

std::string WifiModuleModel::Answer(const std::string& command) {
    const size_t eq = command.find('=');
    // Without '=' the name keeps everything after "+++", the ';' included, so "+++getstore;"
    // matches no name and is answered ERROR.
    const std::string name = command.substr(3, eq == std::string::npos ? std::string::npos : eq - 3);
    std::vector<std::string> fields;
    if (eq != std::string::npos) {
        size_t from = eq + 1;
        for (size_t semi = command.find(';', from); semi != std::string::npos; semi = command.find(';', from)) {
            fields.push_back(command.substr(from, semi - from));
            from = semi + 1;
        }
    }
    // A field that is absent reads as an empty string instead of failing.
    auto field = [&](size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    const std::string ok = "OK\r\n";
    if (name == "setwifi") {
        o_.ssid = field(0);
        o_.password = field(1);
        return ok;
    }
    if (name == "setwebuser") {
        user_ = field(0);
        userPassword_ = field(1);
        return ok;
    }
    if (name == "setweb") {
        webHost_ = field(0);
        webPort_ = field(1);
        webPage_ = field(2);
        return ok;
    }
    if (name == "setplace") {
        place_ = field(0);
        return ok;
    }
    if (name == "setwifion") {
        // Only exactly "0" or "1" is accepted; on ERROR the stored flag stays as it was.
        if (field(0) != "0" && field(0) != "1") return "ERROR\r\n";
        o_.wifiOn = field(0) == "1";
        return ok;
    }
    if (name == "getstore") {
        return "BT_PIN=" + o_.pin + ";WIFI_ON=" + (o_.wifiOn ? "1" : "0") + ";WIFI_SSID=" + o_.ssid +
               ";MAC_ADDR=" + o_.mac + ";ESP_STAT=" + EspStat() + ";WEB_HOST=" + webHost_ + ";WEB_PORT=" + webPort_ +
               ";WEB_PAGE=" + webPage_ + ";WEB_USER=" + user_ + ";PLACE=" + place_ + ";FW=ESP-BT 2.4;\r\n";
    }
    if (name == "getssid") {
        std::string list;
        for (const WifiNetwork& n : o_.networks)
            list += "SSID = \"" + n.ssid + "\"\r\n    RSSI = " + std::to_string(n.rssi) + "\n";
        return list + "END\r\n";
    }
    if (name == "getsecurity") return "BT_SECURE=" + o_.pin + ";\r\n";
    if (name == "setbtp") {
        const std::string pin = field(0);
        // A PIN whose length is not four characters is refused before any restart is counted.
        if (pin.size() != 4) return "ERROR\r\n";
        // With keepPin the reply is still OK and a restart is still counted, but the old PIN
        // stays.
        if (!o_.keepPin) o_.pin = pin;
        ++restarts_;
        return ok;
    }
    return "ERROR\r\n";
}

}  // namespace morvane::devsim
