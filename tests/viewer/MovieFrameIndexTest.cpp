#include "viewer/MovieFrameIndex.h"

#include <gtest/gtest.h>

#include <string>

namespace viewer {
namespace {

using platform::media::MediaTime;

// Every frame's own time, as the player stamps it in the movie's time scale, names that frame.
TEST(MovieFrameIndex, EveryFrameTimeNamesItsFrame) {
    const struct {
        uint64_t duration;
        uint64_t scale;
    } kRates[] = {{1, 30}, {1001, 30000}, {512, 15360}, {1, 60}, {1, 25}};
    constexpr int64_t kFrames = 108000;
    for (const auto& r : kRates) {
        SCOPED_TRACE(std::to_string(r.duration) + "/" + std::to_string(r.scale));
        const auto duration = static_cast<int64_t>(r.duration);
        const auto scale = static_cast<int64_t>(r.scale);
        int64_t wrong = 0;
        for (int64_t n = 0; n < kFrames; ++n) {
            const MediaTime t{n * duration, static_cast<int32_t>(scale)};
            wrong += movieFrameIndex(t, r.scale, r.duration) != n ? 1 : 0;
            // Also in microseconds, rounded up, as other clocks give it.
            const MediaTime us{(n * duration * 1000000 + scale - 1) / scale, 1000000};
            wrong += movieFrameIndex(us, r.scale, r.duration) != n ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(MovieFrameIndex, CutsTowardTheFrameShownAndRefusesWhatItCannotTime) {
    const struct {
        MediaTime time;
        uint64_t scale;
        uint64_t duration;
        int64_t expect;
    } kCases[] = {
        {{1, 1}, 30000, 1001, 29},  // 1.0 s is frame 29.97
        {{999, 1000}, 30, 1, 29},
        {{1000, 1000}, 30, 1, 30},
        {{5, 1}, 0, 1001, 0},  // no timing in the file
        {{5, 1}, 30000, 0, 0},
        {MediaTime::invalid(), 30, 1, 0},
        {{-3, 1}, 30, 1, 0},
        {{INT64_MAX, 1}, UINT64_MAX, 1, INT64_MAX},  // beyond 64 bits: the largest index
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.time.value) + "/" + std::to_string(c.time.timescale));
        EXPECT_EQ(movieFrameIndex(c.time, c.scale, c.duration), c.expect);
    }
}

}  // namespace
}  // namespace viewer
