/*
 * Collects elements and serialises them as header, descriptor table and data, in that order.
 * AddBuf stores only pointers, so the caller's buffers must stay alive and unchanged until
 * GenBuffer has copied them.
 */
#include "camera/protocol/CPacketPacker.h"

#include <cstring>

#include "camera/protocol/ProtocolTypes.h"

CPacketPacker::CPacketPacker(uint32_t command, uint32_t code, uint32_t argument)
    : version_(static_cast<uint32_t>(getProtocolVersion(kProtocolVersionText))),
      command_(command),
      code_(code),
      argument_(argument) {}

bool CPacketPacker::AddBuf(const void* data, uint32_t length, uint32_t type) {
    if (elements_.size() >= static_cast<size_t>(kMaxElements)) {
        return false;
    }
    elements_.push_back({data, length, type});
    return true;
}

std::vector<uint8_t> CPacketPacker::GenBuffer() const {
    uint32_t payload = 0;
    for (const Element& e : elements_) {
        payload += e.length;
    }
    const size_t count = elements_.size();
    // Zero-filled, so an element with a length but null data goes out as zeros.
    std::vector<uint8_t> out(wire::kHeaderSize + wire::kDescriptorSize * count + payload, 0);
    _packet_header_t_ header;
    header.version = version_;
    header.payloadLength = payload;
    header.command = command_;
    header.code = code_;
    header.argument = argument_;
    header.elementCount = static_cast<uint32_t>(count);
    header.Encode(out.data());
    uint8_t* descriptor = out.data() + wire::kHeaderSize;
    uint8_t* data = descriptor + wire::kDescriptorSize * count;
    // Offsets count from the start of the data area, not of the packet: elements of 8 and 4 bytes
    // get offsets 0 and 8, with a payload of 12.
    uint32_t offset = 0;
    for (const Element& e : elements_) {
        wire::put32(descriptor, offset);
        wire::put32(descriptor + 4, e.length);
        wire::put32(descriptor + 8, e.type);
        if (e.length > 0 && e.data != nullptr) {
            std::memcpy(data + offset, e.data, e.length);
        }
        offset += e.length;
        descriptor += wire::kDescriptorSize;
    }
    return out;
}
