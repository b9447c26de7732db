#pragma once
// Conversion between the program's setting codes (by _PARAM_TYPE) and the camera's setting
// elements, in both directions. Stateless; thread-safe.

#include <cstdint>
#include <optional>
#include <vector>

#include "camera/protocol/ProtocolTypes.h"
#include "camera/protocol/QWFTypes.h"

struct DscParamElement {
    uint32_t type = 0;           // element type, also the packet's argument
    std::vector<uint8_t> bytes;  // the one element of the SET_DSC_PARM request
};

// The element for a setting, or nothing when the type or the code is refused (negative codes
// are refused like codes above a table's end).
std::optional<DscParamElement> encodeDscParam(int64_t paramType, uint64_t value);

// The 12-word parameters array from the camera's settings; -1 (all ones) where a camera value
// has no code.
void convDscParams(const wifi_info& info, uint64_t out[PARAM_COUNT]);
