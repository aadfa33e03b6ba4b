/*
 * Simulates the device end of the serial link in memory. Receive buffers incoming bytes and passes
 * them to the WiFi module when one is set, otherwise to modem-mode text handling or to
 * HandleBinary, which cuts checked frames out of the buffer and hands each to Dispatch. Dispatch
 * counts and logs the request and applies the silence, drop and lock options. It then answers by
 * command byte from the memory image, status block and bus slots, going through Read and Write so
 * the version and type bytes stay fixed. Every answer leaves through Emit, which can withhold,
 * corrupt, prefix, delay or split it using the seeded generator.
 */
#include "devsim/devsim.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace morvane::devsim {

namespace {

constexpr uint8_t kAnswer = 0xAB;        // first byte of every six-byte answer
constexpr uint8_t kAccepted = 0xAC;      // AB AC .. ..: command accepted
constexpr uint8_t kDone = 0xAA;          // AB AA 00 00: write or clock done
constexpr uint8_t kLockFill = 0xFF;      // AB FF FF FF: security lock notice

// Names a request for the log only; it reads bytes 0 to 2, which Dispatch always has.
const char* CommandName(const Bytes& r) {
    switch (r[1]) {
    case 0x00:
        if (r[0] == 0x00 && r[2] == 0xFF) return "probe";
        if (r[0] == 0x00 && r[2] == 0xFE) return "version read";
        return "byte read";
    case 0x01: return "byte write";
    case 0x02: return (r[0] == 2 && r[2] == 0) ? "leave modem mode / status read" : "status read";
    case 0x04: return "life-signal test";
    case 0x08: return "log page read";
    case 0x40: return "record read";
    case 0xEC: return "GSM firmware";
    case 0xEF: return "chip erase";
    case 0xF1: return "test call";
    case 0xF2: return "security code";
    case 0xF3: return "output test";
    case 0xF4: return "bus scan";
    case 0xF5: return "speed switch";
    case 0xF6: return "page write";
    case 0xF7: return "page read";
    case 0xF8: return "processor identification";
    case 0xF9: return "FPGA start";
    case 0xFA: return "legacy transfer start";
    case 0xFB: return "monitor";
    case 0xFC: return "clock";
    case 0xFD: return "modem mode";
    case 0xFF: return "restart";
    default: return "unknown";
    }
}

}  // namespace

uint8_t CheckByte(uint8_t a, uint8_t c, uint8_t b, uint8_t d) {
    return static_cast<uint8_t>((unsigned(a) + c + b + d + 255u) & 0xFF);
}

// Bytes 4 and 5 carry 255 - K and K, where K is the byte sum plus 255 modulo 256: the probe 00 00
// FF 00 gives K = (255 + 255) & 0xFF = 0xFE, so the frame ends 01 FE.
Bytes Frame(uint8_t a, uint8_t c, uint8_t b, uint8_t d) {
    uint8_t k = CheckByte(a, c, b, d);
    return {a, c, b, d, static_cast<uint8_t>(255 - k), k};
}

// Needs six readable bytes, and both check bytes must match.
bool FrameValid(const uint8_t* p) {
    uint8_t k = CheckByte(p[0], p[1], p[2], p[3]);
    return p[5] == k && p[4] == static_cast<uint8_t>(255 - k);
}

uint8_t Sum(const uint8_t* p, size_t n) {
    unsigned s = 0;
    for (size_t i = 0; i < n; ++i) s += p[i];
    return static_cast<uint8_t>(s & 0xFF);
}

// Pads the data with zeros or cuts it to 256 bytes, and puts their sum in the header's first byte,
// which the page write and the output block check against.
Bytes BlockFrame(uint8_t c, uint8_t b, uint8_t d, const Bytes& data) {
    Bytes block(256, 0);
    std::copy_n(data.begin(), std::min<size_t>(data.size(), 256), block.begin());
    Bytes out = Frame(Sum(block.data(), 256), c, b, d);
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

// Upper-case pairs separated by single spaces, with none before the first; buf holds " XX" and its
// terminator.
std::string Hex(const Bytes& bytes) {
    std::string s;
    s.reserve(bytes.size() * 3);
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        s += buf;
    }
    return s;
}

