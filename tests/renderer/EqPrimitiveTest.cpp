#include "renderer/EqPrimitive.h"

#include <gtest/gtest.h>

#include <cmath>

#include "renderer/Eq2Primitive.h"
#include "renderer/ExpanderParam.h"

namespace renderer {
namespace {

TEST(EqPrimitive, BandFromRimToCentre) {
    EqPrimitive mesh(nullptr, 1.0f, 17.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(mesh.getPrimitiveNum(), 4158);
    EXPECT_FLOAT_EQ(mesh.getPolygonHeight(), 0.63661975f);
    const auto v = mesh.getPolygonVertices();
    const auto uv = mesh.getUVVertices();
    ASSERT_EQ(v.size(), 3u * 4159);
    ASSERT_EQ(uv.size(), v.size());
    EXPECT_FLOAT_EQ(v[0], -1.0f);
    EXPECT_NEAR(v[1], -0.9602113f, 1e-6);
    EXPECT_FLOAT_EQ(v[3], -1.0f);
    EXPECT_FLOAT_EQ(v[4], -1.0f);
    for (size_t i = 0; i < v.size(); i += 3) {
        ASSERT_GE(v[i], -1.0f - 1e-5f);
        ASSERT_LE(v[i], 3.0f + 1e-4f);
    }
    const size_t lastDrawn = (4158 - 1) * 3;
    EXPECT_NEAR(v[lastDrawn], 3.0f, 1e-4);
    // Bottom row on the rim (0.49), top row at the centre.
    EXPECT_NEAR(std::hypot(uv[3] - 0.5, uv[4] - 0.5), 0.49, 1e-5);
    EXPECT_NEAR(std::hypot(uv[0] - 0.5, uv[1] - 0.5), 0.49 * 15.0 / 16.0, 1e-5);
    const size_t topInner = (4158 - 2) * 3;
    EXPECT_NEAR(std::hypot(uv[topInner] - 0.5, uv[topInner + 1] - 0.5), 0.0, 1e-5);
}

TEST(Eq2Primitive, LensPositionsThroughTheRadialModel) {
    ExpanderParam param;
    Eq2Primitive mesh(nullptr, 1.0f, 17.0f, 0.0f, 0.0f, 0.0f, 1.0f, &param);
    EXPECT_EQ(mesh.getPrimitiveNum(), 8318);
    float x = 1;
    float y = 1;
    EXPECT_EQ(mesh.calcPos(0, 0, &x, &y, 107.0f), 0.0f);
    EXPECT_NEAR(x * 0.5f + 0.5f, 0.5f, 1e-7);
    EXPECT_NEAR(mesh.calcPos(M_PI / 2, 0, &x, &y, 107.0f), 0.8002986f, 1e-6);
    EXPECT_NEAR(x, 0.8002986f, 1e-6);
    EXPECT_NEAR(y, 0.0f, 1e-6);
    ASSERT_EQ(param.SetViewMode(32), 1);
    mesh.calcPos(M_PI / 2, 0, &x, &y, 107.0f);
    EXPECT_NEAR(x, 0.0f, 1e-6);
    EXPECT_NEAR(y, -0.8002986f, 1e-6);
    // The frame's centre shows the circle's centre.
    const auto uv = mesh.getUVVertices();
    // Row 16 starts after 259 + 15 x 260 vertices; its join, then column 64's top and bottom.
    const size_t centre = (259 + 15 * 260 + 1 + 2 * 64 + 1) * 3;  // latitude 0, longitude 0
    EXPECT_NEAR(uv[centre], 0.5f, 1e-5);
    EXPECT_NEAR(uv[centre + 1], 0.5f, 1e-5);
}

// The mask finds the rim where the angle from the lens axis reaches the lens's field: every row
// whose latitude lets a direction leave the field (cos latitude >= |cos field|) gets a point at
// the longitude acos(cos field / cos latitude), also for the lens whose radial model turns back
// past its rim.
TEST(Eq2Primitive, MaskRowsFindTheRimByAngle) {
    struct Row {
        float depression;
        int rows;
    };
    for (const Row& row : {Row{17.0f, 52}, Row{27.5f, 44}}) {
        SCOPED_TRACE(row.depression);
        ExpanderParam param;
        Eq2Primitive mesh(nullptr, 1.0f, row.depression, 0.0f, 0.0f, 0.0f, 1.0f, &param);
        std::vector<float> polygon;
        std::vector<float> uv;
        const int count = mesh.createMask(&polygon, &uv, row.depression, 0.0f);
        EXPECT_EQ(count, row.rows + 2);
        ASSERT_EQ(polygon.size(), static_cast<size_t>(count) * 3);
        EXPECT_EQ(polygon[0], 1.0f);
        EXPECT_EQ(polygon[1], 0.0f);
        EXPECT_EQ(polygon[3], 1.0f) << "first point pulled to the edge";
        EXPECT_EQ(polygon[(count - 2) * 3], 1.0f) << "last point pulled to the edge";
        const double field = (row.depression + 90.0) * M_PI / 180.0;
        for (int i = 2; i < count - 2; ++i) {
            const double latitude = polygon[i * 3 + 1] * M_PI / 2.0;
            const double rim = std::acos(std::cos(field) / std::cos(latitude)) / M_PI;
            EXPECT_NEAR(polygon[i * 3], rim, 2e-4) << "row at y " << polygon[i * 3 + 1];
        }
        for (float value : uv) {
            EXPECT_EQ(value, 0.0f);
        }
    }
}

}  // namespace
}  // namespace renderer
