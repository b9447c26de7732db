#include "renderer/VRPreviewPrimitive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace renderer {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(VRPreviewPrimitive, SphereAndTextureSets) {
    VRPreviewPrimitive mesh(CGPoint{0.5, 0.5}, 1.0f, 0, 0, 1);
    const int n = mesh.getPrimitiveNum();
    EXPECT_EQ(n, 66047);
    const float* p = mesh.getPolygonVertices();
    const float* uv = mesh.getUVVertices();
    for (int k = 0; k < n; ++k) {
        const float* q = p + 3 * k;
        ASSERT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2], 1.0, 1e-5) << k;
        // v follows the latitude, u the longitude (0 to -360), the flipped set 1 - v.
        const double lat = std::asin(std::clamp(double(q[1]), -1.0, 1.0)) * 180 / kPi;
        ASSERT_NEAR(uv[3 * k + 1], (90 - lat) / 180, 1e-4) << k;
        ASSERT_NEAR(uv[3 * (n + k) + 1], 1 - uv[3 * k + 1], 1e-6) << k;
        ASSERT_EQ(uv[3 * k + 2], 1.0f);
        if (std::abs(lat) < 89) {
            double lon = -std::atan2(q[2], q[0]) / (2 * kPi);
            const double u = uv[3 * k];
            lon += std::round(u - lon);
            ASSERT_NEAR(lon, u, 1e-4) << k;
        }
    }
    // The first vertices: the first row's lower then upper edge at longitude 0.
    EXPECT_FLOAT_EQ(uv[1], 1.0f / 128);
    EXPECT_FLOAT_EQ(uv[4], 0.0f);
}

}  // namespace
}  // namespace renderer
