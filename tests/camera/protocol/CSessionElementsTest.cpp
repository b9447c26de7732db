// The elements that the negotiation and the session's requests both send, and the profile's
// power-save steps both ways.

#include "camera/protocol/CSessionElements.h"

#include <gtest/gtest.h>

#include <cstring>

#include "camera/protocol/ProtocolTypes.h"

namespace {

// Checks the fixed-size elements byte by byte, including the zeros between and after the values,
// and the mapping between power-save seconds and step numbers. The app status takes 48 bytes, with
// the status in the first word and the phase in the last.
TEST(CSessionElements, AppStatusCarriesStatusAndPhase) {
    const std::vector<uint8_t> e = CSessionElements::AppStatusElement(2048, 3);
    ASSERT_EQ(48u, e.size());
    EXPECT_EQ(2048u, wire::u32(&e[0]));
    EXPECT_EQ(3u, wire::u32(&e[44]));
    for (size_t i = 4; i < 44; ++i) {
        EXPECT_EQ(0, e[i]) << i;
    }
}

TEST(CSessionElements, DeviceNameIsPaddedWithZeros) {
    const std::vector<uint8_t> e = CSessionElements::DeviceNameElement();
    ASSERT_EQ(CSessionElements::kDeviceNameBytes, e.size());
    const size_t length = std::strlen(CSessionElements::kDeviceName);
    EXPECT_EQ(0, std::memcmp(e.data(), CSessionElements::kDeviceName, length));
    // Starts at the text's length, so the terminating zero is checked along with the padding.
    for (size_t i = length; i < e.size(); ++i) {
        EXPECT_EQ(0, e[i]) << i;
    }
}

TEST(CSessionElements, PowerSaveStepsBothWays) {
    // 300 seconds is step 2 and step 2 gives 300 back. An unknown 120 becomes -1, which turns into
    // 0 seconds and not into 120.
    const struct {
        int32_t seconds;
        int index;  // -1: a value the profile does not know
        int32_t back;
    } kCases[] = {
        {0, 0, 0}, {180, 1, 180}, {300, 2, 300}, {600, 3, 600}, {120, -1, 0}, {-1, -1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(c.index, CSessionElements::PowerSaveIndex(c.seconds));
        EXPECT_EQ(c.back, CSessionElements::PowerSaveSeconds(c.index));
    }
    // 4 is the first step past the known 0 to 3.
    EXPECT_EQ(0, CSessionElements::PowerSaveSeconds(4));
}

}  // namespace