// Memory starts erased (0xFF) and every bus slot reads 0xFF; the second generator is seeded from a
// changed seed, so its sequence differs from rng_.
DeviceModel::DeviceModel(const Options& options)
    : options_(options), memory_(kMemorySize, 0xFF), status_(kStatusSize, 0), bus_(kBusSlots, Bytes(16, 0xFF)),
      rng_(options.seed), live_(options.seed ^ 0x9E3779B97F4A7C15ull),
      simLocked_(options.simLocked), phonebook_(kPhonebookSize + 1) {
    // now_ counts seconds from construction and stamps the request log.
    auto start = std::chrono::steady_clock::now();
    now_ = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    wallClock_ = [] { return std::time(nullptr); };
    if (options_.balance.empty()) options_.balance = kDefaultBalance;
    // The sample and log fills run before ApplyIdentity and ApplyPcCode, so the identity bytes and
    // the code field end up as the options say; Reset then locks when a code is stored.
    if (options_.sampleData) FillSample();
    if (options_.emptyLog) ClearLog();
    if (options_.fullLog) FillFullLog();
    ApplyIdentity();
    ApplyPcCode();
    Reset();
    InitStatus();
    // A device that locks later starts open.
    if (options_.lockAfter >= 0) locked_ = false;
}

// Also runs on the restart command: the line drops back to 9600 baud, modem and monitor mode end,
// half-received bytes are discarded, and the lock returns whenever a code is stored.
void DeviceModel::Reset() {
    modemMode_ = false;
    monitor_ = false;
    lineBaud_ = 9600;
    locked_ = !StoredPcCode().empty();
    input_.clear();
    ResetModule();  // the module restarts with the device
}

// Codes longer than the field are cut, and shorter ones are padded with 0xFF, which StoredPcCode
// reads as the end.
void DeviceModel::ApplyPcCode() {
    if (options_.pcCode.empty()) return;
    Bytes field(kPcCodeSize, 0xFF);
    std::copy_n(options_.pcCode.begin(), std::min(options_.pcCode.size(), kPcCodeSize), field.begin());
    WriteRange(kPcCodeAddress, field);
}

// Stops at the first 0xFF or 0x00, so an erased field gives an empty code and the device stays
// unlocked.
std::string DeviceModel::StoredPcCode() const {
    std::string code;
    for (size_t i = 0; i < kPcCodeSize; ++i) {
        uint8_t ch = memory_[kPcCodeAddress + i];
        if (ch == 0xFF || ch == 0x00) break;
        code += static_cast<char>(ch);
    }
    return code;
}

// Writes memory_ directly because Write refuses these two addresses.
void DeviceModel::ApplyIdentity() {
    memory_[kVersionAddress] = static_cast<uint8_t>(options_.version);
    memory_[kTypeAddress] = static_cast<uint8_t>(options_.typeCode);
}

void DeviceModel::FillSample() {
    // A short event log, newest record first.
    SetLogRecord(0, 66, "241203093009", 21, 1, "+36301234567");
    SetLogRecord(1, 1, "241203093005", 21, 1, "IN1");
    SetLogRecord(2, 49, "241203081512", 18, 1, "");
    SetLogRecord(3, 73, "241203081500", 0, 0, "");
    // Signal history: 48 values, then the end mark.
    Bytes history;
    // The values cycle through 14 to 25: i = 0, 1 and 2 give 14, 21 and 16.
    for (uint32_t i = 0; i < 48; ++i) history.push_back(static_cast<uint8_t>(14 + (i * 7) % 12));
    SetSignalHistory(history);
    // A few SIM phonebook entries.
    SetPhonebook(1, "+36301234567", "Kapu");
    SetPhonebook(2, "+36209876543", "Iroda");
    SetPhonebook(5, "06301112222", "Szerviz");
    // Bus: an IO8 board in slot 1 and a temperature sensor (23.5 degrees) in slot 2.
    bus_[0] = Bytes(16, 0);
    bus_[0][0] = 253;
    bus_[0][1] = 0x05;
    bus_[0][2] = 0x02;
    bus_[1] = Bytes(16, 0);
    bus_[1][0] = 254;
    bus_[1][1] = 23;
    bus_[1][2] = 2;
}

