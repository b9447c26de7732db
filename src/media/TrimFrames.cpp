#include "media/TrimFrames.h"

#include <algorithm>
#include <cmath>

namespace media {

TrimFrames TrimFrames::ofRange(double start, double end, double fps) {
    if (!(fps > 0.0) || !std::isfinite(fps) || !std::isfinite(start) || !std::isfinite(end)) {
        return {};
    }
    // Rounded in double and kept inside int64_t before the cast.
    constexpr double kLimit = 9.0e15;
    auto whole = [](double v) { return static_cast<int64_t>(std::clamp(std::round(v), 0.0, kLimit)); };
    return {whole(fps * start), whole((end - start) * fps)};
}

}  // namespace media
