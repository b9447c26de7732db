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
constexpr int kMaxDimension = 32768;

size_t alignedRow(int width) {
    size_t bytes = static_cast<size_t>(width) * 4;
    return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

}  // namespace

PixelBuffer::PixelBuffer(int width, int height, size_t bytesPerRow, PixelFormat format,
                         uint8_t* data)
    : width_(width), height_(height), bytesPerRow_(bytesPerRow), format_(format), data_(data) {}

PixelBuffer::~PixelBuffer() {
    std::free(data_);
}

PixelBuffer* PixelBuffer::allocate(int width, int height, PixelFormat format) {
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) {
        return nullptr;
    }
    size_t rowBytes = alignedRow(width);
    void* data = std::aligned_alloc(kRowAlignment, rowBytes * static_cast<size_t>(height));
    if (data == nullptr) {
        return nullptr;
    }
    return new PixelBuffer(width, height, rowBytes, format, static_cast<uint8_t*>(data));
}

PixelBufferRef PixelBuffer::create(int width, int height, PixelFormat format) {
    return PixelBufferRef(allocate(width, height, format));
}

uint8_t* PixelBuffer::lockBaseAddress() {
    lockCount_.fetch_add(1);
    return data_;
}

void PixelBuffer::unlockBaseAddress() {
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
    state_->kept.reserve(maxIdle);
}

PixelBufferPool::~PixelBufferPool() = default;

PixelBufferRef PixelBufferPool::acquire() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        for (const PixelBufferRef& buffer : state_->kept) {
            // Nobody else holds it, so nobody can take a new reference behind our back.
            if (buffer.use_count() == 1 && buffer->lockCount() == 0) {
                std::atomic_thread_fence(std::memory_order_acquire);
                return buffer;
            }
        }
    }
    PixelBuffer* raw = PixelBuffer::allocate(width_, height_, format_);
    if (raw == nullptr) {
        return nullptr;
    }
    PixelBufferRef buffer(raw);
    std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->allocated;
    if (state_->kept.size() < state_->maxIdle) {
        state_->kept.push_back(buffer);
    }
    return buffer;
}

size_t PixelBufferPool::allocatedCount() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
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