// Addresses past the memory read as erased.
uint8_t DeviceModel::Read(uint32_t address) const { return address < kMemorySize ? memory_[address] : 0xFF; }

// Writes past the memory and to the version and type bytes are silently ignored, so the byte-write
// answer, which reads back, shows the unchanged value.
void DeviceModel::Write(uint32_t address, uint8_t value) {
    if (address >= kMemorySize || address == kVersionAddress || address == kTypeAddress) return;
    memory_[address] = value;
}

// Goes through Read and Write byte by byte, so the same bounds and protected bytes apply to
// ranges.
Bytes DeviceModel::ReadRange(uint32_t address, size_t size) const {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = Read(static_cast<uint32_t>(address + i));
    return out;
}

void DeviceModel::WriteRange(uint32_t address, const Bytes& data) {
    for (size_t i = 0; i < data.size(); ++i) Write(static_cast<uint32_t>(address + i), data[i]);
}

// A shorter file overwrites only the start of memory and a longer one is cut; the type, version
// and any PC code from the options then replace what the file held, and the lock follows a stored
// code unless lockAfter defers it.
bool DeviceModel::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() > kMemorySize) data.resize(kMemorySize);
    std::copy(data.begin(), data.end(), memory_.begin());
    ApplyIdentity();
    ApplyPcCode();
    locked_ = !StoredPcCode().empty() && options_.lockAfter < 0;
    return true;
}

