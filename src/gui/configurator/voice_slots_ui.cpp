/*
 * Binds the page's voice slot widgets to a VoiceSlots rule object and serves that object as its
 * VoiceAudio on Qt Multimedia. Button clicks and field clicks go to VoiceSlots, which only changes
 * control states in the ControlSet. Sync then copies each state's enabled flag and text back onto
 * the widgets, and the timer binding does the same on every countdown tick. Playback uses one
 * lazily made QMediaPlayer per slot. Recording shares one capture session and recorder, with
 * recordingSlot_, finishing_, saveAs_ and scratch_ as the state linking StartRecording,
 * FinishRecording, Stop and the recorder's stopped signal.
 */
#include "gui/configurator/voice_slots_ui.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioOutput>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <utility>
#include <vector>

#include "config/configurator.h"
#include "foundation/text_io.h"
#include "gui/host/qt_host.h"
#include "gui/host/qt_text.h"
#include "config/config_files.h"

namespace morvane {

namespace {

// Shown by SaveRecording when the scratch file cannot be read or converted, or when the atomic
// write fails.
constexpr const char* kSaveFailedText = "The voice recording could not be saved";

}  // namespace

VoiceSlotsUi::VoiceSlotsUi(QWidget* page, ControlSet& controls, View& view, const std::string& startDirectory,
                           std::function<void(const std::string&)> status, QObject* parent)
    : QObject(parent), controls_(controls), status_(std::move(status)) {
    // slots_ is made before any widget is wired, because the click lambdas, the timer binding and
    // CheckDevices all call into it. Passing *this makes this object the audio backend of the
    // rules.
    slots_ = std::make_unique<VoiceSlots>(controls, view, *this, startDirectory);
    slots_->OnStatus = [this](const std::string& text) { Status(text); };
    // The default dialog opens in startDirectory with a WAV filter. Tests may swap ChooseFile
    // after construction, and eventFilter ignores clicks while it is empty.
    ChooseFile = [page, startDirectory](int) {
        return QFileDialog::getOpenFileName(page, QString(), Q(startDirectory),
                                            QStringLiteral("Voice Files (*.wav);;All Files (*)"));
    };

    // Slot n is stored at index n - 1. A widget missing from the page stays null and is skipped by
    // every later use.
    for (int n = 1; n <= kVoiceSlotCount; ++n) {
        SlotWidgets& s = w_[static_cast<size_t>(n - 1)];
        s.field = page->findChild<QLineEdit*>(Q(VoiceSlots::FieldName(n)));
        s.play = page->findChild<QPushButton*>(Q(VoicePlayButton(n)));
        s.stop = page->findChild<QPushButton*>(Q(VoiceStopButton(n)));
        s.record = page->findChild<QPushButton*>(Q(VoiceRecordButton(n)));
        // The filter lets a click released on the field open the file dialog in eventFilter.
        if (s.field) s.field->installEventFilter(this);
        // VoiceSlots only edits control states, so each handler ends with Sync to redraw the
        // buttons.
        if (s.play) connect(s.play, &QPushButton::clicked, this, [this, n] { slots_->Play(n); Sync(); });
        if (s.stop) connect(s.stop, &QPushButton::clicked, this, [this, n] { slots_->Stop(n); Sync(); });
        if (s.record) connect(s.record, &QPushButton::clicked, this, [this, n] { slots_->Record(n); Sync(); });
    }
    countdown_ = page->findChild<QLabel*>(QString::fromUtf8(kVoiceCountdownLabel));
    // The binding runs Sync on each tick of the countdown timer owned by slots_. The destructor
    // deletes it explicitly for that reason.
    timer_ = new QtTimerBinding(slots_->CountdownTimer(), [this] { Sync(); }, this);

    devices_ = new QMediaDevices(this);
    // Plugging or unplugging a device reruns CheckDevices, so the buttons follow the current
    // hardware.
    connect(devices_, &QMediaDevices::audioOutputsChanged, this, &VoiceSlotsUi::CheckDevices);
    connect(devices_, &QMediaDevices::audioInputsChanged, this, &VoiceSlotsUi::CheckDevices);
    // Sets hasOutput_ and hasInput_ before anything can ask CanPlay or CanRecord.
    CheckDevices();
}

VoiceSlotsUi::~VoiceSlotsUi() {
    // A recording cut short by the end of the window is not kept.
    if (recorder_) {
        // Disconnecting first keeps the stop below from reaching OnRecorderStopped, which would
        // save or drop the file on a half-destroyed object.
        recorder_->disconnect(this);
        if (recorder_->recorderState() != QMediaRecorder::StoppedState) recorder_->stop();
    }
    if (!scratch_.isEmpty()) QFile::remove(scratch_);
    // The timer binding hooks the countdown timer, which goes with slots_
    // before the children are deleted.
    delete timer_;
    // Players are disconnected before deletion, so their errors cannot call Status during
    // teardown.
    for (SlotWidgets& s : w_) {
        if (s.player) s.player->disconnect(this);
        delete s.player;
    }
}

QLineEdit* VoiceSlotsUi::Field(int slot) const {
    // Out-of-range slots give null, e.g. Field(0) or Field(kVoiceSlotCount + 1).
    return slot >= 1 && slot <= kVoiceSlotCount ? w_[static_cast<size_t>(slot - 1)].field : nullptr;
}
QPushButton* VoiceSlotsUi::PlayButton(int slot) const {
    return slot >= 1 && slot <= kVoiceSlotCount ? w_[static_cast<size_t>(slot - 1)].play : nullptr;
}
QPushButton* VoiceSlotsUi::StopButton(int slot) const {
    return slot >= 1 && slot <= kVoiceSlotCount ? w_[static_cast<size_t>(slot - 1)].stop : nullptr;
}
QPushButton* VoiceSlotsUi::RecordButton(int slot) const {
    return slot >= 1 && slot <= kVoiceSlotCount ? w_[static_cast<size_t>(slot - 1)].record : nullptr;
}

void VoiceSlotsUi::CheckDevices() {
    hasOutput_ = !QMediaDevices::audioOutputs().isEmpty();
    hasInput_ = !QMediaDevices::audioInputs().isEmpty();
    // VoiceSlots re-evaluates which buttons the devices allow, then Sync shows the result.
    slots_->ApplyDevices();
    Sync();
}

void VoiceSlotsUi::Sync() {
    // A widget whose control has no state in the ControlSet is left as it is.
    auto enabled = [this](QWidget* w, const std::string& name) {
        const ControlState* s = controls_.Find(name);
        if (w && s) w->setEnabled(s->enabled);
    };
    for (int n = 1; n <= kVoiceSlotCount; ++n) {
        SlotWidgets& s = w_[static_cast<size_t>(n - 1)];
        enabled(s.play, VoicePlayButton(n));
        enabled(s.stop, VoiceStopButton(n));
        enabled(s.record, VoiceRecordButton(n));
        const ControlState* f = controls_.Find(VoiceSlots::FieldName(n));
        // The text is written only when it differs, so an unchanged field is not rewritten on
        // every tick.
        if (s.field && f && s.field->text() != Q(f->text)) s.field->setText(Q(f->text));
    }
    if (const ControlState* c = controls_.Find(kVoiceCountdownLabel); c && countdown_) {
        countdown_->setText(Q(c->text));
        countdown_->setVisible(c->visible);
    }
}

bool VoiceSlotsUi::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int n = 1; n <= kVoiceSlotCount; ++n) {
            if (watched != w_[static_cast<size_t>(n - 1)].field) continue;
            // While any slot records, field clicks do nothing. The break also stops the search,
            // since a widget matches at most one slot.
            if (slots_->RecordingSlot() != 0 || !ChooseFile) break;
            const QString path = ChooseFile(n);
            // An empty path means the dialog was cancelled, and the field keeps its file.
            if (!path.isEmpty()) {
                slots_->ChooseFile(n, path.toStdString());
                Sync();
            }
            break;
        }
    }
    // The event is never consumed, so the field still handles the release itself.
    return QObject::eventFilter(watched, event);
}

