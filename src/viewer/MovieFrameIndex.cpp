/*
 * Turns a media time into a frame number with one widened integer division, giving 0 for unusable
 * input and capping at the largest int64_t.
 */
#include "viewer/MovieFrameIndex.h"

#include <limits>

namespace viewer {

int64_t movieFrameIndex(platform::media::MediaTime time, uint64_t timeScale,
                        uint64_t timeDuration) {
    // A negative value must leave here, since the unsigned cast below would make it huge.
    if (timeScale == 0 || timeDuration == 0 || !time.isValid() || time.value <= 0) {
        return 0;
    }
    // value < 2^63, scale < 2^64: the product fits 127 bits; the divisor is at most 2^95.
    const unsigned __int128 numerator =
        static_cast<unsigned __int128>(time.value) * static_cast<unsigned __int128>(timeScale);
    const unsigned __int128 denominator = static_cast<unsigned __int128>(time.timescale) *
                                          static_cast<unsigned __int128>(timeDuration);
    // Time 100/600 at scale 30, duration 1 gives 3000 / 600 = 5.
    const unsigned __int128 index = numerator / denominator;
    constexpr auto kMax = static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max());
    return index > kMax ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(index);
}

}  // namespace viewer
