#pragma once
// The module status window (TQ7Form2) and the monitor window (TQ7Form3)
// without their Qt faces: what opening, activating and closing them does to
// the configurator's link, their one-second timers, the status window's
// display after each block and the monitor's text, which lives for the whole
// run. The windows only paint what these say and report their buttons.
//
// Both are made once per run, on the configurator session, and live as long
// as it; their timers tick from the start, also while the windows are hidden.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/configurator_session.h"
#include "foundation/core_timer.h"
#include "foundation/settings_values.h"
#include "foundation/signal.h"
#include "foundation/view.h"
#include "link/status_display.h"

namespace morvane {

// The window's size, once per run: scaled by the "monitor" setting on the
// first activation, then moved to the top left corner (5, 5).
class OneTimeScale {
public:
    // The scale to apply now, or nullopt after the first activation.
    std::optional<Scale> Take();
    bool Taken() const { return taken_; }

private:
    bool taken_ = false;
};

// What the status window shows, the redraw combined with the shaping that
// the device's identity answer gave the window (the configurator's
// "status:..." controls).
struct StatusWindowView {
    StatusDisplay display;
    std::string panel0;           // the GSM clock
    std::string panel1;           // "COM OK", "COM ERROR", "REG ok", the try button's caption
    bool barRed = true;
    bool testEndShown = false;    // "Tesztelés END", advanced mode
    bool lineVoltageLabelShown = true;
    bool lineVoltageIndicatorShown = true;
    bool celsiusShown = true;     // the "°C" label
    bool temperatureShown = true; // "Hőméséklet:" and Edit3
    bool output2Shown = true;     // the output 2 indicator
    bool outputCaptionShown[4] = {true, true, true, true};  // "Ki 1:".."Ki 4:"
    int height = 0;               // 0: the design height; StatusDisplay::kTallHeight with the last Contact ID
};

// Keys of the configurator's controls that the identity answer sets for the
// status window.
namespace statusctl {
inline constexpr const char* LineVoltageLabel = "status:Vonali feszültség:";
inline constexpr const char* LineVoltage = "status:LineVoltage";
inline constexpr const char* Celsius = "status:°C";
inline constexpr const char* Temperature = "status:Hőméséklet:";
inline constexpr const char* Output2 = "status:Output2";
inline constexpr const char* OutputCaption[4] = {"status:Ki 1:", "status:Ki 2:", "status:Ki 3:", "status:Ki 4:"};
}  // namespace statusctl

// Combines a display with the identity's shaping (controls that the set
// does not name are shown).
StatusWindowView ComposeStatusView(const StatusDisplay& display, const ControlSet& shaping);

class StatusWindowCore {
public:
    static constexpr const char* kClassName = "TQ7Form2";
    static constexpr const char* kCaption = "Modul állapot";
    static constexpr int kTimerMs = 1000;
    static constexpr const char* kRegisterOk = "REG ok";

    explicit StatusWindowCore(ConfiguratorSession& session);
    StatusWindowCore(const StatusWindowCore&) = delete;
    StatusWindowCore& operator=(const StatusWindowCore&) = delete;

    // "Modul állapot megjelenítése" and "Modul állapotok" (Button19): the
    // cycle at byte 0 with 16 bytes; the window is shown modally next.
    void PrepareOpen();
    // The window's activation: the link reads status bytes (TxCel 5 with
    // StatusReadFlag), StatusAlive 0, the bar red. No request is sent here:
    // the link timer sends the first read once its current wait runs out.
    // Returns the window size to apply on the first activation of the run.
    // What the last status block showed is shown again in the user's
    // language of now until the first new block arrives.
    std::optional<Scale> Activate();
    // "Kilépés", Esc, the close box: the link is idle again (nothing when
    // the window was not activated).
    void Close();
    // "Tesztelés END" (advanced mode): the register write (TxCel 250).
    void TestEnd();
    bool Open() const { return open_; }

    // Timer1: "COM OK" / "COM ERROR" every second, from the start.
    CoreTimer& Timer() { return timer_; }
    void TimerTick();

