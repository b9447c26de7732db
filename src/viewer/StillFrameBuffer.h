#pragma once
// The pixels of one exported still: width x height packed 32-bit BGRA rows in one allocation of
// exactly that size, followed by a guard band with a known pattern. The renderer writes the
// pixels through the GL driver, which no memory checker sees, so the band is how a write past
// the frame shows: intact() reads it back.
// Thread rule: one owner at a time.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace viewer {

class StillFrameBuffer {
public:
    static constexpr size_t kGuardBytes = 4096;

    // Null when the size is not positive or the memory cannot be had.
    static std::unique_ptr<StillFrameBuffer> create(int width, int height);

    StillFrameBuffer(const StillFrameBuffer&) = delete;
    StillFrameBuffer& operator=(const StillFrameBuffer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    size_t frameBytes() const { return frameBytes_; }
    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    // True while the guard band after the frame holds its pattern.
    bool intact() const;

private:
    StillFrameBuffer(int width, int height, size_t frameBytes, std::unique_ptr<uint8_t[]> bytes);

    int width_;
    int height_;
    size_t frameBytes_;
    std::unique_ptr<uint8_t[]> bytes_;
};

}  // namespace viewer
