/*
 * Holds the program-wide language state and reads the built-in catalogues on demand. One lazily
 * built State keeps the current code and the message texts. SetCurrentLanguage rewrites those
 * texts from a catalogue, and MessageText hands out references into them. Tr and TrIn look element
 * contexts up in BuiltInCatalogue and fall back to the design text, while MessageIn falls back to
 * English.
 */
#include "foundation/language.h"

#include <array>
#include <optional>

namespace morvane {

// The catalogues compiled from po/ at build time (generated source).
struct BuiltInCatalogueData {
    const char* stem;
    const unsigned char* bytes;
    size_t size;
};
extern const BuiltInCatalogueData kBuiltInCatalogueData[];
extern const size_t kBuiltInCatalogueCount;

namespace {

// Indexed by code: 0 to 10 are the stored language codes and index 11 is the Greek set, which is
// why the array holds kLanguageCodes + 1 stems.
constexpr std::array<std::string_view, kLanguageCodes + 1> kStems = {"hu", "en", "de", "sk", "it", "sl",
                                                                     "nl", "cs", "fi", "fr", "es", "el"};

// The English text of slot n sits at index n - 1.
constexpr std::array<std::string_view, kMessageSlots> kEnglish = {
    "PIN CODE ERROR",
    "Please read out the data from the module",
    "Software version of the module:",
    "Unknown error, please contact us (Contact menupoint)",
    "Invalid PIN code",
    "Security PIN does not match",
    "Are you sure you want to restart the module?",
    "GSM program shutdown...!",
    "GSM Route check...",
    "GSM phonebook read...",
    "GSM phonebook read, ready",
    "SIM PIN CODE OFF, Waiting...",
    "SIM PIN CODE OFF, ERROR",
    "GSM Phonebook write OK",
    "GSM phonebook write...",
    "GSM modem mode OK!",
    "PIN CODE OK",
    "PIN CODE OFF",
    "GSM Time:",
    "GSM modem mode!",
    "Successful readout!",
    "Time sync in progress...",
    "Time sync successful!",
    "Data sent successful!",
    "REG ok",
    "Data readout in progress...",
    "Data sending in progress...",
    "PIN code switching off",
    "Please enter the PIN of SIM card",
    "No error.",
    "Configuring modem",
    "GSM module not found",
    "SIM card is not inserted",
    "SIM card locked with PIN Code",
    "GSM is in Modem mode",
    "Not registered on network",
    "Registered on home network",
    "Not registered on network, previously was roaming",
    "Registered on roaming network",
    "Operation in progress, are you sure you want to quit?",
    "Please use characters only from the English alphabet!",
    "VOICE call",
    "Phone number",
    "GSM check",
    "Test SMS send",
    "Client:",
    "Incoming calls identified",
    "Incoming calls rejected",
    "GSM sinal lost",
    "GSM logged",
    "Not connected",
    "Connected",
    "Roaming",
    "IMEI number:",
    "Close",
    "Open",
    "Number",
    "Name",
    "SMS test",
    "Would you like to add the selected phone numbers to all contact ID events?",
    "Are you sure you want to exit?",
    "Are you sure you want to send the settings?",
    "PC security code",
    "Please enter the security code",
};

struct State {
    int language = kLanguageEnglish;
    std::array<std::string, kMessageSlots> slots;
    State() {
        for (size_t i = 0; i < slots.size(); ++i) slots[i] = std::string(kEnglish[i]);
    }
};

State& Current() {
    // Built on the first call, so the slots hold the English texts before any language is set.
    static State state;
    return state;
}

}  // namespace

std::string_view LanguageStem(int code) {
    if (code < 0 || code > kLanguageGreek) return {};
    return kStems[size_t(code)];
}

int LanguageCodeOf(std::string_view stored) {
    // Examples: "7" gives 7 and "10" gives 10. "07" fails the leading-zero check, and "11" is the
    // Greek set rather than a stored code, so both give -1.
    if (stored.empty() || stored.size() > 2) return -1;
    int code = 0;
    for (char c : stored) {
        if (c < '0' || c > '9') return -1;
        code = code * 10 + (c - '0');
    }
    if (stored.size() == 2 && stored[0] == '0') return -1;
    return code < kLanguageCodes ? code : -1;
}

const Catalogue& BuiltInCatalogue(int code) {
    // Each catalogue is read the first time it is asked for: a command-line
    // run needs one of the twelve.
    static std::array<std::optional<Catalogue>, kLanguageCodes + 1> catalogues;
    static const Catalogue empty;
    if (code < 0 || code > kLanguageGreek) return empty;
    // The slot gets an empty catalogue before the search. A missing stem or a failed parse
    // therefore leaves it empty, and later calls do not retry it.
    std::optional<Catalogue>& slot = catalogues[size_t(code)];
    if (!slot) {
        slot.emplace();
        for (size_t i = 0; i < kBuiltInCatalogueCount; ++i) {
            const BuiltInCatalogueData& d = kBuiltInCatalogueData[i];
            if (kStems[size_t(code)] != d.stem) continue;
            // When several entries carry the stem, the last one that parses wins.
            if (std::optional<Catalogue> parsed =
                    Catalogue::Parse(std::string_view(reinterpret_cast<const char*>(d.bytes), d.size)))
                slot = std::move(parsed);
        }
    }
    // The reference points into a static array and stays valid for the rest of the run.
    return *slot;
}

int CurrentLanguage() { return Current().language; }

bool SetCurrentLanguage(int code) {
    if (code < 0 || code > kLanguageGreek) return false;
    State& s = Current();
    // The English catalogue's messages are the built-in texts (a test holds
    // them equal): English needs no catalogue read, which a command-line run
    // would pay for at every start.
    if (code == kLanguageEnglish) {
        for (size_t i = 0; i < s.slots.size(); ++i) s.slots[i] = std::string(kEnglish[i]);
        s.language = code;
        return true;
    }
    const Catalogue& c = BuiltInCatalogue(code);
    // Slots the catalogue does not name, or names with an empty text, keep the text they already
    // had. After another language was set, that can be the other language's text rather than
    // English.
    for (int slot = 1; slot <= kMessageSlots; ++slot)
        if (const std::string* text = c.Find(MessageContext(Msg(slot)))) s.slots[size_t(slot - 1)] = *text;
    s.language = code;
    return true;
}

std::string Tr(std::string_view context, std::string_view design) { return TrIn(Current().language, context, design); }

std::string TrIn(int code, std::string_view context, std::string_view design) {
    // Find gives nullptr for a missing or empty text, so an untranslated element shows its design
    // text.
    if (const std::string* text = BuiltInCatalogue(code).Find(context)) return *text;
    return std::string(design);
}

std::string MessageIn(int code, Msg slot) {
    // English reads the built-in table directly and never loads the English catalogue.
    if (code == kLanguageEnglish) return std::string(EnglishMessage(slot));
    if (const std::string* text = BuiltInCatalogue(code).Find(MessageContext(slot))) return *text;
    return std::string(EnglishMessage(slot));
}

const std::string& MessageText(Msg slot) {
    static const std::string none;
    const int i = int(slot);
    // Slots outside 1..64 get a static empty string, so the caller always receives a valid
    // reference.
    if (i < 1 || i > kMessageSlots) return none;
    return Current().slots[size_t(i - 1)];
}

std::string_view EnglishMessage(Msg slot) {
    const int i = int(slot);
    if (i < 1 || i > kMessageSlots) return {};
    return kEnglish[size_t(i - 1)];
}

// Example: Msg::ReadOutFirst is slot 2, which gives "Message|2".
std::string MessageContext(Msg slot) { return "Message|" + std::to_string(int(slot)); }

}  // namespace morvane
