/*
 * Checks the half-sphere mesh for stereo video: its vertices lie on the unit sphere, and its
 * texture coordinates come as four sets of n vertices in one array. The sets run left eye, right
 * eye, left turned over, right turned over, so set i starts at float 3 * i * n.
 */
#include "renderer/VR3DPrimitive.h"

#include <gtest/gtest.h>

#include <cmath>

namespace renderer {
namespace {

TEST(VR3DPrimitive, HalfSphereAndFourTextureSets) {
    VR3DPrimitive mesh(CGPoint{0.5, 0.5}, 1.0f, 0, 0, 1);
    const int n = mesh.getPrimitiveNum();
    EXPECT_EQ(n, 33279);
    const float* p = mesh.getPolygonVertices();
    const float* uv = mesh.getUVVertices();
    for (int k = 0; k < n; ++k) {
        const float* q = p + 3 * k;
        ASSERT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2], 1.0, 1e-5) << k;
        // Longitudes 0 to -180 only: z is never positive.
        ASSERT_LE(q[2], 1e-6f) << k;
        const float u = uv[3 * k];
        const float v = uv[3 * k + 1];
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 0.5f);
        // Each eye owns half the frame's width: u = 0.25 for the left eye becomes 0.75 for the
        // right, with v unchanged.
        ASSERT_FLOAT_EQ(uv[3 * (n + k)], u + 0.5f) << "right eye";
        ASSERT_FLOAT_EQ(uv[3 * (n + k) + 1], v);
        ASSERT_FLOAT_EQ(uv[3 * (2 * n + k)], u) << "left eye turned over";
        ASSERT_FLOAT_EQ(uv[3 * (2 * n + k) + 1], 1.0f - v);
        ASSERT_FLOAT_EQ(uv[3 * (3 * n + k)], u + 0.5f) << "right eye turned over";
        ASSERT_FLOAT_EQ(uv[3 * (3 * n + k) + 1], 1.0f - v);
    }
}

}  // namespace
}  // namespace renderer
