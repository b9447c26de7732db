/*
 * Walks the descriptors in order and applies each known element to the record, stopping at the
 * first that reaches past the area; what was applied before stays, for the caller to clear.
 */
#include "camera/protocol/CWiFiInoParserBase.h"

#include "platform/Log.h"

bool CWiFiInoParserBase::ApplyElements(const uint8_t* area, size_t areaSize,
                                       const std::vector<_packet_element_info_t_>& descriptors,
                                       size_t count, wifi_info* info) {
    if (count > descriptors.size()) {
        count = descriptors.size();
    }
    for (size_t i = 0; i < count; ++i) {
        const _packet_element_info_t_& d = descriptors[i];
        // Elements of types the program does not keep are skipped unread.
        if (wifi_info::SectionSize(d.type) == 0) {
            continue;
        }
        // Added in 64 bits: a 32-bit offset of 0xFFFFFFF0 plus 0x20 would wrap to 0x10 and pass.
        if (static_cast<uint64_t>(d.offset) + d.length > areaSize) {
            platform::Log::format("setting element %zu rejected: offset %u length %u, %zu bytes", i,
                                  d.offset, d.length, areaSize);
            return false;
        }
        info->Apply(d.type, area + d.offset, d.length);
    }
    return true;
}
