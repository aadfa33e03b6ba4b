/*
 * Drives AT commands to a module's SIM through the request state txCel. Each Start method stores
 * its inputs and hands a state to gsm_.StartModuleCommand. Step sends the command for the current
 * state and sets the next state and the sequencer wait. Reply checks what the engine received and
 * moves the state on. Phonebook reads take one entry per answer in ReadEntry, or several lines at
 * once in BulkRead, both through TakeEntry. Writes walk rows_ and skip rows without a number.
 * Outcomes and progress go out through the stored callbacks.
 */
#include "link/sim_commands.h"
#include "foundation/language.h"
#include "link/device_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace morvane {

namespace {

constexpr char kQuote = '"';

// Only the last four bytes count: an answer ending "\r\nOK\r\n" matches, while "OK" followed by
// more text does not.
bool EndsWithOk(std::span<const uint8_t> rx) {
    const size_t n = rx.size();
    return n >= 4 && rx[n - 4] == 'O' && rx[n - 3] == 'K' && rx[n - 2] == '\r' && rx[n - 1] == '\n';
}

// The module's final result when it is an error ("ERROR", "+CME ERROR: n",
// "+CMS ERROR: n"): the last line of what arrived.
std::optional<std::string> EndsWithError(std::span<const uint8_t> rx) {
    // Walks back from the final line end to the previous '\n' and tests that last line alone, so
    // earlier lines such as the echo are ignored.
    const size_t n = rx.size();
    if (n < 2 || rx[n - 2] != '\r' || rx[n - 1] != '\n') return std::nullopt;
    size_t start = n - 2;
    while (start > 0 && rx[start - 1] != '\n') --start;
    const std::string line(rx.begin() + std::ptrdiff_t(start), rx.end() - 2);
    if (line == "ERROR" || line.starts_with("+CME ERROR") || line.starts_with("+CMS ERROR")) return line;
    return std::nullopt;
}

// Compares at a fixed offset; an answer too short to hold the whole text gives false.
bool Holds(std::span<const uint8_t> rx, size_t offset, const char* text) {
    for (size_t i = 0; text[i]; ++i)
        if (offset + i >= rx.size() || rx[offset + i] != uint8_t(text[i])) return false;
    return true;
}

}  // namespace

// Example: 7 gives "007", 1234 gives "999", -3 gives "000"; the clamp keeps the text within three
// digits.
std::string PhonebookIndexText(int index) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", std::clamp(index, 0, 999));
    return text;
}

void SimCommands::Send(const std::string& text) {
    engine_.SendRequest(BuildText(engine_.TxBuffer(), text));
    // The receive count restarts at zero, so the fixed offsets that Reply and ReadEntry test count
    // from the start of this command's answer.
    engine_.SetRxCount(0);
}

void SimCommands::Step(int txCel) {
    const std::string q(1, kQuote);
    switch (txCel) {
    case kPhonebookSelect:
    case kWriteSelect:
        Send("AT+CPBS=" + q + "SM" + q + "\r\n");
        // Both states send the same selection. Only a read moves straight on to kPhonebookRead; a
        // write waits for the "OK" that Reply(kWriteSelect) looks for.
        engine_.SetSequencerWait(txCel == kPhonebookSelect ? 20 : 30);
        index_ = 1;
        if (txCel == kPhonebookSelect) engine_.SetTxCel(kPhonebookRead);
        break;
    case kPhonebookRead:
        // Example: index 5 sends "AT+CPBR=005\r".
        Send("AT+CPBR=" + PhonebookIndexText(index_) + "\r");
        engine_.SetSequencerWait(50);
        engine_.SetStatus(MessageText(Msg::PhonebookReading));
        break;
    case kPhonebookBulk:
        engine_.SetStatus(MessageText(Msg::PhonebookReadReady));
        engine_.SetTxCel(0);
        break;
    case kPinEnter:
        Send("AT+CPIN=" + q + pin_ + q + "\r");
        engine_.SetStatus(MessageText(Msg::PinOffWaiting));
        engine_.SetTxCel(kPinWait);
        // Each later Step in kPinWait counts pinWait_ down; Reply must move the state on before it
        // reaches zero.
        pinWait_ = kPinCalls;
        break;
    case kPinWait:
    case kPinUnlockWait:
        PinCountdown();
        break;
    case kPinUnlock:
        Send("AT+CLCK=" + q + "SC" + q + ",0," + q + pin_ + q + "\r");
        engine_.SetStatus(MessageText(Msg::PinOffWaiting));
        engine_.SetTxCel(kPinUnlockWait);
        pinWait_ = kUnlockCalls;
        break;
    case kPhonebookWrite: {
        engine_.SetSequencerWait(40);
        // Rows with no number are skipped but still counted through progress_. Rows are indexed
        // from 1, so element 0 of rows_ is never written.
        while (index_ <= kEntries && rows_[size_t(index_)].number.empty()) {
            ++index_;
            progress_();
        }
        // Past the last row the write is finished; done_ gets false here, while EndRead passes
        // true for a read.
        if (index_ > kEntries) {
            engine_.SetTxCel(0);
            engine_.SetStatus(MessageText(Msg::PhonebookWriteOk));
            done_(false);
            break;
        }
        const Entry& e = rows_[size_t(index_)];
        // An empty name becomes "SIM" and the index, so row 12 gives "SIM12". Other names are cut
        // to their first 16 bytes.
        const std::string name = e.name.empty() ? "SIM" + std::to_string(index_) : e.name.substr(0, 16);
        // Example: row 3 with number "123" and name "Ann" sends AT+CPBW=003,"123",129,"Ann"\r.
        Send("AT+CPBW=" + PhonebookIndexText(index_) + "," + q + e.number + q + ",129," + q + name + q + "\r");
        engine_.ClearReceive();
        break;
    }
    case kServiceCentre:
        Send("AT+CSCA=" + q + centre_ + q + ",145\r\n");
        engine_.SetSequencerWait(20);
        break;
    case kDataCall:
    case kVoiceCall:
        // The trailing ';' makes ATD a voice call; without it the module dials a data call.
        Send("ATD" + dialNumber_ + (txCel == kVoiceCall ? ";" : "") + "\r");
        engine_.SetTxCel(0);
        engine_.SetStatus("Test send...");
        testSent_();
        break;
    case kSmsNumber:
        Send("AT+CMGS=" + q + dialNumber_ + q + "\r");
        engine_.SetTxCel(kSmsText);
        break;
    case kSmsText:
        // Ctrl-Z (0x1A) ends the message text of AT+CMGS.
        Send(smsText_ + "\x1A");
        engine_.SetTxCel(0);
        engine_.SetStatus(MessageText(Msg::TestSmsSend));
        testSent_();
        break;
    default:
        break;
    }
}

