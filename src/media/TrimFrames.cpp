#include "media/TrimFrames.h"

#include <algorithm>
#include <cmath>

namespace media {

namespace {

// Rounded in double and kept well inside int64_t before the cast.
constexpr double kMostFrames = 9.0e15;

int64_t wholeFrames(double v) {
    return static_cast<int64_t>(std::clamp(std::round(v), 0.0, kMostFrames));
}

}  // namespace

TrimFrames TrimFrames::ofRange(double start, double end, double fps) {
    if (!(fps > 0.0) || !std::isfinite(fps) || !std::isfinite(start) || !std::isfinite(end)) {
        return {};
    }
    return {wholeFrames(fps * start), wholeFrames((end - start) * fps)};
}

}  // namespace media
