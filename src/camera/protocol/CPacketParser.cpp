/*
 * Checks a received packet's sizes before handing out pointers into it. GetBody decodes the
 * header, bounds its counts and compares the sizes with the buffer; Expect builds on it and adds
 * the caller's demands on command, element count and payload. The returned pointer lies inside the
 * caller's buffer and lives only as long as that buffer.
 */
#include "camera/protocol/CPacketParser.h"

#include "platform/Log.h"

const uint8_t* CPacketParser::GetBody(const uint8_t* packet, size_t size, _packet_header_t_* header,
                                      std::vector<_packet_element_info_t_>* descriptors) {
    if (packet == nullptr || size < wire::kHeaderSize) {
        return nullptr;
    }
    const _packet_header_t_ h = _packet_header_t_::Decode(packet);
    if (h.elementCount > wire::kMaxElementCount || h.payloadLength > wire::kMaxPayloadBytes) {
        platform::Log::format("packet rejected: %u elements, payload %u", h.elementCount,
                              h.payloadLength);
        return nullptr;
    }
    // Summed in 64 bits so that a large count or length cannot wrap. With 2 elements and 100
    // payload bytes the buffer must hold exactly 64 + 48 + 100 = 212 bytes; one more or one less
    // is refused.
    const uint64_t expected = static_cast<uint64_t>(wire::kHeaderSize) +
                              static_cast<uint64_t>(wire::kDescriptorSize) * h.elementCount +
                              h.payloadLength;
    if (expected != size) {
        platform::Log::format("packet rejected: size %zu, header says %llu", size,
                              static_cast<unsigned long long>(expected));
        return nullptr;
    }
    const uint8_t* body = packet + wire::kHeaderSize + wire::kDescriptorSize * h.elementCount;
    if (descriptors != nullptr) {
        descriptors->clear();
        for (uint32_t i = 0; i < h.elementCount; ++i) {
            descriptors->push_back(_packet_element_info_t_::Decode(packet + wire::kHeaderSize +
                                                                   wire::kDescriptorSize * i));
        }
    }
    if (header != nullptr) {
        *header = h;
    }
    return body;
}

const uint8_t* CPacketParser::Expect(const uint8_t* packet, size_t size, uint32_t command,
                                     uint32_t elements, size_t needBytes, const char* what,
                                     _packet_header_t_* header,
                                     std::vector<_packet_element_info_t_>* descriptors) {
    _packet_header_t_ h;
    const uint8_t* body = GetBody(packet, size, &h, descriptors);
    // A wrong command or element count returns null without a log line. The descriptors may be
    // filled by then, but header is written only on success.
    if (body == nullptr || h.command != command || h.elementCount != elements) {
        return nullptr;
    }
    if (h.payloadLength < needBytes) {
        platform::Log::format("%s rejected: %u bytes of element data, %zu needed", what,
                              h.payloadLength, needBytes);
        return nullptr;
    }
    if (header != nullptr) {
        *header = h;
    }
    return body;
}
