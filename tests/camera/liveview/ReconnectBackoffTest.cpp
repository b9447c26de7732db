/*
 * Checks the series of waits between reconnects, with and without a reset, for several timings.
 * Asking for a wait also moves the series on, so the order and number of calls decide each result.
 */
#include "camera/liveview/ReconnectBackoff.h"

#include <gtest/gtest.h>

#include <vector>

namespace camera {
namespace {

std::vector<long> waits(ReconnectBackoff& backoff, int count) {
    std::vector<long> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(backoff.nextWaitMs());
    }
    return out;
}

// The longest wait always wins: 1600 doubles to 3200 and is cut to 2000, and a first wait of 300
// with a longest of 200 gives 200. Zero is raised to 1 ms, so a failing connection cannot retry
// without a pause.
TEST(ReconnectBackoff, DoublesFromTheFirstWaitUpToTheLongestAndStartsOverAfterAPart) {
    const struct {
        const char* name;
        LiveViewTiming timing;
        std::vector<long> first, afterReset;
    } kCases[] = {
        {"the camera's waits", LiveViewTiming{},
         {100, 200, 400, 800, 1600, 2000, 2000, 2000}, {100, 200, 400}},
        {"scaled for tests", LiveViewTiming::scaled(0.01), {1, 2, 4, 8, 16, 20, 20, 20}, {1, 2, 4}},
        {"the longest below the first", LiveViewTiming{300, 200}, {200, 200, 200}, {200}},
        {"zero waits still wait", LiveViewTiming{0, 0}, {1, 1}, {1}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ReconnectBackoff backoff(c.timing);
        EXPECT_EQ(waits(backoff, static_cast<int>(c.first.size())), c.first);
        backoff.reset();
        EXPECT_EQ(waits(backoff, static_cast<int>(c.afterReset.size())), c.afterReset);
    }
}

TEST(ReconnectBackoff, ManyFailuresStayAtTheLongestWait) {
    ReconnectBackoff backoff(LiveViewTiming{});
    long last = 0;
    // Unlimited doubling from 100 would overflow 64 bits after fewer than 60 steps, so the stored
    // wait itself has to stay bounded.
    for (int i = 0; i < 10000; ++i) {
        last = backoff.nextWaitMs();
    }
    EXPECT_EQ(last, 2000);
}

}  // namespace
}  // namespace camera
