#pragma once
// Live-view frames for the camera page tests, made with the media layer's encoder: a picture of
// one colour whose top row is a second colour (the row the page probes), and byte-level damage.

#include <cstdint>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/media/JpegEncoder.h"

namespace camerapages::testing {

struct Bgr {
    uint8_t b, g, r;
};

// Quality 95, full chroma, so the probed row keeps its colour within a few levels. The top
// eight rows (one JPEG block) take the top colour.
inline std::vector<uint8_t> makeJpeg(int width, int height, Bgr fill, Bgr top) {
    platform::PixelBufferRef picture = platform::PixelBuffer::create(width, height);
    {
        platform::PixelBuffer::ScopedLock lock(picture);
        for (int y = 0; y < height; ++y) {
            const Bgr c = y < 8 ? top : fill;
            uint8_t* row = lock.row(y);
            for (int x = 0; x < width; ++x) {
                row[4 * x] = c.b;
                row[4 * x + 1] = c.g;
                row[4 * x + 2] = c.r;
                row[4 * x + 3] = 255;
            }
        }
    }
    std::vector<uint8_t> out;
    platform::media::JpegEncoder encoder;
    (void)encoder.encode(picture, 95, platform::media::JpegEncoder::Chroma::Full, out);
    return out;
}

// The frame header's declared size rewritten (the scan stays that of the real picture).
inline std::vector<uint8_t> withDeclaredSize(std::vector<uint8_t> jpeg, int width, int height) {
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height & 0xFF);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width & 0xFF);
            break;
        }
    }
    return jpeg;
}

}  // namespace camerapages::testing
