#pragma once
// Which live frames the camera page shows: a frame's shape must match the frame format the
// live view is expected to carry, and a 2:1 frame is told apart (stitched panorama or two
// fisheye circles) by the colour of four pixels of its top row, which are black around the
// circles. Also the shapes any live format can have, for refusing a frame before decoding it.
// Pure functions; any thread.

#include <cstdint>

#include "platform/PixelBuffer.h"

namespace camerapages {

class WiFiFrameGate {
public:
    // Above this probe sum a 2:1 frame counts as a stitched panorama.
    static constexpr int kProbeDarkLimit = 40;
    // No live-view format is larger in either direction.
    static constexpr int kMaxLiveSide = 4096;

    // `checkPixelColor`: B + G + R of the top row's first two, middle and last pixels (0 to 3060);
    // 0 for a buffer without pixels.
    static int checkPixelColor(const platform::PixelBufferRef& frame);
    // Whether a frame of this size (and, for 2:1 frames, probe sum) fits the format.
    static bool accepts(int format, double width, double height, int probeSum);
    // Whether the size is one that some format accepts and within the live-view limit.
    static bool isLiveShape(int width, int height);
};

}  // namespace camerapages
