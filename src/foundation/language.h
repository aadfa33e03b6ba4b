#pragma once
// The program's languages: the eleven language codes of the settings store
// ("Language", "0" Hungarian to "10" Spanish) and the Greek text set, their
// catalogues (built into the program from po/<stem>.po), the language the
// core's texts follow and the 64 message slots.
//
// The core never includes a window toolkit: it asks Tr() for the text of an
// element it writes into a control and MessageText() for a message, and the
// windows apply a catalogue to their own widgets by element name.
#include <string>
#include <string_view>

#include "foundation/catalogue.h"

namespace morvane {

inline constexpr int kLanguageHungarian = 0;
inline constexpr int kLanguageEnglish = 1;
inline constexpr int kLanguageCodes = 11;  // "0" to "10"
inline constexpr int kLanguageGreek = 11;  // the Greek text set, not a stored code

// The file stem of a code's catalogue ("hu", "en", "de", "sk", "it", "sl",
// "nl", "cs", "fi", "fr", "es", and "el" for the Greek set); empty for
// other numbers.
std::string_view LanguageStem(int code);
// A stored "Language" value as a code: "0" to "10", or -1 for anything else
// (empty, "12", " 1", "1x").
int LanguageCodeOf(std::string_view stored);

// The catalogue built into the program for a code (0..11); an empty one for
// other numbers.
const Catalogue& BuiltInCatalogue(int code);

// The language the core's texts follow: element texts the core sets and the
// message slots. At start English, with the slots' English texts.
int CurrentLanguage();
// Applies the code's catalogue to the message slots (slots it does not name
// keep their texts) and makes it the current one. Unknown codes change
// nothing; false then.
bool SetCurrentLanguage(int code);

// The text of the element in the current language, `design` when its
// catalogue does not name it. The context is "<window>|<element>".
std::string Tr(std::string_view context, std::string_view design);

// The text of the element in the catalogue of a code, `design` when it does
// not name it.
std::string TrIn(int code, std::string_view context, std::string_view design);

// The message slots, 1 to 64.
enum class Msg : int {
    PinCodeError = 1,
    ReadOutFirst,
    ModuleSoftwareVersion,
    UnknownError,
    InvalidPinCode,
    SecurityPinMismatch,
    RestartQuestion,
    GsmShutdown,
    GsmRouteCheck,
    PhonebookReading,
    PhonebookReadReady,
    PinOffWaiting,
    PinOffError,
    PhonebookWriteOk,
    PhonebookWriting,
    ModemModeOk,
    PinCodeOk,
    PinCodeOff,
    GsmTime,
    ModemMode,
    SuccessfulReadout,
    TimeSyncRunning,
    TimeSyncDone,
    DataSent,
    RegOk,
    ReadoutRunning,
    SendingRunning,
    PinSwitchingOff,
    EnterSimPin,
    NoError,
    ConfiguringModem,
    ModuleNotFound,
    SimNotInserted,
    SimLocked,
    GsmInModemMode,
    NotRegistered,
    RegisteredHome,
    NotRegisteredWasRoaming,
    RegisteredRoaming,
    QuitWhileBusy,
    EnglishLettersOnly,
    VoiceCall,
    PhoneNumber,
    GsmCheck,
    TestSmsSend,
    Client,
    CallsIdentified,
    CallsRejected,
    SignalLost,
    GsmLogged,
    NotConnected,
    Connected,
    Roaming,
    ImeiNumber,
    Close,
    Open,
    Number,
    Name,
    SmsTest,
    AddNumbersToAllEvents,
    ExitQuestion,
    SendQuestion,
    PcSecurityCode,
    EnterSecurityCode,
};
inline constexpr int kMessageSlots = 64;

// The slot's text in the current language.
const std::string& MessageText(Msg slot);
// The slot's text in the catalogue of a code (0..11), its English text when
// that catalogue does not name it.
std::string MessageIn(int code, Msg slot);
// The slot's English text (the texts the slots start with).
std::string_view EnglishMessage(Msg slot);
// The context of a slot in the catalogues: "Message|<slot>".
std::string MessageContext(Msg slot);

}  // namespace morvane
