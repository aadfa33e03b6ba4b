/*
 * Builds the configurator's parts without a window and wires them through signal connections kept
 * in connections_. The ConfigImage is handed to the DeviceLink as a byte span, so reads fill it
 * and writes send it. After a full read the image is decoded into the settings model and the page
 * rules run, with a backup saved. Before each write the model is encoded into the image. File
 * save, memory export and backup use the same image, encoding first where they save the pages.
 * Free functions here name backup files, recognise those names and prune old backups.
 */
#include "app/configurator_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "foundation/settings_store.h"
#include "foundation/strings.h"
#include "foundation/settings_values.h"
#include "config/module_texts.h"
#include "config/cid_defaults.h"
#include "foundation/startup.h"

namespace morvane {

namespace {

// Index i of CustomerTexts is the text of the i-th control here: index 0 is "Edit2", index 5 is
// "Edit7".
const char* const kTextEdits[kCustomerTextCount] = {"Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7"};

}  // namespace

// Members are built in their declared order, so image_ exists before link_ takes its span and
// form_ before the parts that take it.
ConfiguratorSession::ConfiguratorSession(View& view, std::string registryKey, std::string startDirectory)
    : view_(view),
      form_(std::move(registryKey)),
      image_(std::make_unique<ConfigImage>()),
      link_(form_, std::span<uint8_t>(image_->Data(), image_->Size()), view),
      rules_(form_, model_, view),
      numberList_(form_, *image_, view),
      commands_(link_, phonebook_),
      service_(link_, form_, *image_, view),
      connections_(AttachNumberList(link_, numberList_)),
      binding_(link_, form_),
      startDirectory_(std::move(startDirectory)) {
    // The phonebook's connections join the number list's, so all stay alive as long as this
    // session.
    for (Connection& c : AttachPhonebook(link_, phonebook_, phonebookBar_, form_)) connections_.push_back(std::move(c));
    ConfigTransfer& transfer = link_.Transfer();
    // After a full read the pages show what the device holds.
    connections_.push_back(transfer.ReadFinished().Connect([this](bool resetOutput2Unit) {
        ConfigImage& image = *image_;
        // With decoding off, the backup holds the image as the device sent it; with it on, the
        // backup comes after decoding has written texts back in their PC form.
        if (BackupsEnabled && !DecodeAfterRead) SaveBackup();
        if (!DecodeAfterRead) return;
        DecodeSettings(image, model_, Context());
        rules_.ApplyAll();
        // The status panel keeps its text when the model has no firmware information.
        if (!model_.FirmwareInfo.text.empty()) form_.StatusPanels[2] = model_.FirmwareInfo.text;
        // The configuration area tells the firmware it was written by (door
        // records carry no such byte).
        if (form_.DeviceType != 'd') form_.DeviceVersion = image[254];
        // Output 2's time unit goes back to seconds after every full read.
        if (resetOutput2Unit) model_.SetValue("KI2SECMIN", 0);
        if (BackupsEnabled) SaveBackup();
    }));
    // Every write encodes the pages just before sending, so the image sent matches the model.
    connections_.push_back(transfer.BeforeWrite().Connect([this] { EncodeSettings(model_, *image_, Context()); }));
    // The launcher's start action, once the device has told its version.
    connections_.push_back(link_.Identify().StartActionDue().Connect([this](int action) {
        // Any action other than kStartRead takes the send path.
        if (action == DeviceContext::kStartRead) {
            Read();
        } else {
            // "Elküldés" with its whole preparation (the question may stop
            // it), then the two default table buttons.
            Send();
            // Start with the default configuration: the default code table and zones.
            const std::string language = form_.LanguageCode.empty() ? "1" : form_.LanguageCode;
            // An empty language code counts as "1". The tables are loaded whether or not Send went
            // ahead.
            LoadDefaultEventTable(model_.Cid, language);
            LoadDefaultZoneTemplate(model_.Cid, language);
            defaultTablesLoaded_();
        }
    }));
}

void ConfiguratorSession::ApplyLinkSettings(const std::string& portOverride) {
    LinkSettings s;
    s.storedPort = Settings::Raw(setting::ComPort);
    s.portOverride = portOverride;
    // A stored company beginning with '*' sets the reseller flag.
    s.resellerFlag = Settings::Raw(setting::Company).starts_with('*');
    link_.Engine().SetSettings(std::move(s));
}

CodecContext ConfiguratorSession::Context() const {
    // The settings are read again on every call, so a changed setting applies at the next encode
    // or decode.
    const CompanyInfo company = ParseCompany(Settings::Raw(setting::Company), ProductNames[0]);
    return MakeCodecContext(form_, company, Settings::ConfirmOff());
}

void ConfiguratorSession::Read() {
    form_.Controls().SetEnabled("menu:GSM test", false);
    // Only the Advanced mode keeps the earlier image contents under a read; any other mode starts
    // from a cleared image.
    if (ModeKindOf(form_.ModeCode) != ModeKind::Advanced) image_->Clear();
    link_.Transfer().StartRead();
}

bool ConfiguratorSession::Send() {
    std::string status;
    // When the preparation declines, no transfer starts and false is returned.
    if (!PrepareFullWrite(model_, Context(), view_, &status)) return false;
    link_.Transfer().StartWrite();
    return true;
}

CustomerTexts ConfiguratorSession::Texts() const {
    CustomerTexts texts;
    for (int i = 0; i < kCustomerTextCount; ++i) texts[size_t(i)] = model_.Text(kTextEdits[i]);
    return texts;
}

void ConfiguratorSession::SetTexts(const CustomerTexts& texts) {
    for (int i = 0; i < kCustomerTextCount; ++i) model_.SetText(kTextEdits[i], texts[size_t(i)]);
}

FileResult ConfiguratorSession::SaveFile(const std::string& path) {
    // Encoding first makes the file hold the pages as they are now.
    EncodeSettings(model_, *image_, Context());
    CustomerTexts texts = Texts();
    FileResult r = SaveConfigFile(path, *image_, form_.DeviceType, texts);
    // The texts given to the save go back into the model only after a successful save.
    if (r.ok) SetTexts(texts);
    return r;
}

FileResult ConfiguratorSession::LoadFile(const std::string& path, bool takeVersion) {
    ConfigFileLoad load = LoadConfigFile(path, *image_, form_.DeviceType);
    // A failed load returns the loader's error without decoding or touching the model.
    if (!load.ok) return {false, load.error};
    const LoadedFirmware firmware = FirmwareOfLoadedImage(*image_);
    // With takeVersion false the version a connected device reported stays.
    if (takeVersion) form_.DeviceVersion = firmware.version;
    form_.StatusPanels[2] = firmware.text;
    DecodeSettings(*image_, model_, Context());
    rules_.ApplyAll();
    // A customer text comes from the image; the file's record fills only the
    // fields that are empty there.
    for (int i = 0; i < kCustomerTextCount; ++i)
        if (model_.Text(kTextEdits[i]).empty()) model_.SetText(kTextEdits[i], load.texts[size_t(i)]);
    return {};
}

FileResult ConfiguratorSession::ExportMemory() {
    EncodeSettings(model_, *image_, Context());
    return morvane::ExportMemory(startDirectory_, *image_);
}

void ConfiguratorSession::ReadPhonebook() {
    // The progress bar starts from a fresh state before each phonebook read.
    phonebookBar_ = PhonebookProgress{};
    rules_.PhonebookRead(phonebook_, commands_);
}

bool ConfiguratorSession::WritePhonebook() {
    // Nothing reaches the module while a row holds what it cannot take.
    const std::vector<PhonebookFault> faults = CheckPhonebookRows(phonebook_);
    if (!faults.empty()) {
        std::string text;
        for (const PhonebookFault& f : faults) {
            if (!text.empty()) text += "\n";
            const std::string row = PhonebookRowCaption(f.row);
            // Each fault gives one line, a number or a name refusal for its row; two faults give
            // two lines joined by a newline.
            text += f.number ? NumberRefusal(row) : NameRefusal(row);
        }
        view_.Message(text);
        return false;
    }
    phonebookBar_ = PhonebookProgress{};
    rules_.PhonebookWrite(commands_);
    return true;
}

std::string BackupFileName(int deviceType, int deviceVersion, std::time_t when) {
    const std::string stamp = FormatLocalTime(when, "%Y%m%d-%H%M%S");
    // A printable ASCII type other than a slash is written as its character, anything else as its
    // number: 100 gives "d", 47 ('/') gives "47", 10 gives "10". With version 12:
    // "d_fw12_<stamp>.dat".
    std::string type = deviceType > 32 && deviceType < 127 && deviceType != '/' && deviceType != '\\'
                           ? std::string(1, char(deviceType))
                           : std::to_string(deviceType);
    return type + "_fw" + std::to_string(deviceVersion) + "_" + stamp + ".dat";
}

namespace {

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool IsBackupFileName(const std::string& name) {
    std::string_view n = name;
    if (!n.ends_with(".dat")) return false;
    n.remove_suffix(4);
    // The counter of a second backup in the same second.
    if (const size_t dash = n.rfind('-'); dash != std::string_view::npos && n.size() - dash <= 7) {
        const std::string_view counter = n.substr(dash + 1);
        if (AllDigits(counter) && counter.size() < 6 && counter[0] != '0' && counter != "1") n = n.substr(0, dash);
    }
    // "_<yyyymmdd>-<hhmmss>"
    constexpr size_t kStamp = 16;
    // The stamp is 16 characters: '_', eight digits, '-', six digits.
    if (n.size() < kStamp) return false;
    const std::string_view stamp = n.substr(n.size() - kStamp);
    if (stamp[0] != '_' || stamp[9] != '-' || !AllDigits(stamp.substr(1, 8)) || !AllDigits(stamp.substr(10)))
        return false;
    n.remove_suffix(kStamp);
    // "<type>_fw<version>": the type is one printable character other than
    // a slash, or its number.
    const size_t fw = n.rfind("_fw");
    // The version after "_fw" must be at least one digit.
    if (fw == std::string_view::npos || !AllDigits(n.substr(fw + 3))) return false;
    const std::string_view type = n.substr(0, fw);
    // A one-character type follows BackupFileName's rule; a longer type must be all digits, as in
    // "47".
    if (type.size() == 1) return type[0] > 32 && type[0] < 127 && type[0] != '/' && type[0] != '\\';
    return AllDigits(type);
}

std::string ConfiguratorSession::SaveBackup() {
    // After a call exactly one of lastBackup_ and lastBackupError_ is set.
    lastBackup_.clear();
    lastBackupError_.clear();
    std::error_code ec;
    std::filesystem::create_directories(BackupDirectory(), ec);
    if (ec) {
        lastBackupError_ = BackupDirectory() + ": " + ec.message();
        return {};
    }
    std::string name = BackupFileName(form_.DeviceType, form_.DeviceVersion, std::time(nullptr));
    // The stem drops ".dat" so a counter can go before it.
    const std::string stem = BackupDirectory() + "/" + name.substr(0, name.size() - 4);
    // The name is taken by creating the file: a backup saved at the same
    // time by another run cannot take it too.
    std::string path;
    // Names follow SaveBackup's order: n 1 is the plain name, then "-2", "-3" and so on, which
    // IsBackupFileName accepts.
    for (int n = 1;; ++n) {
        path = n == 1 ? stem + ".dat" : stem + "-" + std::to_string(n) + ".dat";
        // O_EXCL makes creation fail with EEXIST when the name exists; the file is readable and
        // writable by its owner only.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        // Any error other than EEXIST, or a taken name at n 9999, gives up with errno's text.
        if (errno != EEXIST || n == 9999) {
            lastBackupError_ = path + ": " + std::strerror(errno);
            return {};
        }
    }
    CustomerTexts texts = Texts();
    FileResult r = SaveConfigFile(path, *image_, form_.DeviceType, texts);
    if (!r.ok) {
        ::unlink(path.c_str());
        lastBackupError_ = r.error;
        return {};
    }
    lastBackup_ = path;
    return path;
}

int PruneBackups(const std::string& folder, int days) {
    namespace fs = std::filesystem;
    std::error_code ec;
    int removed = 0;
    // The limit is days times 24 hours before now: 365 days gives 8760 hours.
    const auto limit = fs::file_time_type::clock::now() - std::chrono::hours(24) * days;
    // A directory that cannot be opened gives 0; the scan stops when advancing fails, returning
    // the count so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        // Only regular files with a backup name are candidates; other files in the folder are
        // never removed.
        if (!IsBackupFileName(p.filename().string()) || !it->is_regular_file(ec)) continue;
        auto t = fs::last_write_time(p, ec);
        if (!ec && t < limit && fs::remove(p, ec)) ++removed;
    }
    return removed;
}

}  // namespace morvane
