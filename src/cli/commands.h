#pragma once
// The commands of morvane-cli.
#include <optional>
#include <string>
#include <vector>

namespace morvane::cli {

constexpr int kExitOk = 0;
constexpr int kExitDiffer = 1;      // diff: the settings differ
constexpr int kExitUsage = 2;
constexpr int kExitNoDevice = 3;    // nothing answered, the port cannot be opened, or the relay refused or failed
constexpr int kExitTransfer = 4;    // "ERROR Communication", or a verify that found a difference
constexpr int kExitFile = 5;        // a file that cannot be read or written
constexpr int kExitRefused = 6;     // the write was not confirmed
constexpr int kExitNothing = 7;     // firmware: nothing to do (no newer image, no image for the device)

struct Options {
    std::optional<std::string> port;
    std::optional<std::string> sim;
    std::optional<std::string> relay;  // --relay URL: the device over the Internet relay
    int timeoutSeconds = 30;
    int language = 1;  // --lang: the language of the texts printed and written
    std::optional<std::string> startDir;
    std::optional<std::string> trace;
    std::optional<std::string> out;
    std::optional<std::string> base;  // encode: the configuration file whose image the settings go over
    std::optional<std::string> pcCode;  // the device's PC security code, for a locked device
    int type = 'H';                 // device type of files without a device (decode, encode, diff)
    int version = 93;               // firmware the encoded settings are made for (encode)
    bool yes = false;
    bool verify = false;
    bool backup = false;
    int cycles = 1;                 // status: complete blocks to print
    std::optional<double> seconds;  // monitor: how long to pass the traffic through
    std::vector<std::string> atTexts;  // monitor --at: the texts sent as "Send AT" sends them
    bool voice = false;             // gsm call: a voice call instead of a data call
    std::optional<std::string> csv;  // log, signal: the CSV file written
    bool erase = false;             // log --erase: "Event DELETE"
    std::optional<std::string> image;  // firmware --image: the image file instead of the slot's
    bool force = false;             // firmware --force: also when no newer image is offered
    std::string command;
    std::vector<std::string> files;
};

int RunCommand(const Options& o);

// The service commands, each in its own unit.
int IdentifyCommand(const Options& o);  // gsm_commands.cpp
int GsmCommand(const Options& o);
int RestartCommand(const Options& o);
int ClockSyncCommand(const Options& o);
int StatusCommand(const Options& o);    // live_commands.cpp
int MonitorCommand(const Options& o);
int AccountCommand(const Options& o);   // relay_commands.cpp
int LogCommand(const Options& o);       // log_commands.cpp
int SignalCommand(const Options& o);
int FirmwareCommand(const Options& o);  // firmware_commands.cpp
int SoundCommand(const Options& o);

}  // namespace morvane::cli
