/*
 * Matches frame sizes against the live formats by exact integer ratios, with a brightness probe to
 * separate the two 2:1 formats.
 */
#include "camerapages/WiFiFrameGate.h"

#include "camerapages/WiFiCameraCodes.h"

namespace camerapages {

int WiFiFrameGate::checkPixelColor(const platform::PixelBufferRef& frame) {
    if (!frame || frame->width() <= 0 || frame->height() <= 0) {
        return 0;
    }
    const int w = frame->width();
    platform::PixelBuffer::ScopedLock lock(frame);
    const uint8_t* top = lock.row(0);
    int sum = 0;
    // The column choices stay inside narrow frames: at width 1 all four are column 0, so that
    // pixel counts four times.
    for (int x : {0, 1 < w ? 1 : 0, w / 2, w - 1}) {
        const uint8_t* px = top + static_cast<size_t>(x) * 4;
        sum += px[0] + px[1] + px[2];
    }
    return sum;
}

// A 1920 by 960 frame is dual fisheye at probe sum 40 and stitched at 41; 1920 by 1080 fits 16:9,
// as both products are 17280.
bool WiFiFrameGate::accepts(int format, double width, double height, int probeSum) {
    switch (format) {
        case kFormatSquare:
            return width == height;
        case kFormatStitched:
            return width == 2 * height && probeSum > kProbeDarkLimit;
        case kFormatDualFisheye:
            return width == 2 * height && probeSum <= kProbeDarkLimit;
        case kFormat169:
            return 9 * width == 16 * height;
        case kFormat43:
            return 3 * width == 4 * height;
        default:
            return false;
    }
}

bool WiFiFrameGate::isLiveShape(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxLiveSide || height > kMaxLiveSide) {
        return false;
    }
    const int64_t w = width;
    const int64_t h = height;
    // The 2:1 test needs no probe here, because before decoding there are no pixels to sample.
    return w == h || w == 2 * h || 9 * w == 16 * h || 3 * w == 4 * h;
}

}  // namespace camerapages
