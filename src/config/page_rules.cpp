/*
 * Applies the settings window's rules: enabling and showing controls as others change, the
 * captions of recipient lists, warnings about accents and PIN length, and the start of PSTN,
 * phonebook and PC code commands. ControlChanged takes each changed control key, tries the rules
 * in turn, returns at the first rule that claims the key, and otherwise falls through to the
 * accent check. PageShown and RefreshRecipientLists rebuild list captions from the phone numbers
 * set. AccentWarningShown limits the accent message to once until a page is shown or the lists are
 * refreshed. Transfers disable the link and list buttons through SetListTransferButtons.
 */
#include "config/page_rules.h"

#include <algorithm>
#include <array>

#include "foundation/language.h"
#include "foundation/strings.h"
#include "foundation/settings_values.h"
#include "config/cid_defaults.h"
#include "config/device_charmap.h"

namespace morvane {

namespace {


// This counts characters, not bytes, so "é" counts as 1.
int CharCount(const std::string& utf8) { return int(Utf8Length(utf8)); }

// The lists whose items 5 to 8 stay empty for device type 'P'.
bool ShortListForP(const std::string& list) {
    static const std::array<const char*, 7> lists = {"SMSst1", "VOICEst1", "SMSst2", "VOICEst2",
                                                     "SMSst9", "VOICEst9", "SMSst11"};
    return std::find(lists.begin(), lists.end(), list) != lists.end();
}

// The type choice of a page and its two recipient lists.
struct TypeLists {
    const char* type;
    const char* sms;
    const char* voice;
};
// ComboBox6 has only an SMS list, so its voice entry is nullptr.
constexpr TypeLists kTypeLists[] = {
    {"ComboBox1", "SMSst1", "VOICEst1"}, {"ComboBox2", "SMSst2", "VOICEst2"},   {"ComboBox3", "SMSst3", "VOICEst3"},
    {"ComboBox4", "SMSst4", "VOICEst4"}, {"ComboBox5", "SMSst5", "VOICEst5"},   {"ComboBox6", "SMSst6", nullptr},
    {"ComboBox9", "SMSst9", "VOICEst9"}, {"ComboBox10", "SMSst10", "VOICEst10"},
};

// Output number of a control named prefix + n (n = 1..4) with an optional
// suffix, or 0.
int OutputOf(const std::string& key, const std::string& prefix, const std::string& suffix = {}) {
    // The key must be exactly prefix, one digit and suffix. "KI3SECMIN" with "KI" and "SECMIN" has
    // length 2+1+6 = 9 and gives 3; "SpinKI5" gives 0 because 5 is above 4.
    if (key.size() != prefix.size() + 1 + suffix.size() || key.compare(0, prefix.size(), prefix) != 0) return 0;
    if (!suffix.empty() && !key.ends_with(suffix)) return 0;
    const char d = key[prefix.size()];
    return d >= '1' && d <= '4' ? d - '0' : 0;
}

}  // namespace

// ---------------------------------------------------------------- plain rules

bool EndsWithAccent(const std::string& utf8) {
    static const std::array<const char*, 16> accents = {"é", "á", "ű", "ő", "ú", "ö", "ü", "ó",
                                                        "É", "Á", "Ű", "Ő", "Ú", "Ö", "Ü", "Ó"};
    // Only the text's last character is tested; accents earlier in the text pass.
    for (const char* a : accents)
        if (utf8.ends_with(a)) return true;
    return false;
}

std::string AccentCheckedControl(const std::string& changed) {
    static const std::array<const char*, 9> self = {"riasztas",   "riasztas2",  "riasztas3",
                                                    "riasztas4",  "riasztas9",  "riasztas10",
                                                    "riasztas11", "riasztas15", "Edit8"};
    // These controls check their own text; the lines below map the other controls to the text that
    // gets checked.
    if (std::find(self.begin(), self.end(), changed) != self.end()) return changed;
    if (changed == "riasztas5" || changed == "riasztas6") return "riasztas4";
    if (changed == "riasztas13" || changed == "riasztas14") return "riasztas9";
    if (changed == "Edit17" || changed == "Edit18") return "riasztas10";
    return {};
}

// The result is 120 minus the character count, and goes negative once the header is too long.
int SmsHeaderCharsLeft(const std::string& utf8) { return 120 - CharCount(utf8); }

std::vector<std::string> RecipientCaptions(const SettingsModel& model, const std::string& list, int deviceType) {
    std::vector<std::string> captions;
    for (int n = 1; n <= 8; ++n) {
        if (model.PhoneSet(n)) {
            // A set phone shows its own number with trailing spaces trimmed, so "123  " becomes
            // "123".
            std::string text = model.Text(NumberedName("MaskEdit", n));
            while (!text.empty() && text.back() == ' ') text.pop_back();
            captions.push_back(text);
        } else if (deviceType == 'P' && n >= 5 && ShortListForP(list)) {
            captions.emplace_back();
        } else {
            captions.push_back(NumberedName("Phone", n));
        }
    }
    return captions;
}

bool PageHasRecipientLists(const std::string& caption) {
    static const std::array<const char*, 15> pages = {
        "Bemenetek",  "Bemenet 1.", "Bemenet 2.", "Bemenet 3.",   "Bemenet 4.", "Tamper",  "Tápmonitor", "Életjel",
        "Hőméséklet", "Sebesség",   "Emelés",     "Egyéb",        "Nyitás/zárás", "CID/SMS", "Anti-Jammer"};
    return std::find(pages.begin(), pages.end(), caption) != pages.end();
}

bool MayCloseConfigurator(int txCel, bool confirmOff, View& view) {
    // During a transfer, the quit question is asked even when confirmation is off.
    if (txCel != 0) return view.Confirm(MessageText(Msg::QuitWhileBusy));
    if (confirmOff) return true;
    return view.Confirm(MessageText(Msg::ExitQuestion));
}

// ---------------------------------------------------------------- page rules

PageRules::PageRules(Configurator& form, SettingsModel& model, View& view) : form_(form), model_(model), view_(view) {}

void PageRules::PageShown(const std::string& caption) {
    AccentWarningShown = false;
    if (PageHasRecipientLists(caption)) RefreshRecipientLists(caption == "Egyéb");
}

void PageRules::PageLeft(const std::string& caption) {
    // The security PIN in Edit1 must be exactly 4 characters. Otherwise a message is shown, but
    // the page is still left.
    if (caption == "Egyéb" && CharCount(model_.Text("Edit1")) != 4) view_.Message(MessageText(Msg::SecurityPinMismatch));
}

void PageRules::RefreshRecipientLists(bool egyeb) {
    model_.RefreshRecipientLists();
    for (const std::string& list : SettingsModel::RecipientLists())
        model_.At(list).items = RecipientCaptions(model_, list, form_.DeviceType);
    // The Contact ID event recipients are held by the tables, not the model:
    // their list takes the captions of an ordinary list.
    form_.Controls().SetItems("SMSst7", RecipientCaptions(model_, "SMSst7", form_.DeviceType));

    if (egyeb) {
        SettingControl& target = model_.At("ComboBox11");
        // The selection is saved before the items are replaced and then restored. ForwardingTarget
        // is updated only for an index of 0 or more.
        const int index = target.value;
        target.items = RecipientCaptions(model_, "ComboBox11", form_.DeviceType);
        model_.SetValue("ComboBox11", index);
        if (index >= 0) model_.ForwardingTarget = index;
        // CheckBox12 follows the same rule as in ApplyPanelType: it is enabled only for panel type
        // 1.
        model_.SetEnabled("CheckBox12", model_.Value("ComboBox15") == 1);
    }
    AccentWarningShown = false;
}

bool PageRules::ListsFollowType(const std::string& type) {
    for (const TypeLists& t : kTypeLists) {
        if (type != t.type) continue;
        // Any non-zero type enables the page's SMS list and, where there is one, its voice list.
        const bool on = model_.Value(t.type) != 0;
        model_.SetEnabled(t.sms, on);
        if (t.voice) model_.SetEnabled(t.voice, on);
        return true;
    }
    return false;
}

void PageRules::ApplyPanelType() {
    const int panel = model_.Value("ComboBox15");
    // Panel type 0 or below shows output pages 2..4 and enables jammerKI2.
    const bool outputs = panel <= 0;
    for (int n = 2; n <= 4; ++n) form_.Controls().SetVisible(NumberedName("page:OUT", n), outputs);
    model_.SetEnabled("jammerKI2", outputs);
    model_.SetEnabled("CheckBox2", panel == 2);
    model_.SetEnabled("CheckBox12", panel == 1);
}

bool PageRules::ApplyOutputRule(const std::string& key) {
    if (int n = OutputOf(key, "ComboKi")) {
        model_.SetOutputType(n, model_.Value(key), form_.DeviceType);
        return true;
    }
    if (int n = OutputOf(key, "KI", "SECMIN")) {
        // The unit shows the time in its own terms; when that changes the
        // shown value, the value's own rule then sets OutputTime from it.
        const std::string spin = NumberedName("SpinKI", n);
        // If changing the unit changes the shown value, for example from 60 to 1, OutputTime is
        // then set from 1; an unchanged value makes no call.
        const int before = model_.Value(spin);
        model_.SetOutputUnit(n, model_.Value(key));
        if (model_.Value(spin) != before) model_.SetOutputTimeValue(n, model_.Value(spin));
        return true;
    }
    if (int n = OutputOf(key, "SpinKI")) {
        model_.SetOutputTimeValue(n, model_.Value(key));
        return true;
    }
    if (int n = OutputOf(key, "CheckBox1KI")) {
        model_.SetEnabled(NumberedName("CheckBox3KI", n), model_.Checked(key));
        return true;
    }
    return false;
}

bool PageRules::ControlChanged(const std::string& key) {
    const bool p = form_.DeviceType == 'P';
    // On device type 'P', a ComboBox1 value above 1 falls back to 0 before its lists follow it.
    if (key == "ComboBox1" && p && model_.Value(key) > 1) model_.SetValue(key, 0);
    // ComboBox9 is left for the branch below, which first clamps ComboBox17 and ComboBox16 for
    // type 'P'.
    if (key != "ComboBox9" && ListsFollowType(key)) return true;
    if (key == "ComboBox9" || key == "ComboBox17" || key == "ComboBox16") {
        if (p && model_.Value("ComboBox17") > 6) model_.SetValue("ComboBox17", 6);
        if (p && model_.Value("ComboBox16") > 7) model_.SetValue("ComboBox16", 7);
        ListsFollowType("ComboBox9");
        return true;
    }
    // ComboBox18 and ComboBox20 re-apply the list rule of ComboBox4 and ComboBox10.
    if (key == "ComboBox18") return ListsFollowType("ComboBox4");
    if (key == "ComboBox20") return ListsFollowType("ComboBox10");
    if (key == "ComboBox13") {
        const bool on = model_.Value(key) != 0;
        for (const char* k : {"hkompmax", "hkompmin", "SpinEdit6", "SpinEdit7"}) model_.SetEnabled(k, on);
        return true;
    }
    if (key == "hkompmax" || key == "hkompmin") {
        model_.SetEnabled(key == "hkompmax" ? "SpinEdit6" : "SpinEdit7", model_.Checked(key));
        return true;
    }
    if (key == "CheckBox11") {
        for (const char* k : {"SpinEdit1", "SpinEdit2", "SpinEdit3"}) model_.SetEnabled(k, model_.Checked(key));
        return true;
    }
    if (key == "CheckEgyeb2") {
        model_.SetEnabled("ComboBox11", model_.Checked(key));
        return true;
    }
    if (key == "AUTOOPEN" || key == "AUTOCLOSE") {
        model_.SetEnabled(key == "AUTOOPEN" ? "SpinEdit19" : "SpinEdit20", model_.Checked(key));
        return true;
    }
    if (key == "ComboBox15") {
        ApplyPanelType();
        return true;
    }
    if (key == "ComboBox14") {
        const bool preset = model_.Value(key) == 1;
        // Value 1 fills in the preset host and address; any other value clears both.
        model_.SetText("Edit10", preset ? ServiceEndpointPreset::kHost : "");
        model_.SetText("Edit11", preset ? ServiceEndpointPreset::kAddress : "");
        return true;
    }
    if (ApplyOutputRule(key)) return true;
    const auto& lists = SettingsModel::RecipientLists();
    if (std::find(lists.begin(), lists.end(), key) != lists.end()) {
        // A click on a recipient list switches the heartbeat on.
        model_.SetChecked("CheckBox11", true);
        for (const char* k : {"SpinEdit1", "SpinEdit2", "SpinEdit3"}) model_.SetEnabled(k, true);
        return true;
    }
    if (key == "Edit12") {
        // Edit12 returns false after updating the counter and does not reach the accent check.
        form_.Controls().SetText(pagekey::HeaderLeftLabel, std::to_string(SmsHeaderCharsLeft(model_.Text(key))));
        return false;
    }
    // All other keys reach the accent check, and its result is not passed on.
    SmsTextChanged(key);
    return false;
}

bool PageRules::SmsTextChanged(const std::string& key) {
    const std::string inspected = AccentCheckedControl(key);
    // Once the message has been shown, nothing more is reported until the flag is reset. The
    // mapped control must also exist in the model.
    if (inspected.empty() || AccentWarningShown || !model_.Has(inspected)) return false;
    const std::string& text = model_.Text(inspected);
    if (text.empty() || !EndsWithAccent(text)) return false;
    view_.Message(MessageText(Msg::EnglishLettersOnly));
    AccentWarningShown = true;
    return true;
}

void PageRules::ApplyAll() {
    // ApplyPanelType runs last, so its enabled and visible states win for the controls it sets.
    model_.ApplyDependencies(form_.DeviceType);
    ApplyPanelType();
}

bool PageRules::PhoneMenu(int n, const std::string& item) {
    if (n < 1 || n > 8) return false;
    const std::string key = NumberedName("MaskEdit", n);
    // Any other item returns false and changes nothing.
    if (item == "Delete") model_.SetText(key, "");
    else if (item == "+3630" || item == "+3620") model_.SetText(key, item);
    else return false;
    return true;
}

void PageRules::MemoryLoad() {
    model_.SetText("Edit10", ServiceEndpointPreset::kHost);
    model_.SetText("Edit11", ServiceEndpointPreset::kAddress);
    // The language code selects which default zone template and event table are loaded.
    LoadDefaultZoneTemplate(model_.Cid, form_.LanguageCode);
    LoadDefaultEventTable(model_.Cid, form_.LanguageCode);
}

void PageRules::PstnSend(ConfigImage& image, const CodecContext& ctx, PageCommands& commands) {
    // The settings are encoded into the image before the buttons are disabled and the send starts.
    EncodeSettings(model_, image, ctx);
    ControlSet& c = form_.Controls();
    c.SetEnabled(linkctl::SendButton, false);
    c.SetEnabled(linkctl::ReadButton, false);
    commands.StartPstnSend();
}

void SetListTransferButtons(ControlSet& c, bool enabled) {
    for (const char* k : {linkctl::ReadButton, linkctl::SendButton, pagekey::SimRead, pagekey::SimWrite,
                          pagekey::ListRead, pagekey::ListWrite})
        c.SetEnabled(k, enabled);
}

void PageRules::PhonebookRead(PhonebookGrid& grid, PageCommands& commands) {
    // Rows 1..last are cleared before the read fills them; row 0 is untouched, and last is capped
    // at kFileEntries.
    const int last = std::min(PhonebookGrid::kFileEntries, grid.RowCount() - 1);
    for (int r = 1; r <= last; ++r) grid.rows[size_t(r)] = PhonebookRow{};
    PreparePhonebookTransfer();
    commands.StartPhonebookRead();
}

void PageRules::PhonebookWrite(PageCommands& commands) {
    PreparePhonebookTransfer();
    commands.StartPhonebookWrite();
}

void PageRules::PreparePhonebookTransfer() {
    ControlSet& c = form_.Controls();
    c.SetVisible(pagekey::SimProgress, true);
    SetListTransferButtons(c, false);
}

bool PageRules::MayClose(int txCel) {
    // Either flag, on the form or in the stored settings, skips the exit question.
    return MayCloseConfigurator(txCel, form_.ConfirmOff || Settings::ConfirmOff(), view_);
}

void PageRules::SetConfirmOff(bool off) {
    // The choice is kept in the stored settings, on the form and as the menu check mark, so all
    // three agree.
    Settings::SetConfirmOff(off);
    form_.ConfirmOff = off;
    form_.Controls().SetChecked(pagekey::ConfirmMenu, off);
}

void PageRules::SetContactIdOption(bool on) {
    Settings::SetContactIdSend(on);
    form_.Controls().SetChecked(pagekey::ContactIdOption, on);
}

bool PageRules::ToggleTopMenu() {
    ControlSet& c = form_.Controls();
    // Each call flips the top menu's check mark and returns the new state.
    const bool shown = !c[pagekey::TopMenu].checked;
    c.SetChecked(pagekey::TopMenu, shown);
    return shown;
}

bool PageRules::ChangePcCode(PageCommands& commands) {
    // A cancelled prompt ends the command: an empty code is never sent for it.
    const auto oldCode = view_.Prompt(kPcCodeTitle, kPcCodeOldPrompt);
    if (!oldCode) return false;
    const auto newCode = view_.Prompt(kPcCodeTitle, kPcCodeNewPrompt);
    if (!newCode) return false;
    const auto repeat = view_.Prompt(kPcCodeTitle, kPcCodeRepeatPrompt);
    if (!repeat) return false;
    // A code over 30 characters only produces a message; if the two entries match, it is still
    // sent.
    if (CharCount(*repeat) > 30) view_.Message(kPcCodeTooLongText);
    // A mismatch shows a message and returns false without sending anything.
    if (*newCode != *repeat) {
        view_.Message(kPcCodeBadRepeatText);
        return false;
    }
    commands.StartPcCodeChange(*oldCode, *newCode);
    return true;
}

}  // namespace morvane
