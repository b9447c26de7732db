#include "renderer/PanelPrimitive.h"

#include <gtest/gtest.h>

#include <cmath>

namespace renderer {
namespace {

TEST(PanelPrimitive, BandLayoutCountsAndFirstVertices) {
    const CGPoint centre{0.5, 0.5};
    // Neither depression nor trim angle moves the vertices.
    PanelPrimitive mesh(&centre, 1.0f, 27.5f, 0.0f, 0.0f, 0.0f, 1.0f);
    PanelPrimitive other(&centre, 1.0f, 17.0f, 3.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(mesh.getPrimitiveNum(), 33278);
    EXPECT_EQ(mesh.getPanesNum(), 2);
    EXPECT_DOUBLE_EQ(mesh.stripWidth(), 5.625);
    EXPECT_NEAR(mesh.rowStep(), 0.016040813f, 1e-8);
    const auto v = mesh.getPolygonVertices();
    EXPECT_EQ(v, other.getPolygonVertices());
    ASSERT_GE(v.size(), 3u * 33278);
    EXPECT_FLOAT_EQ(v[0], -1.0f);
    EXPECT_NEAR(v[1], -1.0f + 0.016040813f, 1e-6);
    EXPECT_FLOAT_EQ(v[4], -1.0f);
    float maxX = -10;
    float maxY = -10;
    for (size_t i = 0; i < v.size(); i += 3) {
        maxX = std::max(maxX, v[i]);
        maxY = std::max(maxY, v[i + 1]);
    }
    EXPECT_NEAR(maxX, 3.0f, 1e-4);
    EXPECT_NEAR(maxY, 1.0532231f, 1e-4);
    // Bottom row on the rim, top row at radius 0.098; column 0 at 720 + 270 - w / 2 degrees.
    const auto uv = mesh.getUVVertices();
    EXPECT_NEAR(std::hypot(uv[3] - 0.5, uv[4] - 0.5), 0.49, 1e-5);
    const size_t lastInner = (33278 - 2) * 3;  // P0 of the last column of the top row
    EXPECT_NEAR(std::hypot(uv[lastInner] - 0.5, uv[lastInner + 1] - 0.5), 0.098, 1e-5);
    EXPECT_NEAR(std::atan2(uv[4] - 0.5, uv[3] - 0.5) * 180.0 / M_PI + 360.0, 267.1875, 1e-3);
}

}  // namespace
}  // namespace renderer
