/*
 * Converts between the settings model and the device's configuration image in both directions, and
 * checks a raw image before it is used. EncodeSettings first applies the model rules in
 * ApplyEncodeRules. EncodeModel then writes the table-driven fields through EncodePlain and the
 * hand-coded fields around them; the const overload does all of this on a copy of the model.
 * DecodeSettings reads the other way: endpoint texts first, table fields next, hand-coded fields
 * after them and ApplyDependencies last. FirstOutOfRange and OtherTypeProblem compare image bytes
 * with a default-built model's limits and the per-type tables, and PrepareFullWrite adjusts the
 * model and asks before a full write.
 */
#include "config/settings_codec.h"
#include "foundation/language.h"

#include <algorithm>
#include <cmath>

#include "foundation/strings.h"
#include "config/configurator.h"
#include "foundation/settings_values.h"
#include "foundation/startup.h"
#include "foundation/view.h"
#include "config/contact_id.h"
#include "config/device_charmap.h"
#include "config/door_phone.h"
#include "config/memory_map.h"

namespace morvane {

using mm::Coding;
using mm::FieldDef;

namespace {


// Types H, I, K, L, N and O have CheckBox16 cleared and RadioGroup1 reset to 0 before every
// encode.
bool ResetsGprsOptions(int t) { return TypeIsOneOf(t, "HIKLNO"); }

// The bit a control contributes: a ticked box, or a choice at index 1.
bool BitOf(const SettingControl& c) { return c.kind == ControlKind::kChoice ? c.value == 1 : c.value != 0; }

// One entry of the door-phone LED table. The choice index of TDPhone1.ComboBox1 selects the entry
// when encoding, and decoding looks the index up by an exact match of all three bytes.
struct LedColour {
    uint8_t r, g, b;
};
constexpr LedColour kLedColours[8] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                                      {0, 0, 255},   {200, 0, 150},   {0, 155, 255}, {255, 100, 0}};

// Copies the bytes as they are to consecutive offsets starting at off.
void PutBytes(ConfigImage& img, uint32_t off, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) img[off + i] = bytes[i];
}

// Plain bytes without character substitution, at most max, 0xFF after them
// when shorter.
void PutPlain(ConfigImage& img, uint32_t off, const std::string& utf8, size_t max) {
    img.WriteText(off, Utf8ToCp1250(utf8), max);
}

// Keeps the text before the first double quote. Without a quote, find returns npos and substr
// keeps the whole string; for example, ab"cd becomes ab.
std::string CutAtQuote(const std::string& s) { return s.substr(0, s.find('"')); }

// ---- The plain fields of the table ----

void EncodePlain(const SettingsModel& m, ConfigImage& img, const std::vector<FieldDef>& fields, int type) {
    // Pass 1 zeroes every byte that holds bit fields so that pass 3 can OR bits into it. Several
    // bit fields may share one offset, so they cannot each be written as a whole byte.
    for (const FieldDef& f : fields)
        if ((f.coding == Coding::kBit || f.coding == Coding::kBitNot) && !f.decodeOnly) img[f.offset] = 0;
    // Pass 2 writes whole-byte and text fields. Fixed fields take their constant arg and need no
    // control, and special fields are left to the hand-written code in EncodeModel.
    for (const FieldDef& f : fields) {
        if (f.decodeOnly) continue;
        if (f.coding == Coding::kFixed) {
            img[f.offset] = f.arg;
            continue;
        }
        if (f.coding == Coding::kSpecial) continue;
        const SettingControl& c = m.At(f.control);
        switch (f.coding) {
        case Coding::kByte:
        case Coding::kIndex:
        case Coding::kMask:
            // Only the low byte is kept; for example, a value of 300 stores 44.
            img[f.offset] = uint8_t(c.value);
            break;
        case Coding::kIndex7:
            img[f.offset] = uint8_t(c.value & 0x7F);
            break;
        case Coding::kBE16:
            mm::WriteBE16(img, f.offset, unsigned(c.value));
            break;
        case Coding::kLE16:
            mm::WriteLE16(img, f.offset, unsigned(c.value));
            break;
        case Coding::kFlag:
            // A set control stores arg and an unset one stores 0. Decoding counts only a byte
            // equal to arg as set.
            img[f.offset] = c.value != 0 ? f.arg : 0;
            break;
        case Coding::kText:
        case Coding::kTextCustomer:
        case Coding::kTextMax:
            WriteImageText(img, f.offset, c.text, f.width, type);
            break;
        default:
            break;
        }
    }
    // Pass 3 sets bit arg when the control is on, or, for kBitNot, when it is off. For example,
    // kBitNot with arg 2 and an unticked box ORs in 0x04.
    for (const FieldDef& f : fields) {
        if (f.coding != Coding::kBit && f.coding != Coding::kBitNot) continue;
        const bool on = BitOf(m.At(f.control));
        if (on != (f.coding == Coding::kBitNot)) img[f.offset] |= uint8_t(1u << f.arg);
    }
}

