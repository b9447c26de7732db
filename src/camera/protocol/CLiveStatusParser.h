#pragma once
// Reads the live-stream status from a LIVE_STREAM acknowledgement.
// One-element packets only; reads are bounded by the packet. Stateless; thread-safe.

#include <cstddef>
#include <cstdint>

#include "camera/protocol/ProtocolTypes.h"

class CLiveStatusParser {
public:
    // True when the packet is the expected one; out is cleared first.
    static bool GetLiveStat(const uint8_t* packet, size_t size, live_status_t* out);
};
