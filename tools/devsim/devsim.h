#pragma once
// The simulated device: the device side of the serial protocol.
//
// DeviceModel is the device itself without any I/O: it takes the bytes the PC
// sends and returns the bytes the device answers, keeps the device memory, the
// 32-byte door-gate records, the module status bytes, the bus slots and a log
// of the requests it received. Given the same options (seed included) and the
// same input it gives the same output.
//
// Behind the device sits its GSM module, reached in GSM modem mode: it answers
// AT commands, keeps a SIM card (PIN, 250-entry phonebook, SMS centre) and
// takes a VoLTE configuration file. What the device does on its own as time
// passes (monitor traffic, the drifting status block, the module's restart)
// comes from Poll(), which the runner calls every tick.
//
// PtyDevice serves a DeviceModel on a pseudo-terminal from a background thread.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "devsim/wifi_module.h"

namespace morvane::devsim {

using Bytes = std::vector<uint8_t>;

struct Options {
    int typeCode = 'H';      // the type letter the device reports (address 0x00FF)
    int version = 93;        // firmware number reported at address 0x00FE (93 = 9.3)
    uint64_t seed = 1;       // seed of the fault injection and of the device's drifting status and traffic
    double drop = 0;         // fraction of requests left unanswered
    double corrupt = 0;      // fraction of replies with a damaged check byte
    double stray = 0;        // fraction of replies preceded by stray bytes
    bool fragment = false;   // split replies into pieces with small gaps
    double late = 0;         // fraction of replies that stop for kLateGapMs in their middle
    bool silent = false;     // answer nothing at all
    // Faults that start in the middle of a session; each counts the requests
    // received (the probe and every other frame), -1 never:
    long silentAfter = -1;   // requests after the N-th get no answer (the device hung)
    long lockAfter = -1;     // from the request after the N-th the device is locked (lock notice)
    long closeAfter = -1;    // after answering the N-th request the pseudo-terminal is closed (unplugged)
    std::string pcCode;      // PC security code stored in the device (locks it until the code arrives)
    bool sampleData = true;  // a few log records, signal values, bus modules and phonebook entries
    // The event log: emptied, or filled with all kLogRecords records (after
    // the sample data; a record file given to LoadLogRecords replaces both).
    bool emptyLog = false;
    bool fullLog = false;
    // The GSM module and its SIM card.
    std::string simPin = "1234";  // the SIM's PIN
    bool simLocked = false;       // the SIM asks for its PIN at every start
    bool rejectPin = false;       // every PIN command fails (the SIM refuses the code)
    bool noModule = false;        // no module: modem mode is entered, AT commands go unanswered
    bool moduleSilent = false;    // the module is there but never answers
    std::string balance;          // balance text of the prepaid query; empty: kDefaultBalance
    // Firmware download and sound memory.
    int processor[4] = {-1, -1, -1, -1};  // processor identification b0..b3; -1: from the type and version
    double dropAck = 0;      // fraction of block acknowledgements (and legacy block counters) left out
    double corruptAck = 0;   // fraction of block acknowledgements (and legacy block counters) damaged
    // Accessory modules (accessory_model.cpp).
    bool outputNoAck = false;  // type '>': the output block is taken but not acknowledged
    bool wifiModule = false;   // the WiFi/Bluetooth module's text protocol instead of the device
    WifiOptions wifi;
};

// A bus module for a slot: "SLOT:io8:IN:OUT" (inputs and outputs as numbers
// 0..255) or "SLOT:temp:DEGREES" (-127.75..127.75 in steps of 0.25); slots
// 1..16. False with *error set when the text is malformed.
bool ParseBusModule(const std::string& text, size_t* slot, std::vector<uint8_t>* record, std::string* error);

// Fixed answers of the simulated GSM module.
inline constexpr const char kImei[] = "356938035643809";
inline constexpr const char kModuleRevision[] = "Revision:1418B05MVR200C24";
inline constexpr const char kImsi[] = "216301234567890";
inline constexpr const char kDefaultServiceCentre[] = "+36309888000";
inline constexpr const char kDefaultBalance[] = "Egyenleg: 1250 Ft, ervenyes: 2027.03.01";
// Caller number of the incoming calls in the monitor traffic.
inline constexpr const char kMonitorCaller[] = "+36301234567";

// One part of a reply; the runner waits gapMs before writing it.
struct Piece {
    Bytes bytes;
    int gapMs = 0;
};

struct RequestLogEntry {
    double seconds = 0;  // time since the model was created
    std::string name;    // request name, e.g. "page read"
    Bytes bytes;         // the request as received
};

// Six-byte frame check: K = (A + C + B + D - 1) mod 256, K' = 255 - K.
uint8_t CheckByte(uint8_t a, uint8_t c, uint8_t b, uint8_t d);
// A six-byte frame with its check pair.
Bytes Frame(uint8_t a, uint8_t c, uint8_t b, uint8_t d);
// True when the six bytes at p carry a valid check pair.
bool FrameValid(const uint8_t* p);
// Sum of the bytes mod 256.
uint8_t Sum(const uint8_t* p, size_t n);
// A 262-byte block frame (header A = data sum) for 256 data bytes.
Bytes BlockFrame(uint8_t c, uint8_t b, uint8_t d, const Bytes& data);
// Bytes as upper-case hexadecimal pairs separated by blanks.
std::string Hex(const Bytes& bytes);

// One entry of the SIM phonebook; an empty number is an empty entry.
struct PhonebookEntry {
    std::string number;
    std::string name;
    int type = 129;  // 129 national, 145 international
    bool Empty() const { return number.empty(); }
};

struct SmsMessage {
    std::string number;
    std::string text;
};

class DeviceModel {
public:
    static constexpr size_t kMemorySize = 0x400000;
    static constexpr size_t kRecordCount = 256;
    static constexpr size_t kRecordSize = 32;
    static constexpr size_t kStatusSize = 32;
    static constexpr size_t kBusSlots = 16;
    // Event log: 64-byte records, record i at kLogBase + 64 * i. A log page
    // read with row n answers records n-1, n-2, n-3, n-4 in that order; a
    // record whose first three bytes are each 0x00 or 0xFF ends the log.
    static constexpr uint32_t kLogBase = 0x100000;
    static constexpr uint32_t kLogRecords = 16384;
    static constexpr uint32_t kLogRecordSize = 64;
    // Signal history: values 0..35, ended by 0xFF, read in pages from the
    // start. The ring's pointers: the half-page (32 bytes) of the newest
    // value at kSignalHalfPageAddress, its offset within the half-page at
    // kSignalOffsetAddress. A chunk request 00 40 00 (128 + h) answers the
    // 64 bytes from half-page h on and their sum.
    static constexpr uint32_t kSignalBase = 0x300000;
    static constexpr uint32_t kSignalOffsetAddress = 0x005A;
    static constexpr uint32_t kSignalHalfPageAddress = 0x005B;
    static constexpr uint32_t kSignalHalfPageSize = 32;
    // Identity bytes of the configuration area the firmware owns.
    static constexpr uint32_t kVersionAddress = 0x00FE;
    static constexpr uint32_t kTypeAddress = 0x00FF;
    // PC security code field of the configuration area (32 bytes, 0xFF-terminated).
    static constexpr uint32_t kPcCodeAddress = 0x06C0;
    static constexpr size_t kPcCodeSize = 32;
    // SIM phonebook: entries 1..250, number and name up to 32 characters.
    static constexpr int kPhonebookSize = 250;
    static constexpr size_t kPhonebookTextMax = 32;
    // Largest VoLTE configuration file the module takes (five decimal digits).
    static constexpr size_t kVolteFileMax = 99999;
    // Seconds from the module's restart command to its start-up lines.
    static constexpr double kModuleRestartSeconds = 2.0;
    // The pause in the middle of a late reply (Options::late): longer than
    // the reply wait of a log page at 256000 baud (50 ms).
    static constexpr int kLateGapMs = 60;
    // Gap before the network's answer to a balance query.
    static constexpr int kBalanceGapMs = 300;