// Writes a .tmp file beside the target and renames it over the target, so a failed write leaves
// the old file untouched; a failed rename removes the temporary file.
bool DeviceModel::Save(const std::string& path, std::string* error) const {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(memory_.data()), static_cast<std::streamsize>(memory_.size()));
        if (!out.flush()) {
            if (error) *error = "cannot write " + tmp;
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        if (error) *error = "cannot replace " + path;
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// The index wraps modulo kRecordCount, so any index reads some record.
Bytes DeviceModel::Record(size_t index) const {
    return ReadRange(static_cast<uint32_t>((index % kRecordCount) * kRecordSize), kRecordSize);
}

void DeviceModel::SetRecord(size_t index, const Bytes& data) {
    Bytes rec(kRecordSize, 0xFF);
    std::copy_n(data.begin(), std::min(data.size(), kRecordSize), rec.begin());
    WriteRange(static_cast<uint32_t>((index % kRecordCount) * kRecordSize), rec);
}

// at() throws std::out_of_range for a slot past the list instead of reading beyond it.
Bytes DeviceModel::BusSlot(size_t slot) const { return bus_.at(slot); }

void DeviceModel::SetBusSlot(size_t slot, const Bytes& data) {
    Bytes s(16, 0xFF);
    std::copy_n(data.begin(), std::min<size_t>(data.size(), 16), s.begin());
    bus_.at(slot) = s;
}

// Record layout: code at 0, date characters at 2 to 13 (padded with '0'), signal at 17, network at
// 18, and a note of up to 44 characters from 20; everything else is zero. Indexes past the log are
// ignored.
void DeviceModel::SetLogRecord(uint32_t index, uint8_t code, const std::string& date, uint8_t signal,
                               uint8_t network, const std::string& note) {
    if (index >= kLogRecords) return;
    Bytes rec(64, 0);
    rec[0] = code;
    rec[1] = 0;
    for (size_t i = 0; i < 12; ++i) rec[2 + i] = static_cast<uint8_t>(i < date.size() ? date[i] : '0');
    rec[17] = signal;
    rec[18] = network;
    for (size_t i = 0; i < note.size() && i < 44; ++i) rec[20 + i] = static_cast<uint8_t>(note[i]);
    WriteRange(kLogBase + 64 * index, rec);
}

void DeviceModel::SetLogRecordBytes(uint32_t index, const Bytes& record) {
    if (index >= kLogRecords) return;
    Bytes rec(kLogRecordSize, 0x00);
    std::copy_n(record.begin(), std::min<size_t>(record.size(), kLogRecordSize), rec.begin());
    WriteRange(kLogBase + kLogRecordSize * index, rec);
}

Bytes DeviceModel::LogRecordAt(uint32_t index) const {
    return ReadRange(kLogBase + kLogRecordSize * index, kLogRecordSize);
}

// Counts records from the start until one whose first three bytes are each 0x00 or 0xFF, so a
// cleared log has length 0 and a gap ends the count.
uint32_t DeviceModel::LogLength() const {
    auto end = [](uint8_t b) { return b == 0x00 || b == 0xFF; };
    uint32_t n = 0;
    for (; n < kLogRecords; ++n) {
        const uint32_t at = kLogBase + kLogRecordSize * n;
        if (end(memory_[at]) && end(memory_[at + 1]) && end(memory_[at + 2])) break;
    }
    return n;
}

void DeviceModel::ClearLog() {
    std::fill_n(memory_.begin() + kLogBase, size_t(kLogRecords) * kLogRecordSize, uint8_t(0xFF));
}

// Fills every record at a seven-minute step: record 300 is 2100 minutes in, giving "240102110000"
// (day 2, 11:00, seconds from i % 60 = 0).
void DeviceModel::FillFullLog() {
    static const uint8_t codes[] = {1, 2, 3, 4, 9, 10, 33, 48, 49, 50, 53, 66, 67, 73, 80, 90, 99};
    const bool gps = options_.typeCode == 'L';
    for (uint32_t i = 0; i < kLogRecords; ++i) {
        // One event every seven minutes from 2024.01.01. on (months of 28 days).
        const uint32_t minutes = i * 7;
        char date[16];
        // The modulo 76 keeps the year between 24 and 99, so it stays two digits.
        std::snprintf(date, sizeof date, "%02u%02u%02u%02u%02u%02u", 24 + minutes / (1440 * 28 * 12) % 76,
                      1 + minutes / (1440 * 28) % 12, 1 + minutes / 1440 % 28, minutes / 60 % 24, minutes % 60, i % 60);
        char note[48];
        if (gps) {
            // N ddmm.mmm E dddmm.mmmm, the GMT date and time, speed, satellites, altitude.
            std::snprintf(note, sizeof note, "N47%02u.%03uE019%02u.%04u %.6s%.6s%03u%02u%04u", 30 + i % 20, i % 1000,
                          3 + i % 50, i % 10000, date + 4, date + 6, i % 120, 4 + i % 9, 100 + i % 300);
            // The date goes as DDMMYY: the device writes it day first.
            std::memcpy(note + 21, date + 4, 2);
            // The snprintf put DDhhmm from the date at 21 to 26; these copies rewrite it as day,
            // month and year, leaving the time at 27 to 32, and the whole note takes 42
            // characters, within the 44 SetLogRecord keeps.
            std::memcpy(note + 23, date + 2, 2);
            std::memcpy(note + 25, date, 2);
        } else {
            // Other types get "REC" and the zero-padded record number.
            std::snprintf(note, sizeof note, "REC %05u", i);
        }
        // Signal runs from 5 to 31; network is 3 on every fifth record, else 0 on every seventh,
        // else 1.
        SetLogRecord(i, codes[i % sizeof codes], date, static_cast<uint8_t>(5 + i % 27),
                     static_cast<uint8_t>(i % 5 == 4 ? 3 : i % 7 == 6 ? 0 : 1), note);
    }
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// At most three digits and nothing else, so stoi cannot overflow and signs or spaces fail; 256 to
// 999 fail on max.
bool ReadNumber(const std::string& text, int max, uint8_t& out) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const int v = std::stoi(text);
    if (v > max) return false;
    out = static_cast<uint8_t>(v);
    return true;
}

}  // namespace

