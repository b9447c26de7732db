#pragma once
// Reads the camera key element from a GET_DSC_KEY acknowledgement.
// One-element packets only; reads are bounded by the packet. Stateless; thread-safe.

#include <cstddef>
#include <cstdint>

#include "camera/protocol/ProtocolTypes.h"

class CDscKeyParser {
public:
    // True when the packet is the expected one; out is cleared first.
    static bool GetDscKey(const uint8_t* packet, size_t size, _dynamic_key_t_* out);
};