    explicit DeviceModel(const Options& options = {});

    // Takes received bytes, returns the reply pieces (possibly none).
    std::vector<Piece> Receive(const uint8_t* data, size_t size);
    // Same, with the pieces joined.
    Bytes Feed(const Bytes& data);
    // The line was quiet for a while: an incomplete request is dropped.
    void Idle();
    // Bytes of an incomplete request are held.
    bool Pending() const { return !input_.empty() || rawPage_ >= 0; }
    // What the device sends on its own up to `now` (seconds on the model's
    // clock, see SetTimeSource) since the previous call: monitor traffic, the
    // module's start-up lines; also moves the status block on. The runner
    // calls it at least every 100 ms; results do not depend on how often
    // (after a pause of more than ten minutes only the last ten are replayed).
    std::vector<Piece> Poll(double now);
    std::vector<Piece> Poll() { return Poll(Now()); }
    double Now() const { return now_ ? now_() : 0.0; }

    // Memory (device addresses; reads beyond the memory give 0xFF).
    uint8_t Read(uint32_t address) const;
    void Write(uint32_t address, uint8_t value);
    Bytes ReadRange(uint32_t address, size_t size) const;
    void WriteRange(uint32_t address, const Bytes& data);
    const Bytes& Memory() const { return memory_; }
    // A raw memory image; a short file fills the start. The identity bytes
    // (and the PC security code, when the options name one) are set again
    // from the options afterwards.
    bool Load(const std::string& path, std::string* error = nullptr);
    bool Save(const std::string& path, std::string* error = nullptr) const;

