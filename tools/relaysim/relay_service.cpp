/*
 * Runs one loopback HTTP endpoint that plays both the relay and the account service, routing
 * POSTed forms to simulated devices. Serve accepts connections and gives each one a detached
 * thread. Connection reads and bounds the request, applies the down, hang-up and slow faults, and
 * calls Handle, which sorts the form by kind and answers with a text starting with a P code.
 * Device output reaches clients only through each unit's pending buffer: data requests and the 50
 * ms ticker append to it, and polls drain it as hex. mutex_ guards the units, instances, records
 * and random generator.
 */
#include "relaysim/relaysim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace morvane::relaysim {

namespace {

// A header block over 16 KiB is dropped and a body that claims more than 1 MiB is refused; each
// read waits at most 5 s for more bytes.
constexpr size_t kHeaderMax = 16 * 1024;
constexpr size_t kBodyMax = 1024 * 1024;
constexpr int kReadTimeoutMs = 5000;
// Caps each device's undelivered output; Tick drops the oldest bytes beyond this limit.
constexpr size_t kPendingMax = 64 * 1024;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// An odd length or any non-hex character rejects the whole string. An empty string gives an empty
// vector, which callers treat as invalid.
std::optional<std::vector<uint8_t>> FromHex(std::string_view hex) {
    if (hex.size() % 2) return std::nullopt;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(uint8_t(hi * 16 + lo));
    }
    return out;
}

// Writes upper-case hex, two digits per byte, so {0x0A, 0xFF} gives "0AFF".
std::string ToHex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

std::string Field(const Form& form, const char* name) {
    const auto it = form.find(name);
    return it == form.end() ? std::string() : it->second;
}

// Repeats partial sends and retries on EINTR. MSG_NOSIGNAL keeps a closed peer from raising
// SIGPIPE, and a zero-byte or failing send returns false.
bool SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}

// Every reply closes the connection, so Content-Length is the only framing the client needs.
std::string Response(const char* status, const std::string& body) {
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The value of a header (name without regard to case) in the header block.
std::string Header(const std::string& head, const std::string& name) {
    // The search starts after the first line break, so the request line is never read as a header.
    size_t pos = 0;
    while ((pos = head.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        const size_t colon = head.find(':', pos);
        const size_t end = head.find("\r\n", pos);
        // A line with no colon of its own is skipped, and the colon must come right after the
        // name, so "Content-Length :" does not match.
        if (colon == std::string::npos || (end != std::string::npos && colon > end)) continue;
        if (colon - pos != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(head[pos + i])) != std::tolower(static_cast<unsigned char>(name[i])))
                same = false;
        if (!same) continue;
        // Only leading spaces are removed: "Content-Length:  12" gives "12".
        std::string value = head.substr(colon + 1, (end == std::string::npos ? head.size() : end) - colon - 1);
        while (!value.empty() && value.front() == ' ') value.erase(value.begin());
        return value;
    }
    return {};
}

}  // namespace

// Some place names include non-ASCII letters and a double quote, which DeviceList has to carry
// through.
std::vector<DeviceSpec> Options::DefaultDevices() {
    std::vector<DeviceSpec> list(3);
    list[0].mac = "00:1A:2B:3C:4D:5E";
    list[0].place = "Kapu – Székesfehérvár";
    list[0].device.typeCode = 'H';
    list[1].mac = "00:1A:2B:3C:4D:5F";
    list[1].place = "Garázs, Győr";
    list[1].device.typeCode = 'Q';
    list[1].device.version = 90;
    list[2].mac = "AA:BB:CC:DD:EE:01";
    list[2].place = "Nyaraló Balatonfüred \"Öreg\" ház";
    list[2].device.typeCode = 'N';
    return list;
}

// Undoes the client's password scrambling with the instance's key. Each byte is XORed with the key
// byte picked by its position modulo 4, lowest first; with key 0x01020304, bytes 0 and 4 use 0x04
// and byte 1 uses 0x03. The first result byte r then unmasks the pairs that follow: a pair's
// second byte, XORed with r, is kept only when bit 1 of its first byte is set.
std::optional<std::string> UndoPasswordTransform(std::string_view hex, uint32_t key) {
    std::optional<std::vector<uint8_t>> bytes = FromHex(hex);
    if (!bytes || bytes->empty()) return std::nullopt;
    std::vector<uint8_t>& s = *bytes;
    for (size_t k = 0; k < s.size(); ++k) s[k] ^= uint8_t(key >> (8 * (k % 4)));
    const uint8_t r = s[0];
    std::string password;
    // A pair is read only while both of its bytes exist, so a trailing odd byte is ignored; an
    // input with no marked pairs gives an empty password that still counts as present.
    for (size_t i = 1; i + 1 < s.size(); i += 2)
        if (s[i] & 2) password += char(s[i + 1] ^ r);
    return password;
}

