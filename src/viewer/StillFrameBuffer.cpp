/*
 * Allocates a still's pixels with a patterned tail and checks that tail on request. create() is
 * the way in: it validates the size, fills the guard and hands the finished block to the
 * constructor.
 */
#include "viewer/StillFrameBuffer.h"

#include <algorithm>
#include <limits>
#include <new>

namespace viewer {
namespace {

// The byte varies with its position, so a run of one repeated value cannot pass for the guard:
// index 0 gives 0xA5, index 1 gives 0xBA.
constexpr uint8_t kGuardByte(size_t i) {
    return static_cast<uint8_t>(0xA5u ^ (i * 31u));
}

}  // namespace

std::unique_ptr<StillFrameBuffer> StillFrameBuffer::create(int width, int height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    // Dividing instead of multiplying keeps the test itself from overflowing before w * h * 4 +
    // kGuardBytes is computed.
    if (w > (std::numeric_limits<size_t>::max() - kGuardBytes) / 4 / h) {
        return nullptr;
    }
    const size_t frame = w * h * 4;
    // Not value-initialised: the render writes every pixel.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[frame + kGuardBytes]);
    if (!bytes) {
        return nullptr;
    }
    for (size_t i = 0; i < kGuardBytes; ++i) {
        bytes[frame + i] = kGuardByte(i);
    }
    return std::unique_ptr<StillFrameBuffer>(
        new StillFrameBuffer(width, height, frame, std::move(bytes)));
}

StillFrameBuffer::StillFrameBuffer(int width, int height, size_t frameBytes,
                                   std::unique_ptr<uint8_t[]> bytes)
    : width_(width), height_(height), frameBytes_(frameBytes), bytes_(std::move(bytes)) {}

bool StillFrameBuffer::intact() const {
    const uint8_t* guard = bytes_.get() + frameBytes_;
    for (size_t i = 0; i < kGuardBytes; ++i) {
        if (guard[i] != kGuardByte(i)) {
            return false;
        }
    }
    return true;
}

}  // namespace viewer