// Parses the whole file first, so a bad line returns before the log is touched; only then is the
// log cleared and refilled, leaving the records after the last one erased.
bool DeviceModel::LoadLogRecords(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    std::vector<Bytes> records;
    std::string line;
    // number counts every line, skipped ones included, so error messages point at the file's own
    // line.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto fail = [&](const char* why) {
            if (error) *error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        if (records.size() >= kLogRecords) return fail("more records than the log holds");
        Bytes rec(kLogRecordSize, 0x00);
        // hex: lines give up to 64 raw bytes, and the rest of the record stays zero.
        if (line.rfind("hex:", 0) == 0) {
            const std::string hex = line.substr(4);
            if (hex.size() % 2 != 0 || hex.size() > 2 * kLogRecordSize) return fail("hex: takes up to 64 bytes");
            for (size_t i = 0; i < hex.size(); i += 2) {
                const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
                if (hi < 0 || lo < 0) return fail("not a hexadecimal digit");
                rec[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
            }
        } else {
            std::vector<std::string> f;
            size_t pos = 0;
            // Only the first four semicolons split the fields, and the note is everything after
            // them, so it may contain semicolons itself: "66;241203093009;21;1;+36301234567".
            for (int k = 0; k < 4; ++k) {
                const size_t sep = line.find(';', pos);
                if (sep == std::string::npos) return fail("expected code;YYMMDDhhmmss;signal;network;note");
                f.push_back(line.substr(pos, sep - pos));
                pos = sep + 1;
            }
            const std::string note = line.substr(pos);
            uint8_t code = 0, signal = 0, network = 0;
            if (!ReadNumber(f[0], 255, code) || !ReadNumber(f[2], 255, signal) || !ReadNumber(f[3], 255, network))
                return fail("code, signal and network are numbers 0..255");
            // Only the date's length is checked, not that it is digits.
            if (f[1].size() != 12) return fail("the date takes 12 characters");
            if (note.size() > 44) return fail("the note takes up to 44 characters");
            rec[0] = code;
            std::copy(f[1].begin(), f[1].end(), rec.begin() + 2);
            rec[17] = signal;
            rec[18] = network;
            std::copy(note.begin(), note.end(), rec.begin() + 20);
        }
        records.push_back(std::move(rec));
    }
    ClearLog();
    for (uint32_t i = 0; i < records.size(); ++i) SetLogRecordBytes(i, records[i]);
    return true;
}

// Ends the values with 0xFF and stores where the last value lies as a half-page and an offset; an
// empty history stores position 0.
void DeviceModel::SetSignalHistory(const Bytes& values) {
    WriteRange(kSignalBase, values);
    Write(kSignalBase + static_cast<uint32_t>(values.size()), 0xFF);
    const uint32_t last = values.empty() ? 0 : static_cast<uint32_t>(values.size()) - 1;
    Write(kSignalHalfPageAddress, static_cast<uint8_t>(last / kSignalHalfPageSize));
    Write(kSignalOffsetAddress, static_cast<uint8_t>(last % kSignalHalfPageSize));
}

// Drops the low 11 bits of a draw and scales the rest by the constant; the result is compared with
// the drop, corrupt, stray and late probabilities.
double DeviceModel::Uniform() { return static_cast<double>(rng_() >> 11) * (1.0 / 9007199254740992.0); }

// Zero gives 0 rather than a modulo by zero.
uint32_t DeviceModel::Below(uint32_t n) { return n ? static_cast<uint32_t>(rng_() % n) : 0; }

// The sink sees each entry before it is kept; without a clock the time is 0.
void DeviceModel::LogRequest(const std::string& name, const Bytes& request) {
    RequestLogEntry e{now_ ? now_() : 0.0, name, request};
    if (sink_) sink_(e);
    log_.push_back(std::move(e));
}

// Bytes accumulate across calls, so a request may arrive in any number of pieces; the WiFi module
// takes everything first, then modem mode decides between text and binary handling.
std::vector<Piece> DeviceModel::Receive(const uint8_t* data, size_t size) {
    std::vector<Piece> out;
    input_.insert(input_.end(), data, data + size);
    if (HandleWifi(out)) return out;
    if (modemMode_) HandleModem(out);
    else HandleBinary(out);
    return out;
}