// Reverses EncodePlain field by field. Unlike encoding, it also visits decodeOnly fields, and each
// bit field reads only its own bit, so bytes shared by several fields need no clearing first.
void DecodePlain(ConfigImage& img, SettingsModel& m, const std::vector<FieldDef>& fields, int type) {
    for (const FieldDef& f : fields) {
        if (f.coding == Coding::kSpecial || f.coding == Coding::kFixed) continue;
        const uint8_t b = img[f.offset];
        const std::string& key = f.control;
        switch (f.coding) {
        case Coding::kByte:
        case Coding::kIndex:
        case Coding::kMask:
            m.SetValue(key, b);
            break;
        case Coding::kIndex7:
            m.SetValue(key, b & 0x7F);
            break;
        case Coding::kBE16:
            m.SetValue(key, mm::ReadBE16(img, f.offset));
            break;
        case Coding::kLE16:
            m.SetValue(key, mm::ReadLE16(img, f.offset));
            break;
        case Coding::kBit:
            m.SetValue(key, (b >> f.arg) & 1);
            break;
        case Coding::kBitNot:
            m.SetValue(key, ((b >> f.arg) & 1) ^ 1);
            break;
        case Coding::kFlag:
            m.SetValue(key, b == f.arg ? 1 : 0);
            break;
        case Coding::kText:
            // An empty field reads back as an empty text, so that it is
            // written back empty (not as a single space).
            m.SetText(key, b == 0xFF ? std::string() : ReadImageText(img, f.offset, type));
            break;
        case Coding::kTextCustomer:
            // An empty field clears the text: a value from an earlier device
            // or file must not survive into this one.
            m.SetText(key, b == 0xFF || b == 0 ? std::string() : ReadImageText(img, f.offset, type));
            break;
        case Coding::kTextMax:
            // Only kTextMax passes the field width to ReadImageText; the other text codings leave
            // the length to the reader.
            m.SetText(key, ReadImageText(img, f.offset, f.width, type));
            break;
        default:
            break;
        }
    }
}

// Returns the position of value in table, or -1 when it is absent. The first match wins.
int IndexOfValue(const int* table, int count, int value) {
    for (int i = 0; i < count; ++i)
        if (table[i] == value) return i;
    return -1;
}

}  // namespace

// ---- Context and tables ----------------------------------------------------

CodecContext MakeCodecContext(const Configurator& form, const CompanyInfo& company, bool confirmOff) {
    // The company name is carried only when the reseller flag is set, and BrandName then uses it
    // instead of the product name.
    CodecContext ctx;
    ctx.deviceType = form.DeviceType;
    ctx.deviceVersion = form.DeviceVersion;
    ctx.resellerFlag = company.ResellerFlag;
    ctx.companyName = company.ResellerFlag ? company.Name : std::string();
    ctx.productName1 = ProductNames[0];
    // Advanced mode is decided by comparing the configurator's mode code with AdvancedModeCode.
    // PrepareFullWrite skips the send question in this mode.
    ctx.advancedMode = form.ModeCode == AdvancedModeCode;
    ctx.confirmOff = confirmOff;
    return ctx;
}

// Resellers get their company name as it is. Otherwise the first product name is used, with " 4G"
// appended for type 'N' unless it already ends with it: "Name" becomes "Name 4G", while "Name 4G"
// stays unchanged.
std::string BrandName(const CodecContext& ctx) {
    if (ctx.resellerFlag) return ctx.companyName;
    std::string name = ctx.productName1;
    const std::string suffix = " 4G";
    const bool has4g = name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (ctx.deviceType == 'N' && !has4g) name += suffix;
    return name;
}

const std::array<int, 10>& ReceiveLevelTable(int deviceType, int deviceVersion) {
    static const std::array<int, 10> newI = {200, 190, 180, 170, 160, 150, 140, 135, 130, 129};
    static const std::array<int, 10> oldI = {200, 175, 170, 165, 160, 155, 150, 145, 140, 135};
    static const std::array<int, 10> others = {230, 220, 210, 200, 190, 175, 165, 150, 140, 135};
    if (deviceType == 'I') return deviceVersion > 87 ? newI : oldI;
    return others;
}

// DecodeSettings searches this table for the stored byte, so a byte from the other type's table is
// not found and the default choice stays.
const std::array<int, 11>& AlarmVoltageTable(int deviceType) {
    static const std::array<int, 11> typeN = {36, 42, 48, 55, 62, 65, 69, 72, 76, 79, 83};
    static const std::array<int, 11> others = {48, 55, 62, 65, 69, 72, 76, 79, 83, 87, 90};
    return deviceType == 'N' ? typeN : others;
}

const std::array<int, 6>& FilterTable() {
    static const std::array<int, 6> t = {0, 1, 3, 10, 60, 150};
    return t;
}

// Maps a stored filter byte back to the index of the largest FilterTable entry that is not above
// it. For example, 5 gives index 2 (entry 3) and 200 gives index 5. Byte 2 yields no index at all.
std::optional<int> FilterIndexOf(int b) {
    if (b == 0) return 0;
    if (b == 1) return 1;
    if (b == 2) return std::nullopt;
    if (b < 10) return 2;
    if (b < 60) return 3;
    if (b < 150) return 4;
    return 5;
}

// Two version/build pairs have fixed texts. Otherwise the tens and units of the version become the
// first two parts: version 87 with build 12 gives "Firmware: 8.7.12".
std::string FirmwareText(int version, int build) {
    if (version == 92 && build == 200) return "Firmware: 9.3.4 (9.2.200)";
    if (version == 92 && build == 201) return "Firmware: 9.4.9 (9.2.201)";
    return "Firmware: " + std::to_string(version / 10) + "." + std::to_string(version % 10) + "." +
           std::to_string(build);
}

// ---- Encoding ------------------------------------------------------------------