    Bytes Record(size_t index) const;
    void SetRecord(size_t index, const Bytes& data);
    // Module status block (device address 0x0200 + index). Poll() moves it
    // on: signal (3), inputs (0 bits 0..3), temperature (9), line voltage
    // (12, type 'J') and the GSM clock (5..8, "hhmm"); registration (1) and
    // module state (2) follow the module. A value set here holds until the
    // device changes that byte itself.
    uint8_t Status(size_t index) const { return status_.at(index); }
    void SetStatus(size_t index, uint8_t value) { status_.at(index) = value; }
    // A bus slot: 16 bytes, first byte 255 none, 253 IO8, 254 temperature.
    Bytes BusSlot(size_t slot) const;
    void SetBusSlot(size_t slot, const Bytes& data);
    // Writes log record `index` (event code, 12-digit date text, signal,
    // network state, note).
    void SetLogRecord(uint32_t index, uint8_t code, const std::string& yymmddhhmmss, uint8_t signal,
                      uint8_t network, const std::string& note);
    // Writes log record `index` as it is (64 bytes; a shorter record is
    // filled with 0x00).
    void SetLogRecordBytes(uint32_t index, const Bytes& record);
    Bytes LogRecordAt(uint32_t index) const;
    // Records before the first end record.
    uint32_t LogLength() const;
    // Every record 0xFF: the log is empty.
    void ClearLog();
    // All kLogRecords records, of varied events, dates, levels and notes
    // (GPS fixes for type 'L'); the same every time.
    void FillFullLog();
    // Replaces the log with the records of a text file, from record 0 on, one
    // a line; empty lines and lines starting with '#' are skipped:
    //   code;YYMMDDhhmmss;signal;network;note   (the note is the rest of the line)
    //   hex:<up to 128 hexadecimal digits>      (the record's bytes as they are)
    // The record after the last is an end record. False with *error set
    // (naming the line) when a line is malformed; the log is left as it was.
    bool LoadLogRecords(const std::string& path, std::string* error = nullptr);
    // Writes the signal history from its start (values, then the 0xFF end)
    // and points the ring's pointers at the last value.
    void SetSignalHistory(const Bytes& values);

    // State seen from outside.
    const Options& Settings() const { return options_; }
    bool ModemMode() const { return modemMode_; }
    bool MonitorOn() const { return monitor_; }
    // Locked while a PC security code is stored; the lock is taken at start
    // and at every restart, and lifted by the code block with that code.
    bool Locked() const { return locked_; }
    std::string StoredPcCode() const;
    const std::string& ClockText() const { return clockText_; }
    // 9600; 256000 after the speed switch; the module's rate after AT+IPR
    // (9600 again when the module restarts).
    int LineBaud() const { return lineBaud_; }
    int RestartCount() const { return restarts_; }
    // Requests received so far (frames, not bytes).
    long RequestCount() const { return requests_; }
    // The closeAfter-th request has been answered: the runner closes the line.
    bool CloseDue() const { return options_.closeAfter >= 0 && requests_ >= options_.closeAfter; }
    const std::vector<RequestLogEntry>& RequestLog() const { return log_; }
    void ClearRequestLog() { log_.clear(); }
    // Called for every request as it is logged (the program writes its log file here).
    void SetLogSink(std::function<void(const RequestLogEntry&)> sink) { sink_ = std::move(sink); }
    // Replaces the clock used for log times, reply timing and Poll()
    // (seconds); tests use one of their own.
    void SetTimeSource(std::function<double()> now) { now_ = std::move(now); }
    // Replaces the wall clock that gives the GSM clock before the PC sets it.
    void SetWallClock(std::function<std::time_t()> clock) { wallClock_ = std::move(clock); }

