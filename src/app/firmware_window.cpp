/*
 * Keeps the firmware window's control states and reacts to the link's firmware, identify and sound
 * signals. Activate clears the identification and asks the device again; Identified fills the
 * labels and, through OfferDownload, enables "Download Start". DownloadStart arms the 100 ms
 * convert timer, whose tick picks the image slot, loads it and starts the download. After the FPGA
 * start Timer1 advances the progress, and the identity that follows either closes the window or
 * hands over to the voice menu upload. Showing, closing and progress reach the window through the
 * Visibility and ProgressChanged signals.
 */
#include "app/firmware_window.h"

#include "foundation/language.h"

namespace morvane {

FirmwareWindowCore::FirmwareWindowCore(DeviceLink& link, Configurator& form, View& view, SoundCommands& sound)
    : link_(link), form_(form), view_(view), sound_(sound) {
    // The versions must be loaded before the Start caption is built from them.
    SetFolders(FirmwareFolders());
    ControlSet& c = controls_;
    c[fwctl::Start].text = DownloadStartCaption(versions_);
    c[fwctl::Start].enabled = false;
    c[fwctl::Exit].text = "Kilépés";
    c[fwctl::Step].text = "Firmware download memory and FPGA";
    for (const char* n : {fwctl::Processor, fwctl::Firmware, fwctl::Hardware, fwctl::Boot}) c[n].text = "?";
    c[fwctl::NoNew].text = kNoNewFirmwareText;
    c[fwctl::NoNew].visible = false;
    c[fwctl::VoiceMenu].text = "Voice MENU";
    c[fwctl::VoiceMenu].visible = false;
    c[fwctl::VoiceOff].text = "Voice menu download disabled";
    c[fwctl::VoiceOff].checked = true;
    c[fwctl::A7672].text = "A7672";
    c[fwctl::A7672].checked = true;

    // The convert timer switches itself off on its tick, so each arming converts once.
    convert_.OnTimer = [this] {
        convert_.SetEnabled(false);
        ConvertAndStart();
    };
    timer1_.OnTimer = [this] {
        // Each Timer1 tick adds one step until the position reaches 256, then Timer1 stops.
        if (progressPos_ >= 256) {
            timer1_.SetEnabled(false);
            return;
        }
        SetProgress(progressPos_ + 1, progressMax_);
    };
    // Each tick of the cycle timer starts a download as the button does.
    cycle_.OnTimer = [this] { DownloadStart(); };

    FirmwareUpdate& fw = link_.Firmware();
    auto on = [this](Connection&& k) { connections_.push_back(std::move(k)); };
    on(fw.Identified().Connect([this](const ProcessorMatch& m) { Identified(m); }));
    on(fw.StepText().Connect([this](const std::string& t) { controls_.SetText(fwctl::Step, t); }));
    on(fw.Progress().Connect([this](int pos, int max) { SetProgress(pos, max); }));
    on(fw.FpgaStarted().Connect([this] {
        timer1_.SetEnabled(false);
        timer1_.SetEnabled(true);
        // The flag lets the next identity of the device run ChainIdentity's step.
        chainRunning_ = true;
    }));
    on(link_.Identify().Identified().Connect([this](int) { ChainIdentity(); }));
    on(link_.Sound().BlockDone().Connect([this] {
        // Sound block progress shows here only while the engine's progress owner is 3, the value
        // ChainIdentity also requires.
        if (link_.Engine().ProgressOwner() == 3)
            SetProgress(link_.Engine().ProgressPosition(), link_.Engine().ProgressMax());
    }));
    on(link_.Sound().ProgressWindowDone().Connect([this] { Close(); }));
}

void FirmwareWindowCore::SetFolders(std::vector<std::string> folders) {
    folders_ = std::move(folders);
    // Versions are reset before loading, so nothing from earlier folders remains.
    versions_ = FirmwareVersions();
    versions_.LoadFirst(folders_);
}

void FirmwareWindowCore::SetProgress(int position, int max) {
    progressPos_ = position;
    progressMax_ = max;
    progressChanged_(position, max);
}

// The window's activation comes first: a modal window's host returns only
// when it has been closed.
void FirmwareWindowCore::Show() {
    Activate();
    // Activate runs on every call; the visibility signal fires only when the window is not already
    // shown.
    if (!shown_) {
        shown_ = true;
        visibility_(true);
    }
}

void FirmwareWindowCore::Close() {
    // Closing a window not shown sends no second signal.
    if (!shown_) return;
    Closed();
    visibility_(false);
}

void FirmwareWindowCore::Closed() {
    shown_ = false;
    timer1_.SetEnabled(false);
    // The position goes back to 0; the maximum is kept.
    SetProgress(0, progressMax_);
}

void FirmwareWindowCore::OpenFirmwareDownload() {
    link_.Firmware().SetFpgaVariant(0);
    Show();
}

// The test starts the FPGA without showing the window.
void FirmwareWindowCore::FpgaTest() { link_.Firmware().StartFpga(0, 0, true); }

void FirmwareWindowCore::FpgaVer2() {
    link_.Firmware().StartFpga(0, 20, false);
    Show();
}

void FirmwareWindowCore::FpgaOstrel() {
    link_.Firmware().StartFpga(1, 20, false);
    Show();
}

void FirmwareWindowCore::CyclicFirmware() {
    cycle_.SetEnabled(false);
    cycle_.SetEnabled(true);
}

// Every activation starts from a device not identified: the window may be
// opened again for another device, which must not be sent the image chosen
// for the last one.
void FirmwareWindowCore::Activate() {
    for (const char* n : {fwctl::Processor, fwctl::Firmware, fwctl::Hardware, fwctl::Boot}) controls_.SetText(n, "?");
    controls_.SetEnabled(fwctl::Start, false);
    controls_.SetVisible(fwctl::NoNew, false);
    kind_ = 0;
    reported_ = 0;
    convert_.SetEnabled(false);
    link_.Firmware().SetA7672(controls_[fwctl::A7672].checked);
    // The identification is not asked while the engine's TxCel is the FPGA start value.
    if (link_.TxCel() != FirmwareUpdate::kFpgaStart) link_.Firmware().StartIdentify();
    // The caption with the versions is built once; every activation puts it back, replacing an
    // earlier offer's caption.
    if (!captionAppended_) {
        captionAppended_ = true;
        startCaption_ = DownloadStartCaptionFor(controls_[fwctl::Start].text, form_.DeviceType, versions_);
    }
    controls_.SetText(fwctl::Start, startCaption_);
}

void FirmwareWindowCore::Identified(const ProcessorMatch& m) {
    kind_ = m.kind;
    // The firmware number the device reported is kept for the slot choice.
    reported_ = m.answer.b2;
    controls_.SetText(fwctl::Processor, m.label);
    controls_.SetText(fwctl::Firmware, "Firmware: " + std::to_string(m.answer.b2));
    controls_.SetText(fwctl::Hardware, Tr("TQ7Form9|HardwareCaption", "Hardver:") + " " + std::to_string(m.answer.b1));
    controls_.SetText(fwctl::Boot, "Boot: " + std::to_string(m.answer.b3));
    // An unmatched processor leaves "Download Start" disabled.
    if (!m.matched) return;
    if (!versions_.Error().empty()) {
        // Without the manifest nothing tells whether the image is newer.
        view_.Message(versions_.Error());
        return;
    }
    const DownloadOffer offer = OfferDownload(m, versions_);
    controls_.SetEnabled(fwctl::Start, offer.enabled);
    controls_.SetVisible(fwctl::NoNew, offer.noNewFirmware);
    if (!offer.caption.empty()) controls_.SetText(fwctl::Start, offer.caption);
    // A match asking to start at once starts only when the offer enables the download.
    if (m.startAtOnce && offer.enabled) DownloadStart();
}

void FirmwareWindowCore::DownloadStart() {
    convert_.SetEnabled(false);
    convert_.SetEnabled(true);
}

void FirmwareWindowCore::DownloadOld() { DownloadStart(); }

void FirmwareWindowCore::FormatEvent() { view_.Message("Error / not found password"); }

void FirmwareWindowCore::ConvertAndStart() {
    if (!versions_.Error().empty()) {
        view_.Message(versions_.Error());
        return;
    }
    // A negative slot is a fault, 0 means no image, and a positive slot is loaded.
    const int slot = FirmwareSlotFor(kind_, reported_, form_.DeviceVersion);
    if (slot < 0) {
        view_.Message("FAULT FIRMWARE");
        return;
    }
    if (slot == 0) {
        view_.Message("No firmware image for this device (FirmwareKind " + std::to_string(kind_) + ")");
        return;
    }
    const FirmwareImage image = LoadFirmwareSlot(slot, folders_);
    if (!image.ok) {
        view_.Message(image.message);
        return;
    }
    link_.Firmware().StartDownload(image.bytes);
}

void FirmwareWindowCore::VoiceMenu() { sound_.Upload(SoundUpload::kVoiceMenu); }

void FirmwareWindowCore::Exit() {
    // TxCel is set to 0 before the window closes.
    link_.Engine().SetTxCel(0);
    Close();
}

// The identity read after the FPGA start: the window closes, or the voice
// menu goes out with its progress here.
void FirmwareWindowCore::ChainIdentity() {
    // Acts once per FPGA start of the chain, and only while the progress owner is 3.
    if (!chainRunning_ || link_.Engine().ProgressOwner() != 3) return;
    chainRunning_ = false;
    if (controls_[fwctl::VoiceOff].checked) {
        // The progress owner goes back to 0 whenever the chain ends here.
        link_.Engine().SetProgressOwner(0);
        Close();
        return;
    }
    controls_.SetText(fwctl::Step, "Download VOICE MENU");
    timer1_.SetEnabled(false);
    // When the voice menu upload does not start, the chain ends and the window closes.
    if (sound_.Upload(SoundUpload::kVoiceMenu)) {
        SetProgress(0, link_.Engine().ProgressMax());
    } else {
        link_.Engine().SetProgressOwner(0);
        Close();
    }
}

}  // namespace morvane