// Each call of the waiting state counts down; the answer moves the state on
// before the count runs out.
void SimCommands::PinCountdown() {
    // With a count of 3, the third call without an answer fails the PIN change.
    if (--pinWait_ > 0) return;
    engine_.SetStatus(MessageText(Msg::PinOffError));
    engine_.SetTxCel(0);
    pinDone_(false);
    engine_.Messages().Message(MessageText(Msg::PinCodeError));
}

bool SimCommands::Reply(int txCel) {
    const std::span<const uint8_t> rx = engine_.Received();
    switch (txCel) {
    case kWriteSelect:
        if (EndsWithOk(rx)) {
            engine_.SetTxCel(kPhonebookWrite);
            engine_.ClearReceive();
        }
        return true;
    case kPhonebookWrite:
        // A row the module refuses is reported with its answer; the write
        // goes on with the next row as after an "OK".
        if (EndsWithOk(rx)) {
            NextWrittenEntry();
        } else if (const std::optional<std::string> error = EndsWithError(rx)) {
            // The refused row is reported with the module's error line, then the write moves on
            // exactly as after "OK".
            rowRefused_(index_, *error);
            NextWrittenEntry();
        }
        return true;
    case kServiceCentre:
        if (EndsWithOk(rx)) {
            engine_.SetTxCel(0);
            engine_.ClearReceive();
            centreNotice_("Sikeres bejegyzés");
        }
        return true;
    case kPinWait:
        // Nothing happens until "OK" stands at offset 17 of the answer; later Steps keep counting
        // down in the meantime.
        if (Holds(rx, 17, "OK")) {
            engine_.SetTxCel(kPinUnlock);
            engine_.SetStatus(MessageText(Msg::PinCodeOk));
            engine_.SetSequencerWait(10);
        }
        return true;
    case kPinUnlockWait:
        // Both the "OK" at offset 24 and a total length of exactly 28 bytes are needed; a longer
        // or shorter answer keeps waiting.
        if (Holds(rx, 24, "OK") && rx.size() == 28) {
            engine_.SetTxCel(DeviceCommands::kRestart);  // the device restarts once the PIN is off
            engine_.SetStatus(MessageText(Msg::PinCodeOff));
            pinDone_(true);
            // Moves straight on to the restart state's step instead of waiting for the next timer
            // tick.
            engine_.SequencerStep();
        }
        return true;
    case kPhonebookRead:
        ReadEntry();
        return true;
    case kPhonebookBulk:
        BulkRead();
        return true;
    default:
        return false;
    }
}

void SimCommands::NextWrittenEntry() {
    ++index_;
    // rowShown_ is called only for a row that exists, while progress_ is called for every row, the
    // last one included.
    if (index_ <= kEntries) rowShown_(index_);
    progress_();
    engine_.ClearReceive();
    engine_.SequencerStep();
}

void SimCommands::EndRead() {
    engine_.SetStatus(MessageText(Msg::PhonebookReadReady));
    engine_.SetTxCel(0);
    done_(true);
}

