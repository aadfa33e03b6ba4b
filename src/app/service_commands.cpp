/*
 * Implements the configurator's service commands. Each one asks for its input through the View and
 * checks it, or takes it as given. A refusal is shown as a message and returns false; otherwise
 * the command starts a sequence on the matching part of the DeviceLink (Sim, Gsm, Identify,
 * Commands, Transfer or Engine) and returns true. The constructor hands the link's GSM part the
 * VoLTE file callback, and the destructor takes it back, so the link cannot call into a destroyed
 * object. Refusal texts come from translated templates with the field's name put in place of "%1".
 */
#include "app/service_commands.h"
#include "foundation/language.h"

#include "config/device_charmap.h"
#include "config/module_texts.h"
#include "foundation/strings.h"
#include "foundation/text_io.h"

#include <cerrno>
#include "link/frames.h"
#include "link/monitor.h"

namespace morvane {

namespace {

// Puts the field's name in place of "%1".
std::string WithField(std::string text, const std::string& field) {
    // Only the first "%1" is replaced: a template without one comes back unchanged, and a second
    // "%1" stays in the text.
    const size_t at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, field);
    return text;
}

// A caption without the colon that ends it on its window.
std::string FieldName(std::string caption) {
    while (!caption.empty() && (caption.back() == ':' || caption.back() == ' ')) caption.pop_back();
    // Trailing colons and spaces go in any mix, so "Number: " and "Number :" both give "Number". A
    // caption made only of such characters gives an empty name.
    return caption;
}

}  // namespace

std::string NumberRefusal(const std::string& field) {
    return WithField(Tr("GsmTexts|NumberRefused",
                        "%1: a number may hold only digits, a leading \"+\" and the dial characters * # p w."),
                     field);
}

std::string NameRefusal(const std::string& field) {
    return WithField(Tr("GsmTexts|NameRefused", "%1: a name may hold no control characters and no quotation marks."),
                     field);
}

std::string PhonebookRowCaption(int row) {
    return WithField(Tr("GsmTexts|PhonebookRow", "Phonebook row %1"), std::to_string(row));
}

std::string RefusedRowsText(const std::vector<std::pair<int, std::string>>& refused) {
    std::string rows;
    // Rows are joined with ", " in the order given: {3, "ERROR"} and {7, "FULL"} give "3 (ERROR),
    // 7 (FULL)". An empty list puts an empty text in place of "%1".
    for (const auto& [row, answer] : refused) {
        if (!rows.empty()) rows += ", ";
        rows += std::to_string(row) + " (" + answer + ")";
    }
    return WithField(Tr("GsmTexts|RowsRefused", "The module refused these phonebook rows: %1"), rows);
}

bool VolteAllowed(int deviceVersion, int firmwareSubNumber) {
    // Version 94 with sub-number 8 is refused and with 9 is allowed. Version 95 is allowed with
    // any sub-number, and version 93 is refused even with sub-number 12.
    return (deviceVersion == 94 && firmwareSubNumber >= 9) || deviceVersion >= 95;
}

std::string VolteRefusal(const std::string& languageCode) {
    // Only the exact code "2" gets the German text; any other code, an empty one included, gets
    // English. Neither text goes through Tr.
    return languageCode == "2" ? "VoLTE Update nur möglich mit FW 9.4.9 oder höher."
                               : "VoLTE update only possible with FW 9.4.9 or higher.";
}

ServiceCommands::ServiceCommands(DeviceLink& link, Configurator& form, const ConfigImage& image, View& view)
    : link_(link), form_(form), image_(image), view_(view) {
    // The lambda holds this object, so the destructor must clear it before the object goes.
    link_.Gsm().ChooseVolteFile = [this] { return ChooseVolteFile(); };
}

ServiceCommands::~ServiceCommands() { link_.Gsm().ChooseVolteFile = nullptr; }

