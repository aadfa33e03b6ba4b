/*
 * Works out which units a full read or a full write moves and under which request state, from the
 * device type, the firmware version and two options. Each order is a list of phases built from
 * ranges of page numbers, byte addresses or record numbers, in the order they are to run.
 */
#include "link/device_memory.h"

#include <algorithm>

namespace morvane {

namespace {

// Half-open range [first, end) taken by step; it is empty when first >= end. Range(0, 128, 16)
// gives 0, 16, ..., 112, the eight configuration page numbers.
std::vector<int> Range(int first, int end, int step = 1) {
    std::vector<int> v;
    for (int i = first; i < end; i += step) v.push_back(i);
    return v;
}

// Pages 0x3400 to 0x347F, 128 in all, under the given state.
TransferPhase ContactIdPhase(int txCel) { return {txCel, Range(MemoryLayout::kCidFirstPage, MemoryLayout::kCidEndPage)}; }

}  // namespace

// Indexes 75, 254 and 255 are always skipped, and 384..399 are skipped unless the reseller flag is
// set. So writes for versions below 73 send 1005 of the 1024 byte addresses, or 1021 with the
// flag.
bool ByteWriteSkipped(int index, bool resellerFlag) {
    if (index == 75 || index == 254 || index == 255) return true;
    return !resellerFlag && index >= 384 && index <= 399;
}

std::vector<TransferPhase> FullReadOrder(const TransferOptions& o) {
    std::vector<TransferPhase> phases;
    // Type 'd' returns before the version test, with one phase of 256 record numbers.
    if (o.deviceType == 'd') {
        phases.push_back({103, Range(0, MemoryLayout::kDoorRecordCount)});
        return phases;
    }
    if (o.deviceVersion < 73) {
        phases.push_back({100, Range(0, MemoryLayout::kByteAreaSize)});
        return phases;
    }
    // Only the types listed in HIJKLNOPQ read past the configuration pages; for them the last
    // phase holds 20 pages, 0x3500..0x3503 and 0x3540..0x354F.
    phases.push_back({110, Range(0, 8 * 16, 16)});
    if (!TypeIsOneOf(o.deviceType, "HIJKLNOPQ")) return phases;
    if (TypeIsOneOf(o.deviceType, "JQ") && o.contactIdOption) phases.push_back(ContactIdPhase(112));
    std::vector<int> second = Range(MemoryLayout::kServerFirstPage, MemoryLayout::kServerLastReadPage + 1);
    for (int p : Range(MemoryLayout::kBusFirstPage, MemoryLayout::kBusLastPage + 1)) second.push_back(p);
    phases.push_back({114, second});
    return phases;
}

std::vector<TransferPhase> FullWriteOrder(const TransferOptions& o) {
    std::vector<TransferPhase> phases;
    // The write list runs one server page further than the read, to 0x3504, giving 5 server pages
    // plus 16 BUS pages, 21 in all.
    std::vector<int> second = Range(MemoryLayout::kServerFirstPage, MemoryLayout::kServerLastWritePage + 1);
    for (int p : Range(MemoryLayout::kBusFirstPage, MemoryLayout::kBusLastPage + 1)) second.push_back(p);
    if (o.deviceVersion < 73) {
        std::vector<int> addresses;
        for (int i = 0; i < int(MemoryLayout::kByteAreaSize); ++i)
            if (!ByteWriteSkipped(i, o.resellerFlag)) addresses.push_back(i);
        phases.push_back({101, addresses});
        if (TypeIsOneOf(o.deviceType, "JPQ")) phases.push_back(ContactIdPhase(102));
    } else {
        std::vector<int> pages;
        for (int k = 0; k < int(MemoryLayout::kConfigPages); ++k) pages.push_back(ConfigPageNumber(k));
        phases.push_back({111, pages});
        // For Q with the option, the Contact ID phase comes after 104; for J it takes 104's place.
        if (TypeIsOneOf(o.deviceType, "GHIKLNOQ")) {
            phases.push_back({104, second});
            if (o.deviceType == 'Q' && o.contactIdOption) phases.push_back(ContactIdPhase(102));
        } else if (o.deviceType == 'J') {
            if (o.contactIdOption) phases.push_back(ContactIdPhase(102));
            else phases.push_back({104, second});
        }
        // Other types end the page write by starting the clock setting on its own.
    }
    // Every write order, whichever branch ran, ends with the empty clock phase.
    phases.push_back({210, {}});
    return phases;
}

}  // namespace morvane
