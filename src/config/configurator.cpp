/*
 * Holds the configurator window's starting state and its language handling. The constructor sets
 * the controls' design states and wires the language timer. Activate reads the stored settings and
 * start-directory files into the controls and applies the stored language. ChooseLanguage only
 * stores a code; a later Activate or the timer's ApplyChosenLanguage applies it through
 * ApplyLanguage. greek_ overrides the shown language until a timer-applied choice clears it.
 */
#include "config/configurator.h"

#include <utility>

#include "foundation/language.h"
#include "foundation/settings_store.h"
#include "foundation/settings_values.h"
#include "foundation/side_files.h"
#include "foundation/startup.h"

namespace morvane {

Configurator::Configurator(std::string registryKey) : registryKey_(std::move(registryKey)) {
    // Design state of the controls the launcher touches.
    controls_["menu:TOP MENU ON/OFF"].visible = false;
    controls_["menu:Export memory"].visible = false;
    controls_["menu:GSM test"].visible = false;
    controls_["menu:GSM test"].enabled = false;
    ControlState& tx = controls_["ComboBox17"];
    for (int i = 1; i <= 9; ++i) tx.items.push_back(std::to_string(i));
    tx.text = "4";
    // itemIndex is zero-based, so 3 selects the item "4" that is also set as the text.
    tx.itemIndex = 3;
    controls_["ComboBox16"].text = "5";
    controls_["menu:Tiltás"].checked = true;  // "custom.dat" is not loaded unless the user unticks it
    controls_["menu:special commands"].visible = false;
    // The callback holds this; the class cannot be copied, so no copy carries a timer that points
    // back at the original.
    languageTimer_.OnTimer = [this] { ApplyChosenLanguage(); };
}

void Configurator::SetProductText(const std::string& text) {
    productText_ = text;
    StatusPanels[1] = text;
}

const std::array<const char*, 7> Configurator::kVoiceSlotEdits = {"Edit16", "Edit9",  "Edit13", "Edit14",
                                                                   "Edit15", "Edit20", "Edit19"};

void Configurator::Activate(const std::string& startDirectory) {
    auto slots = PrepareSoundFolder(startDirectory);
    // Slots whose sound file already existed show InternalSoundText in their edit box; the others
    // keep their text.
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].existed) controls_.SetText(kVoiceSlotEdits[i], InternalSoundText);
    Settings::EnsureDefault(setting::Mode);
    Settings::EnsureDefault(setting::Company);
    Settings::EnsureDefault(setting::Monitor);
    ConfirmOff = Settings::ConfirmOff();
    controls_.SetChecked("menu:Megerősítő kérdések tiltva!", ConfirmOff);
    // "Contact ID tábla küldése/olvasása" as last chosen.
    controls_.SetChecked(linkctl::ContactIdOption, Settings::ContactIdSend());
    // This only ticks: a stored "False" leaves the design-time tick in place.
    if (Settings::CustomTicked()) controls_.SetChecked("menu:Tiltás", true);
    SpecialCommandsMenu = ReadSpecFunc(startDirectory).specialCommands || Settings::ModeCode() == "quartzline";
    controls_.SetVisible("menu:special commands", SpecialCommandsMenu);
    const int code = LanguageCodeOf(SettingsStore::Read(registryKey_, "Language"));
    // A missing or unknown stored language falls back to English; while Greek is on, Greek is
    // still what is shown.
    ApplyLanguage(code < 0 ? kLanguageEnglish : code);
}

const std::array<const char*, 11> Configurator::kLanguageMenuItems = {
    "Magyar1", "angol1", "German1", "Slovensk1", "Italy1", "Sloven1", "Franch1", "eskjazyk1", "Finn1", "France1", "E1"};

void Configurator::ChooseLanguage(int code) {
    // Codes outside the table store nothing, with no message.
    if (code >= 0 && code < kLanguageCodes) Settings::SetLanguage(code);
}

void Configurator::ApplyLanguage(int code) {
    LanguageCode = std::to_string(code);
    // Only the item whose index equals code ends up ticked; all the others are unticked.
    for (size_t i = 0; i < kLanguageMenuItems.size(); ++i)
        controls_.SetChecked(kLanguageMenuItems[i], int(i) == code);
    const int shown = greek_ ? kLanguageGreek : code;
    SetCurrentLanguage(shown);
    if (OnApplyLanguage) OnApplyLanguage(shown);
}

int Configurator::TakeStartAction() {
    int action = StartAction;
    // Any later call returns kStartUsed, so the start action runs only once.
    StartAction = kStartUsed;
    return action;
}

void Configurator::ApplyChosenLanguage() {
    // Disabled first, so the timer fires once per enabling, even when nothing is applied.
    languageTimer_.SetEnabled(false);
    // Any text other than "0" to "10" applies nothing; the default tables
    // that follow the language take it as "1" (English).
    const int code = LanguageCodeOf(SettingsStore::Read(registryKey_, "Language"));
    if (code < 0) {
        LanguageCode = "1";
        return;
    }
    greek_ = false;  // a language chosen in the launcher or the door-phone editor
    ApplyLanguage(code);
}

}  // namespace morvane
