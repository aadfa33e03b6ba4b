#pragma once
// The service commands of the configurator's menus and buttons: each takes
// its input through the view (PIN, numbers, passwords, questions), refuses
// what it must refuse, and starts its sequence on the link the way the
// command does (through GSM modem mode, directly or by the link timer).
// The window's menu items and the command-line tool both call these.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/configurator.h"
#include "config/config_image.h"
#include "foundation/view.h"
#include "link/device_link.h"

namespace morvane {

// The service password the "VoLTE" command asks for before it touches the
// module's settings.
inline constexpr const char* kVolteServicePassword = "7395";
inline constexpr const char* kVoltePasswordCaption = "Service password:";

// The largest VoLTE settings file: its size goes to the module as five
// decimal characters.
inline constexpr size_t kVolteFileMax = 99999;

class ServiceCommands {
public:
    // Takes the link's VoLTE file question: answering "Yes" to the module's
    // list asks AskVolteFile for the file.
    ServiceCommands(DeviceLink& link, Configurator& form, const ConfigImage& image, View& view);
    ~ServiceCommands();
    ServiceCommands(const ServiceCommands&) = delete;
    ServiceCommands& operator=(const ServiceCommands&) = delete;

    // Each returns true when its sequence started.
    bool SimPinOff();                               // "SIM PIN kód kikapcsolása"
    bool SimPinOff(const std::string& pin);         // the PIN given: refused unless four digits
    bool DataCallTest();                            // "Adathívás test"
    bool VoiceCallTest();                           // "Voice hívás test"
    // "SMS test": the input box is titled with the menu item's caption as
    // the user sees it (an accelerator mark "&" taken off).
    bool SmsTest(const std::string& menuCaption);
    // The numbers are refused, with a message, unless the module can take
    // them (a dial number of digits, a leading "+" and * # p w).
    bool Call(const std::string& number, bool voice);
    // The test SMS carries the message slot's text in the user's language.
    bool Sms(const std::string& number);
    void Imei();                                    // "IMEI number"
    void ResetGsm();                                // "Reset GSM"
    void ModuleInfo();                              // "Újraolvasás" of the module information window
    bool ServiceCentre(const std::string& number);  // "Beállítás / Újrainditás" of the SMS key window
    void MonitorOff();                              // closing the SMS key window, "Kilépés" of the balance window
    void Balance();                                 // "Kártya egyenleg lekérdezése"
    bool Volte();                                   // "VoLTE"
    void Lte(bool enable);                          // "LTE Enable" / "LTE Disable"
    bool Restart();                                 // "Újraindítás", after its question
    void GsmVersion();                              // "GSM szoftver verzió"
    void ClockSync();                               // "GSM óra szinkronozása" and the like
    bool TestCall();                                // "Test CALL"
    bool Rs232Call();                               // "Külső RS232 hivas"
    void EraseChip();                               // "Erase CHIP 25Q32"
    void GsmFirmware();                             // "GSM Firmware"
    void Send256();                                 // "Send_256"
    void TxRepeat10();                              // "TXrepeat=10"
    void Read256();                                 // "Read_256"
    void PhoneLineReset();                          // "Phone Line RESET"
    bool PcCodeUnlock();                            // "PC security code"

    // The open dialog of the VoLTE settings file: its path, empty when none
    // was chosen. Unset, no file is chosen (the load is declined).
    std::function<std::string()> AskVolteFile;
    // The file chosen for the module: nullopt when none was chosen, or when
    // it cannot be read or is empty or larger than kVolteFileMax (said in a
    // message).
    std::optional<std::vector<uint8_t>> ChooseVolteFile();


private:
    // A decimal number typed into an input box; nullopt with the conversion
    // error shown when it is none.
    std::optional<int> AskNumber(const char* title, const char* prompt);
    // The port opened for a command that sends by itself.
    void OpenForDirectSend();

    DeviceLink& link_;
    Configurator& form_;
    const ConfigImage& image_;
    View& view_;
};

// Refusals of texts the GSM module cannot take, naming the field (a
// window's field caption, "Phonebook row 7"), in the current language.
std::string NumberRefusal(const std::string& field);
std::string NameRefusal(const std::string& field);
std::string PhonebookRowCaption(int row);
// The rows of a phonebook write the module refused, with its answers.
std::string RefusedRowsText(const std::vector<std::pair<int, std::string>>& refused);

// The VoLTE command is offered from firmware 9.4.9 (version 94, sub-number
// at least 9) and on every version from 95.
bool VolteAllowed(int deviceVersion, int firmwareSubNumber);
// The refusal in the language of the code ("2" German, English otherwise).
std::string VolteRefusal(const std::string& languageCode);

}  // namespace morvane
