// The device link: construction, the send path, the sequencer and the commands
// that start sequences.
#include "link/link.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "foundation/settings_store.h"
#include "foundation/settings_values.h"

namespace morvane {

// When the control set has no contact ID option, the constructor sets it checked and hidden, so
// ContactIdOptionOn reports true and ContinueAfterWrite takes the ContactID table path (102).
// Every timer gets its handler here, as do the port's receive and transmit-empty callbacks.
DeviceLink::DeviceLink(Configurator& form, ConfigImage& image, View& view)
    : form_(form), image_(image), view_(view) {
    ControlSet& c = form_.Controls();
    if (!c.Has(linkctl::ContactIdOption)) {
        c[linkctl::ContactIdOption].checked = true;
        c[linkctl::ContactIdOption].visible = false;
    }
    c[linkctl::Progress].visible = false;
    RxBuffer.fill(0xFF);
    adas_.OnTimer = [this] { AdasTimer(); };
    // The extra timers run the same handler as the main link timer.
    for (CoreTimer& t : extra_) t.OnTimer = [this] { AdasTimer(); };
    prompt_.OnTimer = [this] { PcCodePrompt(); };
    port_.OnRxChar = [this](TAsynComm32&, int count) { OnReceive(count); };
    // State 407 waits for the port's transmit buffer to drain. The drain then moves the link to
    // 408 with a fresh receive count and a wait of 30.
    port_.OnTxEmpty = [this](TAsynComm32&) {
        if (TxCel == 407) {
            RxCount = 0;
            SequencerWait = 30;
            TxCel = 408;
        }
    };
}

// Closes a sound file that a transfer left open when the link is destroyed.
DeviceLink::~DeviceLink() {
    if (SoundFile) std::fclose(SoundFile);
}

bool DeviceLink::ContactIdOptionOn() const {
    // A missing control counts as unchecked.
    const ControlState* s = form_.Controls().Find(linkctl::ContactIdOption);
    return s && s->checked;
}

// ---------------------------------------------------------------- send path

void DeviceLink::SendRequest(int count) {
    // The count is clamped to the transmit buffer, so a negative or oversized count never reads
    // past it.
    count = std::clamp(count, 0, int(kTxBufferSize));
    // Connection type 2 sends nothing on the port. It stamps LastSendTime in milliseconds since
    // local midnight, hands the frame as hex to OnRelaySend and starts a 50-tick relay poll
    // countdown. For example, 13:05:07.250 gives 250 + 7000 + 300000 + 46800000 = 47107250.
    if (form_.ConnectionType == 2) {
        using namespace std::chrono;
        const auto now = system_clock::now();
        const std::time_t t = system_clock::to_time_t(now);
        std::tm tm{};
        localtime_r(&t, &tm);
        const long ms = long(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
        LastSendTime = ms + 1000L * tm.tm_sec + 60000L * tm.tm_min + 3600000L * tm.tm_hour;
        const std::string hex = BytesToHex(TxBuffer.data(), size_t(count));
        if (OnRelaySend) OnRelaySend(hex);
        RelayPollCountdown = 50;
        return;
    }
    // Otherwise an installed Transport takes the bytes, and without one they go to the serial
    // port.
    if (Transport) Transport(TxBuffer.data(), count);
    else port_.Write(TxBuffer.data(), count);
}

void DeviceLink::RequestByteRead() {
    // With StatusReadFlag set, the same address is read with the StatusOrLeave command instead of
    // ReadByte.
    const uint8_t c = StatusReadFlag ? cmd::StatusOrLeave : cmd::ReadByte;
    SendRequest(BuildFrame(TxBuffer, High(ByteAddress), c, Low(ByteAddress), 0));
    RxCount = 0;
}

void DeviceLink::RequestByteWrite() {
    // Bytes the device owns or that only resellers may change are passed over
    // without a request; the next byte goes out at once.
    while (BytesLeft > 0 && ByteWriteSkipped(TransferIndex, ResellerFlag)) {
        ++TransferIndex;
        --BytesLeft;
        ++ByteAddress;
        ClearReceive();
        SequencerWait = 0;
    }
    // Finishing inside the skip loop calls ByteWriteDone instead of sending.
    if (BytesLeft <= 0) {  // the skipped bytes ended the transfer
        ByteWriteDone();
        return;
    }
    SendRequest(BuildFrame(TxBuffer, High(ByteAddress), cmd::WriteByte, Low(ByteAddress), image_[size_t(TransferIndex)]));
    RxCount = 0;
}

// ---------------------------------------------------------------- helpers

void DeviceLink::ShowState() { form_.Controls().SetText(linkctl::StateLabel, "TxCel: " + std::to_string(TxCel)); }

void DeviceLink::EnableTransferButtons() {
    form_.Controls().SetEnabled(linkctl::SendButton, true);
    form_.Controls().SetEnabled(linkctl::ReadButton, true);
}

void DeviceLink::HideProgress() { form_.Controls().SetVisible(linkctl::Progress, false); }

// Ends a page transfer that hit the error limit. It returns the link to idle and the buttons to
// their usable state.
void DeviceLink::AbandonBlockTransfer() {
    EnableTransferButtons();
    HideProgress();
    TxCel = 0;
    BlockErrorCount = 0;
    SetStatus("ERROR");
    view_.Message("ERROR Communication");
}

void DeviceLink::SpeedSwitch(int threshold) {
    // The port always drops to the base rate and the retry count is cleared. Only a direct
    // connection (type 0) with firmware at or above the threshold asks the device to switch speed.
    // The callers then raise the port to 256000 on their next step (501, 1001, 1011).
    port_.SetBaudRate(BaseRate());
    RetryCount = 0;
    if (form_.ConnectionType == 0 && form_.DeviceVersion >= threshold) {
        SendRequest(BuildFrame(TxBuffer, 0x55, cmd::SpeedSwitch, 0, 0));
        RxCount = 0;
    }
}

void DeviceLink::RestoreSpeed() { port_.SetBaudRate(BaseRate()); }

void DeviceLink::SendPageRead(int page) {
    SendRequest(BuildFrame(TxBuffer, 0, cmd::PageRead, Low(page), High(page)));
    RxCount = 0;
}

void DeviceLink::SendImagePage(uint8_t b, uint8_t d, uint32_t offset) {
    SendRequest(BuildBlockFrame(TxBuffer, cmd::PageWrite, b, d, image_.Data() + offset));
    RxCount = 0;
}

// ---------------------------------------------------------------- sequencer

void DeviceLink::SequencerStep() {
    ShowState();
    // The default wait is set before the switch, so any case that sets SequencerWait overrides it:
    // 3 ticks at 256000 baud, 50 otherwise.
    SequencerWait = At256k() ? 3 : 50;
    // Demo mode drops every state without sending. A closed link keeps its state and sends
    // nothing.
    if (form_.DemoMode) {
        TxCel = 0;
        return;
    }
    if (!LinkOpen) return;

    // Both helpers reset RxCount after sending, so the answer is counted from its first byte.
    auto frame = [this](uint8_t a, uint8_t c, uint8_t b, uint8_t d) {
        SendRequest(BuildFrame(TxBuffer, a, c, b, d));
        RxCount = 0;
    };
    auto text = [this](const char* t) {
        SendRequest(BuildText(TxBuffer, t));
        RxCount = 0;
    };

    switch (TxCel) {
    // ---- device control
    case 5:
        RequestByteRead();
        break;
    case 10:
        frame(0x02, cmd::LifeSignal, 0x10, 0x01);
        TxCel = 0;
        break;
    case 20:
        // The data byte is the image byte at TransferIndex, wrapped into the image size.
        frame(0x00, cmd::ModemMode, 0x00, image_[size_t(TransferIndex) % ConfigImage::kSize]);
        SetStatus("GSM program shutdown...!");
        break;
    case 21:
        SendRequest(BuildText(TxBuffer, "AT\r"));
        RxCount = 0;
        SequencerWait = 50;
        SetStatus("GSM Route check...");
        break;
    case 70:
        frame(Low(OutputNumber), cmd::OutputTest, 0, 0);
        break;

    // ---- GSM module commands (in modem mode; the replies in ModuleTextRules)
    case 290:
        text("AT+CGSN\r");
        break;
    case 300:
        text("ATZ\r");
        break;
    case 301:
        text("AT+COLP=0\r");
        break;
    case 302:
        // Leaves modem mode; no state acts on 303, the link stays open until
        // the next command.
        SendRequest(BuildFrame(TxBuffer, 0x02, cmd::StatusOrLeave, 0x00, 0x00));
        TxCel = 303;
        break;
    case 320:
    case 321:
    case 322:
    case 323:
    case 324:
    case 325:
    case 326:
        // The module information chain 320..326 relies on FindModuleInfoStep knowing each of these
        // states. Each request gets a 20-tick wait.
        text(FindModuleInfoStep(TxCel)->request);
        SequencerWait = 20;
        break;
    case 700:
        text("AT+CNMP=13\r");
        break;
    case 710:
        text("AT+CNMP=02\r");
        break;
    // Moving to 200 makes the next step send the restart frame. The window that StartLte disabled
    // is enabled again.
    case 701:
    case 711:
    {
        // The module took the setting; the device restarts with it.
        const char* done = TxCel == 701 ? "LTE disable successful!" : "LTE enable successful!";
        TxCel = 200;
        form_.Controls().SetEnabled(linkctl::Window, true);
        view_.Message(done);
        break;
    }
    // A refused LTE setting leaves modem mode and idles, re-enabling the window.
    case 702:
    case 712:
        frame(0x02, cmd::StatusOrLeave, 0x00, 0x00);
        TxCel = 0;
        form_.Controls().SetEnabled(linkctl::Window, true);
        view_.Message("!!ERROR!!");
        break;
    case 80:
        frame(0x00, cmd::Monitor, 0x01, 0x00);
        break;
    case 81:
        frame(0x00, cmd::Monitor, 0x00, 0x00);
        break;
    // Only kStartRead and kStartDefaults act here. Marking the action used makes it run once.
    // Defaults start a full write and then ask the owner to load the default tables.
    case 98: {
        const int action = form_.StartAction;
        if (action == Configurator::kStartRead) {
            form_.StartAction = Configurator::kStartUsed;
            TxCel = 0;
            StartRead();
        } else if (action == Configurator::kStartDefaults) {
            form_.StartAction = Configurator::kStartUsed;
            TxCel = 0;
            StartWrite();
            if (OnLoadDefaultTables) OnLoadDefaultTables();
        }
        break;
    }
    case 99:
        // The version query always goes out at the base rate, whatever speed the last transfer
        // left.
        port_.SetBaudRate(BaseRate());
        frame(0x00, cmd::ReadByte, 0xFE, 0x00);
        SetStatus("GSM check");
        break;
    case 140:
        frame(0x00, cmd::BusScan, 0x0A, 0x00);
        SequencerWait = 150;
        break;
    case 180:
        frame(0x00, cmd::EraseChip, 0xFA, 0x00);
        // After the erase frame the state becomes 181, which sends the version query; TxCel stays
        // at 181 until a reply handler moves it.
        TxCel = 181;
        break;
    case 181:
        frame(0x00, cmd::ReadByte, 0xFE, 0x00);
        break;
    case 190:
        frame(0x00, cmd::Call, Low(CallNumber), High(CallNumber));
        TxCel = 0;
        break;
    case 200:
        frame(0x00, cmd::Restart, 0xAA, 0x00);
        TxCel = 0;
        break;
    case 202:
        frame(0x00, cmd::GsmFirmware, 0xFF, 0x00);
        TxCel = 0;
        break;
    case 210:
        SendRequest(BuildClockFrame(TxBuffer));
        RxCount = 0;
        SequencerWait = 20;
        break;
    // Both one-shot filled block frames return the link to idle right after sending.
    case 10001:
        SendRequest(BuildFilledBlockFrame(TxBuffer, cmd::Call, Low(Rs232Number), High(Rs232Number), 0x01));
        RxCount = 0;
        TxCel = 0;
        break;
    case 100000:
        SendRequest(BuildFilledBlockFrame(TxBuffer, cmd::PageWrite, 0x30, 0x00, 0x01));
        RxCount = 0;
        TxCel = 0;
        break;

    // ---- configuration transfers
    case 100:
        RequestByteRead();
        break;
    case 101:
        RequestByteWrite();
        // The wait drops to 0 when the skip loop already ended the transfer.
        SequencerWait = BytesLeft > 0 ? 15 : 0;
        break;
    case 102:
        // Each ContactID table page is 256 bytes of the image, addressed by index. For example,
        // index 2 sends kCidZoneTable + 512 with d = 0x02.
        SendImagePage(0x34, Low(TransferIndex), ConfigImage::kCidZoneTable + uint32_t(TransferIndex) * 256);
        SequencerWait = 50;
        break;
    case 103:
        frame(0x00, cmd::Record, Low(TransferIndex), 0x00);
        SequencerWait = 10;
        break;
    case 104:
        SendImagePage(0x35, Low(TransferIndex), ConfigImage::kServerRecords + uint32_t(TransferIndex) * 256);
        SequencerWait = 50;
        break;
    case 110:
        // Every send counts toward kBlockErrorLimit. The request still goes out on the send that
        // reaches the limit, and the transfer is abandoned right after.
        SendPageRead(TransferIndex);
        SequencerWait = 50;
        if (++BlockErrorCount >= kBlockErrorLimit) AbandonBlockTransfer();
        break;
    case 111:
        // The address byte is the low byte of TransferIndex * 16. For example, index 3 gives d =
        // 0x30 and image offset 768.
        SendImagePage(0x00, Low(TransferIndex * 16), uint32_t(TransferIndex) * 256);
        SequencerWait = 50;
        if (++BlockErrorCount >= kBlockErrorLimit) AbandonBlockTransfer();
        break;
    case 112:
    case 114:
    case 115:
        SendPageRead(TransferIndex);
        SequencerWait = 50;
        break;
    case 116:
        // The page number is split into high and low bytes. For example, index 0x123 sends b =
        // 0x01, d = 0x23 from offset 0x12300.
        SendImagePage(High(TransferIndex), Low(TransferIndex), uint32_t(TransferIndex) * 256);
        SequencerWait = 50;
        break;
    case 120:
        SendPageRead(0x60);
        SequencerWait = 50;
        break;
    case 121:
        // The new PC code (32 bytes) is written into the image scratch area first, and then that
        // area goes out as page 0x60.
        image_.WriteText(ConfigImage::kPcCodeScratchCode, NewPcCode, 32);
        TransferIndex = 0x60;
        SendImagePage(0x00, 0x60, ConfigImage::kPcCodeScratch);
        SequencerWait = 50;
        break;

    // ---- event log, signal strength history and memory service
    case 499:
        // The switch threshold for the event log is firmware 88. After a 5-tick wait the first log
        // page request follows.
        SpeedSwitch(88);
        SequencerWait = 5;
        TxCel = 500;
        break;
    case 500:
    case 501: {
        // Only the first pass sets LogPage to 4 and moves to 501, so later passes keep the page a
        // reply handler sets.
        if (TxCel == 500) {
            LogPage = 4;
            TxCel = 501;
        }
        const bool fast = form_.ConnectionType == 0 && form_.DeviceVersion >= 88;
        if (fast) port_.SetBaudRate(TBaudRate::cbr256000);
        frame(0x00, cmd::LogPage, Low(LogPage), High(LogPage));
        SequencerWait = fast ? 10 : 50;
        break;
    }
    case 510:
        // The page address is the low byte of ChartIndex plus 0x30 added to its upper bits. For
        // example, ChartIndex 0x105 gives b = 0x05, d = 0x31.
        frame(0x00, cmd::PageRead, Low(ChartIndex), Low(0x30 + (ChartIndex >> 8)));
        SequencerWait = 50;
        break;
    case 600:
        frame(0x00, cmd::ReadByte, 0x5A, 0x00);
        break;
    case 601:
        frame(0x00, cmd::ReadByte, 0x5B, 0x00);
        break;
    case 602:
        frame(0x00, cmd::Record, 0x00, Low(TransferIndex));
        SequencerWait = 10;
        break;
    case 1110:
    case 1111:
        // State 1110 fills block 0x10 and 1111 fills block 0x30, both with 0xFF; 1112 fills
        // 0x35/0x50 with 0x00.
        SendRequest(BuildFilledBlockFrame(TxBuffer, cmd::PageWrite, TxCel == 1110 ? 0x10 : 0x30, 0x00, 0xFF));
        RxCount = 0;
        SequencerWait = 50;
        break;
    case 1112:
        SendRequest(BuildFilledBlockFrame(TxBuffer, cmd::PageWrite, 0x35, 0x50, 0x00));
        RxCount = 0;
        SequencerWait = 50;
        break;

    // ---- sound transfers
    case 1000:
        // Firmware below 82 gets the legacy start with the page address and a cleared error flag
        // and counter. Newer firmware switches speed (threshold 86) and starts sending blocks
        // after 15 ticks.
        if (form_.DeviceVersion < 82) {
            frame(0x00, cmd::LegacyStart, High(PageAddress), Low(PageAddress));
            TransferError = false;
            expectedCounter_ = 0;
            SequencerWait = 50;
        } else {
            SpeedSwitch(86);
            TxCel = 1001;
            SequencerWait = 15;
        }
        break;
    case 1001:
        if (form_.DeviceVersion < 82) SoundStepLegacy();
        else SoundStepFramed();
        break;
    case 1010:
        SpeedSwitch(86);
        SequencerWait = 15;
        TxCel = 1011;
        break;
    case 1011:
        // The read-back raises the port to 256000 only when the earlier speed switch was
        // requested, i.e. connection type 0 and firmware 86 or newer.
        if (form_.ConnectionType == 0 && form_.DeviceVersion >= 86) port_.SetBaudRate(TBaudRate::cbr256000);
        SendPageRead(PageAddress);
        SequencerWait = 50;
        break;
    default:
        break;
    }
}

void DeviceLink::ContinueAfterWrite() {
    // A short write runs only the clock sync. The flag is cleared first so the next write does the
    // full table step.
    if (ShortWriteFlag) {
        ShortWriteFlag = false;
        SetStatus("Time sync in progress...");
        TxCel = 210;
        SequencerStep();
        return;
    }
    BytesLeft = 0;
    TransferIndex = 0;
    // Both table paths start from index 0. SequencerStep sends only when the link is open, and
    // otherwise leaves the state for the timer.
    if (ContactIdOptionOn()) {
        TxCel = 102;
        ProgressMax = 131;
        ProgressPosition = 3;
        SetStatus("Send all ContactID code");
        // The first table block goes out now rather than a full wait later.
        SequencerStep();
    } else {
        TxCel = 104;
        TransferIndex = 0;
        SequencerStep();
    }
}

// ---------------------------------------------------------------- sound transfers

void DeviceLink::SoundEnd(bool restoreSpeed) {
    if (SoundFile) {
        std::fclose(SoundFile);
        SoundFile = nullptr;
    }
    soundEndPending_ = false;
    TxCel = 0;
    // Only the framed path asks for the base rate back, because only it raised the speed.
    if (restoreSpeed) RestoreSpeed();
    form_.Controls().SetVisible(linkctl::SoundProgress, false);
    if (OnSoundEnd) OnSoundEnd();
}

void DeviceLink::SoundStepLegacy() {
    // The legacy path sends raw 256-byte blocks with no frame around them.
    if (soundEndPending_ || !SoundFile) {
        SoundEnd(false);
        return;
    }
    std::fill_n(TxBuffer.begin(), 256, 0xFF);
    const size_t got = std::fread(TxBuffer.data(), 1, 256, SoundFile);
    // A short read is the last block. Its last three bytes are forced to 0xFF even when the read
    // reached into them, and the 0xFF-to-0xFE replacement is skipped for it.
    if (got < 256) {
        TxBuffer[253] = TxBuffer[254] = TxBuffer[255] = 0xFF;
        SendRequest(256);
        SequencerWait = 120;
        SoundEnd(false);
        if (TransferError) view_.Message("Hibás átvitel");
        return;
    }
    if (!KeepFF) std::replace(TxBuffer.begin(), TxBuffer.begin() + 256, uint8_t(0xFF), uint8_t(0xFE));
    // A file that ends exactly at a block boundary: its last block is sent
    // and the transfer ends at the next call.
    const int next = std::fgetc(SoundFile);
    const bool atEnd = next == EOF;
    if (!atEnd) std::ungetc(next, SoundFile);
    SendRequest(256);
    SequencerWait = 120;
    // BlocksLeft reaching zero ends the transfer with a 10-tick wait, even if the file holds more
    // data.
    if (--BlocksLeft <= 0) {
        RxCount = 0;
        SequencerWait = 10;
        SoundEnd(false);
        if (TransferError) view_.Message("Hibás átvitel");
        return;
    }
    if (atEnd) soundEndPending_ = true;
}

void DeviceLink::SoundStepFramed() {
    const bool fast = form_.ConnectionType == 0 && form_.DeviceVersion >= 86;
    if (fast) port_.SetBaudRate(TBaudRate::cbr256000);
    const int wait = At256k() ? 20 : 50;
    // While RetryCount is nonzero, each call re-sends the saved frame copy and counts up. Starting
    // from 1, eight re-sends happen before the call that reaches 10 stops the upload. The error
    // names the "ALL download" text when TestChainStep is set.
    if (RetryCount != 0) {
        if (++RetryCount >= 10) {
            form_.Controls().SetVisible(linkctl::SoundProgress, false);
            TxCel = 0;
            RestoreSpeed();
            view_.Message(TestChainStep == 0 ? std::string("ERROR_WAV_UPload")
                                             : "ERROR_WAV_UPload //" + form_.Controls()["ALL download"].text);
            return;
        }
        SequencerWait = wait;
        std::copy_n(TxBuffer.begin() + kSavedFrameOffset, kBlockFrameSize, TxBuffer.begin());
        SendRequest(kBlockFrameSize);
        return;
    }
    if (soundEndPending_ || !SoundFile) {
        SoundEnd(true);
        return;
    }
    std::fill_n(TxBuffer.begin(), 263, 0xFF);
    RetryCount = 1;
    // Sound data occupies bytes 6..261 of a 0xFF-filled buffer. The frame is completed around it,
    // and a copy is kept at kSavedFrameOffset for the re-sends above.
    const size_t got = std::fread(TxBuffer.data() + 6, 1, 256, SoundFile);
    auto sendBlock = [&] {
        CompleteBlockFrame(TxBuffer, cmd::PageWrite, High(PageAddress), Low(PageAddress));
        RxCount = 0;
        SendRequest(kBlockFrameSize);
        std::copy_n(TxBuffer.begin(), kBlockFrameSize, TxBuffer.begin() + kSavedFrameOffset);
        SequencerWait = wait;
    };
    if (got < 256) {
        TxBuffer[253] = TxBuffer[254] = TxBuffer[255] = 0xFF;
        sendBlock();
        SoundEnd(true);
        if (TransferError) view_.Message("Hibás átvitel");
        else if (TestChainStep == 3) form_.Controls().SetColor("DTMF VOICE", 0x00FF00);
        else if (TestChainStep == 4) form_.Controls().SetColor("Sirena VOICE", 0x00FF00);
        if (ProgressOwner == 3) ProgressOwner = 0;
        return;
    }
    // The replacement runs before CompleteBlockFrame, so whatever that call writes afterwards
    // keeps its value.
    if (!KeepFF) std::replace(TxBuffer.begin() + 6, TxBuffer.begin() + kBlockFrameSize, uint8_t(0xFF), uint8_t(0xFE));
    const int next = std::fgetc(SoundFile);
    if (next == EOF) soundEndPending_ = true;
    else std::ungetc(next, SoundFile);
    sendBlock();
}

// ---------------------------------------------------------------- commands

void DeviceLink::StartRead() {
    form_.Controls().SetEnabled("menu:GSM test", false);
    // The image is cleared before reading except in Advanced mode, where read data lands on the
    // existing image.
    if (ModeKindOf(form_.ModeCode) != ModeKind::Advanced) image_.Clear();
    SetStatus("Data readout in progress...");
    form_.Controls().SetEnabled(linkctl::SendButton, false);
    form_.Controls().SetEnabled(linkctl::ReadButton, false);
    form_.Controls().SetVisible(linkctl::Progress, true);
    ProgressPosition = 0;
    BlockErrorCount = 0;
    // The read path depends on the device: type 'd' reads 256 records (103); firmware below 73
    // reads 1024 bytes one by one (100); newer firmware reads 8 pages (110) with a 2-tick first
    // wait.
    if (form_.DeviceType == 'd') {
        ByteAddress = 0;
        BytesLeft = 256;
        ProgressMax = 256;
        TxCel = 103;
    } else if (form_.DeviceVersion < 73) {
        ByteAddress = 0;
        BytesLeft = 1024;
        ProgressMax = 1024;
        TxCel = 100;
    } else {
        ProgressMax = 8;
        SequencerWait = 2;
        TxCel = 110;
    }
    ReturnState = 0;
    TransferIndex = 0;
    ClearReceive();
    // An open link sends the first request now (also when it was busy); a
    // closed one is opened by the next tick of the link timer, which then
    // sends at once.
    if (LinkOpen) SequencerStep();
    else SequencerWait = 0;
}

void DeviceLink::StartWrite() {
    SetStatus("Data sending in progress...");
    if (OnBeforeWrite) OnBeforeWrite();
    ClockOnlyFlag = false;
    form_.Controls().SetEnabled(linkctl::SendButton, false);
    form_.Controls().SetEnabled(linkctl::ReadButton, false);
    form_.Controls().SetVisible(linkctl::Progress, true);
    ProgressPosition = 0;
    BlockErrorCount = 0;
    // Firmware below 73 writes 1024 bytes one by one (101); newer firmware writes 26 pages (111).
    if (form_.DeviceVersion < 73) {
        ByteAddress = 0;
        BytesLeft = 1024;
        ProgressMax = 1024;
        TxCel = 101;
    } else {
        SequencerWait = 2;
        ProgressMax = 26;
        TxCel = 111;
    }
    ReturnState = 0;
    TransferIndex = 0;
    ClearReceive();
    if (LinkOpen) SequencerStep();
    else SequencerWait = 0;
}

void DeviceLink::StartIdentity(bool withMessage) {
    TxCel = 99;
    if (withMessage) VersionMessageAsked = true;
    if (LinkOpen) SequencerStep();
    else SequencerWait = 0;
    // The progress owner is set after the first send, so SequencerStep runs before ownership
    // changes.
    if (withMessage) ProgressOwner = 2;
}

void DeviceLink::StartModuleCommand(int returnState) {
    // ReturnState holds the module command's first state. Modem mode (20) always runs first.
    ReturnState = returnState;
    TxCel = 20;
    if (LinkOpen) SequencerStep();
    else SequencerWait = 0;
}

void DeviceLink::OpenModuleInfo() { ModuleInfo.Open(); }

void DeviceLink::StartModuleInfo() { StartModuleCommand(320); }

void DeviceLink::StartImei() { StartModuleCommand(290); }

void DeviceLink::StartGsmReset() { StartModuleCommand(300); }

void DeviceLink::StartLte(bool enable) {
    // The window stays disabled until one of the LTE result states (701, 702, 711, 712) enables it
    // again.
    form_.Controls().SetEnabled(linkctl::Window, false);
    StartModuleCommand(enable ? 710 : 700);
}

// The reseller flag is set when the stored company setting starts with '*'. It decides which bytes
// RequestByteWrite skips.
void DeviceLink::ReadLinkSettings() { ResellerFlag = Settings::Raw(setting::Company).rfind('*', 0) == 0; }

void DeviceLink::StartClockSync() {
    SetStatus("Time sync in progress...");
    // ClockOnlyFlag marks a sync that is not part of a full write. StartWrite clears it.
    ClockOnlyFlag = true;
    ReturnState = 0;
    TxCel = 210;
    if (LinkOpen) SequencerStep();
    else SequencerWait = 0;
}

}  // namespace morvane
