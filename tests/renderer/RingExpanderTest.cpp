#include "renderer/RingExpander.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RendererRig.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {
namespace {

using testrig::Rig;

constexpr int kIn = 128;
constexpr int kOut = 96;

struct Case {
    float pan;
    float tilt;
    float zoom;
    bool upsideDown;
};

// The ring view's model-view as the view is described: pitch, yaw, the cylinder's scale and the
// two half turns upside down.
void ringMatrix(const Case& c, float* m) {
    const float yaw = c.upsideDown ? c.pan : -c.pan;
    const float pitch = c.upsideDown ? c.tilt : -c.tilt;
    const float s = std::max(0.1f, c.zoom);
    ZUBMatrix::setIdentityM(m, 0);
    ZUBMatrix::rotateM(m, 0, pitch, 1, 0, 0);
    ZUBMatrix::rotateM(m, 0, yaw, 0, 1, 0);
    ZUBMatrix::scaleM(m, 0, 1.5f * s, 0.9f * s, 1.5f * s);
    if (c.upsideDown) {
        ZUBMatrix::rotateM(m, 0, 180.0f, 1, 0, 0);
        ZUBMatrix::rotateM(m, 0, 180.0f, 0, 1, 0);
    }
}

// Solves the 3x3 linear part of a column-major matrix for the model point seen at (X, Y, z).
std::array<double, 3> solve(const float* m, double X, double Y, double z) {
    const double a[3][3] = {{m[0], m[4], m[8]}, {m[1], m[5], m[9]}, {m[2], m[6], m[10]}};
    const double b[3] = {X, Y, z};
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    std::array<double, 3> x{};
    for (int col = 0; col < 3; ++col) {
        double c[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                c[i][j] = j == col ? b[i] : a[i][j];
            }
        }
        x[col] = (c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) -
                  c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
                  c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0])) /
                 det;
    }
    return x;
}

// The fisheye point a read-back pixel of the ring view shows: the nearest crossing of the
// pixel's line of sight with the unit cylinder (depth grows with eye z), its row and place in
// the row, and the band mapping (rim at the bottom edge). False off the cylinder, near its
// outline and near row edges where rasterisation may go either way.
bool ringSource(const Case& c, int px, int py, double* s, double* t) {
    float m[16];
    ringMatrix(c, m);
    const double X = -1.0 + (px + 0.5) * 2.0 / kOut;
    const double Y = -1.0 + (py + 0.5) * 2.0 / kOut;
    const auto p0 = solve(m, X, Y, 0.0);
    const auto p1 = solve(m, X, Y, 1.0);
    const double dx = p1[0] - p0[0];
    const double dz = p1[2] - p0[2];
    const double qa = dx * dx + dz * dz;
    const double qb = 2 * (p0[0] * dx + p0[2] * dz);
    const double qc = p0[0] * p0[0] + p0[2] * p0[2] - 1.0;
    const double disc = qb * qb - 4 * qa * qc;
    if (qa < 1e-12 || disc < 0.05 * qb * qb + 0.05) {
        return false;
    }
    // Crossings nearest first; the first on the cylinder's height is what the depth test keeps.
    // Skip the pixel when a crossing up to it lies near an edge of the cylinder.
    const double margin = 0.03;
    std::array<double, 3> point{};
    bool found = false;
    for (double sign : {-1.0, 1.0}) {
        const double zq = (-qb + sign * std::sqrt(disc)) / (2 * qa);
        const std::array<double, 3> p = {p0[0] + zq * dx, p0[1] + zq * (p1[1] - p0[1]),
                                         p0[2] + zq * dz};
        if (std::abs(p[1] + 1.0) < margin || std::abs(p[1] - 1.00202) < margin) {
            return false;
        }
        if (p[1] > -1.0 && p[1] < 1.00202) {
            point = p;
            found = true;
            break;
        }
    }
    if (!found) {
        return false;
    }
    const double y = point[1];
    // Rows overlap a little; the later row is drawn over the earlier one.
    int row = std::min(31, static_cast<int>(std::floor((y + 1.0) * 16.0)));
    const double bottom = row / 16.0 - 1.0;
    const double frac = (y - bottom) / (2.0 / 31.0);
    double phi = std::atan2(-point[2], -point[0]) * 180.0 / M_PI;
    if (phi < 0) {
        phi += 360.0;
    }
    const double step = 0.392 / 32.0;
    const double rho = 0.49 - row * step - frac * step;
    const double theta = (270.0 + 2.8125 / 2.0 + phi) * M_PI / 180.0;
    *s = 0.5 + rho * std::cos(theta);
    *t = 1.0 - (0.5 + rho * std::sin(theta));
    return true;
}

