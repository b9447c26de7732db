#pragma once
// Reads the firmware information from a GET_UPDATE_FW_INFOR acknowledgement.
// One-element packets only; reads are bounded by the packet. Stateless; thread-safe.

#include <cstddef>
#include <cstdint>

#include "camera/protocol/ProtocolTypes.h"

class CFWVersionParser {
public:
    // True when the packet is the expected one; out is cleared first.
    static bool GetFWVersion(const uint8_t* packet, size_t size, _update_fw_infor_t_* out);
};