void ApplyEncodeRules(SettingsModel& m, const CodecContext& ctx) {
    if (ResetsGprsOptions(ctx.deviceType)) {
        m.SetChecked("CheckBox16", false);
        m.SetValue("RadioGroup1", 0);
    }
    m.SetChecked("checkegyeb2_3", true);
    for (const std::string& list : SettingsModel::RecipientLists()) {
        SettingControl& c = m.At(list);
        // Each recipient list keeps only the bits of its enabled items, so a recipient greyed out
        // for the current type is not written. For example, a value of 0b1011 with itemEnabled
        // 0b0011 becomes 0b0011.
        c.value &= c.itemEnabled;
    }
    // P and Q store the receive level as an index, so it is capped at 7 here and again in
    // EncodeModel.
    if (TypeIsOneOf(ctx.deviceType, "PQ") && m.Value("ComboBox16") > 7) m.SetValue("ComboBox16", 7);
}

namespace {

void EncodeModel(const SettingsModel& m, ConfigImage& img, const CodecContext& ctx) {
    const int type = ctx.deviceType;

    // SMS security code: only a code of exactly four characters, unchanged.
    if (Utf8Length(m.Text("Edit1")) == 4) {
        const std::string pc = Utf8ToCp1250(m.Text("Edit1"));
        for (uint32_t i = 0; i < 4; ++i) img[mm::kSmsCode + i] = static_cast<uint8_t>(pc[i]);
    }
    // Zeroes the area from kClearFrom to kClearEnd before the table fields are written. The span
    // from kLiftKeptFrom to kLiftKeptEnd is left out and keeps its earlier bytes.
    for (uint32_t i = mm::kClearFrom; i < mm::kClearEnd; ++i)
        if (i < mm::kLiftKeptFrom || i >= mm::kLiftKeptEnd) img[i] = 0;

    // Channel records, option bytes, single-byte settings, SMS texts (the
    // speed text at 640 first), customer data, header, time zones, profiles.
    EncodePlain(m, img, mm::ConfigAreaFields(), type);

    // Outputs.
    for (int n = 1; n <= 4; ++n) {
        // Choice indices 0 to 2 are built from mode bits, with extended left at kExtendedNone.
        // Index 3 and above store only extended = index - 2, so index 3 stores 1 with a mode byte
        // of 0, and decoding turns 1 back into 3.
        const int index = m.Value(NumberedName("ComboKi", n));
        uint8_t mode = 0;
        uint8_t extended = mm::kExtendedNone;
        if (index < 3) {
            if (index == 1) mode |= mm::kModeBistable;
            if (m.Checked(NumberedName("CheckBox2KI", n))) mode |= mm::kModeOnAlarm;
            if (m.Checked(NumberedName("CheckBox1KI", n))) mode |= mm::kModeOnCall;
            // The caller-id bit is stored inverted: a ticked CheckBox3KI leaves kModeNoCallerId
            // clear.
            if (!m.Checked(NumberedName("CheckBox3KI", n))) mode |= mm::kModeNoCallerId;
            if (index == 2) mode |= mm::kModeArmedState;
            if (n == 1 && m.Checked("CheckBox5KI1")) mode |= mm::kModeSmsOnChange;
        } else {
            extended = uint8_t(index - 2);
        }
        img[mm::OutputModeOffset(n)] = mode;
        img[mm::OutputExtendedOffset(n)] = extended;
        // The time comes from m.OutputTime, not from the SpinKI control. Decoding fills both from
        // the same two bytes.
        mm::WriteBE16(img, mm::OutputTimeOffset(n), unsigned(m.OutputTime[size_t(n - 1)]));
    }
    // OtherTypeProblem reports a 1 at this offset for any type other than K.
    if (type == 'K') img[mm::kTypeKMarker] = 1;

    // Door-phone LED colour.
    const int led = m.Value("TDPhone1.ComboBox1");
    // An index outside 0..7, such as no choice, leaves the three LED bytes as they were.
    if (led >= 0 && led < 8) {
        img[mm::kDoorLed] = kLedColours[led].r;
        img[mm::kDoorLed + 1] = kLedColours[led].g;
        img[mm::kDoorLed + 2] = kLedColours[led].b;
    }
    // Heartbeat.
    img[mm::kHeartbeatDays] = m.Checked("CheckBox11") ? uint8_t(m.Value("SpinEdit1")) : 0;
    const int hour = m.Value("SpinEdit2");
    // The hour is stored as two ASCII digits; hour 7 gives '0' and '7'.
    img[mm::kHeartbeatHour] = uint8_t(hour / 10 + '0');
    img[mm::kHeartbeatHour + 1] = uint8_t(hour % 10 + '0');
    // The value is stored plus one, and decoding subtracts one modulo 256, so a stored 0 reads
    // back as 255.
    img[mm::kHeartbeatFirst] = uint8_t(m.Value("SpinEdit3") + 1);
    // Automatic opening and closing.
    img[mm::kAutoOpen] = m.Checked("AUTOOPEN") ? uint8_t(128 + m.Value("SpinEdit19")) : 0;
    img[mm::kAutoClose] = m.Checked("AUTOCLOSE") ? uint8_t(128 + m.Value("SpinEdit20")) : 0;
    // SMS forwarding.
    img[mm::kForwarding] = m.Checked("CheckEgyeb2") ? uint8_t(m.Value("ComboBox11")) : 255;
    // Daily SMS limit: 0 on the page means no limit.
    img[mm::kSmsDailyLimit] = m.Value("SMSnap") == 0 ? 255 : uint8_t(m.Value("SMSnap"));
    // Stored minus one as a little-endian 16-bit value; decoding adds the one back.
    mm::WriteLE16(img, mm::kGpsStamp, unsigned(m.Value("GPSstampALL") - 1));
    // Input filter.
    const int filter = m.Value("ComboBox12");
    // The choice index picks the byte from FilterTable. A negative index, meaning no choice,
    // stores kFilterNoChoice.
    img[mm::kInputFilter] = uint8_t(filter >= 0 ? FilterTable()[size_t(filter)] : kFilterNoChoice);
    // Receive level.
    const int rx = m.Value("ComboBox16");
    img[mm::kRxLevel] = uint8_t(rx >= 0 ? ReceiveLevelTable(type, ctx.deviceVersion)[size_t(rx)] : kRxLevelNoChoice);
    // For P and Q, the table byte just written is overwritten with the choice index itself, capped
    // at 7.
    if (TypeIsOneOf(type, "PQ")) img[mm::kRxLevel] = uint8_t(std::min(rx, 7));
    // Alarm voltage.
    const int volt = m.Value("ComboBox20");
    img[mm::kAlarmVoltage] = uint8_t(volt >= 0 ? AlarmVoltageTable(type)[size_t(volt)] : kAlarmVoltageNoChoice);
    // Line voltage and transmit level.
    img[mm::kLineVoltage] = uint8_t(m.Value("VFESZ") * 10 / 15);
    // Stored as the choice index plus one; decoding subtracts the one.
    img[mm::kTxLevel] = uint8_t(m.Value("ComboBox17") + 1);
    // BUS set points.
    for (int i = 0; i < SettingsModel::kBusChannels; ++i)
        img[mm::kBusSetPoints + uint32_t(i)] = uint8_t(std::lround(m.SetPoint[size_t(i)]) & 0xFF);
    // Phone numbers: digits and "+" up to the first other character, which
    // stores the terminator (a full number puts it into the next field).
    for (int n = 1; n <= 8; ++n) {
        // Copies at most 17 bytes from PhoneOffset(n). The first character that is not a digit or
        // '+', including the end of the text, becomes 0xFF and ends the copy; for example, "+3630
        // 12" stores "+3630" followed by 0xFF.
        const std::string& t = m.Text(NumberedName("MaskEdit", n));
        const uint32_t off = mm::PhoneOffset(n);
        for (size_t i = 0; i <= 16; ++i) {
            const char ch = i < t.size() ? t[i] : '\0';
            if ((ch >= '0' && ch <= '9') || ch == '+') {
                img[off + i] = uint8_t(ch);
            } else {
                img[off + i] = 0xFF;
                break;
            }
        }
    }
    // Written through PutPlain, so the device character mapping of WriteImageText does not apply
    // to the brand name.
    PutPlain(img, mm::kBrandName, BrandName(ctx), mm::kBrandNameSize);
    // Power profiles: the switching modes and the GPS period.
    for (int p = 0; p < mm::kPowerProfileCount; ++p) {
        const uint32_t o = mm::PowerProfileOffset(p);
        const int gps = m.Value(mm::PowerProfileControl(p, 2));
        const int gsm = m.Value(mm::PowerProfileControl(p, 4));
        // A GPS period of 0 gives mode 3, 1 to 255 gives mode 2, and anything above 255 gives mode
        // 0 with only the low byte kept as the period. So 256 stores period 0 with mode 0, which
        // decoding turns back into 256 for profile 0 only.
        img[o + mm::kPpGpsMode] = gps == 0 ? 3 : gps <= 255 ? 2 : 0;
        // The GSM mode is 3 for a value of 0 and 2 for any other value.
        img[o + mm::kPpGsmMode] = gsm == 0 ? 3 : 2;
        img[o + mm::kPpGpsPeriod] = uint8_t(gps);
    }
    // The Contact ID tables are written here. The Contact ID block is written at the very end,
    // after the station numbers.
    EncodeContactId(m.Cid, img, CidParts::kTables);
    // Server records.
    EncodePlain(m, img, mm::ServerRecordFields(), type);
    for (int s = 0; s < 4; ++s) {
        const uint32_t o = mm::ServerOffset(s);
        const int c = s + 1;
        const std::pair<uint32_t, std::string> choices[] = {
            {mm::kSrvDns1, NumberedName("DNS1_", c)}, {mm::kSrvDns2, NumberedName("DNS2_", c)}, {mm::kSrvKey, NumberedName("KULCS", c)}};
        for (const auto& [field, key] : choices) {
            // A choice value of 1 stores a single 0xFF at the start of the field; any other value
            // stores the control's text, at most 16 bytes.
            if (m.Value(key) == 1)
                img[o + field] = 0xFF;
            else
                WriteImageText(img, o + field, m.Text(key), 16, type);
        }
        const int prot = m.Value(NumberedName("PROT", c));
        // Protocol 0 is stored as 255, and decoding maps both 0 and 255 back to 0.
        img[o + mm::kSrvProtocol] = prot == 0 ? 255 : uint8_t(prot);
        // UDPTCP choice 0 stores 1 and any other choice stores 0; decoding inverts this.
        img[o + mm::kSrvTcp] = m.Value(NumberedName("UDPTCP", c)) == 0 ? 1 : 0;
    }
    // Host endpoint command (over the speed text).
    img[mm::kHostCommand] = 0x22;
    PutBytes(img, WriteImageText(img, mm::kHostName, m.Text("Edit10"), mm::kHostNameMax, type), mm::kHostTail);
    // Transport endpoint command.
    PutBytes(img, mm::kTransportCommand, mm::kTransportHead);
    PutBytes(img, WriteImageText(img, mm::kTransportAddress, m.Text("Edit11"), mm::kTransportAddressMax, type),
             mm::kTransportTail);
    // Monitoring station numbers, as typed; at most 16 characters so that
    // the second number and the SMS header after it stay intact.
    PutPlain(img, mm::kStation1, m.Text("TAV1"), 16);
    PutPlain(img, mm::kStation2, m.Text("TAV2"), 16);
    EncodeContactId(m.Cid, img, CidParts::kBlock);
}

}  // namespace

