#pragma once
// A sample configuration for the simulated device: what an installed device
// could hold, so that a read shows values on the pages instead of an erased
// memory. Written from the device's memory map: the eight phone numbers, the
// SMS texts of the four inputs, the customer data and one server record.
#include "devsim/devsim.h"

namespace morvane::devsim {

// The phone numbers of the sample, number n at 256 + 16 * (n - 1).
inline constexpr const char* kSamplePhoneNumbers[8] = {
    "+36301112233", "+36209876543", "06701234567", "+36123456789",
    "0612345678",   "+36305556667", "+36703334444", "06209990000",
};

// Stores the sample into the model's memory. The door controller (type 'd')
// keeps its gate records where the configuration area would be, so it is
// left as it is.
void FillSampleConfiguration(DeviceModel& model);

}  // namespace morvane::devsim
