#pragma once
// Module commands that go through GSM modem mode and work on the SIM card:
// the SIM phonebook read (29, 30, and the bulk form 31) and write (39, 40),
// the PIN removal (35 to 38), the SMS service centre number (50), and the
// test call and test SMS (260, 270, 280, 281).
#include <array>
#include <cstdint>
#include <string>

#include "foundation/signal.h"
#include "link/conversation.h"
#include "link/engine.h"
#include "link/gsm_commands.h"

namespace morvane {

class SimCommands : public Conversation {
public:
    static constexpr int kPhonebookSelect = 29;  // "AT+CPBS="SM"" before the read
    static constexpr int kPhonebookRead = 30;    // "AT+CPBR=nnn", one entry per request
    static constexpr int kPhonebookBulk = 31;    // several "+CPBR" lines in one answer
    static constexpr int kPinEnter = 35;         // "AT+CPIN="pppp""
    static constexpr int kPinWait = 36;
    static constexpr int kPinUnlock = 37;        // "AT+CLCK="SC",0,"pppp""
    static constexpr int kPinUnlockWait = 38;
    static constexpr int kWriteSelect = 39;      // "AT+CPBS="SM"" before the write
    static constexpr int kPhonebookWrite = 40;   // "AT+CPBW=nnn,..." per filled row
    static constexpr int kServiceCentre = 50;    // "AT+CSCA="number",145"
    static constexpr int kDataCall = 260;        // "ATD" number
    static constexpr int kVoiceCall = 270;       // "ATD" number ";"
    static constexpr int kSmsNumber = 280;       // "AT+CMGS="number""
    static constexpr int kSmsText = 281;         // the text and Ctrl-Z

    static constexpr int kEntries = 250;         // SIM phonebook indexes 1..250
    static constexpr int kEmptyReadLimit = 20;   // empty entries up to here are skipped by a read
    static constexpr int kPinCalls = 50;         // sequencer calls the PIN answer is waited for
    static constexpr int kUnlockCalls = 10;      // ... and the unlock answer

    struct Entry {
        std::string number;
        std::string name;
    };

    SimCommands(LinkEngine& engine, GsmCommands& gsm) : engine_(engine), gsm_(gsm) {}

    static constexpr int kStates[] = {kPhonebookSelect, kPhonebookRead, kPhonebookBulk,  kPinEnter,
                                      kPinWait,         kPinUnlock,     kPinUnlockWait,  kWriteSelect,
                                      kPhonebookWrite,  kServiceCentre, kDataCall,       kVoiceCall,
                                      kSmsNumber,       kSmsText};
    std::span<const int> States() const override { return kStates; }
    void Step(int txCel) override;
    bool Reply(int txCel) override;

    // "Kiolvasás" of the SIM phonebook page: entries arrive through
    // EntryRead, rows counted from 1.
    void StartPhonebookRead();
    // "Feltöltés": the rows with a number are written, each at its index.
    void StartPhonebookWrite(const std::array<Entry, kEntries + 1>& rows);
    // "SIM PIN kód kikapcsolása" with a PIN of four characters.
    void StartPinOff(const std::string& pin);
    // "Beállítás / Újrainditás" of the SMS key window.
    void StartServiceCentre(const std::string& number);
    // The test commands: a data call, a voice call, a test SMS with `smsText`.
    void StartDataCall(const std::string& number);
    void StartVoiceCall(const std::string& number);
    void StartSms(const std::string& number, const std::string& smsText);

    int PhonebookIndex() const { return index_; }
    int PhonebookRow() const { return row_; }
    // Calls of the PIN wait left before it gives up.
    int PinWaitLeft() const { return pinWait_; }

    // A phonebook entry read: row, index text, number, name.
    Signal<int, const std::string&, const std::string&, const std::string&>& EntryRead() { return entryRead_; }
    // The phonebook progress bar moves one step.
    Signal<>& PhonebookProgress() { return progress_; }
    // The phonebook grid's current row follows the write.
    Signal<int>& PhonebookRowShown() { return rowShown_; }
    // A phonebook read or write ended: the progress bar goes, the buttons
    // come back. true for a read.
    Signal<bool>& PhonebookDone() { return done_; }
    // The module refused the entry at this index with this answer ("ERROR",
    // "+CME ERROR: n"); the write goes on with the next row.
    Signal<int, const std::string&>& PhonebookRowRefused() { return rowRefused_; }
    // The SMS key window's notice ("Sikeres bejegyzés").
    Signal<const std::string&>& ServiceCentreNotice() { return centreNotice_; }
    // The PIN removal ended: true when the PIN was taken and removed.
    Signal<bool>& PinDone() { return pinDone_; }
    // A test call was dialled or a test SMS handed to the module (its text
    // and Ctrl-Z sent).
    Signal<>& TestSent() { return testSent_; }

private:
    void Send(const std::string& text);
    void ReadEntry();
    void BulkRead();
    // Fills one grid row from the "+CPBR:" line whose "BR:" ends at `colon`;
    // returns the offset after the last field taken.
    size_t TakeEntry(size_t colon, size_t end);
    void EndRead();
    // The write moves to the entry after the one just answered.
    void NextWrittenEntry();
    void PinCountdown();

    LinkEngine& engine_;
    GsmCommands& gsm_;
    int index_ = 1;
    int row_ = 1;
    int pinWait_ = 0;
    std::string pin_;
    std::string centre_;
    std::string dialNumber_;
    std::string smsText_;
    std::array<Entry, kEntries + 1> rows_{};
    Signal<int, const std::string&, const std::string&, const std::string&> entryRead_;
    Signal<> progress_;
    Signal<int> rowShown_;
    Signal<bool> done_;
    Signal<int, const std::string&> rowRefused_;
    Signal<const std::string&> centreNotice_;
    Signal<bool> pinDone_;
    Signal<> testSent_;
};

// Three-digit phonebook index with leading zeros ("007").
std::string PhonebookIndexText(int index);

}  // namespace morvane