// Changes the caller's model through ApplyEncodeRules before encoding, so the pages show the
// adjusted values afterwards.
void EncodeSettings(SettingsModel& model, ConfigImage& image, const CodecContext& ctx) {
    ApplyEncodeRules(model, ctx);
    EncodeModel(model, image, ctx);
}

// Works on a copy, so the changes made by ApplyEncodeRules never reach the caller's model.
void EncodeSettings(const SettingsModel& model, ConfigImage& image, const CodecContext& ctx) {
    SettingsModel copy = model;
    EncodeSettings(copy, image, ctx);
}

// ---- Decoding ----------------------------------------------------------------

void DecodeSettings(ConfigImage& img, SettingsModel& m, const CodecContext& ctx) {
    const int type = ctx.deviceType;

    // Phone numbers are read raw, without the device character mapping.
    for (int n = 1; n <= 8; ++n) m.SetText(NumberedName("MaskEdit", n), ReadImageRaw(img, mm::PhoneOffset(n)));
    // Endpoint commands first: the speed and lift texts share their bytes,
    // and reading those texts writes the bytes back in PC form, which must
    // not be mapped a second time.
    m.SetText("Edit10", CutAtQuote(ReadImageText(img, mm::kHostName, mm::kHostNameMax, type)));
    m.SetText("Edit11", CutAtQuote(ReadImageText(img, mm::kTransportAddress, mm::kTransportAddressMax, type)));
    // ComboBox14 becomes 1 only when both endpoint texts equal the service preset exactly.
    m.SetValue("ComboBox14", m.Text("Edit10") == ServiceEndpointPreset::kHost &&
                                     m.Text("Edit11") == ServiceEndpointPreset::kAddress
                                 ? 1
                                 : 0);
    DecodePlain(img, m, mm::ConfigAreaFields(), type);
    // The recipient list captions are refreshed as soon as the phone numbers and table fields are
    // in the model.
    m.RefreshRecipientLists();

    // Heartbeat. The first-day value is read back as well (stored plus one),
    // so that a read and a write leave it as the device had it.
    m.SetChecked("CheckBox11", img[mm::kHeartbeatDays] != 0);
    m.SetValue("SpinEdit1", img[mm::kHeartbeatDays]);
    m.SetValue("SpinEdit2", 10 * (img[mm::kHeartbeatHour] - '0') + (img[mm::kHeartbeatHour + 1] - '0'));
    m.SetValue("SpinEdit3", (img[mm::kHeartbeatFirst] + 255) % 256);

    // Temperature limits.
    const std::pair<const char*, const char*> limits[] = {{"hkompmax", "SpinEdit6"}, {"hkompmin", "SpinEdit7"}};
    const uint32_t limitOffsets[] = {mm::kTempMax, mm::kTempMin};
    for (int i = 0; i < 2; ++i) {
        const uint8_t b = img[limitOffsets[i]];
        // A limit counts as on only when ComboBox13 is not 0 and its byte is not 255. Otherwise
        // the box is cleared and the value set to 0.
        const bool on = m.Value("ComboBox13") != 0 && b != 255;
        m.SetChecked(limits[i].first, on);
        m.SetValue(limits[i].second, on ? b : 0);
    }

    // Automatic opening and closing.
    m.SetChecked("AUTOOPEN", img[mm::kAutoOpen] != 0);
    // The low seven bits are the hour. The box is ticked for any non-zero byte, even one without
    // bit 7.
    m.SetValue("SpinEdit19", img[mm::kAutoOpen] & 0x7F);
    m.SetChecked("AUTOCLOSE", img[mm::kAutoClose] != 0);
    m.SetValue("SpinEdit20", img[mm::kAutoClose] & 0x7F);

    // Line voltage and alarm voltage.
    // Rounded up, so that an odd byte is written back as it was read.
    m.SetValue("VFESZ", (img[mm::kLineVoltage] * 15 + 9) / 10);
    // Choice 6 is the fallback when the stored byte is not in this type's table.
    m.SetValue("ComboBox20", 6);
    const auto& volts = AlarmVoltageTable(type);
    const int voltIndex = IndexOfValue(volts.data(), int(volts.size()), img[mm::kAlarmVoltage]);
    if (voltIndex >= 0) m.SetValue("ComboBox20", voltIndex);

    // SMS forwarding.
    if (img[mm::kForwarding] == 255) {
        m.SetChecked("CheckEgyeb2", false);
    } else {
        m.SetChecked("CheckEgyeb2", true);
        m.SetValue("ComboBox11", img[mm::kForwarding]);
        // ComboBox11 and ForwardingTarget are updated only when forwarding is on. When it is off,
        // both keep their earlier values.
        m.ForwardingTarget = m.Value("ComboBox11");
    }

    // Input filter; the byte 2 leaves the choice as it is.
    if (auto f = FilterIndexOf(img[mm::kInputFilter])) m.SetValue("ComboBox12", *f);

    // SMS security code: the four bytes as they are.
    std::string code;
    // All four bytes are taken as they are, erased ones included, then converted from CP1250.
    for (uint32_t i = 0; i < 4; ++i) code += char(img[mm::kSmsCode + i]);
    m.SetText("Edit1", Cp1250ToUtf8(code));

    // Server records.
    DecodePlain(img, m, mm::ServerRecordFields(), type);
    for (int s = 0; s < 4; ++s) {
        const uint32_t o = mm::ServerOffset(s);
        const int c = s + 1;
        const uint8_t prot = img[o + mm::kSrvProtocol];
        m.SetValue(NumberedName("PROT", c), prot == 0 || prot == 255 ? 0 : prot);
        m.SetValue(NumberedName("UDPTCP", c), img[o + mm::kSrvTcp] == 1 ? 0 : 1);
        const std::pair<uint32_t, std::string> choices[] = {
            {mm::kSrvDns1, NumberedName("DNS1_", c)}, {mm::kSrvDns2, NumberedName("DNS2_", c)}, {mm::kSrvKey, NumberedName("KULCS", c)}};
        for (const auto& [field, key] : choices) {
            const std::string t = ReadImageText(img, o + field, 16, type);
            // An empty field (0xFF) is "AUTO" / "OFF" as well as a single space.
            if (t == " " || t.empty())
                m.SetValue(key, 1);
            else
                m.SetText(key, t);
        }
    }


    // Outputs.
    for (int n = 1; n <= 4; ++n) {
        const uint8_t mode = img[mm::OutputModeOffset(n)];
        const uint8_t ext = img[mm::OutputExtendedOffset(n)];
        int index;
        // An extended byte of 0 or 255 means a basic type chosen by the mode bits, with the
        // armed-state bit taking precedence over bistable. Any other extended byte gives index ext
        // + 2.
        if (ext != 0 && ext != 255) {
            index = ext + 2;
        } else {
            index = (mode & mm::kModeBistable) ? 1 : 0;
            if (mode & mm::kModeArmedState) index = 2;
        }
        m.SetValue(NumberedName("ComboKi", n), index);
        m.SetChecked(NumberedName("CheckBox2KI", n), mode & mm::kModeOnAlarm);
        m.SetChecked(NumberedName("CheckBox1KI", n), mode & mm::kModeOnCall);
        m.SetChecked(NumberedName("CheckBox3KI", n), !(mode & mm::kModeNoCallerId));
        if (n == 1) {
            m.SetChecked("CheckBox5KI1", mode & mm::kModeSmsOnChange);
            m.SetValue("KI1SECMIN", 0);
        }
        const int seconds = mm::ReadBE16(img, mm::OutputTimeOffset(n));
        m.SetValue(NumberedName("SpinKI", n), seconds);
        // SpinKI and OutputTime get the same seconds, because the encoder writes the time from
        // OutputTime.
        m.OutputTime[size_t(n - 1)] = seconds;
        // The type rule without the device clamp: a type the device holds is
        // shown and written back as it is.
        m.SetOutputType(n, m.Value(NumberedName("ComboKi", n)), type, false);
    }

    m.SetValue("GPSstampALL", mm::ReadLE16(img, mm::kGpsStamp) + 1);
    m.SetValue("SMSnap", img[mm::kSmsDailyLimit]);

    // Firmware identification.
    m.FirmwareInfo.version = img[mm::kFirmwareVersion];
    // An erased build byte reads as build 0.
    m.FirmwareInfo.build = img[mm::kFirmwareBuild] == 255 ? 0 : img[mm::kFirmwareBuild];
    m.FirmwareInfo.text = FirmwareText(m.FirmwareInfo.version, m.FirmwareInfo.build);

    // Power profiles: the GPS period (profile 0 stores 256 as 0 with the mode
    // byte 0, which reads back as 256).
    for (int p = 0; p < mm::kPowerProfileCount; ++p) {
        const uint32_t o = mm::PowerProfileOffset(p);
        const bool off = p == 0 && img[o + mm::kPpGpsPeriod] == 0 && img[o + mm::kPpGpsMode] == 0;
        m.SetValue(mm::PowerProfileControl(p, 2), off ? 256 : img[o + mm::kPpGpsPeriod]);
    }

    DecodeContactId(img, m.Cid, CidParts::kAll);
    m.SetText("TAV1", ReadImageRaw(img, mm::kStation1));
    m.SetText("TAV2", ReadImageRaw(img, mm::kStation2));

    // Levels. The receive level reads back through the table it was stored
    // with (the version is the one just read).
    m.SetValue("ComboBox17", img[mm::kTxLevel] - 1);
    const int rxByte = img[mm::kRxLevel];
    // P and Q store the choice index itself, so it is taken over directly.
    if (TypeIsOneOf(type, "PQ")) {
        m.SetValue("ComboBox16", rxByte);
    } else {
        // The table is chosen by the firmware version just decoded, not by ctx.deviceVersion. The
        // loop keeps the highest index whose entry is at least the byte. In the shared table, byte
        // 215 matches 230 and 220 and gives 1; a byte above the first entry leaves -1.
        const auto& table = ReceiveLevelTable(type, m.FirmwareInfo.version);
        int rx = -1;
        for (int i = 0; i < int(table.size()); ++i)
            if (table[size_t(i)] >= rxByte) rx = i;
        m.SetValue("ComboBox16", rx);
    }

    // Each BUS set point is read back as a whole byte.
    for (int i = 0; i < SettingsModel::kBusChannels; ++i) m.SetPoint[size_t(i)] = img[mm::kBusSetPoints + uint32_t(i)];

    // The door-phone editor's copies and its own bytes.
    for (int n = 1; n <= 8; ++n) m.SetText(NumberedName("TDPhone1.MaskEdit", n), m.Text(NumberedName("MaskEdit", n)));
    // The door-phone editor keeps its own copies of these controls under "TDPhone1.". They are
    // copied from the main controls after those have been decoded.
    m.SetValue("TDPhone1.SpinEdit4", m.Value("SpinEdit4"));
    m.SetValue("TDPhone1.SpinEdit18", m.Value("SpinEdit18"));
    m.SetChecked("TDPhone1.CheckEgyeb2", m.Checked("CheckEgyeb2"));
    m.SetValue("TDPhone1.ComboBox11", m.Value("ComboBox11"));
    m.SetText("TDPhone1.Edit1", m.Text("Edit1"));
    m.SetValue("TDPhone1.SpinKI1", m.Value("SpinKI1"));
    m.SetValue("TDPhone1.SpinKI2", m.Value("SpinKI2"));
    for (const char* k : {"CheckBox1KI1", "CheckBox1KI2", "CheckBox3KI1", "CheckBox3KI2"})
        m.SetChecked(std::string("TDPhone1.") + k, m.Checked(k));
    // The LED choice is found by an exact match of all three bytes, and the last matching entry
    // wins. With no match, the choice keeps its previous value.
    for (int i = 0; i < 8; ++i) {
        const LedColour& c = kLedColours[i];
        if (img[mm::kDoorLed] == c.r && img[mm::kDoorLed + 1] == c.g && img[mm::kDoorLed + 2] == c.b)
            m.SetValue("TDPhone1.ComboBox1", i);
    }
    doorphone::TakeDecoded(m);

    // Dependencies run last, once every control holds its decoded value.
    m.ApplyDependencies(type);
}

