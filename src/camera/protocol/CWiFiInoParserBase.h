#pragma once
// Copies camera-setting elements of a packet into a wifi_info record, each bounded by its
// descriptor and by the packet's element data. Stateless; thread-safe.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "camera/protocol/ProtocolTypes.h"

class CWiFiInoParserBase {
public:
    virtual ~CWiFiInoParserBase() = default;

protected:
    // Applies descriptors [0, count) whose offsets count from area (areaSize bytes long).
    // False, with one log line, when a descriptor points outside the area.
    static bool ApplyElements(const uint8_t* area, size_t areaSize,
                              const std::vector<_packet_element_info_t_>& descriptors, size_t count,
                              wifi_info* info);
};
