#include "renderer/RingPrimitive.h"

#include <gtest/gtest.h>

#include <cmath>

namespace renderer {
namespace {

double angleAt(const std::vector<float>& uv, size_t vertex) {
    const double a = std::atan2(uv[vertex * 3 + 1] - 0.5, uv[vertex * 3] - 0.5) * 180.0 / M_PI;
    return a < 0 ? a + 360.0 : a;
}

TEST(RingPrimitive, CylinderRowsColumnsAndTheirTextureRadii) {
    const CGPoint centre{0.5, 0.5};
    RingPrimitive mesh(&centre, 1.0f, 27.5f, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(mesh.getPrimitiveNum(), 8318);
    EXPECT_DOUBLE_EQ(mesh.stripWidth(), 2.8125);
    const auto v = mesh.getPolygonVertices();
    const auto uv = mesh.getUVVertices();
    ASSERT_GE(v.size(), 3u * 8318);
    // Column 0 (vertex 0: top of row 0, vertex 1: its bottom) at (-1, y, 0).
    EXPECT_FLOAT_EQ(v[0], -1.0f);
    EXPECT_NEAR(v[2], 0.0f, 1e-7);
    EXPECT_FLOAT_EQ(v[4], -1.0f) << "row 0 starts at -k";
    EXPECT_NEAR(v[1], -1.0f + 2.0f / 31.0f, 1e-6);
    EXPECT_NEAR(angleAt(uv, 0), 271.40625, 1e-3);
    // Column 128 closes the cylinder at column 0's place and texture angle.
    const size_t c128 = 2 * 128;
    EXPECT_NEAR(v[c128 * 3], -1.0f, 1e-5);
    EXPECT_NEAR(v[c128 * 3 + 2], 0.0f, 1e-5);
    EXPECT_NEAR(angleAt(uv, c128), 271.40625, 1e-3);
    for (size_t i = 0; i < v.size(); i += 3) {
        ASSERT_NEAR(std::hypot(v[i], v[i + 2]), 1.0, 1e-5);
    }
    // Bottom of row 0 on the rim; row 31's top edge at k (62/32 - 1 + 2/31), radius 0.098.
    EXPECT_NEAR(std::hypot(uv[3] - 0.5, uv[4] - 0.5), 0.49, 1e-5);
    const size_t topOfLastRow = 8318 - 2;  // top of column 128 of row 31
    EXPECT_NEAR(v[topOfLastRow * 3 + 1], 62.0 / 32.0 - 1.0 + 2.0 / 31.0, 1e-5);
    EXPECT_NEAR(v[topOfLastRow * 3 + 1], 1.00202, 1e-5);
    EXPECT_NEAR(std::hypot(uv[topOfLastRow * 3] - 0.5, uv[topOfLastRow * 3 + 1] - 0.5), 0.098,
                1e-5);
}

}  // namespace
}  // namespace renderer
