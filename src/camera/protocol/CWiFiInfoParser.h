#pragma once
// Reads every camera-setting element of a GET_DSC_PARM acknowledgement into a wifi_info.
// Stateless; thread-safe.

#include <cstddef>
#include <cstdint>

#include "camera/protocol/CWiFiInoParserBase.h"

class CWiFiInfoParser : public CWiFiInoParserBase {
public:
    // True when the packet is a well-formed GET_DSC_PARM answer; info is cleared first.
    static bool GetInfo(const uint8_t* packet, size_t size, wifi_info* info);
};
