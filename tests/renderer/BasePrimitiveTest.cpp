/*
 * Checks BasePrimitive's calibrated texture coordinates and the radial lens model in BaseExpander,
 * with plain calls and no GL context set up.
 */
#include "renderer/BasePrimitive.h"

#include <gtest/gtest.h>

#include "renderer/BaseExpander.h"

namespace renderer {
namespace {

TEST(BasePrimitive, CalibratedTextureCoordinates) {
    BasePrimitive mesh;
    // The expected values follow (u - 0.5) * 2 + 0.5 + offset: in X, 1.0 gives 1.0 + 0.5 + 0.1 =
    // 1.6; in Y, 0.5 gives 0.5 - 0.2 = 0.3.
    mesh.SetCalib(0.1f, -0.2f, 2.0f);
    EXPECT_FLOAT_EQ(mesh.CalcUVWithCalibX(0.5f), 0.6f);
    EXPECT_FLOAT_EQ(mesh.CalcUVWithCalibX(1.0f), 1.6f);
    EXPECT_FLOAT_EQ(mesh.CalcUVWithCalibY(0.5f), 0.3f);
    const CGPoint given{0.25, 0.75};
    EXPECT_EQ(mesh.getCenter(&given).x, 0.25);
    EXPECT_EQ(mesh.getCenter(nullptr).x, 0.5);
}

TEST(BasePrimitive, RadialModelFollowsTheGivenDepression) {
    // The single-lens model at the edge of a 17-degree depression lens: 107 degrees.
    EXPECT_NEAR(BaseExpander::correctDistortion(1.0f, 17.0f), 0.99863, 1e-4);
    EXPECT_EQ(BaseExpander::correctDistortion(0.0f, 17.0f), 0.0f);
    EXPECT_NE(BaseExpander::correctDistortion(0.5f, 17.0f),
              BaseExpander::correctDistortion(0.5f, BasePrimitive::DEFAULT_DEPRESSION));
}

}  // namespace
}  // namespace renderer
