/*
 * Renders the program's windows into PNG files named from their captions. WriteScreenshots drives
 * a live Program: the launcher detects a device on a silent pseudo-terminal, the configurator is
 * shaped for the given type and version in demo mode with a filled phonebook, and every offered
 * page and sub-page is shot before the log screenshots. WriteGsmScreenshots fills the module
 * information and balance and shoots the GSM windows of the same Program. WriteLiveScreenshots
 * builds status and monitor windows on its own from fixed status bytes. Each returns the files
 * written so far and stops at the first write error it records.
 */
#include "gui/screenshots.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "config/configurator.h"
#include "foundation/device_types.h"
#include "foundation/settings_store.h"
#include "foundation/startup.h"
#include "foundation/strings.h"
#include "app/launcher.h"
#include "gui/launcher/launcher_window.h"
#include "gui/program.h"
#include "config/page_shaping.h"
#include "gui/configurator/configurator_window.h"
#include "gui/gsm/gsm_windows.h"
#include "gui/configurator/configurator_controller.h"
#include "app/configurator_session.h"
#include "link/frames.h"
#include "link/module_info.h"
#include "config/feature_table.h"
#include "app/live_windows.h"
#include "gui/live/monitor_window.h"
#include "gui/live/status_window.h"
#include "gui/log/log_screens.h"
#include "gui/host/screen_shot.h"
#include "foundation/language.h"

namespace morvane {

namespace {

// Accented letters of the captions and their plain counterparts.
std::string Plain(const std::string& utf8) {
    // Every key is a two-byte UTF-8 letter and none is a prefix of another, so at most one can
    // match at a position.
    static const std::pair<const char*, const char*> table[] = {
        {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ö", "o"}, {"ő", "o"}, {"ú", "u"}, {"ü", "u"},
        {"ű", "u"}, {"Á", "A"}, {"É", "E"}, {"Í", "I"}, {"Ó", "O"}, {"Ö", "O"}, {"Ő", "O"}, {"Ú", "U"},
        {"Ü", "U"}, {"Ű", "U"}};
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        bool replaced = false;
        for (const auto& [from, to] : table) {
            const size_t n = std::char_traits<char>::length(from);
            // i only ever advances past whole sequences, so a match is tested at the start of a
            // character.
            if (std::string_view(utf8).substr(i).starts_with(from)) {
                out += to;
                i += n;
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80) {
            // Another multi-byte character: one "_" for all its bytes.
            size_t n = 1;
            while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
            out += '_';
            i += n;
            continue;
        }
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '+';
        // Letters, digits, "." and "+" stay; "<" and ">" become "L" and "G"; anything else, a
        // space included, becomes "_". "Kovács Béla" gives "Kovacs_Bela".
        out += keep ? static_cast<char>(c) : (c == '<' ? 'L' : c == '>' ? 'G' : '_');
        ++i;
    }
    // No runs of "_", none at the ends.
    std::string tidy;
    for (char c : out) {
        // A "_" is dropped when tidy is empty or already ends in one, so "__a__b_" becomes "a_b_";
        // the trailing "_" and "." are left to TrimRight.
        if (c == '_' && (tidy.empty() || tidy.back() == '_')) continue;
        tidy += c;
    }
    return TrimRight(tidy, "_.");
}

// The device side of a pseudo-terminal that never answers by itself.
class QuietTerminal {
public:
    QuietTerminal() = default;
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;
    // Also closes a master left open when Open failed after posix_openpt succeeded.
    ~QuietTerminal() {
        if (master_ >= 0) ::close(master_);
    }
    bool Open() {
        // The master stays open for the object's life so the device at Path stays usable; nothing
        // in this class reads or writes it, so the launcher's probes get no reply.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return false;
        char name[256];
        if (::ptsname_r(master_, name, sizeof name) != 0) return false;
        path_ = name;
        return true;
    }
    const std::string& Path() const { return path_; }

private:
    int master_ = -1;
    std::string path_;
};

// The six-byte answer of a device of that type to the launcher's probe.
std::array<uint8_t, 6> DeviceAnswer(int letter) {
    // Bytes 0 to 3 are fixed apart from the type letter; byte 5 is CheckK over them and byte 4 is
    // 255 minus byte 5, so the two always sum to 255.
    std::array<uint8_t, 6> b = {0x00, 0x00, 0xFF, static_cast<uint8_t>(letter), 0, 0};
    b[5] = CheckK(b[0], b[1], b[2], b[3]);
    b[4] = static_cast<uint8_t>(255 - b[5]);
    return b;
}

}  // namespace

// Joins each caption's plain form with "-": {"GSM informaciok"} gives "GSM_informaciok.png" and
// the chain {"A b", "C"} gives "A_b-C.png".
std::string ScreenshotFileName(const std::vector<std::string>& captions) {
    std::string name;
    for (const std::string& c : captions) {
        if (!name.empty()) name += '-';
        name += Plain(c);
    }
    return name + ".png";
}

ScreenshotResult WriteScreenshots(Program& program, const std::string& dir, int deviceType, int version) {
    ScreenshotResult result;
    std::error_code ec;
    // The error code keeps creation from throwing; the is_directory check decides, and a folder
    // that already existed passes it.
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) {
        result.error = "cannot create the folder " + dir;
        return result;
    }
    const std::filesystem::path out(dir);

