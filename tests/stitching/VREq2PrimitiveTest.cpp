#include "stitching/VREq2Primitive.h"

#include <cmath>

#include <gtest/gtest.h>

#include "renderer/ExpanderParam.h"

namespace stitching {
namespace {

constexpr float kPi = 3.14159265f;

TEST(VREq2Primitive, GridAndLensPositions) {
    renderer::ExpanderParam param;
    VREq2Primitive mesh(&param, 27.5f);
    const int n = mesh.getPrimitiveNum();
    EXPECT_EQ(n, 33279);

    float x = -1, y = -1, angle = -1;
    EXPECT_FLOAT_EQ(mesh.calcPos(0, 0, &x, &y, &angle), 0.0f);
    EXPECT_NEAR(angle, 0.0f, 1e-5);
    mesh.calcPos(kPi, 0, &x, &y, &angle);
    EXPECT_NEAR(angle, 180.0f, 1e-3);
    // Ninety degrees to the right of the axis: on the image's +x side at the model's radius.
    const float r = mesh.calcPos(kPi / 2, 0, &x, &y, &angle);
    EXPECT_NEAR(angle, 90.0f, 1e-3);
    EXPECT_NEAR(x, r, 1e-6);
    EXPECT_NEAR(y, 0.0f, 1e-6);

    const float* uv = mesh.getUVVertices();
    float lowest = 1e9f, highest = -1e9f;
    for (int v = 0; v < n; ++v) {
        lowest = std::min(lowest, uv[3 * v + 2]);
        highest = std::max(highest, uv[3 * v + 2]);
    }
    EXPECT_GE(lowest, 810.0f);
    EXPECT_LE(highest, 990.0f + 1e-3f);
    EXPECT_GT(highest, 985.0f);
    // The first vertex (longitude -180, latitude one row above -90) lies behind the lens.
    EXPECT_GT(uv[2], 900.0f);
}

}  // namespace
}  // namespace stitching
