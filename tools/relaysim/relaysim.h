#pragma once
// The local relay service: the Internet relay and the account service over
// real HTTP on the loopback interface, with simulated devices behind them.
//
// It speaks the relay's side of the protocol: every request carries the
// account's e-mail address and its transformed password, which the service
// undoes with the key it handed to that program instance ("myown=") and
// checks; it hands out keys in "AES=" replies, forwards the "c=" bytes to the
// simulated device of the request's MAC and answers polls with "P400" and the
// bytes the device has said since; the account service's login answers with
// the account's device list. Options make it refuse the password, answer
// slowly, lose device answers or whole replies, or be down.
//
// Like the simulated device it shares nothing with the program's layers: the
// relay's half of the password transform is written here on its own.
#include <cstdint>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "devsim/devsim.h"

namespace morvane::relaysim {

using Form = std::map<std::string, std::string>;

// One device of the account.
struct DeviceSpec {
    std::string mac;
    std::string place;  // UTF-8
    devsim::Options device;
};

struct Options {
    std::string email = "demo@morvane.example";
    std::string password = "demo";
    std::vector<DeviceSpec> devices = DefaultDevices();
    int port = 0;              // 0: any free port
    int slowMs = 0;            // every reply goes out this much later
    double drop = 0;           // fraction of device answers the relay loses
    double hangUp = 0;         // fraction of requests answered by closing the connection
    bool down = false;         // every request gets "503 Service Unavailable"
    int rekeyEvery = 0;        // a new key every N polls (0: only at an instance's first contact)
    uint64_t seed = 1;
    std::string logFile;       // one line per request (never the password)

    // Three places, with accented names; the first device is a Tarvex (H).
    static std::vector<DeviceSpec> DefaultDevices();
};

// The relay's half of the password transform: XOR with the key bytes, r from
// the first character, then the character after each filler whose bit 1 is
// set, XOR r. Nullopt for text that is not hexadecimal pairs.
std::optional<std::string> UndoPasswordTransform(std::string_view hex, uint32_t key);

// "a=b&c=d" with %XX and "+" decoded.
Form ParseForm(std::string_view body);

// What the service saw of one request.
struct Record {
    std::string kind;      // "data", "poll", "start", "login", "weblogin"
    int64_t instance = 0;  // "myown="
    uint32_t key = 0;      // the key the password was undone with
    bool accountOk = false;
    std::string mac;
    std::string hex;       // "c="
    std::string reply;     // the reply's first four characters
};

class RelayService {
public:
    explicit RelayService(Options options = {});
    ~RelayService();
    RelayService(const RelayService&) = delete;
    RelayService& operator=(const RelayService&) = delete;

    // Listens on 127.0.0.1 and serves from background threads. False with
    // *error set when the port cannot be taken.
    bool Start(std::string* error = nullptr);
    void Stop();
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>/prog/control_prog.php/" and the account
    // service's address (the same without the last slash).
    std::string RelayUrl() const;
    std::string AccountUrl() const;

    // The reply to one request's fields (what the HTTP side sends back).
    std::string Handle(const Form& form);

    std::vector<Record> Records() const;
    // The simulated device of a MAC (nullptr for another MAC); hold Lock()
    // while touching it during a run.
    devsim::DeviceModel* Device(const std::string& mac);
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }

private:
    struct Unit {
        DeviceSpec spec;
        std::unique_ptr<devsim::DeviceModel> model;
        std::vector<uint8_t> pending;
        double lastInput = 0;
    };
    struct Instance {
        uint32_t key = 0;
        bool keyed = false;
        long polls = 0;
    };
    std::string HandleLocked(const Form& form);
    std::string NewKeyReply(Instance& instance);
    std::string DeviceList() const;
    Unit* Find(const std::string& mac);
    void Serve();
    void Connection(int fd);
    void Tick();
    bool Pause(int ms);  // false when stopping
    double Now() const;
    void Log(const Record& r);

    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable stopWake_;
    std::vector<Unit> units_;
    std::map<int64_t, Instance> instances_;
    std::vector<Record> records_;
    std::mt19937_64 rng_;
    std::FILE* log_ = nullptr;
    int listen_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    bool stopping_ = false;
    std::thread server_;
    std::thread ticker_;
    int connections_ = 0;  // serving threads running
    std::mutex connectionsMutex_;
    std::condition_variable connectionsDone_;
    double start_ = 0;
};

}  // namespace morvane::relaysim