std::optional<std::vector<uint8_t>> ServiceCommands::ChooseVolteFile() {
    // An unset dialog or an empty path declines the load without a message.
    if (!AskVolteFile) return std::nullopt;
    const std::string path = AskVolteFile();
    if (path.empty()) return std::nullopt;
    // errno is cleared first so that, after a failed read, it holds that read's own error.
    errno = 0;
    const std::optional<std::string> bytes = ReadWholeFile(path, kVolteFileMax);
    if (!bytes || bytes->empty()) {
        // A file read but empty leaves err at 0. A failed read takes errno. Err 0 and EFBIG both
        // get the size-rule message; any other error shows the path with the system's error text.
        const int err = bytes ? 0 : errno;
        view_.Message(err && err != EFBIG
                          ? path + ": " + FileErrorText(err)
                          : WithField(Tr("GsmTexts|VolteFileRefused",
                                         "%1: a VoLTE beállítófájl mérete 1 és 99999 bájt között lehet."),
                                      path));
        return std::nullopt;
    }
    return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

bool ServiceCommands::SimPinOff() {
    const auto pin = view_.Prompt(MessageText(Msg::PinSwitchingOff), MessageText(Msg::EnterSimPin));
    if (!pin) return false;
    return SimPinOff(*pin);
}

bool ServiceCommands::SimPinOff(const std::string& pin) {
    // A refused PIN shows a message and nothing goes to the SIM.
    if (!ValidSimPin(pin)) {
        view_.Message(MessageText(Msg::InvalidPinCode));
        return false;
    }
    link_.Sim().StartPinOff(pin);
    return true;
}

bool ServiceCommands::DataCallTest() {
    const auto number = view_.Prompt(MessageText(Msg::QuitWhileBusy),
                                     MessageText(Msg::EnglishLettersOnly));
    if (!number) return false;
    // The same number check as the voice test; false selects the data call.
    return Call(*number, false);
}

bool ServiceCommands::VoiceCallTest() {
    const auto number = view_.Prompt(MessageText(Msg::VoiceCall), MessageText(Msg::EnglishLettersOnly));
    if (!number) return false;
    return Call(*number, true);
}

bool ServiceCommands::Call(const std::string& number, bool voice) {
    if (!ValidModuleNumber(number)) {
        view_.Message(NumberRefusal(MessageText(Msg::PhoneNumber)));
        return false;
    }
    if (voice) link_.Sim().StartVoiceCall(number);
    else link_.Sim().StartDataCall(number);
    return true;
}

bool ServiceCommands::SmsTest(const std::string& menuCaption) {
    std::string title = menuCaption;
    // Only the first '&' is removed, so "&SMS test" gives the title "SMS test".
    if (const size_t mark = title.find('&'); mark != std::string::npos) title.erase(mark, 1);
    const auto number = view_.Prompt(title, MessageText(Msg::PhoneNumber));
    if (!number) return false;
    return Sms(*number);
}

bool ServiceCommands::Sms(const std::string& number) {
    // An empty number stops silently here, unlike ServiceCentre, which shows a message for it.
    if (number.empty()) return false;
    if (!ValidModuleNumber(number)) {
        view_.Message(NumberRefusal(MessageText(Msg::PhoneNumber)));
        return false;
    }
    link_.Sim().StartSms(number, MessageText(Msg::SmsTest));
    return true;
}

void ServiceCommands::Imei() { link_.Identify().StartImei(); }

void ServiceCommands::ResetGsm() { link_.Gsm().StartGsmReset(); }

void ServiceCommands::ModuleInfo() { link_.Identify().StartModuleInfo(); }

bool ServiceCommands::ServiceCentre(const std::string& number) {
    if (number.empty()) {
        view_.Message(Tr("GsmTexts|NoNumber", "Hiba, nincs megadva a telefonszám"));
        return false;
    }
    if (!ValidModuleNumber(number)) {
        // The refusal names the field by its window caption with the closing colon stripped.
        view_.Message(NumberRefusal(FieldName(Tr("TSMSk|SMS központ száma:", "SMS központ száma:"))));
        return false;
    }
    link_.Sim().StartServiceCentre(number);
    return true;
}

void ServiceCommands::MonitorOff() { link_.Engine().Begin(Monitor::kOff, false); }

void ServiceCommands::Balance() { link_.Gsm().StartBalance(); }

bool ServiceCommands::Volte() {
    // Byte 252 of the image is the firmware sub-number, and a byte of 255 counts as 0. So version
    // 94 with 255 there gives sub-number 0 and is refused.
    const int subNumber = image_[252] == 255 ? 0 : image_[252];
    if (!VolteAllowed(form_.DeviceVersion, subNumber)) {
        view_.Message(VolteRefusal(form_.LanguageCode));
        return false;
    }
    const auto password = view_.Prompt(kVoltePasswordCaption, kVoltePasswordCaption);
    // A cancelled prompt and a wrong password both return false without a message.
    if (!password || *password != kVolteServicePassword) return false;
    link_.Gsm().StartVolte();
    return true;
}

void ServiceCommands::Lte(bool enable) { link_.Gsm().StartLte(enable); }

bool ServiceCommands::Restart() {
    if (!view_.Confirm(MessageText(Msg::RestartQuestion))) return false;
    // The restart goes out only after the user confirms the question.
    link_.Commands().Start(DeviceCommands::kRestart, false);
    return true;
}

void ServiceCommands::GsmVersion() { link_.Identify().StartIdentity(true); }

void ServiceCommands::ClockSync() { link_.Transfer().StartClockSync(); }

std::optional<int> ServiceCommands::AskNumber(const char* title, const char* prompt) {
    const auto text = view_.Prompt(title, prompt);
    if (!text) return std::nullopt;
    const auto n = ParseLong(*text);
    // Only 0 to 65535 is accepted: "70000", "-1" or "abc" each show the message and return
    // nullopt.
    if (!n || *n < 0 || *n > 0xFFFF) {
        view_.Message("'" + *text + "' is not a valid integer value");
        return std::nullopt;
    }
    return int(*n);
}

bool ServiceCommands::TestCall() {
    const auto number = AskNumber("Test call number", "NUMBER:");
    if (!number) return false;
    link_.Commands().SetCallNumber(*number);
    link_.Commands().Start(DeviceCommands::kCall, false);
    return true;
}

bool ServiceCommands::Rs232Call() {
    const auto number = AskNumber("RS232 call", "RS232 number:");
    if (!number) return false;
    link_.Commands().SetRs232Number(*number);
    // The sequencer wait of 10 is set before the call command starts.
    link_.Engine().SetSequencerWait(10);
    link_.Commands().Start(DeviceCommands::kRs232Call, true);
    return true;
}

void ServiceCommands::EraseChip() { link_.Commands().Start(DeviceCommands::kEraseChip, true); }

void ServiceCommands::GsmFirmware() {
    link_.Commands().Start(DeviceCommands::kGsmFirmware, false);
    // The device sends no answer to it: the status bar says it is on its way.
    link_.Engine().SetStatus(Tr("GsmTexts|GsmFirmwareStarted", "GSM Firmware: a kérés küldése az eszköznek..."));
}

void ServiceCommands::Send256() { link_.Commands().Start(DeviceCommands::kSend256, false); }

void ServiceCommands::TxRepeat10() {
    // Only sets the port to 9600 baud and the sequencer wait to 10; no request is sent here.
    link_.Engine().Port().SetBaudRate(TBaudRate::cbr9600);
    link_.Engine().SetSequencerWait(10);
}

void ServiceCommands::OpenForDirectSend() {
    LinkEngine& e = link_.Engine();
    e.OpenLink();
}

void ServiceCommands::Read256() {
    LinkEngine& e = link_.Engine();
    OpenForDirectSend();
    // The port is opened first, then the page-read frame is built in the engine's transmit buffer
    // and sent. After that the receive count goes to zero and the sequencer waits 50.
    e.SendRequest(BuildFrame(e.TxBuffer(), 0x00, cmd::PageRead, 0xE0, 0x00));
    e.SetRxCount(0);
    e.SetSequencerWait(50);
}

void ServiceCommands::PhoneLineReset() {
    LinkEngine& e = link_.Engine();
    OpenForDirectSend();
    // The same steps as Read256, but with a page-write block frame made by BuildFilledBlockFrame.
    e.SendRequest(BuildFilledBlockFrame(e.TxBuffer(), cmd::PageWrite, 0x00, 0xE0, 0xFF));
    e.SetRxCount(0);
    e.SetSequencerWait(50);
}

bool ServiceCommands::PcCodeUnlock() {
    const auto code = view_.Prompt(MessageText(Msg::PcSecurityCode), MessageText(Msg::EnterSecurityCode));
    // A cancelled prompt or an empty code returns false without a message.
    if (!code || code->empty()) return false;
    link_.Engine().SendPcCode(*code);
    return true;
}

}  // namespace morvane