std::vector<uint8_t> flipRows(const std::vector<uint8_t>& image, int width, int height) {
    std::vector<uint8_t> out(image.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::copy_n(&image[y * row], row, &out[(height - 1 - y) * row]);
    }
    return out;
}

class RingRender : public ::testing::TestWithParam<Case> {};

TEST_P(RingRender, ReadBackMatchesTheCylinderAndIsTheScreenUpsideDown) {
    const Case c = GetParam();
    Rig rig(kIn, kIn, kOut, kOut, kOut, kOut);
    ASSERT_NE(rig.context, nullptr);
    ASSERT_EQ(rig.param->SetExpandMode(8), 1);
    auto* ring = rig.make<RingExpander>();
    ring->setRoundInversed(c.upsideDown);
    const auto frame = testrig::fisheyeFrame(kIn, kIn);
    rig.setFrame(0, frame);
    ptzr_params_t record = rig.param->record(8);
    record.pan = c.pan;
    record.tilt = c.tilt;
    record.zoom = c.zoom;
    rig.param->SetCameraParamAll(&record);
    ASSERT_FLOAT_EQ(rig.param->record(8).tilt, c.tilt);
    ASSERT_FLOAT_EQ(rig.param->record(8).zoom, c.zoom);

    std::vector<uint8_t> readback(kOut * kOut * 4);
    ring->drawFrame(0, readback.data(), nullptr, nullptr);
    ASSERT_TRUE(ring->lastRenderOk());
    EXPECT_TRUE(testrig::matchesReference(readback, kOut, kOut, 8.0,
                                          [&](int x, int y, std::array<double, 4>& want) {
                                              double s = 0;
                                              double t = 0;
                                              if (!ringSource(c, x, y, &s, &t)) {
                                                  return false;
                                              }
                                              want = testrig::sampleBilinear(frame, kIn, kIn, s, t);
                                              return true;
                                          }));
    ring->drawFrame(0, nullptr, nullptr, nullptr);
    ASSERT_TRUE(ring->lastRenderOk());
    const auto screen = flipRows(rig.readDrawableBgra(), kOut, kOut);
    EXPECT_TRUE(testrig::matchesReference(
        screen, kOut, kOut, 2.0,
        [&](int x, int y, std::array<double, 4>& want) {
            const uint8_t* p = &readback[(y * kOut + x) * 4];
            want = {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
            return true;
        }))
        << "screen turned upside down is the read-back";
}

INSTANTIATE_TEST_SUITE_P(Views, RingRender,
                         ::testing::Values(Case{0, 0, 0.6f, false}, Case{30, 10, 0.6f, false},
                                           Case{30, 10, 0.6f, true}, Case{200, 40, 1.0f, false}));

TEST(RingExpander, ViewRecordToYawPitchAndScale) {
    Rig rig(kIn, kIn, kOut, kOut, kOut, kOut);
    ASSERT_NE(rig.context, nullptr);
    ASSERT_EQ(rig.param->SetExpandMode(8), 1);
    auto* ring = rig.make<RingExpander>();
    EXPECT_EQ(ring->vertexCount(), 8318);
    ring->setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(ring->viewScale(), 0.6f);
    EXPECT_NEAR(ring->modelView()[0], 0.9f, 1e-6);
    EXPECT_NEAR(ring->modelView()[5], 0.54f, 1e-6);
    EXPECT_NEAR(ring->modelView()[10], 0.9f, 1e-6);
    // A host-written record below the row minimum.
    rig.param->currentRecord().zoom = 0.05f;
    ring->setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(ring->viewScale(), 0.1f);
    ptzr_params_t record = rig.param->record(8);
    record.pan = 30;
    record.tilt = 10;
    record.zoom = 0.6f;
    rig.param->SetCameraParamAll(&record);
    ring->setRoundInversed(true);
    ring->setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(ring->yaw(), 30.0f);
    EXPECT_FLOAT_EQ(ring->pitch(), 10.0f);
    ring->setRoundInversed(false);
    ring->setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(ring->yaw(), -30.0f);
    EXPECT_FLOAT_EQ(ring->pitch(), -10.0f);
}

}  // namespace
}  // namespace renderer