// Joins the pieces and drops their timing gaps, for callers that need only the bytes.
Bytes DeviceModel::Feed(const Bytes& data) {
    Bytes joined;
    for (const Piece& p : Receive(data.data(), data.size())) joined.insert(joined.end(), p.bytes.begin(), p.bytes.end());
    return joined;
}

// Called on a quiet line: any raw page transfer ends, and leftover bytes are logged and thrown
// away.
void DeviceModel::Idle() {
    rawPage_ = -1;  // a quiet line ends a raw transfer
    if (input_.empty()) return;
    LogRequest("incomplete (dropped)", input_);
    input_.clear();
}

// Binary requests: a six-byte frame, or a longer frame whose six-byte header
// names it. Bytes that do not start a valid header are skipped one by one.
void DeviceModel::HandleBinary(std::vector<Piece>& out) {
    while (!modemMode_ && input_.size() >= 6) {
        // While a raw page transfer is open its bytes go to TakeRawBlock, and a false result ends
        // this pass.
        if (rawPage_ >= 0) {
            if (!TakeRawBlock(out)) return;
            continue;
        }
        // Resynchronises one byte at a time until six bytes form a valid header.
        if (!FrameValid(input_.data())) {
            input_.erase(input_.begin());
            continue;
        }
        size_t need = 6;
        uint8_t c = input_[1];
        // The page write and the security code carry 256 data bytes after the header, and the
        // clock carries 12 digits.
        if (c == 0xF6 || c == 0xF2) need = 262;
        else if (c == 0xFC) need = 18;
        // Not all here yet: the bytes stay buffered for the next Receive.
        if (input_.size() < need) return;
        if (c == 0xFC && !std::all_of(input_.begin() + 6, input_.begin() + 18, [](uint8_t b) { return b >= '0' && b <= '9'; })) {
            // Not a clock frame after all: skip the header byte and look again.
            input_.erase(input_.begin());
            continue;
        }
        Bytes request(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(need));
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(need));
        Dispatch(request, out);
    }
    // If a command switched to modem mode, the bytes after it are handled as text.
    if (modemMode_ && !input_.empty()) HandleModem(out);
}

// Page 0x20 gives offset 0x200 and page 0x100 gives offset 0x10000, where the chip erase starts.
uint32_t DeviceModel::PageOffset(uint16_t page) const {
    // Page numbers below 0x100 address the configuration area in 16-byte units.
    return page < 0x100 ? uint32_t(page) * 16u : uint32_t(page) * 256u;
}

