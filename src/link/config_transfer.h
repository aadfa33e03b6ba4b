#pragma once
// The configuration transfers: the full read ("Olvasás") and the full write
// ("Elküldés") in every transfer form (six-byte single-byte requests of old
// firmware, 256-byte pages, 32-byte door records), the Contact ID tables,
// the server and BUS pages, the incoming number list, the PC security code
// change, the two-byte "PSTN send" and the clock setting that ends a write.
#include <cstdint>
#include <span>
#include <string>

#include "foundation/signal.h"
#include "link/conversation.h"
#include "link/engine.h"

namespace morvane {

class ConfigTransfer : public Conversation {
public:
    // Request states.
    static constexpr int kByteRead = 100;        // one byte of the configuration area (firmware before 7.3)
    static constexpr int kByteWrite = 101;
    static constexpr int kContactIdWrite = 102;  // Contact ID table pages
    static constexpr int kRecordRead = 103;      // door records of 'd' devices
    static constexpr int kServerWrite = 104;     // server and BUS pages
    static constexpr int kPageRead = 110;        // configuration area pages
    static constexpr int kPageWrite = 111;
    static constexpr int kContactIdRead = 112;
    static constexpr int kServerRead = 114;
    static constexpr int kNumberListRead = 115;
    static constexpr int kNumberListWrite = 116;
    static constexpr int kPcCodeRead = 120;      // page 6 with the old code
    static constexpr int kPcCodeWrite = 121;
    static constexpr int kClock = 210;

    static constexpr int kBlockErrorLimit = 30;
    // The test bench's write goes on here after the clock (its caller state).

    explicit ConfigTransfer(LinkEngine& engine) : engine_(engine) {}

    static constexpr int kStates[] = {kByteRead,       kByteWrite,       kContactIdWrite, kRecordRead,
                                      kServerWrite,    kPageRead,        kPageWrite,      kContactIdRead,
                                      kServerRead,     kNumberListRead,  kNumberListWrite, kPcCodeRead,
                                      kPcCodeWrite,    kClock};
    std::span<const int> States() const override { return kStates; }
    void Step(int txCel) override;
    bool Reply(int txCel) override;
    bool Frame(int txCel, const uint8_t* f) override;

    // ---- sequences
    // "Olvasás" and "Elküldés" send their first request themselves only when
    // the link was busy at the click (their busy mark; the single-byte read
    // always), otherwise the link timer sends it. The list transfers and
    // "PSTN send" reuse the mark of the last read or send.
    void StartRead();   // "Olvasás"
    void StartWrite();  // "Elküldés"
    void StartClockSync();  // "Szinkronizálás": the link timer sends the clock
    // The incoming number list pages (115 read, 116 write).
    void StartNumberListRead() { StartListTransfer(kNumberListRead); }
    void StartNumberListWrite() { StartListTransfer(kNumberListWrite); }
    // A host that drives the link itself (the command-line tool) has every
    // sequence start at once, as if the link were busy.
    void SetDirectStart(bool on) { directStart_ = on; }
    // "PSTN send": bytes 94 and 95, then the clock.
    void StartPstnSend();
    // The PC security code change: page 6 is read, compared with the old
    // code, and written back with the new one.
    void StartPcCodeChange(const std::string& oldCode, const std::string& newCode);

    // ---- single-byte requests at ByteAddress (also the status window's reads)
    void RequestByteRead();
    // Skips the bytes the device owns; the next byte goes out at once.
    void RequestByteWrite();
    // Places a single-byte transfer: the byte index, its device address and
    // the bytes left.
    void SetByteTransfer(int index, int address, int bytesLeft) {
        engine_.SetTransferIndex(index);
        byteAddress_ = address;
        bytesLeft_ = bytesLeft;
    }
    int ByteAddress() const { return byteAddress_; }
    int BytesLeft() const { return bytesLeft_; }
    int BlockErrorCount() const { return blockErrorCount_; }
    bool ShortWriteFlag() const { return shortWriteFlag_; }

    // ---- events
    Signal<bool>& ButtonsEnabled() { return buttonsEnabled_; }  // "Olvasás" and "Elküldés"
    Signal<bool>& ProgressShown() { return progressShown_; }
    // Before a write: the owner fills the image from the pages.
    Signal<>& BeforeWrite() { return beforeWrite_; }
    // A full read ended; resetOutput2Unit: output 2's time unit goes back to "Sec".
    Signal<bool>& ReadFinished() { return readFinished_; }
    // The device took the clock (the end of every write).
    Signal<>& ClockSet() { return clockSet_; }
    // A page of the incoming number list (its page number and 256 bytes).
    Signal<int, std::span<const uint8_t>>& NumberListBlock() { return numberListBlock_; }
    Signal<>& NumberListWritten() { return numberListWritten_; }
    // A block transfer was given up after its re-sends ran out: the status
    // bar shows "ERROR" and "ERROR Communication" is shown.
    Signal<>& Abandoned() { return abandoned_; }

private:
    void StartListTransfer(int txCel);
    void SendPageRead(int page);
    void SendImagePage(uint8_t b, uint8_t d, uint32_t offset);
    void AbandonBlockTransfer();
    void EnableButtons() { buttonsEnabled_(true); }
    void HideProgress() { progressShown_(false); }
    void Finish(bool resetOutput2Unit);
    void ContactIdReadPhase();
    void ContinueAfterWrite();
    void ByteWriteDone();
    bool BlockReply(int txCel);
    bool AckReply(int txCel);

    LinkEngine& engine_;
    int byteAddress_ = 0;
    int bytesLeft_ = 0;
    int blockErrorCount_ = 0;
    bool shortWriteFlag_ = false;
    bool clockOnlyFlag_ = false;
    bool busyMark_ = false;
    bool directStart_ = false;
    std::string oldPcCode_;
    std::string newPcCode_;

    Signal<bool> buttonsEnabled_;
    Signal<bool> progressShown_;
    Signal<> beforeWrite_;
    Signal<bool> readFinished_;
    Signal<> clockSet_;
    Signal<int, std::span<const uint8_t>> numberListBlock_;
    Signal<> numberListWritten_;
    Signal<> abandoned_;
};

}  // namespace morvane