// ---- Checks -----------------------------------------------------------------------

namespace {

// True when all width bytes are 0xFF. A width of 0 also counts as erased.
bool Erased(const ConfigImage& img, uint32_t offset, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i)
        if (img[offset + i] != 0xFF) return false;
    return true;
}

ImageProblem Problem(const SettingsModel& m, const std::string& key, uint32_t offset, int value, std::string why) {
    return {m.At(key).page, key, offset, value, std::move(why)};
}

std::string Range(int lo, int hi) { return "outside " + std::to_string(lo) + ".." + std::to_string(hi); }

template <size_t N>
bool InTable(const std::array<int, N>& table, int value) {
    return std::find(table.begin(), table.end(), value) != table.end();
}

}  // namespace

// Limits come from a model built by its default constructor, so the design limits apply, not the
// user's current values.
std::optional<ImageProblem> FirstOutOfRange(const ConfigImage& img) {
    static const SettingsModel design;
    std::vector<ImageProblem> found;
    for (const auto* fields : {&mm::ConfigAreaFields(), &mm::ServerRecordFields()}) {
        for (const FieldDef& f : *fields) {
            // Decode-only fields, fields without a control and fully erased fields are not
            // checked. Only the byte, index and 16-bit codings reach the range test; every other
            // coding skips the field.
            if (f.decodeOnly || f.control.empty() || Erased(img, f.offset, f.width)) continue;
            int v = 0;
            switch (f.coding) {
            case Coding::kByte:
            case Coding::kIndex:
                v = img[f.offset];
                break;
            case Coding::kIndex7:
                v = img[f.offset] & 0x7F;
                break;
            case Coding::kBE16:
                v = int(mm::ReadBE16(img, f.offset));
                break;
            case Coding::kLE16:
                v = int(mm::ReadLE16(img, f.offset));
                break;
            default:
                continue;
            }
            const SettingControl& c = design.At(f.control);
            if (c.kind == ControlKind::kChoice || c.kind == ControlKind::kEditChoice) {
                // 255: no choice.
                if (v >= int(c.items.size()) && !(f.coding == Coding::kIndex && v == 255))
                    found.push_back(Problem(design, f.control, f.offset, v, Range(0, int(c.items.size()) - 1)));
            } else if (c.kind == ControlKind::kSpin && (v < c.minValue || v > c.maxValue)) {
                found.push_back(Problem(design, f.control, f.offset, v, Range(c.minValue, c.maxValue)));
            }
            // Once a problem is found, the rest of this field list is skipped. The next list and
            // the rule checks below still run.
            if (!found.empty()) break;
        }
    }
    // The settings of the codec's own rules.
    for (int n = 1; n <= 4; ++n) {
        const uint32_t at = mm::OutputExtendedOffset(n);
        const int ext = img[at];
        // The extended byte must map to an existing output type item, so ext + 2 must be a valid
        // item index.
        if (ext != 0 && ext != 255 && ext + 2 >= int(OutputTypeItems().size()))
            found.push_back(Problem(design, NumberedName("ComboKi", n), at, ext,
                                    Range(1, int(OutputTypeItems().size()) - 3) + ", 0 or 255"));
    }
    if (const int b = img[mm::kForwarding]; b != 255 && b > 7)
        found.push_back(Problem(design, "ComboBox11", mm::kForwarding, b, Range(0, 7) + " or 255"));
    if (const int b = img[mm::kTxLevel]; b != 255 && b > int(design.At("ComboBox17").items.size()))
        found.push_back(Problem(design, "ComboBox17", mm::kTxLevel, b,
                                Range(0, int(design.At("ComboBox17").items.size())) + " or 255"));
    // Two non-erased bytes must be ASCII digits forming an hour from 00 to 23. The reported value
    // packs both bytes, the first one high.
    if (!Erased(img, mm::kHeartbeatHour, 2)) {
        const int hi = img[mm::kHeartbeatHour], lo = img[mm::kHeartbeatHour + 1];
        const bool digits = hi >= '0' && hi <= '9' && lo >= '0' && lo <= '9';
        if (!digits || (hi - '0') * 10 + (lo - '0') > 23)
            found.push_back(Problem(design, "SpinEdit2", mm::kHeartbeatHour, hi << 8 | lo, "not an hour 00..23"));
    }
    for (const auto& [at, key] : {std::pair{mm::kAutoOpen, "SpinEdit19"}, std::pair{mm::kAutoClose, "SpinEdit20"}})
        if (const int b = img[at]; b != 0 && b != 255 && (b & 0x7F) > 23)
            found.push_back(Problem(design, key, at, b, "not 0 or 128 + an hour 0..23"));
    // The byte is converted the way DecodeSettings converts it and checked against VFESZ's limits.
    // The reported range is the range of bytes that map inside those limits.
    if (const int b = img[mm::kLineVoltage]; b != 255) {
        const int volts = (b * 15 + 9) / 10;
        const SettingControl& c = design.At("VFESZ");
        if (volts < c.minValue || volts > c.maxValue)
            found.push_back(Problem(design, "VFESZ", mm::kLineVoltage, b,
                                    Range((c.minValue * 10 + 14) / 15, c.maxValue * 10 / 15)));
    }
    // Here the byte only has to appear in either type's table; OtherTypeProblem checks it against
    // the device's own table.
    if (const int b = img[mm::kAlarmVoltage];
        b != 255 && !InTable(AlarmVoltageTable('N'), b) && !InTable(AlarmVoltageTable('H'), b))
        found.push_back(Problem(design, "ComboBox20", mm::kAlarmVoltage, b, "not a value of the voltage table"));
    if (found.empty()) return std::nullopt;
    // Of all problems found, the one at the lowest image offset is returned.
    return *std::min_element(found.begin(), found.end(),
                             [](const ImageProblem& a, const ImageProblem& b) { return a.offset < b.offset; });
}