void VoiceSlotsUi::Status(const std::string& text) {
    if (status_) status_(text);
}

// ---------------------------------------------------------------- playback

void VoiceSlotsUi::Play(int slot, const std::string& path) {
    // Without an output device or with an invalid slot, Play does nothing and reports nothing.
    if (slot < 1 || slot > kVoiceSlotCount || !hasOutput_) return;
    SlotWidgets& s = w_[static_cast<size_t>(slot - 1)];
    if (!s.player) {
        // The output is parented to the player, so deleting the player in the destructor also
        // frees it.
        s.player = new QMediaPlayer(this);
        s.output = new QAudioOutput(s.player);
        s.player->setAudioOutput(s.output);
        connect(s.player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString& text) { Status(text.toStdString()); });
    }
    // Stopping and clearing the source before setting the new one makes a second Play restart even
    // when the path is unchanged.
    s.player->stop();
    s.player->setSource(QUrl());
    s.player->setSource(QUrl::fromLocalFile(Q(path)));
    s.player->play();
}

void VoiceSlotsUi::Stop(int slot) {
    if (slot < 1 || slot > kVoiceSlotCount) return;
    if (QMediaPlayer* p = w_[static_cast<size_t>(slot - 1)].player) p->stop();
    // Clearing recordingSlot_ first makes OnRecorderStopped drop the take. If the recorder has
    // already stopped, no state change will come, so the scratch file is dropped here.
    if (slot == recordingSlot_ && recorder_) {
        // A recording stopped this way is dropped.
        recordingSlot_ = 0;
        finishing_ = false;
        if (recorder_->recorderState() == QMediaRecorder::StoppedState)
            DropScratch();
        else
            recorder_->stop();
    }
}

// ---------------------------------------------------------------- recording