void DeviceModel::Dispatch(const Bytes& r, std::vector<Piece>& out) {
    const uint8_t a = r[0], c = r[1], b = r[2], d = r[3];
    std::string name = CommandName(r);
    ++requests_;
    // With silentAfter = N, requests after the N-th are logged but never answered.
    if (options_.silentAfter >= 0 && requests_ > options_.silentAfter) {
        LogRequest("unanswered (silent) " + name, r);
        return;
    }
    // With lockAfter = N the lock closes on request N + 1, which is itself already checked against
    // it.
    if (options_.lockAfter >= 0 && requests_ == options_.lockAfter + 1) locked_ = true;
    // A dropped request still counts towards silentAfter and lockAfter but leaves no trace beyond
    // its log entry.
    if (options_.drop > 0 && Uniform() < options_.drop) {
        LogRequest("dropped " + name, r);
        return;
    }
    LogRequest(name, r);

    if (locked_) {
        // Only the probe and the version read pass the lock.
        bool identity = c == 0x00 && a == 0x00 && (b == 0xFE || b == 0xFF);
        if (c == 0xF2) {
            std::string code;
            for (size_t i = 6; i < r.size() && r[i] != 0; ++i) code += static_cast<char>(r[i]);
            // Unlocks only when the block sum matches the header and the text up to the first zero
            // equals the stored code.
            if (Sum(r.data() + 6, 256) == a && code == StoredPcCode()) locked_ = false;
            return;  // the code block itself gets no answer
        }
        if (!identity) {
            Emit(Frame(kAnswer, kLockFill, kLockFill, kLockFill), Shape::Frame, out);
            return;
        }
    }

    if (HandleMaintenance(r, out)) return;
    if (HandleAccessory(r, out)) return;
    switch (c) {
    case 0x00: {  // read one byte
        // The address takes a as its high byte and b as its low byte; the answer repeats a and b
        // with the value in byte 3.
        uint32_t address = uint32_t(a) << 8 | b;
        Emit(Frame(kAnswer, a, b, Read(address)), Shape::Frame, out);
        break;
    }
    case 0x01: {  // write one byte, answer with the byte as stored
        uint32_t address = uint32_t(a) << 8 | b;
        Write(address, d);
        Emit(Frame(kAnswer, a, b, Read(address)), Shape::Frame, out);
        break;
    }
    case 0x02:  // module status byte (02 02 00 00 outside modem mode reads status byte 0)
        RefreshClock(Now());
        // b picks the status byte, wrapping at the status size; the clock is refreshed first.
        Emit(Frame(kAnswer, a, b, status_[b % kStatusSize]), Shape::Frame, out);
        break;
    case 0x08: {  // four log records, the one with the highest number first
        // d is the high byte of the row; the answer holds records row - 1 down to row - 4, so row
        // 4 gives 3, 2, 1 and 0, and numbers outside the log read as 0xFF.
        uint32_t row = uint32_t(d) << 8 | b;
        Bytes block;
        for (int j = 0; j < 4; ++j) {
            int64_t index = int64_t(row) - 1 - j;
            Bytes rec = (index >= 0 && index < kLogRecords) ? ReadRange(kLogBase + 64 * uint32_t(index), 64) : Bytes(64, 0xFF);
            block.insert(block.end(), rec.begin(), rec.end());
        }
        Emit(block, Shape::Plain, out);
        break;
    }
    case 0x40: {
        // Type 'd' always reads record b; other types use b = 0 for the signal history.
        if (options_.typeCode == 'd' || b != 0) {  // 32-byte record
            Bytes rec = Record(b);
            Bytes reply = Frame(kAnswer, 0x40, b, 0);
            reply.insert(reply.end(), rec.begin(), rec.end());
            reply.push_back(Sum(rec.data(), rec.size()));
            Emit(reply, Shape::Record, out);
        } else {  // 64-byte signal history chunk from half-page d - 128 on
            Bytes chunk = ReadRange(kSignalBase + kSignalHalfPageSize * (d & 0x7F), 64);
            chunk.push_back(Sum(chunk.data(), 64));
            Emit(chunk, Shape::Block, out);
        }
        break;
    }
    case 0xEF:  // erase the flash: everything above the configuration pages
        // No answer is sent.
        std::fill(memory_.begin() + 0x10000, memory_.end(), 0xFF);
        break;
    case 0xF3:
    case 0xFB:
        // Output test and monitor share the accepted answer, echoing a and b; only the monitor
        // changes state.
        if (c == 0xFB) SetMonitor(b != 0);
        Emit(Frame(kAnswer, kAccepted, a, b), Shape::Frame, out);
        break;
    case 0xF4: {  // bus scan: 16 slots of 16 bytes and their sum
        Bytes block;
        for (const Bytes& s : bus_) block.insert(block.end(), s.begin(), s.end());
        block.push_back(Sum(block.data(), 256));
        Emit(block, Shape::Block, out);
        break;
    }
    case 0xF5:
        // No answer is sent; only the stored line speed changes.
        lineBaud_ = 256000;
        break;
    case 0xF6: {  // page write: acknowledged with the data sum when it matches
        // A sum mismatch writes nothing and gets no acknowledgement.
        if (Sum(r.data() + 6, 256) != a) break;
        // Here b is the high byte of the page; the page read below takes d as its high byte.
        uint16_t page = uint16_t(b) << 8 | d;
        WriteRange(PageOffset(page), Bytes(r.begin() + 6, r.end()));
        Emit(Bytes{a}, Shape::Ack, out);
        break;
    }
    case 0xF7: {  // page read: 256 bytes and their sum
        uint16_t page = uint16_t(d) << 8 | b;
        Bytes block = ReadRange(PageOffset(page), 256);
        block.push_back(Sum(block.data(), 256));
        Emit(block, Shape::Block, out);
        break;
    }
    case 0xFC:
        // Keeps the 12 clock digits and the time they arrived.
        clockText_.assign(r.begin() + 6, r.end());
        clockSetAt_ = Now();
        Emit(Frame(kAnswer, kDone, 0, 0), Shape::Frame, out);
        break;
    case 0xFD:
        // Modem mode starts before the answer, so the following bytes of this buffer go to the
        // modem handler.
        modemMode_ = true;
        UpdateModuleStatus();
        Emit(Frame(kAnswer, kAccepted, b, 0), Shape::Frame, out);
        break;
    case 0xFF:
        // The restart sends no answer.
        ++restarts_;
        Reset();
        break;
    default:  // 0x04, 0xEC, 0xF1, 0xF8, 0xF9, 0xFA and unknown commands: no answer
        break;
    }
}