    // The launcher as it shows the device once detected: activated on a
    // pseudo-terminal of its own, then given the device's answer.
    const std::optional<DeviceTypeInfo> info = LookupDeviceType(deviceType, ProductNames, "ALL");
    // An unknown type still gets a product text from ProductTextFor, and below its configurator
    // type falls back to deviceType itself.
    const std::string product = info ? info->productText : ProductTextFor(deviceType, ProductNames);
    LauncherWindow& launcher = program.Windows().LauncherView();
    Launcher& core = program.Core();
    {
        QuietTerminal terminal;
        if (!terminal.Open()) {
            result.error = "cannot open a pseudo-terminal for the launcher";
            return result;
        }
        // The terminal is the system's first serial port, so that the
        // launcher shows the port as "COM1".
        QTemporaryDir devices;
        // MORVANE_DEV_DIR points at this temporary folder; the folder and its link are removed
        // when the block ends, after the launcher's port is closed.
        if (!devices.isValid() ||
            !QFile::link(QString::fromStdString(terminal.Path()), devices.filePath(QStringLiteral("ttyUSB0")))) {
            result.error = "cannot make a serial device for the launcher";
            return result;
        }
        // The previous value, or its absence, is restored at the end of the block.
        const QByteArray devDirBefore = qgetenv("MORVANE_DEV_DIR");
        const bool hadDevDir = qEnvironmentVariableIsSet("MORVANE_DEV_DIR");
        qputenv("MORVANE_DEV_DIR", devices.path().toLocal8Bit());
        SettingsStore::Write(RegistryKey(), "comport", "COM1");
        core.Activate();
        // The answer enters the launcher's receive path directly, as if read from the port, while
        // the terminal itself stays silent.
        core.ReceiveBytes(DeviceAnswer(deviceType));
        // The launcher stops here: no more probes, its port closed.
        for (CoreTimer* t : core.Timers()) t->SetEnabled(false);
        core.Port().Close();
        // Nor does the language the launcher's choice would apply a moment
        // later: the images' language stands.
        program.ConfiguratorCore().LanguageTimer().SetEnabled(false);
        if (hadDevDir) qputenv("MORVANE_DEV_DIR", devDirBefore);
        else qunsetenv("MORVANE_DEV_DIR");
    }
    // The language is applied again after the launcher's activation; then layout and pending
    // events settle so the image shows the final geometry and texts.
    ApplyShotLanguage();
    launcher.ensurePolished();
    if (launcher.layout()) launcher.layout()->activate();
    SettleEvents();
    const auto launcherFile = out / "Launcher.png";
    if (!SaveShownWindow(launcher, launcherFile)) {
        result.error = "cannot write " + launcherFile.string();
        return result;
    }
    result.files.push_back(launcherFile.string());

    // The configurator shaped for the device.
    Configurator& cfg = program.ConfiguratorCore();
    cfg.DeviceType = info ? info->configuratorType : deviceType;
    cfg.DeviceVersion = version;
    cfg.DemoMode = true;
    cfg.SetProductText(product);
    cfg.StatusPanels[2] = FirmwareText(version);
    // Page shaping takes the raw deviceType, the feature table the mapped cfg.DeviceType together
    // with the version.
    ApplyPageShape(deviceType, cfg.Controls());
    ApplyFeatureTable(cfg.Controls(), version, cfg.DeviceType);

    // A SIM phonebook as a read leaves it.
    PhonebookGrid& phonebook = program.Controller().Phonebook();
    phonebook.rows = {{}, {"1", "+36301234567", "Kapu"}, {"2", "+36209876543", "Iroda"}, {"5", "06301112222", "Szerviz"},
                      {"8", "+36705550101", "Kovács Béla"}, {"12", "06205557788", "Éjszakai ügyelet"}};
    program.Controller().ShowPhonebook();