// Decodes form-encoded text: '+' becomes a space and %XX becomes a byte. A later duplicate name
// overwrites the earlier value, and a name without '=' maps to an empty string.
Form ParseForm(std::string_view body) {
    Form form;
    auto decode = [](std::string_view text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '+') {
                out += ' ';
            } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
                       HexDigit(text[i + 2]) >= 0) {
                out += char(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    };
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        const size_t eq = pair.find('=');
        // Empty pairs, as in "a=1&&b=2", are skipped.
        if (!pair.empty())
            form[decode(pair.substr(0, eq))] = eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    return form;
}

// Each unit gets its own device model built from its spec, and every model reads time from Now, a
// clock that starts at zero here.
RelayService::RelayService(Options options) : options_(std::move(options)), rng_(options_.seed) {
    start_ = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    for (const DeviceSpec& spec : options_.devices) {
        Unit u;
        u.spec = spec;
        u.model = std::make_unique<devsim::DeviceModel>(spec.device);
        u.model->SetTimeSource([this] { return Now(); });
        units_.push_back(std::move(u));
    }
    // A log file that cannot be opened leaves log_ null, and Log then keeps records in memory
    // only.
    if (!options_.logFile.empty()) log_ = std::fopen(options_.logFile.c_str(), "a");
}

RelayService::~RelayService() {
    Stop();
    if (log_) std::fclose(log_);
}

double RelayService::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() - start_;
}

// Both addresses use the port found by Start and differ only in the trailing slash.
std::string RelayService::RelayUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/prog/control_prog.php/"; }
std::string RelayService::AccountUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/prog/control_prog.php"; }

bool RelayService::Start(std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        if (listen_ >= 0) ::close(listen_);
        listen_ = -1;
        return false;
    };
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0) return fail("socket");
    const int on = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(options_.port));
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0)
        return fail("127.0.0.1:" + std::to_string(options_.port));
    if (::listen(listen_, 16) < 0) return fail("listen");
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The pipe's read end is the second descriptor Serve polls, which lets Stop wake its blocking
    // poll.
    if (::pipe2(wake_, O_CLOEXEC) < 0) return fail("pipe");
    stopping_ = false;
    server_ = std::thread([this] { Serve(); });
    // Calls Tick every 50 ms until Pause sees stopping_.
    ticker_ = std::thread([this] {
        while (Pause(50)) Tick();
    });
    return true;
}

// Only the first call after a successful Start does anything; once stopping_ is set under mutex_,
// later calls, the destructor's included, return at once.
void RelayService::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ || listen_ < 0) return;
        stopping_ = true;
    }
    stopWake_.notify_all();
    const char byte = 1;
    // A byte on the pipe ends Serve's poll; threads waiting in Pause were already woken by the
    // condition variable.
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
    if (server_.joinable()) server_.join();
    if (ticker_.joinable()) ticker_.join();
    {
        std::unique_lock<std::mutex> lock(connectionsMutex_);
        // Detached connection threads still use the service's members, so they are waited for
        // before the sockets are closed and the service can be destroyed.
        connectionsDone_.wait(lock, [this] { return connections_ == 0; });
    }
    ::close(listen_);
    listen_ = -1;
    for (int& fd : wake_) {
        ::close(fd);
        fd = -1;
    }
}

