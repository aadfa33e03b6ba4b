#pragma once
// The firmware progress window's core (TQ7Form9): its controls, the
// identification shown, the image chosen and converted, the download and
// FPGA start on the configurator's link, the hand-over to the voice menu
// upload whose progress then runs in this window, and the menu entries that
// enter the chain. The window paints the controls and fires the timers.
#include <string>
#include <vector>

#include "app/sound_commands.h"
#include "config/configurator.h"
#include "config/firmware_images.h"
#include "foundation/core_timer.h"
#include "foundation/signal.h"
#include "foundation/view.h"
#include "link/device_link.h"

namespace morvane {

namespace fwctl {
inline constexpr const char* Start = "Button1";          // "Download Start"
inline constexpr const char* Exit = "BitBtn3";           // "Kilépés"
inline constexpr const char* Step = "Label1";            // step text
inline constexpr const char* Processor = "Label2";
inline constexpr const char* Firmware = "Label3";
inline constexpr const char* Hardware = "Label4";
inline constexpr const char* Boot = "Label5";
inline constexpr const char* NoNew = "Label6";           // "Nincs elérhető új Firmware!"
inline constexpr const char* Progress = "ProgressBar1";
inline constexpr const char* VoiceMenu = "Button2";      // "Voice MENU"
inline constexpr const char* VoiceOff = "CheckBox1";     // "Voice menu download disabled"
inline constexpr const char* A7672 = "PCA76";            // "A7672"
}  // namespace fwctl

class FirmwareWindowCore {
public:
    FirmwareWindowCore(DeviceLink& link, Configurator& form, View& view, SoundCommands& sound);
    FirmwareWindowCore(const FirmwareWindowCore&) = delete;
    FirmwareWindowCore& operator=(const FirmwareWindowCore&) = delete;

    ControlSet& Controls() { return controls_; }
    int ProgressPosition() const { return progressPos_; }
    int ProgressMax() const { return progressMax_; }
    bool Shown() const { return shown_; }

    // ---- the configurator's entries
    void OpenFirmwareDownload();   // "Firmware Download", the "Firmware" button
    void FpgaTest();               // "FPGA download teszt"
    void FpgaVer2();               // "FPGA_VER2"
    void FpgaOstrel();             // "FPGA_OSTREL"
    void CyclicFirmware();         // "Ciklukus Firmware"
    // ---- the window
    void Activate();               // shown: identification asked
    void DownloadStart();          // "Download Start" (the conversion runs 100 ms later)
    void DownloadOld();            // "Download OLD firmware!" (also while the button is disabled)
    void EraseEvent() {}           // "Erase Event": nothing
    void FormatEvent();            // "Format Event"
    void VoiceMenu();              // "Voice MENU"
    void Exit();                   // "Kilépés"
    void Closed();                 // the window closed
    // The conversion and the download start ("Download Start" 100 ms on).
    void ConvertAndStart();

    // The firmware folders (the program's by default) and the versions.
    void SetFolders(std::vector<std::string> folders);
    const FirmwareVersions& Versions() const { return versions_; }

    CoreTimer& ConvertTimer() { return convert_; }   // one-shot 100 ms
    CoreTimer& FpgaTimer() { return timer1_; }       // Timer1, 300 ms
    CoreTimer& CycleTimer() { return cycle_; }       // "Ciklukus Firmware", 60 s

    // The window is to be shown (true) or closed (false).
    Signal<bool>& Visibility() { return visibility_; }
    // The progress bar moved.
    Signal<int, int>& ProgressChanged() { return progressChanged_; }

private:
    void Show();
    void Close();
    void SetProgress(int position, int max);
    void Identified(const ProcessorMatch& m);
    void ChainIdentity();

    DeviceLink& link_;
    Configurator& form_;
    View& view_;
    SoundCommands& sound_;
    ControlSet controls_;
    FirmwareVersions versions_;
    std::vector<std::string> folders_;
    bool captionAppended_ = false;
    std::string startCaption_;   // "Download Start" with the versions, before an offer's caption
    bool shown_ = false;
    bool chainRunning_ = false;  // the FPGA start of a download (or menu) went out; the identity follows
    int kind_ = 0;
    int reported_ = 0;
    int progressPos_ = 0;
    int progressMax_ = 511;
    CoreTimer convert_{"FirmwareConvert", 100, false};
    CoreTimer timer1_{"Timer1", 300, false};
    CoreTimer cycle_{"FirmwareCycle", 60000, false};
    Signal<bool> visibility_;
    Signal<int, int> progressChanged_;
    std::vector<Connection> connections_;
};

}  // namespace morvane
