#pragma once
// Reads the camera status from a GET_DSC_STATUS acknowledgement.
// One-element packets only; reads are bounded by the packet. Stateless; thread-safe.

#include <cstddef>
#include <cstdint>

#include "camera/protocol/ProtocolTypes.h"

class CDscStatParser {
public:
    // True when the packet is the expected one; out is cleared first.
    static bool GetStatus(const uint8_t* packet, size_t size, _dsc_status_t_* out);
};
