#pragma once
// Builds one outgoing camera packet: header, element descriptors and element data (the end
// marker is sent separately). Holds pointers to the caller's element data until GenBuffer.
// One thread at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

class CPacketPacker {
public:
    static constexpr int kMaxElements = 20;
    static constexpr const char* kProtocolVersionText = "0.0.33";

    CPacketPacker(uint32_t command, uint32_t code, uint32_t argument);
    virtual ~CPacketPacker() = default;

    // False and nothing appended when 20 elements are already held.
    bool AddBuf(const void* data, uint32_t length, uint32_t type);
    // Header, descriptors and the copied element data: 64 + 24 x count + payload bytes.
    std::vector<uint8_t> GenBuffer() const;

    uint32_t command() const { return command_; }

private:
    struct Element {
        const void* data;
        uint32_t length;
        uint32_t type;
    };

    uint32_t version_;
    uint32_t command_;
    uint32_t code_;
    uint32_t argument_;
    std::vector<Element> elements_;
};
