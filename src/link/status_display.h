#pragma once
// What the module status window shows for a status block: the redraw after
// each complete block (indicator pictures, captions, the signal bar, the
// texts of the module state, the registration, the GSM clock, the
// temperature, the line voltage and SLIC state, the last Contact ID
// message), the one-second timer's "COM OK" / "COM ERROR", and the values
// the command line prints. No window here: the Qt window paints what this
// says, the command line prints it.
//
// Status block (S):
//   0  bits 0..3 inputs 1..4            1  GSM registration code
//   2  module state code                3  signal strength 0..31
//   4  bit 0 tamper, 1 power, 2 output 1, 3 output 2, 4 arming,
//      5 output 3, 6 output 4, 7 memory good ('H', 'N')
//   5, 6 / 7, 8  GSM clock hours / minutes as digit characters
//   9  temperature: bits 0..6 degrees, bit 7 below zero
//   11 Contact ID and call activity (when S[2] is 0)
//   12 'J': line voltage, raw    13 'J': bit 0 line voltage, bit 2 external line
//   14 'J': SLIC state, 255 none
//   16..31 'd' from firmware 25: the last Contact ID message, one digit value a byte
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/language.h"
#include "foundation/view.h"
#include "link/status.h"

namespace morvane {

// The indicator pictures: copies of the window's templates KIkep, BEkep and
// Nullkep. A set bit shows the "KI" picture, a clear bit the "BE" picture.
enum class Picture : uint8_t { Empty, Ki, Be };

// The two-state indicators, in the window's order.
enum StatusIndicator : int {
    kInput1, kInput2, kInput3, kInput4,
    kOutput1, kOutput2, kOutput3, kOutput4,
    kTamper, kPower, kArming, kLineVoltage, kExternalLine,
    kIndicatorCount
};
// Their control names: BE1kep..BE4kep, KI1kep, Image2..Image4, TAMPERkep,
// TAPFESZkep, RIASZT, VONFESZ, KFESZ.
const char* IndicatorName(int indicator);

// Colours of the signal bar and the status bar.
inline constexpr uint32_t kSignalRed = Rgb(255, 0, 0);
inline constexpr uint32_t kSignalYellow = Rgb(255, 255, 0);
inline constexpr uint32_t kSignalBlue = Rgb(0, 0, 255);
inline constexpr uint32_t kSignalGreen = Rgb(0, 128, 0);
inline constexpr uint32_t kSignalLime = Rgb(0, 255, 0);
inline constexpr int kSignalMax = 31;

// The window's state as the redraw leaves it. A redraw starts from the
// previous state: some types leave some indicators as they were.
struct StatusDisplay {
    static constexpr int kTallHeight = 620;  // the window's height while the last Contact ID shows

    std::array<Picture, kIndicatorCount> pictures{};
    // Captions of inputs 3 and 4, tamper and arming: greyed when disabled.
    bool input3CaptionEnabled = true;
    bool input4CaptionEnabled = true;
    bool tamperCaptionEnabled = true;
    bool armingCaptionEnabled = true;
    // The "BE" caption drawn over the indicators of inputs 3 and 4.
    bool input3BeShown = true;
    bool input4BeShown = true;
    // The line voltage label ("Vonali feszültség:", with the value for 'J').
    bool lineVoltageLabelShown = true;
    std::string lineVoltageLabel = "Vonali feszültség:";
    // Gauge1: 0..31 and its colour.
    int gauge = 0;
    uint32_t gaugeColor = kSignalRed;
    std::string moduleState;   // Edit1 "Hibakód/CID:"
    std::string registration;  // Edit2 "GSM Státusz:"
    bool temperatureShown = true;
    std::string temperature;   // Edit3 "Hőméséklet:"
    std::string gsmTime;       // status bar panel 0; set for every type but 'd'
    // Edit4..Edit7 with their captions, for 'd' from firmware 25.
    bool lastCidShown = false;
    std::string lastCid;        // Edit4 "Utolsó CID kód:"
    std::string account;        // Edit5 "Ügyfélkód:"
    std::string partitionZone;  // Edit6 "Part+Zóna:"
    std::string event;          // Edit7 "Eseménykód:"

    bool operator==(const StatusDisplay&) const = default;
};

// The redraw after a complete block, its thirteen steps in order (later
// steps overwrite what earlier ones wrote).
void RedrawStatus(StatusDisplay& d, const StatusBlock& s, int deviceType, int deviceVersion, int language);

// The texts of the codes (tables of the module state, the activity, the
// registration and the SLIC state; unknown codes as numbers).
std::string ModuleStateText(int code, int language);
std::string ActivityText(int code);  // empty for codes without a text
std::string RegistrationText(int code, int language);
std::string SlicText(int code);      // empty for 255
// "GSM Time:" / "GSM idő: "
std::string GsmTimeLabel(int language);
// The signal bar's colour for a strength.
uint32_t SignalColor(int strength);

// The status window's one-second timer: counts StatusAlive down while
// blocks arrive ("COM OK"); after about three seconds without one the bar
// turns red with "COM ERROR", or with the try button's caption when there is
// no device.
struct StatusTimerView {
    std::string panel1;
    bool red = false;
};
StatusTimerView StatusTimerTick(int& statusAlive, bool demoMode, const std::string& tryCaption);
inline constexpr const char* kComOk = "COM OK";
inline constexpr const char* kComError = "COM ERROR";

// What the command line prints for a complete block. Bits are 1 when set.
struct StatusReport {
    struct LastCid {
        std::string digits;         // the sixteen characters, or "Not"
        std::string account;
        std::string partitionZone;
        std::string event;          // "E130", "R130" or empty
    };
    std::vector<uint8_t> block;     // the bytes read in the cycle
    std::array<int, 4> inputs{};    // S[0] bits 0..3
    std::array<int, 4> outputs{};   // S[4] bits 2, 3, 5, 6
    int tamper = 0;                 // S[4] bit 0
    int power = 0;                  // S[4] bit 1
    int armed = 0;                  // S[4] bit 4
    int signal = 0;                 // S[3]
    std::string registration;       // the English "GSM Státusz:" text
    std::string state;              // the English "Hibakód/CID:" text after the whole redraw
    std::optional<int> temperature;        // from firmware 18
    std::optional<std::string> gsmTime;    // "hh:mm", every type but 'd'
    std::optional<int> lineVoltage;        // 'J'
    std::optional<LastCid> lastCid;        // 'd' from firmware 25, once a cycle read bytes 16..31
};
StatusReport ReportStatus(const StatusBlock& s, int bytesRead, int deviceType, int deviceVersion);

}  // namespace morvane
