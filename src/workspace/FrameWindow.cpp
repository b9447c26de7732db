/*
 * Turns a movie's length and a requested centre into the range of frames that get cells, and that
 * range into a scroll offset. The last index given to frameWindowFor is one less than the count
 * from frameCountOf.
 */
#include "workspace/FrameWindow.h"

#include <algorithm>
#include <cmath>

namespace workspace {

int64_t frameCountOf(platform::media::MediaTime duration,
                     platform::media::MediaTime frameDuration) {
    if (!duration.isValid() || !frameDuration.isValid() || duration.value <= 0 ||
        frameDuration.value <= 0) {
        return 0;
    }
    // duration / frameDuration as one integer division, wide enough for any 64-bit tick count
    const __int128 num = static_cast<__int128>(duration.value) * frameDuration.timescale;
    const __int128 den = static_cast<__int128>(duration.timescale) * frameDuration.value;
    return static_cast<int64_t>(num / den);
}

// Keeps half a view on each side of the centre and one spare frame on the left. With 5 columns
// half is 2.5, so x = 10 gives frames 6 to 13; with lastFrame 100 a larger x stops at 98.5, where
// frame 100 ends the view.
FrameWindow frameWindowFor(uint64_t columns, int64_t lastFrame, float x) {
    const float b = static_cast<float>(static_cast<double>(columns) * 0.5 + 1.0);
    const float half = b - 1.0f;
    FrameWindow w;
    w.centerFrame = x < half ? half : std::min(x, static_cast<float>(lastFrame) - half + 1.0f);
    w.startFrame =
        std::max<int64_t>(0, static_cast<int64_t>(std::floor(w.centerFrame - half - 1.0f)));
    w.endFrame =
        std::min<int64_t>(lastFrame, static_cast<int64_t>(std::ceil(w.centerFrame + half)));
    if (w.endFrame < w.startFrame) {
        w.endFrame = w.startFrame;  // a movie without frames still has frame 0's (dark) cell
    }
    return w;
}

// For 5 columns, centre 10 and start 6 the offset is 7.5 - 6 = 1.5 cells.
double frameScrollOffset(const FrameWindow& window, uint64_t columns, double cellWidth) {
    const float first = std::max(0.0f, window.centerFrame - static_cast<float>(columns) / 2.0f);
    return (static_cast<double>(first) - static_cast<double>(window.startFrame)) * cellWidth;
}

}  // namespace workspace
