#pragma once
// A reference-counted image with rows of bytesPerRow bytes: 32-bit (BGRA unless told otherwise),
// or planar YUV 4:2:0 as a decoder hands it out (three planes in one allocation, the chroma planes
// at half width and height rounded up, with the stream's matrix and range). Copies of a
// PixelBufferRef share one image. Read or write the bytes only between lockBaseAddress and
// unlockBaseAddress (or inside a ScopedLock).
// Thread rule: locking is thread-safe; the bytes themselves are the caller's to coordinate.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

enum class PixelFormat : uint32_t {
    BGRA32 = 0x42475241,   // 'BGRA': bytes B, G, R, A
    RGBA32 = 0x52474241,   // 'RGBA'
    ARGB32 = 0x41524742,   // 'ARGB'
    YUV420P = 0x79343230,  // 'y420': planes Y, U (Cb), V (Cr), 8 bits a sample
};

// How the YUV samples of a planar buffer stand for colours.
enum class YuvMatrix : uint8_t { BT601, BT709, BT2020, SMPTE240M, FCC };
enum class YuvRange : uint8_t { Limited, Full };  // Y 16..235, chroma 16..240; or all 0..255

class PixelBuffer;
using PixelBufferRef = std::shared_ptr<PixelBuffer>;

// Every buffer is owned by a PixelBufferRef, so a holder given a plain pointer can keep the
// buffer alive (shared_from_this) instead of copying its bytes.
class PixelBuffer : public std::enable_shared_from_this<PixelBuffer> {
public:
    // Rows are padded to 64 bytes. Answers null for a non-positive or oversized size.
    static PixelBufferRef create(int width, int height, PixelFormat format = PixelFormat::BGRA32);

    ~PixelBuffer();
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Of the first plane, for a planar buffer.
    size_t bytesPerRow() const { return bytesPerRow_; }
    // Every plane's bytes.
    size_t dataSize() const { return dataSize_; }
    PixelFormat pixelFormat() const { return format_; }

    bool isPlanar() const { return format_ == PixelFormat::YUV420P; }
    int planeCount() const { return isPlanar() ? 3 : 1; }
    // Plane 0 is the whole image; out-of-range planes answer 0 (and null addresses).
    int widthOfPlane(int plane) const;
    int heightOfPlane(int plane) const;
    size_t bytesPerRowOfPlane(int plane) const;
    // Valid while at least one lock is held; plane 0 starts at baseAddress().
    uint8_t* planeBaseAddress(int plane) const;
    YuvMatrix yuvMatrix() const { return yuvMatrix_; }
    YuvRange yuvRange() const { return yuvRange_; }
    // Set by whoever fills the buffer (it holds the only reference then).
    void setYuvColor(YuvMatrix matrix, YuvRange range) {
        yuvMatrix_ = matrix;
        yuvRange_ = range;
    }

    // Locks nest; baseAddress() is valid while at least one lock is held.
    uint8_t* lockBaseAddress();
    void unlockBaseAddress();
    uint8_t* baseAddress() const { return lockCount_.load() > 0 ? data_ : nullptr; }
    int lockCount() const { return lockCount_.load(); }

    class ScopedLock {
    public:
        explicit ScopedLock(const PixelBufferRef& buffer)
            : buffer_(buffer), data_(buffer ? buffer->lockBaseAddress() : nullptr) {}
        ~ScopedLock() {
            if (buffer_) {
                buffer_->unlockBaseAddress();
            }
        }
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;
        uint8_t* data() const { return data_; }
        uint8_t* row(int y) const {
            return data_ + static_cast<size_t>(y) * buffer_->bytesPerRow();
        }

    private:
        PixelBufferRef buffer_;
        uint8_t* data_;
    };

private:
    friend class PixelBufferPool;
    PixelBuffer(int width, int height, size_t bytesPerRow, size_t dataSize, PixelFormat format,
                uint8_t* data);
    static PixelBuffer* allocate(int width, int height, PixelFormat format);

    const int width_;
    const int height_;
    const size_t bytesPerRow_;
    const size_t dataSize_;
    const PixelFormat format_;
    uint8_t* const data_;  // owned, 64-byte aligned
    YuvMatrix yuvMatrix_ = YuvMatrix::BT709;
    YuvRange yuvRange_ = YuvRange::Limited;
    std::atomic<int> lockCount_{0};
};

// Hands out buffers of one size and reuses one as soon as no one but the pool refers to it, so a
// loop that renders or decodes frame after frame allocates nothing once it is warm (up to
// maxIdle buffers are kept; more held at once are allocated and freed normally).
// Thread-safe. Buffers may outlive the pool; they are then freed normally.
class PixelBufferPool {
public:
    PixelBufferPool(int width, int height, size_t maxIdle = 8,
                    PixelFormat format = PixelFormat::BGRA32);
    ~PixelBufferPool();
    PixelBufferPool(const PixelBufferPool&) = delete;
    PixelBufferPool& operator=(const PixelBufferPool&) = delete;

    // A free buffer, or a new one; null only when the size is invalid.
    PixelBufferRef acquire();

    int width() const { return width_; }
    int height() const { return height_; }
    // How many buffers this pool has ever allocated.
    size_t allocatedCount() const;
    size_t idleCount() const;

private:
    struct State;
    const int width_;
    const int height_;
    const PixelFormat format_;
    std::shared_ptr<State> state_;
};

}  // namespace platform
