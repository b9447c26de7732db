#include "stitching/DualToEq2Primitive.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "renderer/ExpanderParam.h"
#include "stitching/DualToEq2Matrices.h"

namespace stitching {
namespace {

constexpr double kPi = 3.141592653589793;

double rad(double deg) {
    return deg * kPi / 180.0;
}

// The dual-lens camera's lens polynomials (models 3 and 4), written out for reference.
double model3(double t) {
    return 0.7498329256 * t + 0.0330198955 * t * t - 0.0302320568 * std::pow(t, 3) -
           0.0189986384 * std::pow(t, 4) + 0.0365695882 * std::pow(t, 5) -
           0.0162125192 * std::pow(t, 6);
}
double model4(double t) {
    return 0.5725551818 * t + 0.0538505781 * t * t - 0.1351055998 * std::pow(t, 3) +
           0.1241105261 * std::pow(t, 4) - 0.056353852 * std::pow(t, 5) +
           0.0082406815 * std::pow(t, 6);
}

float rowOf(float y) {
    return 127.0f - std::min(std::max((y + 1.0f) * 0.5f * 127.0f, 0.0f), 127.0f);
}

struct Store {
    explicit Store(int cameraType, ocvr_factory_calib_t calib = {}) {
        param.SetCameraType(cameraType);
        param.SetFactoryCalib(&calib);
    }
    renderer::ExpanderParam param;
};

double triangleArea(const float* a, const float* b, const float* c) {
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    return 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

TEST(DualToEq2Primitive, VertexCounts) {
    const struct { int nx, ny, n; } kCases[] = {{256, 128, 66047}, {8, 4, 79}, {1, 1, 5}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny));
        Store store(3);
        DualToEq2Primitive mesh(c.nx, c.ny, &store.param);
        EXPECT_EQ(mesh.getPrimitiveNum(), c.n);
        // The last float of each array is readable (the sanitizers would catch an overrun).
        EXPECT_TRUE(std::isfinite(mesh.getPolygonVertices()[3 * c.n - 1]));
        EXPECT_TRUE(std::isfinite(mesh.getUVVerticesSphere()[6 * c.n - 1]));
    }
    Store store(3);
    DualToEq2Primitive standard(&store.param);
    EXPECT_EQ(standard.getPrimitiveNum(), 66047);
    EXPECT_FLOAT_EQ(standard.getPolygonHeight(), 2.0f);
}

// The flat strip covers the whole output square exactly once and the sphere strip the whole
// sphere: the triangle areas add up, and no triangle outside the row joins is degenerate.
TEST(DualToEq2Primitive, StripsCoverPictureAndSphere) {
    Store store(3);
    const int nx = 64;
    const int ny = 32;
    DualToEq2Primitive mesh(nx, ny, &store.param);
    const int n = mesh.getPrimitiveNum();
    double flat = 0;
    double sphere = 0;
    int degenerate = 0;
    for (int v = 2; v < n; ++v) {
        const float* p = mesh.getPolygonVertices();
        const double a = triangleArea(p + 3 * (v - 2), p + 3 * (v - 1), p + 3 * v);
        flat += a;
        degenerate += a < 1e-9 ? 1 : 0;
        const float* s = mesh.getPolygonVerticesSphere();
        sphere += triangleArea(s + 3 * (v - 2), s + 3 * (v - 1), s + 3 * v);
    }
    EXPECT_NEAR(flat, 4.0, 1e-4);
    // Four zero-area triangles at each of the ny - 1 joins between rows and one at the end.
    EXPECT_EQ(degenerate, 4 * (ny - 1) + 1);
    // Flat facets inscribed in the unit sphere: a little under 4 pi.
    EXPECT_LT(sphere, 4 * kPi);
    EXPECT_GT(sphere, 4 * kPi * 0.995);
    for (int v = 0; v < n; ++v) {
        const float* s = mesh.getPolygonVerticesSphere() + 3 * v;
        ASSERT_NEAR(s[0] * s[0] + s[1] * s[1] + s[2] * s[2], 1.0, 1e-5) << v;
    }
}

TEST(DualToEq2Primitive, FirstVerticesFollowTheLayout) {
    Store store(3);
    DualToEq2Primitive mesh(8, 4, &store.param);
    const int n = mesh.getPrimitiveNum();
    const float* p = mesh.getPolygonVertices();
    // Row 0, column 0: first vertex on row line 1, second on row line 0.
    EXPECT_FLOAT_EQ(p[0], -1.0f);
    EXPECT_FLOAT_EQ(p[1], -0.5f);
    EXPECT_FLOAT_EQ(p[3], -1.0f);
    EXPECT_FLOAT_EQ(p[4], -1.0f);
    EXPECT_FLOAT_EQ(p[3 * 3], -0.75f);  // column 1
    // Row 0 ends with a copy of its last vertex; row 1 opens with a copy of its first.
    const int rowEnd = 2 * 9;  // index of the closing copy
    EXPECT_FLOAT_EQ(p[3 * rowEnd], p[3 * (rowEnd - 1)]);
    EXPECT_FLOAT_EQ(p[3 * rowEnd + 1], p[3 * (rowEnd - 1) + 1]);
    EXPECT_FLOAT_EQ(p[3 * (rowEnd + 1) + 1], 0.0f);  // row 1 first vertex is on row line 2
    EXPECT_FLOAT_EQ(p[3 * (rowEnd + 1)], p[3 * (rowEnd + 2)]);

    const float* s = mesh.getPolygonVerticesSphere();
    const double bottom = rad(90 - 45);
    EXPECT_NEAR(s[0], std::cos(bottom), 1e-6);
    EXPECT_NEAR(s[1], std::sin(bottom), 1e-6);
    EXPECT_NEAR(s[2], 0.0, 1e-6);
    EXPECT_NEAR(s[4], 1.0, 1e-6);  // second vertex: the top of row 0, the pole
    // Column 2 is 90 degrees round towards -z.
    EXPECT_NEAR(s[3 * 4 + 2], -std::cos(bottom), 1e-6);

    const float* uv = mesh.getUVVerticesSphere();
    EXPECT_FLOAT_EQ(uv[0], 0.0f);
    EXPECT_FLOAT_EQ(uv[1], 0.25f);
    EXPECT_FLOAT_EQ(uv[2], 1.0f);
    EXPECT_FLOAT_EQ(uv[4], 0.0f);
    EXPECT_FLOAT_EQ(uv[3 * 4], 0.25f);
    EXPECT_FLOAT_EQ(uv[3 * n + 1], 0.75f);
    EXPECT_FLOAT_EQ(uv[3 * n + 4], 1.0f);
    EXPECT_FLOAT_EQ(uv[3 * n + 2], 1.0f);
}

TEST(DualToEq2Primitive, UnknownCameraTypeGivesMiddleRows) {
    for (int type : {0, 7, -1}) {
        SCOPED_TRACE("camera type " + std::to_string(type));
        Store store(type);
        DualToEq2Primitive mesh(16, 8, &store.param);
        const float* rs = mesh.getUVVertices();
        for (int v = 0; v < mesh.getPrimitiveNum(); ++v) {
            ASSERT_FLOAT_EQ(rs[3 * v], 63.5f) << v;
            ASSERT_FLOAT_EQ(rs[3 * v + 1], 63.5f) << v;
            ASSERT_FLOAT_EQ(rs[3 * v + 2], 0.0f) << v;
        }
    }
}

// With no factory calibration the two lens axes are opposite: the 155 lens looks at latitude
// +90 (the top of the stitched picture), the 235 lens at -90, so every direction's angles from
// the two axes add up to 180 degrees and the overlap band 62.5..77.5 degrees from the top is
// inside both lenses' fields.
TEST(DualToEq2Primitive, LensAxesAreOpposite) {
    Store store(3);
    DualToEq2Primitive mesh(8, 4, &store.param);
    for (double latDeg = -85; latDeg <= 85; latDeg += 17) {
        for (double lonDeg = -180; lonDeg <= 180; lonDeg += 45) {
            SCOPED_TRACE(std::to_string(lonDeg) + "," + std::to_string(latDeg));
            float a155 = 0;
            float a235 = 0;
            const auto lon = static_cast<float>(rad(lonDeg));
            const auto lat = static_cast<float>(rad(latDeg));
            mesh.calcPos(lon, lat, nullptr, nullptr, &a155, DualToEq2Primitive::kLens155);
            mesh.calcPos(lon, lat, nullptr, nullptr, &a235, DualToEq2Primitive::kLens235);
            EXPECT_NEAR(a155, 90 - latDeg, 1e-3);
            EXPECT_NEAR(a235, 90 + latDeg, 1e-3);
        }
    }
    // Band edges measured from the top: the 235 lens reaches 62.5, the 155 lens 77.252.
    EXPECT_NEAR(DualToEq2Primitive::lensAxisAngle(3, DualToEq2Primitive::kLens235), 117.5f, 1e-5);
    EXPECT_NEAR(DualToEq2Primitive::lensAxisAngle(3, DualToEq2Primitive::kLens155), 77.252f, 1e-4);
}

TEST(DualToEq2Primitive, PositionsInTheLensCircles) {
    Store store(3);
    DualToEq2Primitive mesh(8, 4, &store.param);
    const double r155At90 = std::min(1.0, model3(kPi / 2));
    const double r235At90 = model4(kPi / 2);
    const double r235At30 = model4(rad(30));
    const struct {
        const char* name;
        double lonDeg, latDeg;
        int lens;
        double angle, x, y;
    } kCases[] = {
        // On the equator straight ahead (+C): 90 degrees off both axes.
        {"155 ahead", 0, 0, 1, 90, 0, r155At90},
        {"235 ahead", 0, 0, 2, 90, 0, r235At90},
        // Towards -A the 155 lens's image x is positive.
        {"155 left", -90, 0, 1, 90, r155At90, 0},
        {"235 right", 90, 0, 2, 90, r235At90, 0},
        {"235 below", 90, -60, 2, 30, r235At30, 0},
        {"155 axis", 0, 90, 1, 0, 0, 0},
        {"235 axis", 0, -90, 2, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        float x = -9, y = -9, angle = -9;
        const float r = mesh.calcPos(static_cast<float>(rad(c.lonDeg)),
                                     static_cast<float>(rad(c.latDeg)), &x, &y, &angle, c.lens);
        EXPECT_NEAR(angle, c.angle, 1e-3);
        EXPECT_NEAR(x, c.x, 1e-4);
        EXPECT_NEAR(y, c.y, 1e-4);
        EXPECT_NEAR(r, std::sqrt(c.x * c.x + c.y * c.y), 1e-4);
    }
}

TEST(DualToEq2Primitive, DistortionIsClampedToTheCircle) {
    const struct {
        float ratio;
        int type, lens;
        float want;
    } kCases[] = {
        {0.0f, 3, 1, 0.0f},
        {1.0f, 3, 1, static_cast<float>(model3(rad(77.252)))},
        {1.0f, 3, 2, static_cast<float>(model4(rad(117.5)))},
        {1.3f, 3, 1, 1.0f},   // outside the field
        {-0.5f, 3, 2, 0.0f},  // negative polynomial
        {0.5f, 0, 1, 0.0f},
        {0.5f, 7, 2, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.ratio) + " type " + std::to_string(c.type) + " lens " +
                     std::to_string(c.lens));
        EXPECT_NEAR(DualToEq2Primitive::correctDistortion(c.ratio, c.type, c.lens), c.want, 1e-5);
    }
}

// Each rolling-shutter row is the table row of the sensor line the vertex is read from.
TEST(DualToEq2Primitive, RollingShutterRowsFollowTheLensPositions) {
    Store store(3);
    const int nx = 16;
    const int ny = 8;
    DualToEq2Primitive mesh(nx, ny, &store.param);
    const float* rs = mesh.getUVVertices();
    // Row 2, column 4, second vertex: latitude line 2, longitude step 4.
    const int v = (2 * nx + 3) + (2 * nx + 4) + 1 + 2 * 4 + 1;
    const float pi = static_cast<float>(kPi);
    float lat = -pi / 2;
    for (int j = 0; j < 2; ++j) {
        lat += pi / ny;
    }
    float lon235 = 0;
    float lon155 = -pi;
    for (int i = 0; i < 4; ++i) {
        lon235 += 2 * pi / nx;
        lon155 += 2 * pi / nx;
    }
    float y235 = 0;
    float y155 = 0;
    mesh.calcPos(lon235, lat, nullptr, &y235, nullptr, DualToEq2Primitive::kLens235);
    mesh.calcPos(lon155, lat, nullptr, &y155, nullptr, DualToEq2Primitive::kLens155);
    EXPECT_FLOAT_EQ(rs[3 * v], rowOf(y235));
    EXPECT_FLOAT_EQ(rs[3 * v + 1], rowOf(y155));
    for (int k = 0; k < mesh.getPrimitiveNum(); ++k) {
        ASSERT_GE(rs[3 * k], 0.0f);
        ASSERT_LE(rs[3 * k], 127.0f);
        ASSERT_GE(rs[3 * k + 1], 0.0f);
        ASSERT_LE(rs[3 * k + 1], 127.0f);
        ASSERT_EQ(rs[3 * k + 2], 0.0f);
    }
}

TEST(DualToEq2Primitive, FactoryParamInRadiansWithPitchNegated) {
    Store store(3, ocvr_factory_calib_t{10, 20, 30, 1, 2, 3});
    DualToEq2Primitive mesh(4, 2, &store.param);
    float out[3];
    mesh.getFactoryParam(out);
    EXPECT_FLOAT_EQ(out[0], static_cast<float>(rad(10)));
    EXPECT_FLOAT_EQ(out[1], static_cast<float>(rad(20)));
    EXPECT_FLOAT_EQ(out[2], static_cast<float>(rad(-30)));
    // Read afresh at every call.
    ocvr_factory_calib_t changed{1, 2, 3, 0, 0, 0};
    store.param.SetFactoryCalib(&changed);
    mesh.getFactoryParam(out);
    EXPECT_FLOAT_EQ(out[0], static_cast<float>(rad(1)));
}

TEST(DualToEq2Primitive, RollCalibrationTurnsThe235LensOnly) {
    Store plain(3);
    Store rolled(3, ocvr_factory_calib_t{0, 10, 0, 0, 0, 0});
    DualToEq2Primitive a(4, 2, &plain.param);
    DualToEq2Primitive b(4, 2, &rolled.param);
    const auto lon = static_cast<float>(rad(90));
    float before = 0;
    float after = 0;
    // A point on the equator at +A is 90 degrees off the axis; a 10-degree roll about C moves the
    // 235 lens's axis towards or away from it by 10 degrees.
    a.calcPos(lon, 0, nullptr, nullptr, &before, DualToEq2Primitive::kLens235);
    b.calcPos(lon, 0, nullptr, nullptr, &after, DualToEq2Primitive::kLens235);
    EXPECT_NEAR(before, 90, 1e-3);
    EXPECT_NEAR(std::abs(after - before), 10, 1e-3);
    a.calcPos(lon, 0, nullptr, nullptr, &before, DualToEq2Primitive::kLens155);
    b.calcPos(lon, 0, nullptr, nullptr, &after, DualToEq2Primitive::kLens155);
    EXPECT_FLOAT_EQ(before, after);
}

// The shader places each grid vertex in its lens circle through the lens matrix; the mesh's
// rolling-shutter row for that vertex must come from the same place, or rows would be corrected
// with another row's motion. Mirrors the stitch shader's lens step: longitude (x + 1) pi,
// latitude y pi / 2, l = lens matrix * direction, then the angle and azimuth per side. The mesh
// walks the 155 lens's longitudes from -pi, so its vertex i sees longitude (x + 1) pi - pi.
TEST(DualToEq2Primitive, ShaderLensPlacementAgreesWithTheMesh) {
    const ocvr_factory_calib_t kCalibs[] = {
        {0, 0, 0, 0, 0, 1}, {10, 20, 30, 0, 0, 1}, {-25, 5, -15, 0, 0, 1}};
    for (const auto& calib : kCalibs) {
        SCOPED_TRACE("calibration " + std::to_string(calib.yaw) + " " + std::to_string(calib.roll) +
                     " " + std::to_string(calib.pitch));
        Store store(3, calib);
        DualToEq2Primitive mesh(8, 4, &store.param);
        for (int side : {DualToEq2Matrices::kSide155, DualToEq2Matrices::kSide235}) {
            const bool is235 = side == DualToEq2Matrices::kSide235;
            float m[16];
            DualToEq2Matrices::lensRotation(side, calib.yaw, calib.roll, calib.pitch, m);
            for (double x = -0.95; x < 1.0; x += 0.1) {
                for (double y = -0.95; y < 1.0; y += 0.1) {
                    const double lon = (x + 1) * kPi;
                    const double lat = y * kPi / 2;
                    const double d[3] = {std::sin(lon) * std::cos(lat), std::sin(lat),
                                         std::cos(lon) * std::cos(lat)};
                    double l[3];
                    for (int r = 0; r < 3; ++r) {
                        l[r] = m[r] * d[0] + m[4 + r] * d[1] + m[8 + r] * d[2];
                    }
                    const double xy = std::hypot(l[0], l[1]);
                    const double theta = is235 ? std::atan2(xy, l[2]) : std::atan2(xy, -l[2]);
                    const double phi = is235 ? std::atan2(-l[1], -l[0]) : std::atan2(-l[1], l[0]);
                    float meshX = 0;
                    float meshY = 0;
                    float meshAngle = 0;
                    const double meshLon = is235 ? lon : lon - kPi;
                    const int lens =
                        is235 ? DualToEq2Primitive::kLens235 : DualToEq2Primitive::kLens155;
                    const float r =
                        mesh.calcPos(static_cast<float>(meshLon), static_cast<float>(lat), &meshX,
                                     &meshY, &meshAngle, lens);
                    SCOPED_TRACE("side " + std::to_string(side) + " at " + std::to_string(x) +
                                 ", " + std::to_string(y));
                    EXPECT_NEAR(meshAngle, theta * 180 / kPi, 0.05);
                    EXPECT_NEAR(meshX, std::cos(phi) * r, 2e-3);
                    EXPECT_NEAR(meshY, std::sin(phi) * r, 2e-3);
                }
            }
        }
    }
}

}  // namespace
}  // namespace stitching
