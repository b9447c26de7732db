// The sync pane's start time text: truncated milliseconds that survive binary doubles.

#include "workspace/SyncTimeText.h"

#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(SyncTimeText, TruncatesMillisecondsTolerantly) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0.0, "00:00:00.000"},
        {3723.456, "01:02:03.456"},
        {0.0999999, "00:00:00.099"},  // just below a millisecond: truncated
        {1.001, "00:00:01.001"},      // 1000.9999999999999 ms as a double
        {0.3, "00:00:00.300"},
        {59.999, "00:00:59.999"},
        {360000.0, "100:00:00.000"},
        {-1.5, "-00:00:01.500"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00:00.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(workspace::syncTimeText(c.seconds).toStdString(), c.text) << c.seconds;
    }
}

}  // namespace