bool VoiceSlotsUi::StartRecording(int slot, const std::string& saveAs) {
    // Only one recording at a time: a nonzero recordingSlot_ refuses a second one on any slot.
    if (!hasInput_ || recordingSlot_ != 0 || slot < 1 || slot > kVoiceSlotCount) return false;
    if (QMediaPlayer* p = w_[static_cast<size_t>(slot - 1)].player) {
        p->stop();
        p->setSource(QUrl());
    }
    // The session and recorder are made on the first recording and reused for every later one.
    // Their stopped signal drives both saving and dropping.
    if (!recorder_) {
        session_ = new QMediaCaptureSession(this);
        recorder_ = new QMediaRecorder(this);
        session_->setRecorder(recorder_);
        connect(recorder_, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState st) {
            if (st == QMediaRecorder::StoppedState) OnRecorderStopped();
        });
        connect(recorder_, &QMediaRecorder::errorOccurred, this,
                [this](QMediaRecorder::Error, const QString& text) { Status(text.toStdString()); });
    }
    // A new input is made for each take, so it follows the current default input device.
    delete input_;
    input_ = new QAudioInput(QMediaDevices::defaultAudioInput(), this);
    session_->setAudioInput(input_);

    QMediaFormat format(QMediaFormat::Wave);
    format.setAudioCodec(QMediaFormat::AudioCodec::Wave);
    recorder_->setMediaFormat(format);
    recorder_->setAudioSampleRate(8000);
    recorder_->setAudioChannelCount(1);
    // The scratch file sits beside the target, e.g. saveAs "sound3.wav" records into
    // "sound3.wav.rec.wav". A leftover from an earlier run is removed first.
    scratch_ = Q(saveAs) + QStringLiteral(".rec.wav");
    QFile::remove(scratch_);
    recorder_->setOutputLocation(QUrl::fromLocalFile(scratch_));
    // The state is set before record(), so any stop reported during or after the call finds the
    // slot and the target.
    saveAs_ = saveAs;
    finishing_ = false;
    recordingSlot_ = slot;
    recorder_->record();
    // On an immediate error, recordingSlot_ is cleared, so the stop it causes leads
    // OnRecorderStopped to drop the file.
    if (recorder_->error() != QMediaRecorder::NoError) {
        recordingSlot_ = 0;
        if (recorder_->recorderState() == QMediaRecorder::StoppedState)
            DropScratch();
        else
            recorder_->stop();
        return false;
    }
    return true;
}

void VoiceSlotsUi::FinishRecording(int slot) {
    if (slot != recordingSlot_ || !recorder_) return;
    // finishing_ tells OnRecorderStopped to save. A recorder that has already stopped sends no
    // further signal, so it is saved directly.
    finishing_ = true;
    if (recorder_->recorderState() == QMediaRecorder::StoppedState)
        SaveRecording();  // the backend had stopped already
    else
        recorder_->stop();  // saved when the recorder reports it has stopped
}

void VoiceSlotsUi::OnRecorderStopped() {
    // Zero means Stop or a failed start gave the take up.
    if (recordingSlot_ == 0) {
        DropScratch();  // dropped
        return;
    }
    // A backend that stops by itself leaves the file for the end of the
    // countdown.
    if (finishing_) SaveRecording();
}

void VoiceSlotsUi::DropScratch() {
    // The backend may write somewhere other than scratch_, so both paths are removed. Clearing
    // scratch_ keeps the destructor from removing it again.
    if (recorder_ && recorder_->actualLocation().isLocalFile()) QFile::remove(recorder_->actualLocation().toLocalFile());
    if (!scratch_.isEmpty()) QFile::remove(scratch_);
    scratch_.clear();
}

void VoiceSlotsUi::SaveRecording() {
    // The state is cleared first, so the slot can record again whether or not saving succeeds.
    recordingSlot_ = 0;
    finishing_ = false;
    const QUrl location = recorder_->actualLocation();
    // The location the backend reports is preferred, and scratch_ is used when it gives no local
    // file.
    const QString written = location.isLocalFile() ? location.toLocalFile() : scratch_;
    std::optional<std::vector<uint8_t>> wav;
    if (const std::optional<std::string> bytes = ReadWholeFile(written.toStdString()))
        wav = ToDeviceWav(std::vector<uint8_t>(bytes->begin(), bytes->end()));
    // The old recording stays until the new one is complete.
    const bool saved = wav && WriteFileAtomically(saveAs_, *wav).ok;
    // The scratch file is removed on success and on failure alike.
    DropScratch();
    if (!saved) Status(kSaveFailedText);
}

// ---------------------------------------------------------------- mounting

VoiceSlotsUi* MountVoiceSlots(QWidget* page, Configurator& configurator, View& view,
                              const std::string& startDirectory, std::function<void()> refresh) {
    Configurator* cfg = &configurator;
    // The object is parented to page, so it is deleted with the page.
    return new VoiceSlotsUi(
        page, configurator.Controls(), view, startDirectory,
        [cfg, refresh = std::move(refresh)](const std::string& text) {
            // Each status text replaces status panel 3, then the optional refresh redraws the
            // window.
            cfg->StatusPanels[3] = text;
            if (refresh) refresh();
        },
        page);
}

}  // namespace morvane
