#pragma once
// The sound uploads and "Read ALL" on the configurator's link: the upload
// is prepared (file, header skip, pages, blocks, the 0xFF rule), refused
// with its message when the file is unusable, and handed to the sound
// transfer. The sound page's fields give the slot files. "Read ALL" keeps
// the pages until the last is in and then replaces the file as a whole.
#include <functional>
#include <string>

#include "config/configurator.h"
#include "config/sound_uploads.h"
#include "foundation/signal.h"
#include "foundation/view.h"
#include "link/device_link.h"

namespace morvane {

class SoundCommands {
public:
    SoundCommands(DeviceLink& link, Configurator& form, View& view, std::string startDirectory);
    SoundCommands(const SoundCommands&) = delete;
    SoundCommands& operator=(const SoundCommands&) = delete;

    // A slot's "Feltöltés": the file of its field (nothing for an empty field).
    bool UploadSlot(int slot);
    // Any upload; file: sent instead of the command's own (empty: its own;
    // for kSlot the file to send). True when the transfer started.
    bool Upload(SoundUpload kind, int slot = 0, const std::string& file = {});
    // "Read ALL": the sound memory into the file (empty: "SOUNDall.wav" in
    // the start directory). The file is written when every page is in; a
    // read that does not end leaves it as it was.
    bool ReadAll(const std::string& path = {});

    // The slot's player lets go of its file before an upload (the host's).
    std::function<void(int slot)> ReleasePlayer;
    // The voice menu upload shows the sound page first (the window's).
    Signal<>& ShowSoundPage() { return showSoundPage_; }
    // "Read ALL" wrote its file (empty text) or could not (the reason, also
    // shown as a message).
    Signal<const std::string&>& ReadAllSaved() { return readAllSaved_; }

private:
    void ReadAllEnded();

    DeviceLink& link_;
    Configurator& form_;
    View& view_;
    std::string startDir_;
    std::string readAllTarget_;  // while "Read ALL" runs
    Signal<> showSoundPage_;
    Signal<const std::string&> readAllSaved_;
    Connection ended_;
};

}  // namespace morvane
