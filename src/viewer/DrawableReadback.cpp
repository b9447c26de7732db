#include "viewer/DrawableReadback.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace viewer {

namespace {

// Buffers in flight: the one being painted, the one being read, one spare.
// RGBA is read because on llvmpipe it is several times faster than BGRA (the drawable holds
// RGBA), and the painter takes RGBA bytes as they are (bench/viewer measures both).
constexpr size_t kPoolIdle = 3;

}  // namespace

bool DrawableReadback::capture(platform::GlContext& context) {
    const int width = context.drawableWidth();
    const int height = context.drawableHeight();
    if (context.drawableFramebuffer() == 0 || width <= 0 || height <= 0) {
        return false;
    }
    if (!pool_ || pool_->width() != width || pool_->height() != height) {
        pool_ = std::make_unique<platform::PixelBufferPool>(width, height, kPoolIdle,
                                                            platform::PixelFormat::RGBA32);
    }
    const auto start = std::chrono::steady_clock::now();
    platform::PixelBufferRef buffer = pool_->acquire();
    if (!buffer) {
        return false;
    }
    {
        platform::PixelBuffer::ScopedLock lock(buffer);
        while (glGetError() != GL_NO_ERROR) {
            // An earlier call's error is the renderer's to report, not this read's.
        }
        GLint previousRead = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, context.drawableFramebuffer());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(buffer->bytesPerRow() / 4));
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, lock.data());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
        if (glGetError() != GL_NO_ERROR) {
            return false;
        }
    }
    const auto took = std::chrono::steady_clock::now() - start;
    std::lock_guard<std::mutex> guard(mutex_);
    latest_ = std::move(buffer);
    ++captures_;
    lastTime_ = std::chrono::duration_cast<std::chrono::nanoseconds>(took);
    return true;
}

platform::PixelBufferRef DrawableReadback::latest() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return latest_;
}

void DrawableReadback::reset() {
    std::lock_guard<std::mutex> guard(mutex_);
    latest_.reset();
}

std::chrono::nanoseconds DrawableReadback::lastCaptureTime() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return lastTime_;
}

uint64_t DrawableReadback::captureCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return captures_;
}

}  // namespace viewer
