#pragma once
// Reads a GL context's drawable back into pooled RGBA buffers, one read per shown frame, and keeps
// the last one for painting. GL rows come bottom first; the painter flips them.
// Thread rule: capture() runs with the context current and locked (from its present hook);
// latest() and reset() may be called from any thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/GlContext.h"
#include "platform/PixelBuffer.h"

namespace viewer {

class DrawableReadback {
public:
    DrawableReadback() = default;
    DrawableReadback(const DrawableReadback&) = delete;
    DrawableReadback& operator=(const DrawableReadback&) = delete;

    // Reads the drawable into the next free buffer of the pool; false without a drawable or on a
    // GL error (the previous picture stays).
    bool capture(platform::GlContext& context);
    // The last picture read, bottom row first; null before the first.
    platform::PixelBufferRef latest() const;
    void reset();
    // How many pictures have been read, and how long the last read took.
    uint64_t captureCount() const;
    std::chrono::nanoseconds lastCaptureTime() const;

private:
    // Owned by the thread that holds the context's lock.
    std::unique_ptr<platform::PixelBufferPool> pool_;

    mutable std::mutex mutex_;  // guards latest_, captures_ and lastTime_
    platform::PixelBufferRef latest_;
    uint64_t captures_ = 0;
    std::chrono::nanoseconds lastTime_{0};
};

}  // namespace viewer
