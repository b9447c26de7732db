/*
 * Allocates pixel memory with rows padded to 64 bytes, either as one plane of four-byte pixels or
 * as a full-size plane followed by two half-size chroma planes in the same block. The allocation
 * and the plane accessors use the same size helpers, so a layout change must reach both. The pool
 * holds references to at most maxIdle buffers and hands one out again when its own reference is
 * the last; buffers made past that limit are handed out without being kept.
 */
#include "platform/PixelBuffer.h"

#include <atomic>
#include <cassert>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace platform {
namespace {

constexpr size_t kRowAlignment = 64;
// At this limit a four-byte row takes 131072 bytes and the whole buffer 4 GiB, more than an int
// holds, so sizes are multiplied as size_t.
constexpr int kMaxDimension = 32768;

size_t alignedBytes(size_t bytes) {
    // Rounds up to a multiple of 64: 1 and 64 give 64, 65 gives 128.
    return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

size_t alignedRow(int width) {
    return alignedBytes(static_cast<size_t>(width) * 4);
}

int chromaSide(int side) {
    // Rounds up so that the last column or row of an odd size still has chroma: 4 gives 2, 5 gives
    // 3.
    return (side + 1) / 2;
}

// Planar rows: one sample a byte, each plane's rows padded alike.
size_t planarRow(int width) {
    return alignedBytes(static_cast<size_t>(width));
}

// For 100 by 50, the first plane has rows of 128 bytes and takes 6400; each chroma plane is 50 by
// 25 with rows of 64 and takes 1600, so the total is 9600.
size_t planarSize(int width, int height) {
    const size_t chroma = planarRow(chromaSide(width)) * static_cast<size_t>(chromaSide(height));
    return planarRow(width) * static_cast<size_t>(height) + 2 * chroma;
}

}  // namespace

PixelBuffer::PixelBuffer(int width, int height, size_t bytesPerRow, size_t dataSize,
                         PixelFormat format, uint8_t* data)
    : width_(width),
      height_(height),
      bytesPerRow_(bytesPerRow),
      dataSize_(dataSize),
      format_(format),
      data_(data) {}

PixelBuffer::~PixelBuffer() {
    std::free(data_);
}

PixelBuffer* PixelBuffer::allocate(int width, int height, PixelFormat format) {
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) {
        return nullptr;
    }
    const bool planar = format == PixelFormat::YUV420P;
    const size_t rowBytes = planar ? planarRow(width) : alignedRow(width);
    const size_t size = planar ? planarSize(width, height) : rowBytes * static_cast<size_t>(height);
    // aligned_alloc wants a size that is a multiple of the alignment; whole padded rows give that.
    // The memory must go back through free, as the destructor does.
    void* data = std::aligned_alloc(kRowAlignment, size);
    if (data == nullptr) {
        return nullptr;
    }
    return new PixelBuffer(width, height, rowBytes, size, format, static_cast<uint8_t*>(data));
}

int PixelBuffer::widthOfPlane(int plane) const {
    if (plane < 0 || plane >= planeCount()) {
        return 0;
    }
    return plane == 0 ? width_ : chromaSide(width_);
}

int PixelBuffer::heightOfPlane(int plane) const {
    if (plane < 0 || plane >= planeCount()) {
        return 0;
    }
    return plane == 0 ? height_ : chromaSide(height_);
}

size_t PixelBuffer::bytesPerRowOfPlane(int plane) const {
    if (plane < 0 || plane >= planeCount()) {
        return 0;
    }
    // The chroma row is padded from its own width and is not half the first plane's row: at width
    // 130 that row is 192 bytes and the chroma row is 128.
    return plane == 0 ? bytesPerRow_ : planarRow(chromaSide(width_));
}

uint8_t* PixelBuffer::planeBaseAddress(int plane) const {
    uint8_t* base = baseAddress();
    if (base == nullptr || plane < 0 || plane >= planeCount()) {
        return nullptr;
    }
    if (plane == 0) {
        return base;
    }
    const size_t luma = bytesPerRow_ * static_cast<size_t>(height_);
    const size_t chroma = bytesPerRowOfPlane(1) * static_cast<size_t>(chromaSide(height_));
    // For 100 by 50, plane 1 starts at byte 6400 and plane 2 at 8000.
    return base + luma + chroma * static_cast<size_t>(plane - 1);
}

PixelBufferRef PixelBuffer::create(int width, int height, PixelFormat format) {
    return PixelBufferRef(allocate(width, height, format));
}

uint8_t* PixelBuffer::lockBaseAddress() {
    // Locking only counts and excludes nobody; the pool does not hand out a buffer again while its
    // count is above zero.
    lockCount_.fetch_add(1);
    return data_;
}

void PixelBuffer::unlockBaseAddress() {
    // fetch_sub answers the count before the call, so it must be at least 1. The attribute covers
    // builds where assert compiles to nothing.
    [[maybe_unused]] int before = lockCount_.fetch_sub(1);
    assert(before > 0 && "unlock without lock");
}

struct PixelBufferPool::State {
    std::mutex mutex;  // guards everything below
    // The pool's own references: a buffer only the pool still refers to is free again. Keeping
    // the references (rather than a release hook) means an acquire of a free buffer allocates
    // nothing at all, not even a reference count.
    std::vector<PixelBufferRef> kept;
    size_t maxIdle = 0;
    size_t allocated = 0;
};

PixelBufferPool::PixelBufferPool(int width, int height, size_t maxIdle, PixelFormat format)
    : width_(width), height_(height), format_(format), state_(std::make_shared<State>()) {
    state_->maxIdle = maxIdle;
    // The list never grows past maxIdle, so adding to it later never reallocates.
    state_->kept.reserve(maxIdle);
}

PixelBufferPool::~PixelBufferPool() = default;

// Neither path clears the pixels: a reused buffer still holds what its last user wrote, so callers
// must fill it.
PixelBufferRef PixelBufferPool::acquire() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        for (const PixelBufferRef& buffer : state_->kept) {
            // Nobody else holds it, so nobody can take a new reference behind our back.
            if (buffer.use_count() == 1 && buffer->lockCount() == 0) {
                // Keeps the new user's accesses to the pixels from moving ahead of the count reads
                // above, which showed that the last user had let go.
                std::atomic_thread_fence(std::memory_order_acquire);
                return buffer;
            }
        }
    }
    // Allocated outside the lock, so a slow allocation does not hold up other threads that could
    // reuse a kept buffer.
    PixelBuffer* raw = PixelBuffer::allocate(width_, height_, format_);
    if (raw == nullptr) {
        return nullptr;
    }
    PixelBufferRef buffer(raw);
    std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->allocated;
    // The limit covers all kept buffers, in use or idle. With maxIdle 3 and five buffers out at
    // once, the first three are kept for reuse and the other two never join the pool.
    if (state_->kept.size() < state_->maxIdle) {
        state_->kept.push_back(buffer);
    }
    return buffer;
}

size_t PixelBufferPool::allocatedCount() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // A running total of buffers made, which does not fall when buffers are freed; reuse leaves it
    // unchanged.
    return state_->allocated;
}

size_t PixelBufferPool::idleCount() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    size_t idle = 0;
    for (const PixelBufferRef& buffer : state_->kept) {
        idle += buffer.use_count() == 1 ? 1 : 0;
    }
    return idle;
}

}  // namespace platform
