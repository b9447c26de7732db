#pragma once
// Reads the network profile from a GET_PRIVATE_PROFILE acknowledgement.
// One-element packets only; reads are bounded by the packet. Stateless; thread-safe.

#include <cstddef>
#include <cstdint>

#include "camera/protocol/ProtocolTypes.h"

class CPrivateProfileParser {
public:
    // True when the packet is the expected one; out is cleared first.
    static bool GetPrivateProfile(const uint8_t* packet, size_t size, _private_profile_t_* out);
};
