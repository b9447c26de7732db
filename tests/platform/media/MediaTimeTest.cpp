/*
 * Checks arithmetic on times held as a tick count over a timescale: ordering, sums, rounding
 * conversion and the invalid value.
 */
#include "platform/media/MediaTime.h"

#include <gtest/gtest.h>

namespace platform::media {
namespace {

TEST(MediaTime, ComparesAndAddsAcrossTimescalesExactly) {
    const struct {
        MediaTime a, b;
        int order;
    } kCases[] = {
        {{1001, 30000}, {1001, 30000}, 0},
        {{1001, 30000}, {1, 30}, 1},        // 33.367 ms after 33.333 ms
        {{3003, 90000}, {1001, 30000}, 0},  // the same instant in two scales
        {{-1, 600}, MediaTime::zero(), -1},
        {MediaTime::invalid(), MediaTime::zero(), -1},  // invalid orders first
        {MediaTime::invalid(), MediaTime::invalid(), 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.a.value);
        EXPECT_EQ(compare(c.a, c.b), c.order);
        // Swapping the operands must flip the sign, so every row tests both directions.
        EXPECT_EQ(compare(c.b, c.a), -c.order);
    }
    // In the finer scale 1001/30000 is 3003/90000, and one more tick makes 3004.
    EXPECT_EQ((MediaTime{1001, 30000} + MediaTime{1, 90000}), (MediaTime{3004, 90000}));
    EXPECT_EQ((MediaTime{1, 2} - MediaTime{1, 3}), (MediaTime{1, 6}));
    EXPECT_FALSE((MediaTime{1, 30} + MediaTime::invalid()).isValid());
}

TEST(MediaTime, ConvertsToTheNearestTick) {
    // 1001/30000 s is 33.37 ticks of 1/1000 s, so 33; the negative time mirrors it to -33.
    EXPECT_EQ((MediaTime{1001, 30000}.convertedTo(1000)), (MediaTime{33, 1000}));
    EXPECT_EQ((MediaTime{-1001, 30000}.convertedTo(1000)), (MediaTime{-33, 1000}));
    EXPECT_EQ(MediaTime::fromSeconds(1.0 / 3, 30000), (MediaTime{10000, 30000}));
    // A timescale of zero yields an invalid time.
    EXPECT_FALSE(MediaTime::fromSeconds(1.0, 0).isValid());
    EXPECT_FALSE(MediaTime::invalid().convertedTo(600).isValid());
    EXPECT_DOUBLE_EQ((MediaTime{90, 30}).seconds(), 3.0);
}

}  // namespace
}  // namespace platform::media