// Looks for bytes that are valid in general but belong to another device type. Only the first
// problem is returned, checked in the order receive level, alarm voltage, then the K marker.
std::optional<ImageProblem> OtherTypeProblem(const ConfigImage& img, int type) {
    static const SettingsModel design;
    const auto typeName = [](int t) { return std::string(1, char(t)); };
    if (const int b = img[mm::kRxLevel]; b != 255) {
        const bool indexTypes = TypeIsOneOf(type, "PQ");
        // P and Q store indexes up to 9, while other types store table bytes. A byte on the wrong
        // side of 9 is reported as the other kind.
        if (indexTypes && b > 9)
            return Problem(design, "ComboBox16", mm::kRxLevel, b, "a level only types other than P and Q store");
        if (!indexTypes && b <= 9)
            return Problem(design, "ComboBox16", mm::kRxLevel, b, "an index only types P and Q store");
    }
    if (const int b = img[mm::kAlarmVoltage]; b != 255 && !InTable(AlarmVoltageTable(type), b))
        return Problem(design, "ComboBox20", mm::kAlarmVoltage, b,
                       type == 'N' ? "a value only types other than N store" : "a value only type N stores");
    if (type != 'K' && img[mm::kTypeKMarker] == 1)
        return ImageProblem{"", "", mm::kTypeKMarker, 1, "the mark of type K, not of type " + typeName(type)};
    return std::nullopt;
}