    // The GSM module and its SIM card.
    bool SimLocked() const { return simLocked_; }         // PIN lock on (removed by AT+CLCK)
    bool SimPinRequired() const { return pinRequired_; }  // the SIM waits for its PIN now
    // Index 1..kPhonebookSize; other indexes give an empty entry.
    PhonebookEntry Phonebook(int index) const;
    // False for a bad index or a number or name longer than kPhonebookTextMax.
    bool SetPhonebook(int index, const std::string& number, const std::string& name, int type = 129);
    const std::string& ServiceCentre() const { return serviceCentre_; }
    int ServiceCentreType() const { return serviceCentreType_; }
    int NetworkMode() const { return networkMode_; }  // AT+CNMP value, 2 (automatic) at start
    // The last ATD number (network codes such as *102# too), without the ';' of a voice call.
    const std::string& LastDialled() const { return lastDialled_; }
    const SmsMessage& LastSms() const { return lastSms_; }
    int SmsCount() const { return smsCount_; }
    const Bytes& VolteFile() const { return volteFile_; }  // the last completely loaded file
    bool VolteLoading() const { return loadLeft_ > 0; }
    bool ModuleRestarting() const { return moduleRestartAt_ >= 0; }
    int ModuleRestartCount() const { return moduleRestarts_; }

    // Firmware download and raw transfers. The processor identification
    // answer b0..b3 (the options', or 10/12/26, the type letter, the
    // firmware number and boot 3).
    Bytes ProcessorAnswer() const;
    int FpgaStarts() const { return fpgaStarts_; }
    int LastFpgaVariant() const { return lastFpgaVariant_; }  // B of the last FPGA start
    // Raw 256-byte blocks are taken after a legacy transfer start until the
    // line is quiet; -1 outside, else the page the next block goes to.
    int RawPage() const { return rawPage_; }
    long RawBlocks() const { return rawBlocks_; }  // raw blocks taken since start

    // Accessory modules: the eight-output module's block (type '>'), the
    // blocks it took, and the WiFi/Bluetooth module (Options::wifiModule).
    const Bytes& OutputBlock() const { return outputBlock_; }
    long OutputBlocks() const { return outputBlocks_; }
    WifiModuleModel* Wifi() {
        if (!wifi_ && options_.wifiModule) wifi_ = std::make_shared<WifiModuleModel>(options_.wifi);
        return wifi_.get();
    }

private:
    // accessory_model.cpp
    bool HandleAccessory(const Bytes& request, std::vector<Piece>& out);
    bool HandleWifi(std::vector<Piece>& out);
    Bytes outputBlock_ = Bytes(256, 0);
    long outputBlocks_ = 0;
    std::shared_ptr<WifiModuleModel> wifi_;
    // firmware_model.cpp
    bool HandleMaintenance(const Bytes& request, std::vector<Piece>& out);
    bool TakeRawBlock(std::vector<Piece>& out);
    bool AckFault(Bytes& reply);
    void Reset();
    void FillSample();
    void ApplyIdentity();
    void ApplyPcCode();
    void HandleBinary(std::vector<Piece>& out);
    void HandleModem(std::vector<Piece>& out);
    void Dispatch(const Bytes& request, std::vector<Piece>& out);
    void AnswerModule(const std::string& line, std::vector<Piece>& out);
    bool ModemControlFrame(const uint8_t* p) const;
    void HandleModemFrame(const Bytes& request, std::vector<Piece>& out);
    void TakeVolteBytes(std::vector<Piece>& out);
    void FinishSms(const std::string& body, std::vector<Piece>& out);
    void ModuleReply(const std::string& line, const std::vector<std::string>& info, const char* result,
                     std::vector<Piece>& out);
    void ModuleText(const std::string& text, std::vector<Piece>& out);
    bool ModuleAnswers() const;
    void ResetModule();
    void FinishModuleRestart(std::vector<Piece>& out);
    void SetMonitor(bool on);
    void UpdateModuleStatus();
    void InitStatus();
    void RefreshClock(double now);
    void StatusStep();
    std::string MonitorLine();
    void Spontaneous(const std::string& text, std::vector<Piece>& out);
    void LogRequest(const std::string& name, const Bytes& request);
    // Fault injection and splitting of one reply.
    enum class Shape { Frame, Block, Record, Ack, Plain };
    void Emit(Bytes reply, Shape shape, std::vector<Piece>& out);
    uint32_t PageOffset(uint16_t page) const;
    double Uniform();
    uint32_t Below(uint32_t n);

