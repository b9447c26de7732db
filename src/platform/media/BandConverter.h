#pragma once
// Converts BGRA frames to YUV 4:2:0 of the same size on several threads: the conversion runs
// in horizontal bands side by side, set up once for the frame size.
// Thread rule: convert() from one thread at a time.

#include <cstddef>
#include <cstdint>

#include "platform/media/AvHandles.h"

struct AVFrame;

namespace platform::media {

class BandConverter {
public:
    // ready() is false when the conversion could not be set up.
    BandConverter(int width, int height, int bands);
    ~BandConverter();
    BandConverter(const BandConverter&) = delete;
    BandConverter& operator=(const BandConverter&) = delete;

    bool ready() const { return ready_; }
    // Into out's planes (a writable YUV 4:2:0 frame of the same size).
    bool convert(const uint8_t* bgra, size_t bytesPerRow, AVFrame* out);

private:
    int width_ = 0;
    int height_ = 0;
    SwsHandle sws_;
    FrameHandle source_;  // wraps the caller's bytes for the call
    bool ready_ = false;
};

}  // namespace platform::media