// ---- Full-write preparation ------------------------------------------------------

bool PrepareFullWrite(SettingsModel& m, const CodecContext& ctx, View& view, std::string* statusText) {
    // These model changes happen before the question is asked, so they remain even when the user
    // declines and false is returned.
    m.SetChecked("CheckEgyeb5", false);
    m.SetChecked("CheckBox11", m.Mask("SMSst11") != 0);
    m.ApplyDependencies(ctx.deviceType);
    // The send question is skipped in advanced mode or when confirmations are off.
    if (!ctx.advancedMode && !ctx.confirmOff && !view.Confirm(MessageText(Msg::SendQuestion))) return false;
    if (ctx.deviceType == 'Q') {
        // For Q, servers 2 and 4 take the APN name, key, protocol and UDP/TCP choice of servers 1
        // and 3.
        for (const auto& [from, to] : {std::pair{1, 2}, std::pair{3, 4}}) {
            for (const char* base : {"APNNAME", "KULCS"}) {
                SettingControl& dst = m.At(NumberedName(base, to));
                const SettingControl& src = m.At(NumberedName(base, from));
                dst.value = src.value;
                dst.text = src.text;
            }
            m.SetValue(NumberedName("PROT", to), m.Value(NumberedName("PROT", from)));
            m.SetValue(NumberedName("UDPTCP", to), m.Value(NumberedName("UDPTCP", from)));
        }
    }
    // N keeps a protocol only on server 1, caps the transmit choice at 7 and caps the receive
    // choice at 4.
    if (ctx.deviceType == 'N') {
        for (int s = 2; s <= 4; ++s) m.SetValue(NumberedName("PROT", s), 0);
        if (m.Value("ComboBox17") > 7) m.SetValue("ComboBox17", 7);
        if (m.Value("ComboBox16") > 4) m.SetValue("ComboBox16", 4);
    }
    // The status text is set only when a pointer is given.
    if (statusText) *statusText = MessageText(Msg::SendingRunning);
    m.RefreshRecipientLists();
    return true;
}

}  // namespace morvane
