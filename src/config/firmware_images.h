#pragma once
// Firmware images and the decision to offer a download.
//
// The images are not part of the program: each of the seven slots is a file
// "slot<n>.hex" (upper-case hexadecimal text, 131,056 bytes once converted)
// in a firmware folder, with a manifest "versions.txt" beside them naming the
// version of each family's image. The folders looked in, in this order: the
// user's data folder ($XDG_DATA_HOME/morvane/firmware, else
// ~/.local/share/morvane/firmware) and the program's installed data folder
// (<prefix>/share/morvane/firmware beside the program's bin folder).
// $MORVANE_FIRMWARE_DIR, when set, replaces both.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/firmware.h"

namespace morvane {

inline constexpr size_t kFirmwareImageSize = 131056;
inline constexpr int kFirmwareSlotCount = 7;
inline constexpr const char* kFirmwareManifestName = "versions.txt";
inline constexpr const char* kNoNewFirmwareText = "Nincs elérhető új Firmware!";
inline constexpr const char* kOldFirmwareCaption = "Sw: 9.2.201";
// The largest files read: an image text of more characters than its pairs
// can be made of (at most eight looked at for each), a manifest far longer
// than a line per family.
inline constexpr size_t kFirmwareTextMaxBytes = kFirmwareImageSize * 8;
inline constexpr size_t kFirmwareManifestMaxBytes = 64 * 1024;

// The image text as bytes: characters below 0x20 are skipped, every two
// characters left form one hexadecimal pair (a pair may span skipped
// characters, but at most eight characters are looked at for one pair; a
// pair not complete by then ends the text). nullopt, with *error set, for a
// character that is not a hexadecimal digit.
std::optional<std::vector<uint8_t>> ConvertFirmwareText(std::string_view text, std::string* error = nullptr);

// The slot of a firmware kind: 10 by the reported firmware (1 from 93 on,
// else 6), 12 slot 3, 13 slot 4, 14 slot 5, 15 by the device version
// (slot 2; for 92 slot 7, which holds no image in this edition). 0: a kind
// that names no image (9, and 15 for version 92). -1: a kind
// that has no firmware at all ("FAULT FIRMWARE").
int FirmwareSlotFor(int kind, int reportedFirmware, int deviceVersion);
std::string FirmwareSlotFileName(int slot);  // "slot4.hex"

// One family's image version: its text and the number it is compared as
// (0 when the text gives none).
struct FirmwareVersion {
    std::string family;  // "Tarvex", "Zelbrin", "Quendor", "Halvoret", "Tarvex 4G", "Zarir"
    std::string text;    // "9.5.10"
    int number = 0;      // 95
};
// The manifest: one line per family, "family;text;number" ('#' comments
// and empty lines skipped; the number may be left empty: none). Families it
// does not name keep the edition's versions. A line that is not of this
// form (no version text, a number that is not one, a family named twice)
// makes the whole manifest an error: no version of it is used.
class FirmwareVersions {
public:
    FirmwareVersions();
    // Reads the manifest in the folder; false when there is none (the
    // edition's versions stay). True also when it is there but cannot be
    // used: Error() then says why.
    bool Load(const std::string& folder);
    // The manifest of the first folder that has one.
    void LoadFirst(const std::vector<std::string>& folders);
    // False, with Error() naming `name` and the line, for a malformed line;
    // the versions are then left as they were.
    bool Parse(const std::string& text, const std::string& name = kFirmwareManifestName);
    // Why the manifest read last cannot be used; empty when it can.
    const std::string& Error() const { return error_; }
    const FirmwareVersion* Find(const std::string& family) const;
    // The family of a device type letter ('N' "Tarvex 4G", 'H' "Tarvex",
    // 'I' "Zelbrin", 'J' "Quendor", 'K' "Halvoret", 'L' "Zarir"); empty for others.
    static std::string FamilyOfType(int type);
    const std::vector<FirmwareVersion>& All() const { return versions_; }

private:
    std::vector<FirmwareVersion> versions_;
    std::string error_;
};

// The firmware folders, in the order they are looked in.
std::vector<std::string> FirmwareFolders();

// A slot's image read and converted. On failure `message` names the file
// (or the folders looked in) and says why; nothing may be sent. Only a
// regular file of at most kFirmwareTextMaxBytes is read.
struct FirmwareImage {
    bool ok = false;
    std::string path;
    std::vector<uint8_t> bytes;
    std::string message;
};
FirmwareImage LoadFirmwareFile(const std::string& path);
FirmwareImage LoadFirmwareSlot(int slot, const std::vector<std::string>& folders);

// What the progress window offers after the identification answer.
struct DownloadOffer {
    bool enabled = false;         // "Download Start"
    bool noNewFirmware = false;   // Label6 shown
    std::string caption;          // a caption replacing the button's, or empty
};
DownloadOffer OfferDownload(const ProcessorMatch& match, const FirmwareVersions& versions);

// The caption of "Download Start": at creation " (" + the Tarvex version +
// ")", and once per run the version for the device type after a blank.
std::string DownloadStartCaption(const FirmwareVersions& versions);
std::string DownloadStartCaptionFor(const std::string& caption, int type, const FirmwareVersions& versions);

}  // namespace morvane
