/*
 * Serves a memory block piece by piece as if it came from a connection. Each receive copies from
 * the current offset and moves it on until the end is reached. The bytes are not copied on
 * construction, so they must outlive the object.
 */
#include "camera/liveview/MemorySource.h"

#include <algorithm>
#include <cstring>

namespace camera {

MemorySource::MemorySource(const uint8_t* data, size_t size, size_t chunkBytes)
    : data_(data), size_(size), chunkBytes_(chunkBytes) {}

MemorySource::MemorySource(std::string_view text, size_t chunkBytes)
    : MemorySource(reinterpret_cast<const uint8_t*>(text.data()), text.size(), chunkBytes) {}

void MemorySource::setSplits(std::vector<size_t> offsets) {
    std::sort(offsets.begin(), offsets.end());
    splits_ = std::move(offsets);
}

ByteSource::Result MemorySource::receive(uint8_t* data, size_t capacity, size_t& count) {
    count = 0;
    if (offset_ >= size_) {
        return Result::Closed;
    }
    if (capacity == 0) {
        return Result::Error;
    }
    size_t n = std::min(capacity, size_ - offset_);
    if (chunkBytes_ > 0) {
        n = std::min(n, chunkBytes_);
    }
    // Searches strictly beyond the offset, so no piece is empty: at offset 4 with splits 4 and 7,
    // at most three bytes are given.
    auto next = std::upper_bound(splits_.begin(), splits_.end(), offset_);
    if (next != splits_.end()) {
        n = std::min(n, *next - offset_);
    }
    std::memcpy(data, data_ + offset_, n);
    offset_ += n;
    count = n;
    return Result::Ok;
}

}  // namespace camera