    ConfiguratorWindow& window = program.Windows().ConfiguratorView();
    // Lets the window be shown, laid out and rendered without appearing on screen; cleared again
    // after the loop.
    window.setAttribute(Qt::WA_DontShowOnScreen, true);
    window.show();
    window.Refresh();
    SettleEvents();
    // The configurator's activation (on its first events) applied the stored
    // language; the images' language goes over it (the Greek set is never
    // stored).
    ApplyShotLanguage();
    SettleEvents();
    // Each offered view is a parent and a caption; an empty parent marks a main page.
    for (const auto& [parent, caption] : window.OfferedViews()) {
        if (parent.empty()) window.ShowPage(caption);
        else window.ShowSubPage(caption, parent);
        SettleEvents();
        // The captions from the main page down.
        std::vector<std::string> chain = {caption};
        std::string up = parent;
        // Walks up the parent links, prepending each caption: "X" under "P", whose parent is
        // empty, gives {"P", "X"} and "P-X.png". The walk stops at a caption no registered page
        // has; with several matches the last one counts.
        while (!up.empty()) {
            chain.insert(chain.begin(), up);
            PageRegistry::Page* p = nullptr;
            for (PageRegistry::Page& q : window.Registry().Pages())
                if (q.caption == up) p = &q;
            up = p ? p->parent : std::string();
        }
        const auto file = out / ScreenshotFileName(chain);
        if (!SaveShownWindow(window, file)) {
            result.error = "cannot write " + file.string();
            // break, not return, so the window is still hidden and its attribute cleared; the log
            // screenshots run only when nothing failed.
            break;
        }
        result.files.push_back(file.string());
    }
    window.hide();
    window.setAttribute(Qt::WA_DontShowOnScreen, false);
    if (result.error.empty()) result.error = WriteLogScreenshots(dir, result.files);
    return result;
}

namespace {

// One status image: type, version, the caption for the file name, and index-value pairs to set;
// every other status byte stays zero.
struct StatusShot {
    int type;
    int version;
    const char* caption;
    std::vector<std::pair<int, uint8_t>> bytes;  // index, value
};

// A window rendered off the screen at its own size.
bool SaveWindow(QWidget& w, const std::filesystem::path& file) { return ShootWindow(w, file); }

}  // namespace

ScreenshotResult WriteGsmScreenshots(Program& program, const std::string& dir) {
    ScreenshotResult result;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path out(dir);
    ConfiguratorSession& session = program.Session();
    GsmModuleInfo& info = session.Link().Identify().ModuleInfo();
    // The module information is opened and filled before any shot, so the refreshed module-info
    // window shows these fields.
    info.Open();
    const std::pair<const char*, const char*> fields[] = {
        {modinfo::Software, "Revision:1418B05MVR200C24"}, {modinfo::Jammer, "Enabled"},
        {modinfo::Imei, "356938035643809"},             {modinfo::SimNumber, "216301234567890"},
        {modinfo::ServiceNumber, "+36309888000\",145"},  {modinfo::NetworkType, "EGSM_DCS_MODE"},
        {modinfo::NetworkName, "0,\"Morva Mobil\""},
    };
    for (const auto& [field, text] : fields) info.SetField(field, text);
    // Looks in the window set, then the shell; a class found in neither yields no file and counts
    // as success.
    auto shoot = [&](const char* className, const char* caption) {
        QWidget* w = program.Windows().Window(className);
        if (!w) w = program.Shell().Window(className);
        if (!w) return true;
        if (auto* m = qobject_cast<ModuleInfoWindow*>(w)) m->Refresh();
        const auto file = out / ScreenshotFileName({caption});
        if (!SaveWindow(*w, file)) {
            result.error = "cannot write " + file.string();
            return false;
        }
        result.files.push_back(file.string());
        return true;
    };
    // The first two shots end the run on a write error; the last one's error is kept in result
    // either way.
    if (!shoot("TQ7Form10", "GSM informaciok")) return result;
    if (QWidget* sms = program.Windows().Window("TSMSk"))
        if (auto* number = sms->findChild<QLineEdit*>(QStringLiteral("Edit1"))) number->setText(QStringLiteral("+36309888000"));
    if (!shoot("TSMSk", "SMS service number")) return result;
    GsmCommands::BalanceView balance;
    balance.banner = "Sikeresen végrehajtva...";
    balance.bannerColor = 0x008000;
    balance.text = "Egyenleg: 1250 Ft, ervenyes: 2027.03.01";
    // The balance view goes to the GSM balance handler before TMESS1 is shot.
    session.Link().Gsm().Balance()(balance);
    shoot("TMESS1", "Kartya egyenleg");
    return result;
}

ScreenshotResult WriteLiveScreenshots(const std::string& dir) {
    ScreenshotResult result;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) {
        result.error = "cannot create the folder " + dir;
        return result;
    }
    const std::filesystem::path out(dir);
    // Puts the four characters of "hhmm" at status indices 5 to 8 as character codes: "1432" fills
    // them with '1', '4', '3', '2'.
    auto clock = [](const char* hhmm) {
        return std::vector<std::pair<int, uint8_t>>{
            {5, uint8_t(hhmm[0])}, {6, uint8_t(hhmm[1])}, {7, uint8_t(hhmm[2])}, {8, uint8_t(hhmm[3])}};
    };
    std::vector<StatusShot> shots = {
        // Inputs 1 and 3, output 1, power and memory good, armed; 21 degrees.
        {'H', 93, "H 9.3", {{0, 0x05}, {1, 1}, {2, 0}, {3, 22}, {4, 0x96}, {9, 21}, {11, 0}}},
        // Line voltage 49 V on the line, an incoming call; minus 3 degrees.
        {'J', 90, "J 9.0", {{0, 0x01}, {1, 1}, {2, 0}, {3, 14}, {4, 0x06}, {9, 0x83}, {11, 20}, {12, 33}, {13, 0x01}, {14, 255}}},
        // A Contact ID message just sent: 2715 18 1 130 01 005 7.
        {'d', 25, "d 2.5", {{0, 0x02}, {1, 1}, {2, 0}, {3, 9}, {4, 0x02}, {9, 25}, {11, 5}}},
    };
    const auto h = clock("1432"), j = clock("0918");
    shots[0].bytes.insert(shots[0].bytes.end(), h.begin(), h.end());
    shots[1].bytes.insert(shots[1].bytes.end(), j.begin(), j.end());
    const uint8_t cid[16] = {2, 7, 1, 5, 1, 8, 1, 1, 3, 10, 10, 1, 10, 10, 5, 7};
    // The sixteen values go to indices 16 to 31 in order.
    for (int i = 0; i < 16; ++i) shots[2].bytes.emplace_back(16 + i, cid[i]);

