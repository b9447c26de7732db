#include "platform/PixelBuffer.h"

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
    std::vector<PixelBuffer*> idle;
    size_t maxIdle = 0;
    size_t allocated = 0;
    bool closed = false;
};

PixelBufferPool::PixelBufferPool(int width, int height, size_t maxIdle, PixelFormat format)
    : width_(width), height_(height), format_(format), state_(std::make_shared<State>()) {
    state_->maxIdle = maxIdle;
}

PixelBufferPool::~PixelBufferPool() {
    std::vector<PixelBuffer*> idle;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->closed = true;
        idle.swap(state_->idle);
    }
    for (PixelBuffer* buffer : idle) {
        delete buffer;
    }
}

PixelBufferRef PixelBufferPool::acquire() {
    PixelBuffer* buffer = nullptr;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->idle.empty()) {
            buffer = state_->idle.back();
            state_->idle.pop_back();
        }
    }
    if (buffer == nullptr) {
        buffer = PixelBuffer::allocate(width_, height_, format_);
        if (buffer == nullptr) {
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(state_->mutex);
        ++state_->allocated;
    }
    std::weak_ptr<State> weakState = state_;
    return PixelBufferRef(buffer, [weakState](PixelBuffer* released) {
        if (auto state = weakState.lock()) {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (!state->closed && state->idle.size() < state->maxIdle &&
                released->lockCount() == 0) {
                state->idle.push_back(released);
                return;
            }
        }
        delete released;
    });
}

size_t PixelBufferPool::allocatedCount() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->allocated;
}

size_t PixelBufferPool::idleCount() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->idle.size();
}

}  // namespace platform
