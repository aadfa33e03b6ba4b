// morvane: the configuration and service program.
//
//   morvane [--sim LETTER] [--relay-sim] [--start-dir DIR] [ADMIN|OSTREL]
//   morvane --screenshot DIR [--type LETTER] [--firmware-version N] [--lang CODE]
//   morvane --help | --version
//
// --sim starts the simulated device program with that type letter and polls
// its pseudo-terminal instead of a serial port. --relay-sim starts the local
// relay service and takes it as the relay of the "Internet" connection. --screenshot renders the
// launcher and every page of the configurator shaped for a device type, the
// module status window and the monitor window to PNG files in DIR and exits.
// --help and --version need no display.
#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/launcher.h"
#include "foundation/language.h"
#include "foundation/settings_store.h"
#include "foundation/startup.h"
#include "foundation/strings.h"
#include "foundation/text_io.h"
#include "gui/configurator/configurator_window.h"
#include "gui/firmware/firmware_screens.h"
#include "gui/editors/editor_screens.h"
#include "gui/host/language_ui.h"
#include "gui/host/screen_shot.h"
#include "gui/program.h"
#include "gui/screenshots.h"
#include "morvane/build_info.h"

namespace {

void Usage() {
    std::fputs(
        "usage: morvane [--sim LETTER] [--relay-sim] [--start-dir DIR] [ADMIN|OSTREL]\n"
        "       morvane --screenshot DIR [--type LETTER] [--firmware-version N] [--lang CODE]\n"
        "       morvane --catalogue-template FILE\n"
        "       morvane --help | --version\n"
        "  --sim LETTER     run against a simulated device of that type (H, N, Q, K, ...)\n"
        "  --relay-sim      \"Internet\" through the local relay service (account\n"
        "                   demo@morvane.example, password demo)\n"
        "  --screenshot DIR write PNG images of the launcher and every configurator page\n"
        "                   for the device type and firmware number, of the module status\n"
        "                   window and of the monitor window and of the editors (door\n"
        "                   phone, door controller, eight-output module, BUS, WiFi) into\n"
        "                   DIR, then exit\n"
        "  --type LETTER    the device type of the images (default H)\n"
        "  --firmware-version N\n"
        "                   the device's firmware number of the images (default 93,\n"
        "                   meaning 9.3); --version N is its old spelling\n"
        "  --lang CODE      language of the images: 0 Hungarian (the design texts),\n"
        "                   1 English, 2 German, 3 Slovak, 4 Italian, 5 Slovenian,\n"
        "                   6 Dutch, 7 Czech, 8 Finnish, 9 French, 10 Spanish,\n"
        "                   11 the Greek set (default: 0)\n"
        "  --catalogue-template FILE\n"
        "                   write the catalogue template (.pot) of every window's texts\n"
        "  --start-dir DIR  folder of the side files and the program's output files\n"
        "  ADMIN            advanced mode\n"
        "  OSTREL           accept every device model\n"
        "  --version        print the program's version and exit\n"
        "  -h, --help       print this help and exit\n",
        stdout);
}

// Options that take a value (also as --name=VALUE). The firmware number's
// old spelling, --version N, takes one only when a value follows it.
bool TakesValue(std::string_view a) {
    for (std::string_view n : {"--screenshot", "--type", "--firmware-version", "--lang", "--catalogue-template",
                               "--sim", "--start-dir"})
        if (a == n) return true;
    return false;
}

// "--version" with no value after it (the last word, or another option next)
// asks for the program's version.
bool AsksVersion(int i, int argc, char** argv) {
    return std::string_view(argv[i]) == "--version" && (i + 1 >= argc || argv[i + 1][0] == '-');
}

// --help and --version are answered before the window system is asked for a
// display: they work without one. Returns the exit status when one was.
std::optional<int> AnswerWithoutDisplay(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        }
        if (AsksVersion(i, argc, argv)) {
            std::printf("%s %s\n", "morvane", morvane::kProgramVersion);
            return 0;
        }
        if ((TakesValue(a) || a == "--version") && i + 1 < argc) ++i;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> answered = AnswerWithoutDisplay(argc, argv)) return *answered;
    // Screen images are rendered off the screen.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--screenshot" || a.starts_with("--screenshot=") || a.starts_with("--catalogue-template")) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(morvane::ProgramName));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The launcher decides when the program ends (it stays the main window
    // while hidden).
    QApplication::setQuitOnLastWindowClosed(false);

    // Qt has taken its own options out of the list.
    std::vector<std::string> args;
    std::string simType;
    bool relaySim = false;
    std::string shotDir;
    std::string shotType = "H";
    std::string shotVersion = "93";
    std::string shotLang = "0";
    std::string templateFile;
    const QStringList qargs = QApplication::arguments();
    for (int i = 1; i < qargs.size(); ++i) {
        const std::string a = qargs[i].toStdString();
        if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        }
        // Options with a value: --name VALUE or --name=VALUE.
        bool taken = false;
        for (auto [name, target] : {std::pair<const char*, std::string*>{"--screenshot", &shotDir},
                                    {"--type", &shotType}, {"--firmware-version", &shotVersion},
                                    {"--version", &shotVersion}, {"--lang", &shotLang},
                                    {"--catalogue-template", &templateFile}}) {
            const std::string n = name;
            if (a == n) {
                if (i + 1 >= qargs.size()) {
                    std::fprintf(stderr, "morvane: %s needs a value\n", name);
                    return 2;
                }
                *target = qargs[++i].toStdString();
                taken = true;
            } else if (a.starts_with(n + "=")) {
                *target = a.substr(n.size() + 1);
                taken = true;
            }
        }
        if (taken) continue;
        if (a == "--relay-sim") {
            relaySim = true;
        } else if (a == "--sim") {
            if (i + 1 >= qargs.size()) {
                std::fputs("morvane: --sim needs a type letter\n", stderr);
                return 2;
            }
            simType = qargs[++i].toStdString();
        } else if (a.starts_with("--sim=")) {
            simType = a.substr(6);
        } else {
            args.push_back(a);
        }
    }
    if (!simType.empty() && simType.size() != 1) {
        std::fputs("morvane: --sim takes one type letter\n", stderr);
        return 2;
    }

    // The catalogue template is written from the windows as they are built,
    // before the program writes any value into them (a value is not a text
    // to translate).
    if (!templateFile.empty()) {
        QTemporaryDir scratch;
        if (!scratch.isValid()) {
            std::fputs("morvane: cannot create a scratch folder for the settings\n", stderr);
            return 1;
        }
        qputenv("MORVANE_SETTINGS", scratch.filePath(QStringLiteral("settings.ini")).toLocal8Bit());
        morvane::LauncherEnv env;
        env.startup = morvane::ComputeStartupValues(scratch.path().toStdString());
        env.startup.PortOverride.clear();
        morvane::Program program(std::move(env));
        std::vector<QWidget*> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!w->objectName().isEmpty()) windows.push_back(w);
        std::sort(windows.begin(), windows.end(),
                  [](QWidget* a, QWidget* b) { return a->objectName() < b->objectName(); });
        const std::string text = morvane::CatalogueTemplate(windows);
        if (morvane::ReplaceFileAtomically(templateFile, morvane::AsBytes(text)) != 0) {
            std::fprintf(stderr, "morvane: cannot write %s\n", templateFile.c_str());
            return 1;
        }
        std::printf("%s\n", templateFile.c_str());
        return 0;
    }
    if (!shotDir.empty()) {
        const std::optional<long> version = morvane::ParseLong(shotVersion);
        if (shotType.size() != 1 || !version || *version < 0 || *version > 255) {
            std::fputs("morvane: --type takes one letter, --firmware-version a number 0..255\n", stderr);
            return 2;
        }
        const std::optional<long> lang = morvane::ParseLong(shotLang);
        if (!lang || *lang < 0 || *lang > morvane::kLanguageGreek) {
            std::fputs("morvane: --lang takes a language code 0..11\n", stderr);
            return 2;
        }
        // The launcher is activated for the images: it runs on a scratch
        // settings file (the user's settings are neither read nor changed)
        // and on a port of its own.
        QTemporaryDir scratch;
        if (!scratch.isValid()) {
            std::fputs("morvane: cannot create a scratch folder for the settings\n", stderr);
            return 1;
        }
        qputenv("MORVANE_SETTINGS", scratch.filePath(QStringLiteral("settings.ini")).toLocal8Bit());
        const morvane::CommandLine shotCl = morvane::ParseCommandLine(args);
        morvane::LauncherEnv shotEnv;
        shotEnv.args = shotCl.args;
        shotEnv.startup = morvane::ComputeStartupValues(shotCl.startDir);
        shotEnv.startup.PortOverride.clear();
        // The language as the configurator's activation applies it: stored
        // for the launcher's list (the Greek set is never stored), written
        // into every window and the message slots.
        if (*lang < morvane::kLanguageCodes)
            morvane::SettingsStore::Write(morvane::RegistryKey(), "Language", std::to_string(*lang));
        morvane::Program program(std::move(shotEnv));
        morvane::SetShotLanguage(int(*lang));
        morvane::ApplyShotLanguage();
        morvane::ScreenshotResult shots =
            morvane::WriteScreenshots(program, shotDir, static_cast<unsigned char>(shotType[0]), int(*version));
        // The module status window and the monitor window beside the pages.
        if (shots.error.empty()) {
            morvane::ScreenshotResult live = morvane::WriteLiveScreenshots(shotDir);
            shots.files.insert(shots.files.end(), live.files.begin(), live.files.end());
            shots.error = live.error;
        }
        if (shots.error.empty()) {
            morvane::ScreenshotResult gsm = morvane::WriteGsmScreenshots(program, shotDir);
            shots.files.insert(shots.files.end(), gsm.files.begin(), gsm.files.end());
            shots.error = gsm.error;
        }
        // The accessory and sibling product editors.
        if (shots.error.empty())
            shots.error = morvane::WriteEditorScreenshots(program.Shell(), program.Session(), shotDir, shots.files);
        // The firmware progress window and the sound page during an upload.
        if (shots.error.empty()) {
            auto* cw = qobject_cast<morvane::ConfiguratorWindow*>(program.Windows().Window("TQ7Form1"));
            shots.error = morvane::WriteFirmwareScreenshots(
                program.Shell(), program.Session(), cw, [cw] { if (cw) cw->ShowPage("Hangok"); }, shotDir,
                shots.files);
        }
        if (!shots.error.empty()) {
            std::fprintf(stderr, "morvane: %s\n", shots.error.c_str());
            return 1;
        }
        for (const std::string& f : shots.files) std::printf("%s\n", f.c_str());
        return 0;
    }

    const morvane::CommandLine cl = morvane::ParseCommandLine(args);
    morvane::LauncherEnv env;
    env.args = cl.args;
    env.startup = morvane::ComputeStartupValues(cl.startDir);

    return morvane::Program::Run(std::move(env), {simType, relaySim});
}