// Returns false as soon as stopping_ is set and true when the full wait passed, so both slow
// replies and the ticker are cut short by Stop.
bool RelayService::Pause(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !stopWake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

// What the devices say on their own, and requests left incomplete.
void RelayService::Tick() {
    // Holds mutex_ as HandleLocked does, so device models and pending buffers never change in the
    // middle of a request.
    std::lock_guard<std::mutex> lock(mutex_);
    const double now = Now();
    for (Unit& u : units_) {
        for (const devsim::Piece& p : u.model->Poll(now)) u.pending.insert(u.pending.end(), p.bytes.begin(), p.bytes.end());
        // When the model reports something pending and no data request has arrived for over 0.2 s,
        // Idle is called.
        if (u.model->Pending() && now - u.lastInput > 0.2) u.model->Idle();
        // Keeps the newest kPendingMax bytes and drops the oldest output.
        if (u.pending.size() > kPendingMax) u.pending.erase(u.pending.begin(), u.pending.end() - kPendingMax);
    }
}

void RelayService::Serve() {
    for (;;) {
        // Any event on the wake pipe ends the loop, even when a connection is waiting at the same
        // time.
        pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        {
            std::lock_guard<std::mutex> lock(connectionsMutex_);
            // The count rises before the thread starts, so Stop can't see zero while a connection
            // is about to run.
            ++connections_;
        }
        // Each connection on a thread of its own, so a slow reply holds up
        // no other; Stop waits for them all.
        std::thread([this, fd] {
            Connection(fd);
            std::lock_guard<std::mutex> lock(connectionsMutex_);
            if (--connections_ == 0) connectionsDone_.notify_all();
        }).detach();
    }
}

// Reads until the blank line that ends the headers, then reads the body by Content-Length. A
// timeout, a closed peer or an oversized header closes the socket without any reply.
void RelayService::Connection(int fd) {
    std::string data;
    auto readMore = [&]() {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kReadTimeoutMs) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        data.append(buf, size_t(n));
        return true;
    };
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > kHeaderMax || !readMore()) {
            ::close(fd);
            return;
        }
    }
    const std::string head = data.substr(0, headEnd);
    // A missing or unreadable Content-Length gives 0, so the body is taken as empty.
    const size_t length = std::strtoul(Header(head, "Content-Length").c_str(), nullptr, 10);
    std::string reply;
    // Non-POST and oversized requests get an error status without their body being read.
    if (!head.starts_with("POST ")) {
        reply = Response("405 Method Not Allowed", "");
    } else if (length > kBodyMax) {
        reply = Response("413 Content Too Large", "");
    } else {
        while (data.size() < headEnd + 4 + length) {
            if (!readMore()) {
                ::close(fd);
                return;
            }
        }
        const std::string body = data.substr(headEnd + 4, length);
        bool hangUp = false;
        if (options_.down) {
            reply = Response("503 Service Unavailable", "");
        } else {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // The draw is made under mutex_ because rng_ is shared with HandleLocked. The
                // request is still handled afterwards, so its effect on devices and records stays
                // even when no reply is sent.
                hangUp = options_.hangUp > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < options_.hangUp;
            }
            reply = Response("200 OK", Handle(ParseForm(body)));
        }
        // The delay applies to every reply, 503 included; if Stop comes during the delay, the
        // connection is closed without an answer.
        if (options_.slowMs > 0 && !Pause(options_.slowMs)) hangUp = true;
        if (hangUp) {
            ::close(fd);
            return;
        }
    }
    // The write side is shut down before close so the client sees where the reply ends.
    SendAll(fd, reply);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

std::string RelayService::Handle(const Form& form) {
    std::lock_guard<std::mutex> lock(mutex_);
    return HandleLocked(form);
}

// Draws a nonzero key that differs from the instance's previous one and stores it. The reply is
// "AES=", then 32 random hex characters, then the key in decimal.
std::string RelayService::NewKeyReply(Instance& instance) {
    uint32_t key;
    do {
        key = uint32_t(rng_());
    } while (key == instance.key || key == 0);
    instance.key = key;
    instance.keyed = true;
    // Characters 5 to 36 carry nothing the program uses.
    std::string filler;
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) filler += digits[rng_() % 16];
    return "AES=" + filler + std::to_string(key);
}

// Builds the device list as JSON text by hand; only double quotes in place names are replaced, and
// every other byte is copied as it is.
std::string RelayService::DeviceList() const {
    std::string json = "{\"result\":\"ok\",\"devices\":[";
    for (size_t i = 0; i < units_.size(); ++i) {
        if (i) json += ',';
        json += "{\"mac_addr\":\"" + units_[i].spec.mac + "\",\"mac_place\":\"";
        // Double quotes inside a place name end it for the program's scan:
        // they are sent as the typographic ones.
        for (const char c : units_[i].spec.place) json += c == '"' ? std::string("\u201d") : std::string(1, c);
        json += "\"}";
    }
    return json + "]}";
}

