#pragma once
// The configurator window's core (TQ7Form1): the state the launcher hands over
// when it opens the configurator, the window's control states and its
// language timer. The device link, the configuration image and the pages'
// rules grow on this class.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core_timer.h"
#include "foundation/view.h"
#include "config/page_shaping.h"
#include "link/link_context.h"

namespace morvane {

// Names of the configurator controls that show the device link's work.
namespace linkctl {
inline constexpr const char* StateLabel = "LabelTxCel";      // "TxCel: " and the state
inline constexpr const char* StateLabel2 = "LabelTXcel";     // "TXcel: " and the state
inline constexpr const char* ResendLabel = "LabelResend";    // "TX_re_semd: " and the re-send count
inline constexpr const char* SendButton = "BitBtnSend";      // "Elküldés"
inline constexpr const char* ReadButton = "BitBtnRead";      // "Olvasás"
inline constexpr const char* Progress = "TransferProgress";  // the transfer progress bar
inline constexpr const char* ContactIdOption = "CheckBox14"; // "Contact ID tábla küldése/olvasása"
inline constexpr const char* ClockLabel = "LabelClock";
inline constexpr const char* ClientLabel = "LabelClient";
inline constexpr const char* ClientEdit = "EditClient";
inline constexpr const char* NewFirmwareLabel = "LabelNewFirmware";  // "Van új elérhető firmware!"
inline constexpr const char* FirmwareButton = "BitBtnFirmware";
inline constexpr const char* SoundProgress = "SoundProgress";
// The configurator window itself: disabled, with a busy cursor, while an LTE
// command runs.
inline constexpr const char* Window = "TQ7Form1";
}  // namespace linkctl

// The hand-over fields the device link needs (type, firmware, demo mode,
// start action, connection) are those of DeviceContext.
class Configurator : public DeviceContext {
public:
    // registryKey: the settings key the language timer reads "Language" from.
    explicit Configurator(std::string registryKey);
    Configurator(const Configurator&) = delete;
    Configurator& operator=(const Configurator&) = delete;

    std::string ModeCode;        // the "mode" setting, or the advanced-mode code

    // The "Contact ID tábla küldése/olvasása" box.
    bool ContactIdOptionOn() const override {
        const ControlState* s = controls_.Find(linkctl::ContactIdOption);
        return s && s->checked;
    }

    // Product text of the device (shown in status bar panel 1).
    const std::string& ProductText() const { return productText_; }
    void SetProductText(const std::string& text);

    // Status bar texts; index = panel number (panel 1 the product, 2 the
    // firmware, 3 errors and progress).
    std::array<std::string, 4> StatusPanels;

    // Takes the start action once: returns it and leaves kStartUsed behind.
    int TakeStartAction();

    // FormActivate of the configurator window: rewrites "base.wav", prepares
    // the voice slot files ("Internal" for each slot whose file exists),
    // writes the settings' start values where they are empty ("mode",
    // "company", "monitor"), reads "Confirm", "custom" and "specfunc.txt",
    // and applies the stored language (anything but "0" to "10" as "1").
    void Activate(const std::string& startDirectory);
    // The language menu's items, index = language code.
    static const std::array<const char*, 11> kLanguageMenuItems;
    // A language menu item: "Language" := code; the activation that follows
    // applies it.
    static void ChooseLanguage(int code);
    // The Greek text set ("Gorog karakter"): never stored, it stays the
    // texts shown (also through the activations that re-apply the stored
    // language) until a language is chosen.
    void SetGreek(bool on) { greek_ = on; }
    bool Greek() const { return greek_; }
    // Voice slot edit boxes in slot order (1 identification .. 7 tamper).
    static const std::array<const char*, 7> kVoiceSlotEdits;
    bool SpecialCommandsMenu = false;  // "specfunc.txt" line 1 "KRVSTQ" or mode "quartzline"
    bool ConfirmOff = false;           // "Megerősítő kérdések tiltva!"
    // Choice presets of the device type's shape that the settings model has
    // not taken yet (ShapeConfigurator, TakeShapePresets).
    std::vector<TextPreset> PendingPresets;

    ControlSet& Controls() { return controls_; }
    const ControlSet& Controls() const { return controls_; }

    // One-shot language timer (300 ms, created disabled). When it fires it
    // reads "Language" and, for "0" to "10", makes it LanguageCode, the
    // core's language, and calls OnApplyLanguage with the code; any other
    // value applies nothing (LanguageCode becomes "1", for the default
    // tables).
    CoreTimer& LanguageTimer() { return languageTimer_; }
    std::string LanguageCode;
    std::function<void(int code)> OnApplyLanguage;

private:
    void ApplyChosenLanguage();
    // LanguageCode, the ticked menu item, the core's language, then
    // OnApplyLanguage (the Greek set instead of the code while it is on).
    void ApplyLanguage(int code);

    std::string registryKey_;
    std::string productText_;
    ControlSet controls_;
    CoreTimer languageTimer_{"language", 300, false};
    bool greek_ = false;
};

}  // namespace morvane
