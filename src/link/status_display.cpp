#include "link/status_display.h"

#include <algorithm>

namespace morvane {

namespace {

// ---------------------------------------------------------------- texts
// Every text of the window in one place; only the catalogue texts follow the
// language, the others are fixed.

// The catalogue texts are message slots in the chosen language.
enum TextId {
    kTextGsmTime,
    kTextNoError,
    kTextConfiguringModem,
    kTextModuleNotFound,
    kTextNoSim,
    kTextSimPin,
    kTextModemMode,
    kTextNotRegistered,
    kTextRegisteredHome,
    kTextNotRegisteredRoaming,
    kTextRegisteredRoaming,
    kTextCount
};

constexpr Msg kCatalogue[kTextCount] = {
    Msg::GsmTime,          Msg::NoError,       Msg::ConfiguringModem,        Msg::ModuleNotFound,
    Msg::SimNotInserted,   Msg::SimLocked,     Msg::GsmInModemMode,          Msg::NotRegistered,
    Msg::RegisteredHome,   Msg::NotRegisteredWasRoaming, Msg::RegisteredRoaming,
};

std::string CatalogueText(TextId id, int language) { return MessageIn(language, kCatalogue[id]); }

struct CodeText {
    int code;
    const char* text;
};

constexpr const char* kMonitorModeText = "GSM monitor mode";
constexpr const char* kUnknownStatePrefix = "Ismeretlen hiba: ";
constexpr const char* kUnknownRegistrationPrefix = "Ismeretlen állapot: ";
constexpr const char* kMemoryFault = "MEMORY FAULT";
constexpr const char* kLineVoltageCaption = "Vonali feszültség:";
constexpr const char* kLineVoltagePrefix = "Vonali feszültség: ";
constexpr const char* kSlicPrefix = "SLIC statusz:";
constexpr const char* kNoLastCid = "Not";

constexpr CodeText kActivityTexts[] = {
    {1, "CID: Tárcsázás"},          {2, "CID: Felvéve a vonal"}, {3, "CID: handshake várása"},
    {4, "CID: Send DTMF"},          {5, "CID: CID send ok"},     {16, "SMS sending..."},
    {17, "Outgoing call..."},       {18, "Incoming SMS..."},     {19, "FAIL SMS Send..."},
    {20, "Incoming call..."},       {21, "SMS Limit!!!, NO send SMS"},
};

// The two blanks after "SLIC:" of 16 and 17 belong to the texts.
constexpr CodeText kSlicTexts[] = {
    {0, "SLIC: Nincs kommunikáció (0)"},
    {7, "SLIC: SPI kommunikáció van (7)"},
    {8, "SLIC: SPI vétel van, de totál rossz (8)"},
    {9, "SLIC: Check type, check voltage (9)"},
    {12, "SLIC: voltage ok, start calib1 (12)"},
    {16, "SLIC:  calib1 ok, start calib2 (16)"},
    {17, "SLIC:  calib2 ok, write parameter (17)"},
};

template <size_t N>
const char* Lookup(const CodeText (&table)[N], int code) {
    for (const CodeText& t : table)
        if (t.code == code) return t.text;
    return nullptr;
}

constexpr const char* kIndicatorNames[kIndicatorCount] = {
    "BE1kep", "BE2kep", "BE3kep", "BE4kep", "KI1kep", "Image2", "Image3",
    "Image4", "TAMPERkep", "TAPFESZkep", "RIASZT", "VONFESZ", "KFESZ",
};

// ---------------------------------------------------------------- helpers

bool Bit(uint8_t byte, int bit) { return (byte >> bit) & 1; }
Picture FromBit(uint8_t byte, int bit) { return Bit(byte, bit) ? Picture::Ki : Picture::Be; }

// A GSM clock digit as the device sent it; a byte that is no printable
// character (a module that has not told the time yet sends zeros) shows "?".
char ClockChar(uint8_t b) { return b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?'; }

std::string ClockText(const StatusBlock& s) {
    return {ClockChar(s[5]), ClockChar(s[6]), ':', ClockChar(s[7]), ClockChar(s[8])};
}

// A Contact ID digit value as a character: 1..9, 10 "0", 11..15 "B".."F",
// 63 "?", anything else "x" (no digit).
char CidChar(uint8_t v) {
    if (v >= 1 && v <= 9) return static_cast<char>('0' + v);
    if (v == 10) return '0';
    if (v >= 11 && v <= 15) return static_cast<char>('B' + (v - 11));
    if (v == 63) return '?';
    return 'x';
}

int Temperature(uint8_t b) {
    const int v = b & 0x7F;
    return Bit(b, 7) ? -v : v;
}

bool HasLastCid(int type, int version) { return type == 'd' && version >= 25; }

// Step 12: the last Contact ID message of S[16..31]; the layout is account
// 4, message type 2, qualifier 1, event 3, partition 2, zone 3, check 1.
StatusReport::LastCid LastCidOf(const StatusBlock& s) {
    StatusReport::LastCid c;
    for (size_t i = 16; i < 32; ++i) c.digits += CidChar(s[i]);
    if (c.digits[0] == 'x') return {kNoLastCid, "", "", ""};
    c.account = c.digits.substr(0, 4);
    c.partitionZone = c.digits.substr(10, 5);
    const char qualifier = c.digits[6];
    if (qualifier == '1') c.event = "E" + c.digits.substr(7, 3);
    else if (qualifier == '3') c.event = "R" + c.digits.substr(7, 3);
    return c;
}

}  // namespace

const char* IndicatorName(int indicator) {
    return indicator >= 0 && indicator < kIndicatorCount ? kIndicatorNames[indicator] : "";
}

std::string ModuleStateText(int code, int language) {
    switch (code) {
    case 0: return CatalogueText(kTextNoError, language);
    case 1: return CatalogueText(kTextConfiguringModem, language);
    case 2: return CatalogueText(kTextModuleNotFound, language);
    case 3: return CatalogueText(kTextNoSim, language);
    case 4: return CatalogueText(kTextSimPin, language);
    case 10: return CatalogueText(kTextModemMode, language);
    case 12: return kMonitorModeText;
    default: return kUnknownStatePrefix + std::to_string(code);
    }
}

std::string ActivityText(int code) {
    const char* t = Lookup(kActivityTexts, code);
    return t ? t : "";
}

std::string RegistrationText(int code, int language) {
    switch (code) {
    case 0: return CatalogueText(kTextNotRegistered, language);
    case 1: return CatalogueText(kTextRegisteredHome, language);
    case 2: return CatalogueText(kTextNotRegisteredRoaming, language);
    case 3: return CatalogueText(kTextRegisteredRoaming, language);
    default: return kUnknownRegistrationPrefix + std::to_string(code);
    }
}

std::string SlicText(int code) {
    if (code == 255) return "";
    const char* t = Lookup(kSlicTexts, code);
    return t ? std::string(t) : kSlicPrefix + std::to_string(code);
}

std::string GsmTimeLabel(int language) { return CatalogueText(kTextGsmTime, language); }

uint32_t SignalColor(int strength) {
    if (strength <= 5) return kSignalRed;
    if (strength <= 10) return kSignalYellow;
    if (strength <= 15) return kSignalBlue;
    if (strength <= 20) return kSignalGreen;
    return kSignalLime;
}

void RedrawStatus(StatusDisplay& d, const StatusBlock& s, int type, int version, int language) {
    auto& pic = d.pictures;
    // 1. Inputs 1 and 2.
    pic[kInput1] = FromBit(s[0], 0);
    pic[kInput2] = FromBit(s[0], 1);
    // 2. By type: 'P' leaves inputs 3 and 4 as they are; 'I' has neither
    // them nor outputs 2..4, tamper and line voltage (its arming indicator is
    // emptied here and set again in step 9).
    if (type == 'I') {
        for (int i : {kInput3, kInput4, kOutput2, kOutput3, kOutput4, kTamper, kLineVoltage, kArming})
            pic[size_t(i)] = Picture::Empty;
        d.lineVoltageLabelShown = false;
        d.input3CaptionEnabled = d.input4CaptionEnabled = d.tamperCaptionEnabled = false;
        d.input3BeShown = d.input4BeShown = false;
    } else if (type != 'P') {
        pic[kInput3] = FromBit(s[0], 2);
        pic[kInput4] = FromBit(s[0], 3);
        d.input3CaptionEnabled = d.input4CaptionEnabled = d.tamperCaptionEnabled = d.armingCaptionEnabled = true;
        d.input3BeShown = d.input4BeShown = true;
    }
    // 3. Signal: a full bar above 31.
    d.gauge = std::min<int>(s[3], kSignalMax);
    d.gaugeColor = SignalColor(s[3]);
    // 4. Module state; with no error the activity text, when there is one.
    d.moduleState = ModuleStateText(s[2], language);
    if (s[2] == 0) {
        const std::string activity = ActivityText(s[11]);
        if (!activity.empty()) d.moduleState = activity;
    }
    // 5. Registration.
    d.registration = RegistrationText(s[1], language);
    // 6. Tamper, power and outputs.
    if (type != 'I') pic[kTamper] = FromBit(s[4], 0);
    pic[kPower] = FromBit(s[4], 1);
    pic[kOutput1] = FromBit(s[4], 2);
    if (type != 'I') {
        pic[kOutput2] = FromBit(s[4], 3);
        pic[kOutput3] = FromBit(s[4], 5);
        pic[kOutput4] = FromBit(s[4], 6);
    }
    // 7. The memory of 'H' and 'N'.
    if ((type == 'H' || type == 'N') && !Bit(s[4], 7)) d.moduleState = kMemoryFault;
    // 8. 'J': line voltage, external line and the SLIC state.
    if (type == 'J') {
        d.lineVoltageLabel = kLineVoltagePrefix + std::to_string(s[12] * 15 / 10);
        pic[kLineVoltage] = FromBit(s[13], 0);
        pic[kExternalLine] = FromBit(s[13], 2);
        if (s[14] != 255) d.moduleState = SlicText(s[14]);
    } else {
        d.lineVoltageLabel = kLineVoltageCaption;
    }
    // 9. Arming.
    pic[kArming] = FromBit(s[4], 4);
    // 10. The GSM clock.
    if (type != 'd') d.gsmTime = GsmTimeLabel(language) + ClockText(s);
    // 11. Temperature.
    d.temperatureShown = version >= 18;
    if (d.temperatureShown) {
        const int t = Temperature(s[9]);
        d.temperature = std::to_string(t);
    }
    // 12. The last Contact ID message.
    d.lastCidShown = HasLastCid(type, version);
    if (d.lastCidShown) {
        const StatusReport::LastCid c = LastCidOf(s);
        d.lastCid = c.digits;
        d.account = c.account;
        d.partitionZone = c.partitionZone;
        d.event = c.event;
    }
    // 13. 'J' has no arming and no inputs 3 and 4.
    if (type == 'J') {
        pic[kArming] = pic[kInput3] = pic[kInput4] = Picture::Empty;
        d.input3CaptionEnabled = d.input4CaptionEnabled = d.armingCaptionEnabled = false;
        d.input3BeShown = d.input4BeShown = false;
    }
}

StatusTimerView StatusTimerTick(int& statusAlive, bool demoMode, const std::string& tryCaption) {
    if (statusAlive != 0) {
        --statusAlive;
        return {kComOk, false};
    }
    return {demoMode ? tryCaption : std::string(kComError), true};
}

StatusReport ReportStatus(const StatusBlock& s, int bytesRead, int type, int version) {
    StatusReport r;
    bytesRead = std::clamp(bytesRead, 0, kStatusBlockSize);
    r.block.assign(s.begin(), s.begin() + bytesRead);
    for (int i = 0; i < 4; ++i) r.inputs[size_t(i)] = Bit(s[0], i);
    const int outputBits[4] = {2, 3, 5, 6};
    for (int i = 0; i < 4; ++i) r.outputs[size_t(i)] = Bit(s[4], outputBits[i]);
    r.tamper = Bit(s[4], 0);
    r.power = Bit(s[4], 1);
    r.armed = Bit(s[4], 4);
    r.signal = s[3];
    StatusDisplay d;
    RedrawStatus(d, s, type, version, kLanguageEnglish);
    r.registration = d.registration;
    r.state = d.moduleState;
    if (version >= 18) r.temperature = Temperature(s[9]);
    if (type != 'd') r.gsmTime = ClockText(s);
    if (type == 'J') r.lineVoltage = s[12] * 15 / 10;
    if (HasLastCid(type, version) && bytesRead >= kStatusBlockSize) r.lastCid = LastCidOf(s);
    return r;
}

}  // namespace morvane
