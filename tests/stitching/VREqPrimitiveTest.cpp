#include "stitching/VREqPrimitive.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "renderer/BaseExpander.h"

namespace stitching {
namespace {

TEST(VREqPrimitive, BandAndSphereLayout) {
    VREqPrimitive mesh(1.0f, 27.5f, 0.0f, 0.1f, 0.2f, 0.9f);
    const int n = mesh.getPrimitiveNum();
    EXPECT_EQ(n, 66047);
    const float* p = mesh.getPolygonVertices();
    // First column of row 0: the upper vertex on row line 1, then the lower on y = -1.
    EXPECT_FLOAT_EQ(p[0], -1.0f);
    EXPECT_FLOAT_EQ(p[1], -1.0f + 2.0f / 128);
    EXPECT_FLOAT_EQ(p[4], -1.0f);
    // The band is two turns wide: the last column of row 0 is at x = 3.
    EXPECT_NEAR(p[3 * (2 * 256)], 3.0f, 1e-4);

    const float* uv = mesh.getUVVertices();
    const float rim = renderer::BaseExpander::correctDistortion(1.0f, 27.5f);
    const float inner = renderer::BaseExpander::correctDistortion(127.0f / 128, 27.5f);
    // Upper vertex: one row in from the rim; lower vertex: on the rim, at 180 degrees.
    EXPECT_NEAR(uv[0], 0.5f - 0.5f * inner, 1e-6);
    EXPECT_NEAR(uv[1], 0.5f, 1e-6);
    EXPECT_NEAR(uv[2], inner * 117.5f + 810.0f, 1e-3);
    EXPECT_NEAR(uv[3], 0.5f - 0.5f * rim, 1e-6);
    EXPECT_NEAR(uv[4], 0.5f, 1e-6);
    EXPECT_NEAR(uv[5], rim * 117.5f + 810.0f, 1e-3);
    EXPECT_NEAR(uv[5], 927.44995f, 1e-2);
    // Last row's upper edge is the lens axis: radius 0, third component 810.
    const float* lastUpper = uv + 3 * (n - 3);
    EXPECT_NEAR(lastUpper[2], 810.0f, 1e-3);

    const float* s = mesh.getPolygonVerticesSphere();
    for (int v = 0; v < n; ++v) {
        ASSERT_NEAR(std::hypot(s[3 * v], s[3 * v + 1], s[3 * v + 2]), 1.0, 1e-5) << v;
        ASSERT_EQ(mesh.getUVVerticesSphere()[3 * v + 2], 1.0f);
    }
    EXPECT_FLOAT_EQ(mesh.getUVVerticesSphere()[1], 1.0f / 128);  // first vertex: lower
}

TEST(VREqPrimitive, RimAtDepression17) {
    VREqPrimitive mesh(1.0f, 17.0f, 0.0f, 0, 0, 1);
    EXPECT_NEAR(mesh.getUVVertices()[5], 916.85364f, 1e-2);
}

}  // namespace
}  // namespace stitching
