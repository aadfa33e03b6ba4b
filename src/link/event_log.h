#pragma once
// The event log and the signal strength history.
//
// Log read: 499 the speed switch, 500 starts at LogRow 4, 501 asks for the
// block of the four records below LogRow (00 08 lo hi). A block is 256 bytes
// without a check byte; its records are taken last first (3, 2, 1, 0). A
// record whose bytes 0, 1 and 2 are each 0x00 or 0xFF ends the log; one with
// an impossible date leaves its row empty and ends the block early (the next
// request starts right after it). Each record shown goes to grid row
// LogRow - 3; the read goes on while the next block still lies within the
// device's 16384 records.
//
// A log block carries no check byte, so a reply that comes late must not run
// into the answer of the request sent again: when the wait runs out, bytes
// are thrown away until the line has been quiet for as long as the wait, and
// only then is the request sent again. (Sending at once would let a late
// block's tail and the new block's head make 256 bytes, or a whole late block
// pass for the answer to the next request: every block after it would be
// read shifted.) A device that stops in the middle of a block for longer than
// the wait and the quiet time together can still shift it.
//
// Signal strength history: the full read (510) takes history blocks of 256
// values in order up to the first 0xFF; the recent read (600, 601 the
// device's pointers, 602 the 64-value chunks) walks the ring backwards from
// the newest value.
//
// Erasing (1110, 1111, 1112, then the restart 200): three page writes that
// leave the configuration image alone.
#include <array>
#include <cstdint>
#include <string>

#include "foundation/signal.h"
#include "link/conversation.h"
#include "link/engine.h"

namespace morvane {

inline constexpr int kLogRecordSize = 64;
inline constexpr int kLogBlockSize = 256;
// Records the device keeps; the read never asks beyond them.
inline constexpr int kLogRecordLimit = 16384;
// Offsets in a record.
namespace logrec {
inline constexpr int Code = 0;
inline constexpr int Date = 2;      // 12 digit characters: YY MM DD hh mm ss
inline constexpr int DateSize = 12;
inline constexpr int Signal = 17;   // GSM signal level 0..31
inline constexpr int Network = 18;  // 0 not connected, 1 connected, 3 roaming
inline constexpr int Note = 20;     // up to the first 0x00 or 0xFF
inline constexpr int NoteSize = 44;
}  // namespace logrec

// Bytes 0, 1 and 2 each 0x00 or 0xFF: the log ends here.
bool IsLogEnd(const uint8_t* record);
// The date's first character lies within 0x03..0xA9 (bytes 2 and 3 compared
// as a text with "\x03" and "\xAA").
bool LogDateSane(const uint8_t* record);

// One record as the device sent it and the grid row it goes to.
struct LogRecord {
    int row = 0;
    std::array<uint8_t, kLogRecordSize> bytes{};

    int Code() const { return bytes[logrec::Code]; }
    // The twelve date characters as they are (device code page).
    std::string DateDigits() const;
    int SignalLevel() const { return bytes[logrec::Signal]; }
    int NetworkState() const { return bytes[logrec::Network]; }
    // The note up to its first 0x00 or 0xFF (device code page).
    std::string Note() const;
};

// A point of the signal strength chart; the label is empty for points
// without one.
struct SignalPoint {
    int value = 0;
    std::string label;
};

// The label rule of the full history read: the point counter (already
// counting this point) div 24 when its bits 3 and 4 are both set.
std::string FullReadLabel(int pointCounter);

class EventLog : public Conversation {
public:
    static constexpr int kSpeedSwitch = 499;
    static constexpr int kFirstPage = 500;
    static constexpr int kPage = 501;
    static constexpr int kHistoryBlock = 510;
    static constexpr int kHistoryPointerLow = 600;
    static constexpr int kHistoryPointerHigh = 601;
    static constexpr int kHistoryRecord = 602;
    static constexpr int kEraseLog = 1110;
    static constexpr int kEraseHistory = 1111;
    static constexpr int kEraseMarker = 1112;

    static constexpr int kFirstLogRow = 4;
    static constexpr int kSpeedThreshold = 88;    // 256000 baud on USB from this firmware on
    static constexpr int kProgressStep = 5;
    static constexpr int kHistoryBlocks = 1279;   // blocks of the full read at most
    static constexpr int kHistoryEnd = 0xFF;
    static constexpr int kSignalValueMax = 35;    // values above end the recent read
    static constexpr int kRecentPointLimit = 16384;
    static constexpr int kChunkSize = 64;
    static constexpr int kLastHalfPage = 125;
    static constexpr int kChunkRequestBase = 128;  // the chunk request's D = half-page + 128

    explicit EventLog(LinkEngine& engine) : engine_(engine) {}

    static constexpr int kStates[] = {kSpeedSwitch,       kFirstPage,     kPage,          kHistoryBlock,
                                      kHistoryPointerLow, kHistoryPointerHigh, kHistoryRecord, kEraseLog,
                                      kEraseHistory,      kEraseMarker};
    std::span<const int> States() const override { return kStates; }
    void Step(int txCel) override;
    bool Reply(int txCel) override;
    bool Frame(int txCel, const uint8_t* f) override;

    // ---- log read
    // "Olvasás": the progress from 0 and TxCel 499; the link timer sends.
    void StartRead();
    // "Olvasás megállítása" and closing the window: a running log read stops
    // (other sequences are left alone). True when one was stopped.
    bool StopRead();
    bool Reading() const;
    int LogRow() const { return logPage_; }
    // The wait ran out: late bytes are being let run out before the request
    // goes again.
    bool Draining() const { return draining_; }
    // The log window's progress bar: +5 per record, back to 0 past 99.
    int Progress() const { return progress_; }
    void SetLogPage(int page) { logPage_ = page; }
    // A record to show (its row and bytes).
    Signal<const LogRecord&>& RecordRead() { return recordRead_; }
    // The read is over: true at the end of the log, false at the record limit.
    Signal<bool>& ReadEnded() { return readEnded_; }

    // ---- signal strength history
    // The full read from block 0 (TxCel 510, sent by the link timer).
    void StartHistory();
    // The recent read: the device's pointers, then the chunks newest first.
    void StartRecentHistory();
    bool StopHistory();
    bool HistoryRunning() const;
    void SetChartIndex(int index) { chartIndex_ = index; }
    int ChartIndex() const { return chartIndex_; }
    int PointCounter() const { return pointCounter_; }
    int StartOffset() const { return startOffset_; }
    int HalfPage() const { return halfPage_; }
    Signal<const SignalPoint&>& Point() { return point_; }
    Signal<>& HistoryEnded() { return historyEnded_; }

    // ---- erase
    // "Event DELETE": CallerState := TxCel, then 1110 at once.
    void Erase();
    // The history page was taken: the log and the history are erased (the
    // status text has been shown; the marker page and the restart follow).
    Signal<>& Erased() { return erased_; }

private:
    bool LogBlock();
    bool HistoryBlock();
    bool HistoryChunk();
    void EndHistory();

    LinkEngine& engine_;
    int logPage_ = 0;
    int progress_ = 0;
    int PageWait() const;

    bool draining_ = false;
    bool drainHeard_ = false;  // bytes came in during the current drain
    bool afterBlock_ = false;  // the next page is asked for right after a block
    int chartIndex_ = 0;
    int pointCounter_ = 0;
    int startOffset_ = 0;
    int halfPage_ = 0;
    Signal<const LogRecord&> recordRead_;
    Signal<bool> readEnded_;
    Signal<const SignalPoint&> point_;
    Signal<> historyEnded_;
    Signal<> erased_;
};

}  // namespace morvane