    StatusWindowView View() const;
    // The caption of the launcher's first try button, shown instead of
    // "COM ERROR" when there is no device.
    std::function<std::string()> TryCaption;
    // Something shown changed.
    Signal<>& Changed() { return changed_; }

private:
    void BlockComplete();
    void Redraw();  // the last block, in the current language

    ConfiguratorSession& session_;
    CoreTimer timer_{"Timer1", kTimerMs, true};
    StatusDisplay display_;
    bool blockShown_ = false;  // display_ holds a block's redraw
    std::string panel1_;
    bool barRed_ = true;
    bool open_ = false;
    OneTimeScale scale_;
    std::vector<Connection> connections_;
    Signal<> changed_;
};

class MonitorWindowCore {
public:
    static constexpr const char* kClassName = "TQ7Form3";
    static constexpr const char* kCaption = "Monitor";
    static constexpr int kFirstStampMs = 1000;
    static constexpr int kStampMs = 600000;
    static constexpr const char* kStampMark = "##########";
    static constexpr const char* kLineEnd = "\r\n";
    static constexpr const char* kNotice = "Monitorozás után, kérem indítsa újra a GSM modult!";
    static constexpr const char* kSaveFilter = "Szöveges File|*.TXT";
    static constexpr const char* kSaveExtension = "TXT";

    MonitorWindowCore(ConfiguratorSession& session, View& view);
    MonitorWindowCore(const MonitorWindowCore&) = delete;
    MonitorWindowCore& operator=(const MonitorWindowCore&) = delete;

    // MonitorWithAt: "Monitor" (false) or "Monitor+AT" (true); set by the
    // menu item before the window is shown.
    void SetWithAt(bool withAt) { withAt_ = withAt; }
    bool WithAt() const { return withAt_; }
    // The window's activation: monitor on (TxCel 80), or for "Monitor+AT"
    // GSM modem mode first (TxCel 20, then 82). A time stamp one second
    // later. Returns the window size to apply on the first activation.
    std::optional<Scale> Activate();
    // Every close ("Kilépés", "Mentés fájlba", the close box): monitor off
    // (TxCel 81), then the link leaves GSM modem mode (nothing when the
    // window was not activated).
    void Close();
    bool Open() const { return open_; }

    // "Monitorablak törlése".
    void Clear();
    // "Mentés fájlba" after its dialog (an empty path: cancelled): the text
    // and one line end into the file; a failure is shown with the system's
    // reason. The window closes either way (CloseWindow).
    void SaveAndClose(const std::string& path);
    // The reason of the last failed save, empty after a good one.
    const std::string& SaveError() const { return saveError_; }
    // "Send AT" and "SMS end": the entry's text with CR or Ctrl-Z. False
    // when nothing was sent (an empty entry).
    bool SendAt(const std::string& text);
    bool SmsEnd(const std::string& text);

    // The whole text (UTF-8; the device's CR LF kept).
    const std::string& Text() const { return text_; }
    // Timer1: a time stamp line, one second after the start and after each
    // activation, then every ten minutes.
    CoreTimer& Timer() { return timer_; }
    void TimerTick();
    // The date and time of a stamp line (the system's short date and long
    // time); replaceable for the host's locale and for tests.
    std::function<std::string()> StampText;

    Signal<const std::string&>& Appended() { return appended_; }  // text added at the end
    Signal<>& Cleared() { return cleared_; }
    Signal<>& CloseWindow() { return closeWindow_; }               // the window is to close

private:
    void Append(const std::string& utf8);
    bool SendTyped(const std::string& text, uint8_t ending);

    ConfiguratorSession& session_;
    View& view_;
    CoreTimer timer_{"Timer1", kFirstStampMs, true};
    std::string text_;
    std::string saveError_;
    bool withAt_ = false;
    bool open_ = false;
    OneTimeScale scale_;
    std::vector<Connection> connections_;
    Signal<const std::string&> appended_;
    Signal<> cleared_;
    Signal<> closeWindow_;
};

// Line ends for a plain text view: CR LF and lone CR become LF. A CR at the
// end of one piece waits (pendingCr) for an LF at the start of the next.
std::string PlainLineEnds(std::string_view text, bool& pendingCr);

}  // namespace morvane
