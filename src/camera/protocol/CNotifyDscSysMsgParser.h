#pragma once
// Reads the notify words of a camera system message.
// One-element packets only; reads are bounded by the packet. Stateless; thread-safe.

#include <cstddef>
#include <cstdint>

#include "camera/protocol/ProtocolTypes.h"

class CNotifyDscSysMsgParser {
public:
    // True when the packet is the expected one; out is cleared first.
    static bool GetDscNotify(const uint8_t* packet, size_t size, _notify_t_* out);
};