// One "AT+CPBR=nnn" answer: an empty entry ("OK" or "ERROR" right after the
// echo), or the echo, the "+CPBR:" line and "OK", three line ends in all.
void SimCommands::ReadEntry() {
    const std::span<const uint8_t> rx = engine_.Received();
    // An empty slot answers right after the echo. Once index_ passes kEmptyReadLimit, the first
    // empty slot ends the read; before that the read moves on to the next index.
    if (Holds(rx, 14, "OK\r\n") || Holds(rx, 14, "ER")) {
        engine_.ClearReceive();
        ++index_;
        progress_();
        if (index_ > kEmptyReadLimit) EndRead();
        else engine_.SequencerStep();
        return;
    }
    int lineEnds = 0;
    for (size_t i = 1; i < rx.size(); ++i)
        if (rx[i] == '\n' && rx[i - 1] == '\r') ++lineEnds;
    // Fewer than three line ends means the answer is still arriving; the next event tests it
    // again.
    if (lineEnds < 3) return;
    size_t colon = rx.size();
    // Looks for "BR:" from "+CPBR:"; colon ends up on the ':'.
    for (size_t i = 0; i + 3 <= rx.size(); ++i) {
        if (rx[i] == 'B' && rx[i + 1] == 'R' && rx[i + 2] == ':') {
            colon = i + 2;
            break;
        }
    }
    if (colon >= rx.size()) return;
    TakeEntry(colon, rx.size());
    engine_.ClearReceive();
    progress_();
    ++index_;
    // A full read stops after slot kEntries.
    if (index_ > kEntries) EndRead();
    else engine_.SequencerStep();
}

// Trace for +CPBR: 3,"123",129,"Ann": i starts after ": ", index "3" stops at the comma, i += 2
// passes the comma and quote, and number "123" stops at the quote. j then walks at most 8 bytes
// over ",129," to the name's quote, and name "Ann" follows. The return value is the position past
// the closing quote, capped at end.
size_t SimCommands::TakeEntry(size_t colon, size_t end) {
    const uint8_t* rx = engine_.RxData();
    auto field = [&](size_t& i, char stop, size_t most) {
        std::string text;
        while (i < end && rx[i] != uint8_t(stop) && text.size() < most) text += char(rx[i++]);
        return text;
    };
    size_t i = colon + 2;
    const std::string index = field(i, ',', 3);
    i += 2;  // past the comma and the number's opening quote
    const std::string number = field(i, kQuote, 32);
    // The name is the next quoted text after the number's type.
    size_t j = i + 1;
    for (size_t k = 0; k < 8 && j < end && rx[j] != uint8_t(kQuote); ++k) ++j;
    i = j + 1;
    const std::string name = field(i, kQuote, 32);
    entryRead_(row_, index, number, name);
    ++row_;
    return std::min(i + 1, end);
}

// Several "+CPBR" lines in one answer: each complete line fills a row; the
// bytes after the last line taken stay for the next event.
void SimCommands::BulkRead() {
    const int count = engine_.RxCount();
    uint8_t* rx = engine_.RxData();
    size_t kept = 0;
    for (int i = 2; i < count; ++i) {
        if (rx[i] != '\r') continue;
        // Requiring k >= kept + 2 keeps the search for "BR:" out of bytes already taken by an
        // earlier line in this answer.
        for (int k = i - 1; k >= 2 && size_t(k) >= kept + 2; --k) {
            if (rx[k] == ':' && rx[k - 1] == 'R' && rx[k - 2] == 'B') {
                kept = TakeEntry(size_t(k), size_t(i));
                break;
            }
        }
    }
    const int left = count - int(kept);
    // The unused tail is moved to the front with memmove because source and destination overlap;
    // the count then tells the engine how much is left.
    std::memmove(rx, rx + kept, size_t(left));
    engine_.SetRxCount(left);
    // The fill stops at the buffer's end: with 50 bytes left, it covers 101 bytes unless fewer
    // than 101 remain after them.
    std::fill_n(rx + left, std::min<int>(101, int(LinkEngine::kRxBufferSize) - left), 0xFF);
}

void SimCommands::StartPhonebookRead() {
    // Reads start at SIM slot 1 and fill the caller's rows from row 1.
    index_ = 1;
    row_ = 1;
    gsm_.StartModuleCommand(kPhonebookSelect, true);
}

void SimCommands::StartPhonebookWrite(const std::array<Entry, kEntries + 1>& rows) {
    // The rows are copied into rows_, so edits the caller makes after starting do not change the
    // write.
    rows_ = rows;
    index_ = 1;
    row_ = 1;
    gsm_.StartModuleCommand(kWriteSelect, true);
}

void SimCommands::StartPinOff(const std::string& pin) {
    pin_ = pin;
    gsm_.StartModuleCommand(kPinEnter, true);
}

void SimCommands::StartServiceCentre(const std::string& number) {
    centre_ = number;
    gsm_.StartModuleCommand(kServiceCentre, false);
}

void SimCommands::StartDataCall(const std::string& number) {
    dialNumber_ = number;
    gsm_.StartModuleCommand(kDataCall, true);
}

void SimCommands::StartVoiceCall(const std::string& number) {
    dialNumber_ = number;
    gsm_.StartModuleCommand(kVoiceCall, true);
}

void SimCommands::StartSms(const std::string& number, const std::string& smsText) {
    dialNumber_ = number;
    smsText_ = smsText;
    gsm_.StartModuleCommand(kSmsNumber, true);
}

}  // namespace morvane