void DeviceModel::Emit(Bytes reply, Shape shape, std::vector<Piece>& out) {
    // Faults apply in this order: silence, acknowledgement faults, corruption, a stray prefix,
    // then late delivery or fragmenting.
    if (options_.silent || reply.empty()) return;
    if (shape == Shape::Ack && AckFault(reply)) return;
    if (options_.corrupt > 0 && Uniform() < options_.corrupt) {
        // flip is 1 to 255, never 0, so the chosen byte always changes.
        uint8_t flip = static_cast<uint8_t>(1 + Below(255));
        switch (shape) {
        case Shape::Frame: reply[5] ^= flip; break;  // the check byte K
        default: reply.back() ^= flip; break;        // the sum, the echo, the last byte
        }
    }
    if (options_.stray > 0 && Uniform() < options_.stray) {
        // One to three random bytes go in front of the answer.
        uint32_t n = 1 + Below(3);
        Bytes stray;
        for (uint32_t i = 0; i < n; ++i) stray.push_back(static_cast<uint8_t>(Below(256)));
        reply.insert(reply.begin(), stray.begin(), stray.end());
    }
    // The answer splits at its middle and the second half follows after kLateGapMs; this path
    // skips fragmenting.
    if (options_.late > 0 && reply.size() >= 2 && Uniform() < options_.late) {
        const auto half = reply.begin() + static_cast<std::ptrdiff_t>(reply.size() / 2);
        out.push_back({Bytes(reply.begin(), half), 0});
        out.push_back({Bytes(half, reply.end()), kLateGapMs});
        return;
    }
    if (!options_.fragment || reply.size() < 2) {
        out.push_back({std::move(reply), 0});
        return;
    }
    // Up to min(size, 4) pieces at random cut points; equal cuts merge, so there may be fewer. A
    // six-byte frame cut at 2 and 4 leaves three two-byte pieces, the later ones after gaps of 1
    // to 20.
    uint32_t pieces = 1 + Below(static_cast<uint32_t>(std::min<size_t>(reply.size(), 4)));
    std::vector<size_t> cuts;
    for (uint32_t i = 1; i < pieces; ++i) cuts.push_back(1 + Below(static_cast<uint32_t>(reply.size() - 1)));
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    size_t from = 0;
    for (size_t i = 0; i <= cuts.size(); ++i) {
        size_t to = i < cuts.size() ? cuts[i] : reply.size();
        int gap = i == 0 ? 0 : static_cast<int>(1 + Below(20));
        out.push_back({Bytes(reply.begin() + static_cast<std::ptrdiff_t>(from), reply.begin() + static_cast<std::ptrdiff_t>(to)), gap});
        from = to;
    }
}

}  // namespace morvane::devsim
