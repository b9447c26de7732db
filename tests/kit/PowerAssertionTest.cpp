#include "kit/PowerAssertion.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace kit {
namespace {

// The test session bus has no screen-saver service (or there is no bus at all): taking the
// assertion fails cleanly and quickly, and is reported as a failure.
TEST(PowerAssertion, FailsCleanlyAndQuicklyWithoutAScreenSaverService) {
    EXPECT_TRUE(setStandByEnable()) << "nothing held yet";
    QElapsedTimer timer;
    timer.start();
    const bool taken = setStandByDisable();
    EXPECT_LT(timer.elapsed(), 5000);
    if (taken) {
        // A desktop with the service: the assertion is held and released.
        EXPECT_NE(assertionID.load(), 0u);
        EXPECT_TRUE(setStandByEnable());
    } else {
        EXPECT_EQ(assertionID.load(), UINT32_MAX);
        EXPECT_FALSE(setStandByEnable());
        EXPECT_EQ(assertionID.load(), UINT32_MAX);
    }
    assertionID = 0;
}

}  // namespace
}  // namespace kit
