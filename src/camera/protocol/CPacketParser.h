#pragma once
// Validated access to one received packet (header, descriptors, element data; no end marker).
// Every read is bounded by the buffer: a packet whose sizes do not add up, or whose descriptors
// point outside the element data, is rejected with one log line. Stateless; thread-safe.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "camera/protocol/ProtocolTypes.h"

class CPacketParser {
public:
    // The start of the element data area, or null when the packet is malformed. Optionally
    // copies the header and the descriptors.
    static const uint8_t* GetBody(const uint8_t* packet, size_t size, _packet_header_t_* header,
                                  std::vector<_packet_element_info_t_>* descriptors);

    // The element data of a packet of the given command with exactly `elements` elements and at
    // least `needBytes` of element data; null otherwise (a short packet is logged as `what`).
    static const uint8_t* Expect(const uint8_t* packet, size_t size, uint32_t command,
                                 uint32_t elements, size_t needBytes, const char* what,
                                 _packet_header_t_* header = nullptr,
                                 std::vector<_packet_element_info_t_>* descriptors = nullptr);
};
