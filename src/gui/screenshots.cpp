#include "gui/screenshots.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QLayout>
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
#include "config/feature_table.h"

namespace morvane {

namespace {

// Accented letters of the captions and their plain counterparts.
std::string Plain(const std::string& utf8) {
    static const std::pair<const char*, const char*> table[] = {
        {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ö", "o"}, {"ő", "o"}, {"ú", "u"}, {"ü", "u"},
        {"ű", "u"}, {"Á", "A"}, {"É", "E"}, {"Í", "I"}, {"Ó", "O"}, {"Ö", "O"}, {"Ő", "O"}, {"Ú", "U"},
        {"Ü", "U"}, {"Ű", "U"}};
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        bool replaced = false;
        for (const auto& [from, to] : table) {
            const size_t n = std::char_traits<char>::length(from);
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
        out += keep ? static_cast<char>(c) : (c == '<' ? 'L' : c == '>' ? 'G' : '_');
        ++i;
    }
    // No runs of "_", none at the ends.
    std::string tidy;
    for (char c : out) {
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
    ~QuietTerminal() {
        if (master_ >= 0) ::close(master_);
    }
    bool Open() {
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
    std::array<uint8_t, 6> b = {0x00, 0x00, 0xFF, static_cast<uint8_t>(letter), 0, 0};
    b[5] = static_cast<uint8_t>((b[0] + b[1] + b[2] + b[3] - 1) & 0xFF);
    b[4] = static_cast<uint8_t>(255 - b[5]);
    return b;
}

void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool Save(QWidget& w, const std::filesystem::path& file) {
    return w.grab().save(QString::fromStdString(file.string()), "PNG");
}

}  // namespace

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
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) {
        result.error = "cannot create the folder " + dir;
        return result;
    }
    const std::filesystem::path out(dir);

    // The launcher as it shows the device once detected: activated on a
    // pseudo-terminal of its own, then given the device's answer.
    const std::optional<DeviceTypeInfo> info = LookupDeviceType(deviceType, ProductNames, "ALL");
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
        if (!devices.isValid() ||
            !QFile::link(QString::fromStdString(terminal.Path()), devices.filePath(QStringLiteral("ttyUSB0")))) {
            result.error = "cannot make a serial device for the launcher";
            return result;
        }
        const QByteArray devDirBefore = qgetenv("MORVANE_DEV_DIR");
        const bool hadDevDir = qEnvironmentVariableIsSet("MORVANE_DEV_DIR");
        qputenv("MORVANE_DEV_DIR", devices.path().toLocal8Bit());
        SettingsStore::Write(RegistryKey(), "comport", "COM1");
        core.Activate();
        core.ReceiveBytes(DeviceAnswer(deviceType));
        // The launcher stops here: no more probes, its port closed.
        for (CoreTimer* t : core.Timers()) t->SetEnabled(false);
        core.Port().Close();
        if (hadDevDir) qputenv("MORVANE_DEV_DIR", devDirBefore);
        else qunsetenv("MORVANE_DEV_DIR");
    }
    launcher.ensurePolished();
    if (launcher.layout()) launcher.layout()->activate();
    Settle();
    const auto launcherFile = out / "Launcher.png";
    if (!Save(launcher, launcherFile)) {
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
    ApplyPageShape(deviceType, cfg.Controls());
    ApplyFeatureTable(cfg.Controls(), version, cfg.DeviceType);

    ConfiguratorWindow& window = program.Windows().ConfiguratorView();
    window.setAttribute(Qt::WA_DontShowOnScreen, true);
    window.show();
    window.Refresh();
    Settle();
    for (const auto& [parent, caption] : window.OfferedViews()) {
        if (parent.empty()) window.ShowPage(caption);
        else window.ShowSubPage(caption, parent);
        Settle();
        // The captions from the main page down.
        std::vector<std::string> chain = {caption};
        std::string up = parent;
        while (!up.empty()) {
            chain.insert(chain.begin(), up);
            PageRegistry::Page* p = nullptr;
            for (PageRegistry::Page& q : window.Registry().Pages())
                if (q.caption == up) p = &q;
            up = p ? p->parent : std::string();
        }
        const auto file = out / ScreenshotFileName(chain);
        if (!Save(window, file)) {
            result.error = "cannot write " + file.string();
            break;
        }
        result.files.push_back(file.string());
    }
    window.hide();
    window.setAttribute(Qt::WA_DontShowOnScreen, false);
    return result;
}

}  // namespace morvane