    for (const StatusShot& shot : shots) {
        StatusBlock block{};
        // Pairs are written in order, so a later pair for the same index wins.
        for (const auto& [i, v] : shot.bytes) block[size_t(i)] = v;
        StatusDisplay display;
        RedrawStatus(display, block, shot.type, shot.version, CurrentLanguage());
        ControlSet shaping;
        // A fresh control set per shot, shaped only by the feature table for that type and
        // version.
        ApplyFeatureTable(shaping, shot.version, shot.type);
        StatusWindowView view = ComposeStatusView(display, shaping);
        // The two panels and the bar colour are set over what the composed view holds.
        view.panel0 = display.gsmTime;
        view.panel1 = kComOk;
        view.barRed = false;
        StatusWindow window;
        window.Show(view);
        window.ApplyScale(Scale{});
        // The shot's caption is joined after the window's: "H 9.3" contributes "H_9.3".
        const auto file = out / ScreenshotFileName({StatusWindowCore::kCaption, shot.caption});
        if (!SaveWindow(window, file)) {
            result.error = "cannot write " + file.string();
            return result;
        }
        result.files.push_back(file.string());
    }

    MonitorWindow monitor;
    monitor.SetWithAt(true);
    monitor.SetText(QString::fromUtf8(
        "##########2025.03.01. 14:05:09\n"
        "AT+CSQ\n\n+CSQ: 20,0\n\nOK\n"
        "AT+COPS?\n\n+COPS: 0,0,\"Morva Mobil\"\n\nOK\n"
        "\nRING\n\n+CLIP: \"+36301234567\",145,\"\",0,\"\",0\n"
        "\nRING\n\nNO CARRIER\n"
        "\n+CMTI: \"SM\",3\n"));
    // The transcript and entry text are fixed, so the monitor image is the same on every run.
    monitor.Entry()->setText(QStringLiteral("AT+CMGR=3"));
    monitor.ApplyScale(Scale{});
    const auto file = out / ScreenshotFileName({MonitorWindowCore::kCaption});
    if (!SaveWindow(monitor, file)) {
        result.error = "cannot write " + file.string();
        return result;
    }
    result.files.push_back(file.string());
    return result;
}

}  // namespace morvane
