/*
 * Follows the port and address lookup for products 0, 1 and 2 through three stages: the built-in
 * values, the loopback values that pointAt registers, and one port that is out of range. The
 * stages share the process-wide defaults, so the built-in values have to be read before pointAt
 * replaces them.
 */
#include "camera/liveview/LiveViewSettings.h"

#include <gtest/gtest.h>

#include "camera/liveview/LiveViewFixtures.h"
#include "platform/UserDefaults.h"

namespace camera {
namespace {

TEST(LiveViewSettingsTest, EndpointsDefaultToTheCamerasValuesAndFollowTheSettings) {
    testing::useTemporarySettings();
    EXPECT_EQ(LiveViewSettings::port(0, false), 9176);
    EXPECT_EQ(LiveViewSettings::port(1, false), 9176);
    EXPECT_EQ(LiveViewSettings::port(0, true), 9177);
    EXPECT_EQ(LiveViewSettings::port(1, true), 9177);
    // Product 2 uses one port for both streams, so the audio flag changes nothing here.
    EXPECT_EQ(LiveViewSettings::port(2, false), 80);
    EXPECT_EQ(LiveViewSettings::port(2, true), 80);
    EXPECT_EQ(LiveViewSettings::address(0), LiveViewSettings::address(1));
    EXPECT_NE(LiveViewSettings::address(0), "");

    testing::pointAt(4001, 4002, 4003);
    EXPECT_EQ(LiveViewSettings::address(1), "127.0.0.1");
    EXPECT_EQ(LiveViewSettings::address(2), "127.0.0.1");
    EXPECT_EQ(LiveViewSettings::port(1, false), 4001);
    EXPECT_EQ(LiveViewSettings::port(1, true), 4002);
    EXPECT_EQ(LiveViewSettings::port(2, true), 4003);

    // A port outside 1..65535 falls back to the camera's own.
    platform::UserDefaults::standard().registerDefaults(
        platform::Dictionary{{LiveViewSettings::kDualLensPortKey, 70000}});
    EXPECT_EQ(LiveViewSettings::port(2, false), 80);
}

}  // namespace
}  // namespace camera
