/*
 * Builds the sound and firmware cores once per session, binds their timers to Qt and registers the
 * firmware window with the shell as TQ7Form9. Signals are wired both ways: core signals repaint
 * the window, move its bar and show or close it, while window clicks and the configurator's menu
 * and buttons call into the cores. Most user actions end in After, so the host rechecks the port
 * and timers. ConnectConfigurator must follow construction for the sound page and menu to work,
 * and MountFirmwareWindows does both.
 */
#include "gui/firmware/firmware_ui.h"

#include <QAbstractButton>
#include <QProgressBar>

#include "app/configurator_session.h"
#include "app/firmware_window.h"
#include "app/sound_commands.h"
#include "config/voice_slots.h"
#include "gui/firmware/firmware_window.h"
#include "gui/host/qt_host.h"
#include "gui/host/qt_text.h"

namespace morvane {

FirmwareWindows::FirmwareWindows(ConfiguratorSession& session, QtHost& host, QtShell& shell, View& view,
                                 QObject* parent)
    : QObject(parent), session_(session), host_(host), shell_(shell) {
    // sound_ is made first because the firmware core takes it by reference; members are destroyed
    // in reverse order, so core_ goes before sound_.
    sound_ = std::make_unique<SoundCommands>(session.Link(), session.Form(), view, session.StartDirectory());
    core_ = std::make_unique<FirmwareWindowCore>(session.Link(), session.Form(), view, *sound_);
    window_ = std::make_unique<FirmwareWindow>();
    FirmwareWindowCore& core = *core_;
    FirmwareWindow& w = *window_;
    // Every tick of each of the three core timers ends in After.
    for (CoreTimer* t : {&core.ConvertTimer(), &core.FpgaTimer(), &core.CycleTimer()})
        timers_.push_back(std::make_unique<QtTimerBinding>(*t, [this] { After(); }));
    shell_.Register("TQ7Form9", &w);
    // Any control change repaints the whole set, and the immediate Repaint gives the window its
    // first state before it is shown.
    connections_.push_back(core.Controls().Changed.Connect([this](const std::string&) { Repaint(); }));
    Repaint();
    connections_.push_back(core.ProgressChanged().Connect([this](int pos, int max) { window_->SetProgress(pos, max); }));
    // The window is opened modal only when hidden and closed only when visible, so a repeated
    // visibility signal does nothing.
    connections_.push_back(core.Visibility().Connect([this](bool shown) {
        if (shown && !window_->isVisible()) shell_.ShowModal("TQ7Form9");
        if (!shown && window_->isVisible()) window_->close();
    }));
    connections_.push_back(sound_->ShowSoundPage().Connect([this] {
        if (showPage_) showPage_("Hangok");
    }));
    // The sound page's bar follows the transfer.
    connections_.push_back(session.Link().Sound().BlockDone().Connect([this] {
        // Until ConnectConfigurator runs there is no sound page to update. The maximum is raised
        // to at least 1 and the position is capped to it; for example, a maximum of 0 and a
        // position of 5 give a range of 0..1 and a value of 1.
        if (!configurator_) return;
        if (auto* bar = configurator_->findChild<QProgressBar*>(QStringLiteral("SoundProgress"))) {
            const LinkEngine& e = session_.Link().Engine();
            bar->setRange(0, std::max(e.ProgressMax(), 1));
            bar->setValue(std::min(e.ProgressPosition(), std::max(e.ProgressMax(), 1)));
        }
    }));
    connect(&w, &FirmwareWindow::Shown, this, [this] {
        if (window_->testAttribute(Qt::WA_DontShowOnScreen)) return;  // a screen image, not the user
        After();
    });
    connect(&w, &FirmwareWindow::Closed, this, [this] {
        core_->Closed();
        After();
    });
    connect(&w, &FirmwareWindow::StartClicked, this, [this] { core_->DownloadStart(); After(); });
    connect(&w, &FirmwareWindow::ExitClicked, this, [this] { core_->Exit(); After(); });
    connect(&w, &FirmwareWindow::VoiceMenuClicked, this, [this] { core_->VoiceMenu(); After(); });
    connect(&w, &FirmwareWindow::OldFirmwareChosen, this, [this] { core_->DownloadOld(); After(); });
    connect(&w, &FirmwareWindow::EraseEventChosen, this, [this] { core_->EraseEvent(); });
    connect(&w, &FirmwareWindow::FormatEventChosen, this, [this] { core_->FormatEvent(); });
    connect(&w, &FirmwareWindow::BoxToggled, this, [this](const QString& name, bool on) {
        // The box's object name is its control key, so the toggle lands on the same control that
        // Paint draws. A7672 is also passed to the link's firmware update.
        core_->Controls()[S(name)].checked = on;
        if (name == QLatin1String(fwctl::A7672)) session_.Link().Firmware().SetA7672(on);
    });
}

FirmwareWindows::~FirmwareWindows() {
    // Cuts the window's Qt signals and the core connections before the members go, so no lambda
    // runs on a half-destroyed object.
    window_->disconnect(this);
    connections_.clear();
}

void FirmwareWindows::Repaint() { window_->Paint(core_->Controls()); }

void FirmwareWindows::After() { host_.Recheck(); }

// The configurator window is known by its signal only: the windows here and
// the configurator's own do not know each other's headers.
void FirmwareWindows::ConnectConfigurator(QWidget& window, std::function<void(const std::string&)> showPage) {
    configurator_ = &window;
    showPage_ = std::move(showPage);
    // The string-based connect is resolved at run time and returns false if the window has no
    // MenuTriggered(QString) signal.
    const bool menu = connect(&window, SIGNAL(MenuTriggered(QString)), this, SLOT(MenuChosen(QString)));
    Q_ASSERT(menu);
    (void)menu;
    // A button missing by name is skipped silently; each button that is found runs its action and
    // then After.
    auto onClick = [&](const QString& name, std::function<void()> action) {
        if (auto* b = window.findChild<QAbstractButton*>(name))
            connect(b, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
                action();
                After();
            });
    };
    onClick(Q(linkctl::FirmwareButton), [this] { core_->OpenFirmwareDownload(); });
    // One button per slot, VoiceSend1 through VoiceSend and the slot count, each uploading its own
    // slot number.
    for (int n = 1; n <= kVoiceSlotCount; ++n)
        onClick(QStringLiteral("VoiceSend%1").arg(n), [this, n] { sound_->UploadSlot(n); });
    onClick(QStringLiteral("ButtonWriteAll"), [this] { sound_->Upload(SoundUpload::kWriteAll); });
    onClick(QStringLiteral("ButtonReadAll"), [this] { sound_->ReadAll(); });
    onClick(QStringLiteral("HANG_SEND"), [this] { sound_->Upload(SoundUpload::kVoiceMenu); });
}

void FirmwareWindows::MenuChosen(const QString& caption) {
    const std::string c = S(caption);
    // Captions must match exactly, and any other caption returns without calling After.
    if (c == "Firmware Download") core_->OpenFirmwareDownload();
    else if (c == "FPGA download teszt") core_->FpgaTest();
    else if (c == "FPGA_VER2") core_->FpgaVer2();
    else if (c == "FPGA_OSTREL") core_->FpgaOstrel();
    else if (c == "Ciklukus Firmware") core_->CyclicFirmware();
    else if (c == "Voice_MENU download") sound_->Upload(SoundUpload::kVoiceMenu);
    else return;
    After();
}

FirmwareWindows* MountFirmwareWindows(QWidget& window, std::function<void(const std::string&)> showPage,
                                      ConfiguratorSession& session, QtHost& host, QtShell& shell, View& view,
                                      QObject* owner) {
    // Owned by owner through Qt parenting; the caller gets a pointer that does not own it.
    auto* w = new FirmwareWindows(session, host, shell, view, owner);
    w->ConnectConfigurator(window, std::move(showPage));
    return w;
}

}  // namespace morvane
