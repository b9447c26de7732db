/*
 * Checks the geometry of the dome mesh for two lens depressions, and how the view mode turns its
 * columns. Positions and texture coordinates both hold three floats a vertex, so vertex n starts
 * at index 3n in either array.
 */
#include "renderer/DomePrimitive.h"

#include <gtest/gtest.h>

#include <cmath>

#include "renderer/ExpanderParam.h"

namespace renderer {
namespace {

TEST(DomePrimitive, RowsFromThePoleToNinetyPlusDepressionAndTextureToTheCircle) {
    const CGPoint centre{0.5, 0.5};
    ExpanderParam param;
    for (float depression : {17.0f, 27.5f}) {
        SCOPED_TRACE(depression);
        DomePrimitive mesh(&centre, 1.0f, depression, 0.0f, 0.0f, 0.0f, 1.0f, &param);
        EXPECT_EQ(DomePrimitive::getPrimitiveNum(), 13118);
        const auto v = mesh.getPolygonVertices();
        const auto uv = mesh.getUVVertices();
        ASSERT_GE(v.size(), 3u * 13119);
        // Vertex 0 is row 1 column 0, vertex 1 the pole.
        EXPECT_NEAR(v[4], 10.0f, 1e-5);
        EXPECT_NEAR(uv[3], 0.5f, 1e-6);
        EXPECT_NEAR(uv[4], 0.5f, 1e-6);
        // The last row (vertex 13116 = row 80, column 80) lies 90 + depression from the pole and
        // on the image circle.
        const size_t last = 13116 * 3;
        // The height over the radius 10 is the cosine of the polar angle. For depression 27.5 that
        // angle is 117.5, and the ring's radius is 10 * sin(117.5), about 8.87.
        const double polar = std::acos(v[last + 1] / 10.0) * 180.0 / M_PI;
        EXPECT_NEAR(polar, 90.0 + depression, 1e-3);
        EXPECT_NEAR(std::hypot(v[last], v[last + 2]), 10.0 * std::sin(polar * M_PI / 180.0), 1e-4);
        EXPECT_NEAR(std::hypot(uv[last] - 0.5, uv[last + 1] - 0.5), 0.5, 1e-5);
    }
}

TEST(DomePrimitive, ViewModeSixteenTurnsTheColumnsButFortyEightDoesNot) {
    const CGPoint centre{0.5, 0.5};
    // Measures the azimuth of vertex 0, where an unturned mesh has its first column at 0 degrees.
    const auto firstColumnAngle = [&](int viewMode) {
        ExpanderParam param;
        EXPECT_EQ(param.SetViewMode(viewMode), 1);
        DomePrimitive mesh(&centre, 1.0f, 27.5f, 0.0f, 0.0f, 0.0f, 1.0f, &param);
        const auto v = mesh.getPolygonVertices();
        return std::atan2(v[2], v[0]) * 180.0 / M_PI;  // row 1, column 0
    };
    EXPECT_NEAR(firstColumnAngle(0), 0.0, 1e-4);
    EXPECT_NEAR(firstColumnAngle(16), 90.0, 1e-4);
    // 48 is 16 + 32: with bit 32 also set, the quarter turn is not applied.
    EXPECT_NEAR(firstColumnAngle(48), 0.0, 1e-4);
}

}  // namespace
}  // namespace renderer