// Compares the MAC text exactly, so case and separators must match the configured spelling.
RelayService::Unit* RelayService::Find(const std::string& mac) {
    for (Unit& u : units_)
        if (u.spec.mac == mac) return &u;
    return nullptr;
}

devsim::DeviceModel* RelayService::Device(const std::string& mac) {
    Unit* u = Find(mac);
    return u ? u->model.get() : nullptr;
}

// Returns a copy taken under the lock, which the caller can read while requests go on.
std::vector<Record> RelayService::Records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
}

// Called with mutex_ held. Records carry no password, so the log never shows one, and each line is
// flushed at once.
void RelayService::Log(const Record& r) {
    records_.push_back(r);
    if (!log_) return;
    std::fprintf(log_, "%.3f\t%s\tmyown=%lld\tkey=%u\taccount=%s\tmac=%s\tc=%s\treply=%s\n", Now(), r.kind.c_str(),
                 static_cast<long long>(r.instance), r.key, r.accountOk ? "ok" : "wrong", r.mac.c_str(), r.hex.c_str(),
                 r.reply.c_str());
    std::fflush(log_);
}

// The kind is chosen in order of precedence: a MAC of "?" means login whatever else is present,
// then planIDmobile, then db=1, then a c field, and anything else is a poll.
std::string RelayService::HandleLocked(const Form& form) {
    Record rec;
    rec.mac = Field(form, "macaddr");
    rec.hex = Field(form, "c");
    rec.instance = std::strtoll(Field(form, "myown").c_str(), nullptr, 10);
    if (rec.mac == "?") rec.kind = "login";
    else if (form.count("planIDmobile")) rec.kind = "weblogin";
    else if (Field(form, "db") == "1") rec.kind = "start";
    else if (form.count("c")) rec.kind = "data";
    else rec.kind = "poll";
    // An unknown myown value creates a new instance with no key, and a missing or non-numeric one
    // becomes instance 0.
    Instance& instance = instances_[rec.instance];
    rec.key = instance.key;
    // The password is unscrambled with the key this instance was last given, so after a key change
    // a password scrambled with the old key gets P505.
    const std::optional<std::string> password = UndoPasswordTransform(Field(form, "password"), instance.key);
    rec.accountOk = Field(form, "email") == options_.email && password && *password == options_.password;

    std::string reply;
    auto done = [&](std::string text) {
        // Only the first four characters, the P code, are recorded, which keeps payloads and keys
        // out of the records.
        rec.reply = text.substr(0, 4);
        Log(rec);
        return text;
    };
    if (!rec.accountOk) return done("P505");
    if (rec.kind == "login") {
        // An instance's first good login hands out a key; later logins return the device list.
        if (!instance.keyed) return done(NewKeyReply(instance));
        return done("P410" + DeviceList());
    }
    if (rec.kind == "weblogin") return done("P200");
    Unit* unit = Find(rec.mac);
    // Every kind after the logins needs a configured MAC; an unknown MAC gets P408.
    if (!unit) return done("P408");
    if (rec.kind == "start") return done("P200");
    if (rec.kind == "data") {
        const std::optional<std::vector<uint8_t>> bytes = FromHex(rec.hex);
        if (!bytes || bytes->empty()) return done("P403");
        // Marks the time of input so that Tick waits 0.2 s before calling Idle.
        unit->lastInput = Now();
        std::vector<uint8_t> answer;
        for (const devsim::Piece& p : unit->model->Receive(bytes->data(), bytes->size()))
            answer.insert(answer.end(), p.bytes.begin(), p.bytes.end());
        // A lost answer is still produced, so the device's state moves on; only its bytes never
        // reach pending, and the request still gets P401.
        const bool lost = options_.drop > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < options_.drop;
        if (!lost) unit->pending.insert(unit->pending.end(), answer.begin(), answer.end());
        return done("P401");
    }
    // Polls are counted per instance. With --rekey 3, the 3rd, 6th and later multiples return a
    // new key instead of data, and pending output waits for the next poll.
    ++instance.polls;
    if (!instance.keyed || (options_.rekeyEvery > 0 && instance.polls % options_.rekeyEvery == 0))
        return done(NewKeyReply(instance));
    if (unit->pending.empty()) return done("P204");
    const std::string hex = ToHex(unit->pending);
    // Everything pending goes out in one reply and is then cleared, so each byte is delivered
    // once.
    unit->pending.clear();
    return done("P400" + hex);
}

}  // namespace morvane::relaysim
