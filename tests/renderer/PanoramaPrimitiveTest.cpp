/*
 * Checks the panorama mesh without a GL context: the vertex layout and texture radii of the strip,
 * then the effect of the three calibration values on the texture coordinates. The vertex getter
 * hands its array over, so a test must keep the first result.
 */
#include "renderer/PanoramaPrimitive.h"

#include <gtest/gtest.h>

#include <cmath>

namespace renderer {
namespace {

TEST(PanoramaPrimitive, StripLayoutAndCounts) {
    PanoramaPrimitive mesh(nullptr, 1.0f, 17.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(mesh.getPrimitiveNum(), 4158);
    EXPECT_FLOAT_EQ(mesh.getPolygonHeight(), 0.5092958f);
    EXPECT_DOUBLE_EQ(mesh.stripWidth(), 5.625);
    // Fetched once and kept, since a second call returns an empty array.
    const std::vector<float> v = mesh.getPolygonVertices();
    const std::vector<float> uv = mesh.getUVVertices();
    ASSERT_GE(v.size(), 3u * 4158);
    ASSERT_EQ(v.size(), uv.size());
    // First vertices: (x_0, y_1 + 0.04), (x_0, y_0 + 0.04), (x_1, y_1 + 0.04).
    const float dy = 0.5092958f / 16.0f * 0.88f;
    EXPECT_FLOAT_EQ(v[0], -1.0f);
    EXPECT_NEAR(v[1], -0.96f + dy, 1e-6);
    EXPECT_FLOAT_EQ(v[3], -1.0f);
    EXPECT_NEAR(v[4], -0.96f, 1e-6);
    EXPECT_NEAR(v[6], -1.0f + 4.0f / 128.0f, 1e-6);
    // The starting values lie outside the strip, so the first vertex replaces them.
    float minX = 10;
    float maxX = -10;
    float minY = 10;
    float maxY = -10;
    for (size_t i = 0; i < v.size(); i += 3) {
        minX = std::min(minX, v[i]);
        maxX = std::max(maxX, v[i]);
        minY = std::min(minY, v[i + 1]);
        maxY = std::max(maxY, v[i + 1]);
    }
    EXPECT_NEAR(minX, -1.0f, 1e-5);
    EXPECT_NEAR(maxX, 3.0f, 1e-4);
    EXPECT_NEAR(maxY - minY, 0.4481805f, 1e-5);
    // Texture: the first pair is the inner and the outer radius of column 0, ring 0.
    EXPECT_NEAR(std::hypot(uv[0] - 0.5, uv[1] - 0.5), 0.4655, 1e-5);
    EXPECT_NEAR(std::hypot(uv[3] - 0.5, uv[4] - 0.5), 0.49, 1e-5);
    // atan2 answers -92.8125 degrees here; adding a turn gives 267.1875.
    const double a = std::atan2(uv[4] - 0.5, uv[3] - 0.5) * 180.0 / M_PI + 360.0;
    EXPECT_NEAR(a, 270.0 - 5.625 / 2.0, 1e-3) << "column 0 at 720 + 270 - w / 2";
    // Second call answers nothing: the arrays went to their owner.
    EXPECT_TRUE(mesh.getPolygonVertices().empty());
}

TEST(PanoramaPrimitive, CalibrationMovesAndScalesTheTextureCoordinates) {
    PanoramaPrimitive plain(0.0f, 0.0f, 1.0f);
    PanoramaPrimitive moved(0.05f, -0.02f, 0.9f);
    const auto a = plain.getUVVertices();
    const auto b = moved.getUVVertices();
    ASSERT_EQ(a.size(), b.size());
    // 301 leaves remainder 1 when divided by 3, so the samples take turns between s, t and the
    // third component.
    for (size_t i = 0; i < a.size(); i += 301) {
        // Scaling is about the centre 0.5 and the shift is added unscaled: s = 0.99 becomes 0.49 x
        // 0.9 + 0.05 + 0.5 = 0.991.
        const float want = (a[i] - 0.5f) * 0.9f + (i % 3 == 0 ? 0.05f : -0.02f) + 0.5f;
        if (i % 3 == 2) {
            EXPECT_EQ(b[i], 0.0f);
        } else {
            EXPECT_NEAR(b[i], want, 1e-6) << i;
        }
    }
}

}  // namespace
}  // namespace renderer