    Options options_;
    Bytes memory_;
    std::vector<Bytes> records_;
    Bytes status_;
    std::vector<Bytes> bus_;
    Bytes input_;
    bool modemMode_ = false;
    bool monitor_ = false;
    bool locked_ = false;
    bool dropCurrent_ = false;
    std::string clockText_;
    int lineBaud_ = 9600;
    int restarts_ = 0;
    long requests_ = 0;
    std::vector<RequestLogEntry> log_;
    std::function<void(const RequestLogEntry&)> sink_;
    std::function<double()> now_;
    std::function<std::time_t()> wallClock_;
    std::mt19937_64 rng_;
    // Time-driven behaviour has a generator of its own, so that fault
    // injection stays the same however often the runner polls.
    std::mt19937_64 live_;

    // GSM module state.
    bool echo_ = true;
    bool simLocked_ = false;
    bool pinRequired_ = false;
    std::vector<PhonebookEntry> phonebook_;  // index 0 unused
    std::string serviceCentre_ = kDefaultServiceCentre;
    int serviceCentreType_ = 145;
    int networkMode_ = 2;
    std::string lastDialled_;
    SmsMessage lastSms_;
    int smsCount_ = 0;
    std::string smsNumber_;  // set while the module waits for an SMS text
    bool smsPrompt_ = false;
    Bytes volteFile_;
    Bytes volteLoad_;
    size_t loadLeft_ = 0;
    double loadLastByte_ = 0;
    double moduleRestartAt_ = -1;
    int moduleRestarts_ = 0;
    // Time-driven state.
    bool liveStarted_ = false;
    double liveLast_ = 0;
    long liveSteps_ = 0;
    double monitorNext_ = 0;
    unsigned monitorLine_ = 0;
    double clockSetAt_ = -1;  // when the PC set the clock (model time), -1 never
    // Firmware download and raw transfers.
    int rawPage_ = -1;
    long rawBlocks_ = 0;
    int fpgaStarts_ = 0;
    int lastFpgaVariant_ = 0;
};

// Serves a DeviceModel on a pseudo-terminal. The model is shared with the
// caller: hold Lock() while touching it during a run.
class PtyDevice {
public:
    // baud > 0 paces replies at that line rate (10 bits per byte); after the
    // device's speed switch, or the module's, the pacing follows that rate.
    // The model's Poll() is called at least every 100 ms; what it gives is
    // written when the client reads it, and dropped when nobody does.
    explicit PtyDevice(DeviceModel& model, int baud = 0);
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    // Opens the pseudo-terminal and starts serving. False with *error set on failure.
    bool Start(std::string* error = nullptr);
    void Stop();
    bool Running() const { return thread_.joinable(); }
    const std::string& SlavePath() const { return slavePath_; }
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }
    // Milliseconds of quiet after which an incomplete request is dropped.
    void SetIdleMs(int ms) { idleMs_ = ms; }

private:
    void Run();
    bool WriteAll(const Bytes& bytes);
    bool WritePieces(const std::vector<Piece>& pieces, int rate);
    void WriteSpontaneous(const std::vector<Piece>& pieces);
    bool Pause(long micros);  // false when stopping

    DeviceModel& model_;
    int baud_ = 0;
    int idleMs_ = 200;
    int master_ = -1;
    int slaveKeep_ = -1;
    int wake_[2] = {-1, -1};
    std::string slavePath_;
    std::mutex mutex_;
    std::thread thread_;
};

}  // namespace morvane::devsim
