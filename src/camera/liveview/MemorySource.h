#pragma once
// A ByteSource over bytes held in memory, handed out in pieces of at most chunkBytes (0: all
// that is left), then Closed. Lets tests and the fuzzer split a stream at any byte.
// Thread rule: one thread at a time.

#include <cstdint>
#include <string_view>
#include <vector>

#include "camera/liveview/ByteSource.h"

namespace camera {

class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size, size_t chunkBytes = 0);
    explicit MemorySource(std::string_view text, size_t chunkBytes = 0);

    // Makes the next piece end exactly before each of these offsets (sorted or not).
    void setSplits(std::vector<size_t> offsets);

    Result receive(uint8_t* data, size_t capacity, size_t& count) override;

    size_t offset() const { return offset_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t chunkBytes_;
    size_t offset_ = 0;
    std::vector<size_t> splits_;  // sorted
};

}  // namespace camera
