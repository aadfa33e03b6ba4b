#include "devsim/sample_config.h"

#include <algorithm>
#include <string>

namespace morvane::devsim {

namespace {

// A text field: the characters, then 0xFF up to the field's width (a text as
// long as the field has no terminator).
void PutText(DeviceModel& model, uint32_t address, size_t width, const std::string& text) {
    Bytes field(width, 0xFF);
    std::copy_n(text.begin(), std::min(text.size(), width), field.begin());
    model.WriteRange(address, field);
}

constexpr uint32_t kPhoneNumbers = 256;    // 8 x 16 characters
constexpr uint32_t kInputTexts = 512;      // SMS texts of inputs 1..4, 32 bytes each
constexpr uint32_t kCustomerData = 1536;   // six texts of 32 bytes
constexpr uint32_t kServerRecord = 0x350000;

}  // namespace

void FillSampleConfiguration(DeviceModel& model) {
    if (model.Read(DeviceModel::kTypeAddress) == 'd') return;
    for (uint32_t n = 0; n < 8; ++n) PutText(model, kPhoneNumbers + 16 * n, 16, kSamplePhoneNumbers[n]);

    const char* inputTexts[4] = {"Riasztas: bejarati ajto", "Riasztas: hatso ablak", "Riasztas: garazs",
                                 "Tuz jelzes"};
    for (uint32_t i = 0; i < 4; ++i) PutText(model, kInputTexts + 32 * i, 32, inputTexts[i]);

    // Customer name, installation address, the device's own number, alarm
    // panel type, communicator type, installation date.
    const char* customer[6] = {"Minta Kft.",       "1111 Budapest, Fo utca 1.", "+36301234567",
                               "Minta 8 zonas",    "Morvane GSM",               "2024.05.17"};
    for (uint32_t i = 0; i < 6; ++i) PutText(model, kCustomerData + 32 * i, 32, customer[i]);

    // Server record 0: APN, no user or password, automatic DNS, no key, the
    // monitoring station's address and port, SIA-IP over TCP through GPRS.
    Bytes server(256, 0xFF);
    model.WriteRange(kServerRecord, server);
    PutText(model, kServerRecord + 0x00, 64, "internet");
    PutText(model, kServerRecord + 0xB0, 64, "alarm.example.com");
    PutText(model, kServerRecord + 0xF0, 5, "53500");
    model.WriteRange(kServerRecord + 0xF5, Bytes{2, 1, 0, 1});  // protocol, TCP, LAN, GPRS
}

}  // namespace morvane::devsim
