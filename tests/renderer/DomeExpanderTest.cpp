/*
 * Draws a fisheye test frame through the inside dome views (modes 1, 4, 14 and 15) and the outside
 * one (mode 7) and checks the pixels against a reference computed on the CPU. The reference
 * rebuilds the camera matrices, inverts them to turn a pixel into a ray, meets the ray with a
 * sphere of radius 10 and converts the hit to a fisheye position, which is sampled from the same
 * frame. A second draw without a buffer then ties the screen to the read-back. A separate test
 * checks how the stored record becomes angles, field of view and aspect.
 */
#include "renderer/DomeExpander.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RendererRig.h"
#include "renderer/InDomeExpander.h"
#include "renderer/QuadExpander.h"
#include "renderer/YTPreviewExpander.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {
namespace {

using testrig::Rig;

constexpr int kIn = 128;
// 96 by 72 splits evenly into four panes of 48 by 36, which keep the 4:3 aspect of the whole.
constexpr int kW = 96;
constexpr int kH = 72;
constexpr double kDepression = 27.5;  // camera type 0

// Inverts a column-major 4 x 4 matrix (Gauss-Jordan with pivoting).
std::array<double, 16> invert(const float* m) {
    // Each row holds the matrix on the left and the identity on the right; the row steps that
    // reduce the left half to the identity turn the right half into the inverse. The input must be
    // invertible, since the pivot is a divisor.
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[c * 4 + r];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r) {
            // Taking the largest remaining entry of the column avoids dividing by a zero or tiny
            // diagonal entry.
            if (std::abs(a[r][c]) > std::abs(a[pivot][c])) {
                pivot = r;
            }
        }
        std::swap(a[c], a[pivot]);
        // Copied first, because the loop overwrites a[c][c] itself; f below is copied for the same
        // reason.
        const double d = a[c][c];
        for (double& x : a[c]) {
            x /= d;
        }
        for (int r = 0; r < 4; ++r) {
            if (r != c) {
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k) {
                    a[r][k] -= f * a[c][k];
                }
            }
        }
    }
    std::array<double, 16> out{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[c * 4 + r] = a[r][c + 4];
        }
    }
    return out;
}

// Takes a point in normalised device coordinates back through the inverse; dividing by the fourth
// component undoes the perspective. With an inverse of projection times model-view the result is
// in the dome's own coordinates, where the sphere is centred on the origin.
std::array<double, 3> unproject(const std::array<double, 16>& inv, double X, double Y, double Z) {
    double p[4];
    for (int r = 0; r < 4; ++r) {
        p[r] = inv[r] * X + inv[4 + r] * Y + inv[8 + r] * Z + inv[12 + r];
    }
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
}

// The inside camera as the views describe it: perspective (mirrored on screen), look-at from
// (0, c, 0) towards -x, yaw about y and tilt about the turned z axis, a half turn upside down.
void insideCamera(float yaw, float tilt, float fov, float aspect, bool upsideDown, bool mirror,
                  float upY, float* projection, float* modelView) {
    ZUBMatrix::setIdentityM(projection, 0);
    InDomeExpander::gluPerspective(projection, fov, aspect, 0.01f, 2000.0f, mirror);
    const float c = upsideDown ? 1.0f : -1.0f;
    ZUBMatrix::setIdentityM(modelView, 0);
    BaseExpander::gluLookAt(modelView, 0, c, 0, -10, c, 0, 0, upY, 0);
    const double a = yaw * M_PI / 180.0;
    ZUBMatrix::rotateM(modelView, 0, yaw, 0, 1, 0);
    // The yaw turns this axis onto (0, 0, 1), so the tilt stays square to the view direction -x
    // whatever the yaw. At yaw 90 the axis is (-1, 0, 0).
    ZUBMatrix::rotateM(modelView, 0, tilt, static_cast<float>(-std::sin(a)), 0,
                       static_cast<float>(std::cos(a)));
    if (upsideDown) {
        ZUBMatrix::rotateM(modelView, 0, 180.0f, 1, 0, 0);
    }
}

// Where a pixel of a viewport seen by an inside camera lands on the fisheye: the ray's exit
// through the dome of radius 10, its polar angle and azimuth, and the dome's texture rule
// (tangent-spaced rings, the last row on the image circle). False past the dome's rim, near it
// or near the image circle.
bool insideSource(const float* projection, const float* modelView, double X, double Y, double* s,
                  double* t) {
    float pm[16];
    ZUBMatrix::multiplyMM(pm, 0, projection, 0, modelView, 0);
    const auto inv = invert(pm);
    // Depth -1 is the near plane and 1 the far plane, so a + root * d runs along the pixel's ray
    // from near to far.
    const auto a = unproject(inv, X, Y, -1.0);
    const auto b = unproject(inv, X, Y, 1.0);
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double qa = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double qb = 2 * (a[0] * d[0] + a[1] * d[1] + a[2] * d[2]);
    // The near point lies about 1 from the centre, so qc is about 1 - 100 = -99. The roots then
    // have opposite signs, and the positive one taken below is the exit ahead of the camera.
    const double qc = a[0] * a[0] + a[1] * a[1] + a[2] * a[2] - 100.0;
    const double root = (-qb + std::sqrt(qb * qb - 4 * qa * qc)) / (2 * qa);
    const double p[3] = {a[0] + root * d[0], a[1] + root * d[1], a[2] + root * d[2]};
    // The clamp keeps rounding from pushing the cosine past 1, where acos would give NaN.
    const double polar = std::acos(std::clamp(p[1] / 10.0, -1.0, 1.0)) * 180.0 / M_PI;
    // The rim lies at 90 + 27.5 = 117.5 degrees, so comparison stops at 115.5.
    if (polar > 90.0 + kDepression - 2.0) {
        return false;
    }
    const double theta = std::atan2(p[2], p[0]);
    const double row = polar / (90.0 + kDepression);
    // Row 0 is the pole and row 1 the rim. The tangent spacing is not linear: polar 58.75 is row
    // 0.5, A is about 0.373 and the fisheye radius about 0.186 instead of 0.25.
    const double A = std::tan(row * 53.5 * M_PI / 180.0) / std::tan(53.5 * M_PI / 180.0);
    if (0.5 * A > 0.47) {
        return false;
    }
    *s = 0.5 + 0.5 * A * std::sin(-theta);
    *t = 1.0 - (0.5 - 0.5 * A * std::cos(theta));
    return true;
}

// Reverses the order of the rows and leaves the columns alone, so this is a vertical flip and not
// a half turn.
std::vector<uint8_t> flipRows(const std::vector<uint8_t>& image, int width, int height) {
    std::vector<uint8_t> out(image.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::copy_n(&image[y * row], row, &out[(height - 1 - y) * row]);
    }
    return out;
}

::testing::AssertionResult sameImage(const std::vector<uint8_t>& got,
                                     const std::vector<uint8_t>& want, double tolerance) {
    // Reuses the reference comparison with the second image as the reference. The callback returns
    // true for each pixel, so none is left out; both images must be kW by kH with four bytes a
    // pixel.
    return testrig::matchesReference(
        got, kW, kH, tolerance, [&](int x, int y, std::array<double, 4>& px) {
            const uint8_t* p = &want[(y * kW + x) * 4];
            px = {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
            return true;
        });
}

ptzr_params_t setRecord(ExpanderParam& param, int mode, float pan, float tilt, float zoom) {
    // Starting from the stored record keeps its other fields. The record is read back after the
    // set so that callers can see what was really stored.
    ptzr_params_t record = param.record(mode);
    record.pan = pan;
    record.tilt = tilt;
    record.zoom = zoom;
    param.SetCameraParamAll(&record);
    return param.record(mode);
}

// Pan and tilt are in degrees, and zoom serves as the field of view in degrees for these modes.
struct Case {
    int mode;
    float pan;
    float tilt;
    float zoom;
    bool upsideDown;
};

class InsideRender : public ::testing::TestWithParam<Case> {};

// Draws once with a buffer and compares that with the ray-cast reference, then draws again without
// one and compares the two screens and the read-back. The mode has to be selected before the view
// is made and the record set.
TEST_P(InsideRender, ReadBackMatchesTheDomeAndIsTheScreenUpsideDown) {
    const Case c = GetParam();
    Rig rig(kIn, kIn, kW, kH, kW, kH);
    ASSERT_NE(rig.context, nullptr);
    ASSERT_EQ(rig.param->SetExpandMode(c.mode), 1);
    InDomeExpander* view = nullptr;
    if (c.mode == 1) {
        view = rig.make<InDomeExpander>();
    } else if (c.mode == 4) {
        view = rig.make<QuadExpander>();
    } else {
        // The second argument marks mode 15, whose camera is tilted a further 90 degrees in the
        // reference below.
        view = rig.make<YTPreviewExpander>(1.0f, c.mode == 15);
    }
    view->setRoundInversed(c.upsideDown);
    const auto frame = testrig::fisheyeFrame(kIn, kIn);
    rig.setFrame(0, frame);
    const ptzr_params_t r = setRecord(*rig.param, c.mode, c.pan, c.tilt, c.zoom);
    // If the record were limited to other values, the reference would describe a different camera,
    // so the case stops here.
    ASSERT_FLOAT_EQ(r.zoom, c.zoom);
    ASSERT_FLOAT_EQ(r.tilt, c.tilt);

    std::vector<uint8_t> readback(kW * kH * 4);
    view->drawFrame(0, readback.data(), nullptr, nullptr);
    ASSERT_TRUE(view->lastRenderOk());
    // Both signs swap when upside down: pan 100 and tilt 20 give yaw -100 and tilt 20 upright, yaw
    // 100 and tilt -20 upside down. Mode 15 goes on in the direction of the tilt, to 110 or -110.
    const float yaw = c.upsideDown ? c.pan : -c.pan;
    float tilt = c.upsideDown ? -c.tilt : c.tilt;
    if (c.mode == 15) {
        tilt += c.upsideDown ? -90.0f : 90.0f;
    }
    const float aspect = static_cast<float>(kW) / kH;
    EXPECT_TRUE(testrig::matchesReference(
        readback, kW, kH, 8.0, [&](int x, int y, std::array<double, 4>& want) {
            float projection[16];
            float modelView[16];
            // Pixel centres map to -1..1: column 0 of 96 is at about -0.990. Row 0 lies at the
            // bottom of the view, so the read-back runs upwards.
            double X = -1.0 + (x + 0.5) * 2.0 / kW;
            double Y = -1.0 + (y + 0.5) * 2.0 / kH;
            float paneYaw = yaw;
            if (c.mode == 4) {
                // Quadrants: pane 0 bottom left, 1 top right, 2 top left, 3 bottom right.
                const int halfW = kW / 2;
                const int halfH = kH / 2;
                const bool right = x >= halfW;
                const bool top = y >= halfH;
                const int pane = top ? (right ? 1 : 2) : (right ? 3 : 0);
                // The outermost pixels of each pane are not compared, which keeps the seams
                // between panes out of the test.
                if (x % halfW == 0 || x % halfW == halfW - 1 || y % halfH == 0 ||
                    y % halfH == halfH - 1) {
                    return false;
                }
                // Each pane has its own viewport, so the pixel is rescaled within it: x = 60 is
                // column 12 of 48, at about -0.479. Each pane looks 90 degrees further round than
                // the one before it.
                X = -1.0 + (x % halfW + 0.5) * 2.0 / halfW;
                Y = -1.0 + (y % halfH + 0.5) * 2.0 / halfH;
                paneYaw = yaw + 90.0f * pane;
            }
            insideCamera(paneYaw, tilt, c.zoom, aspect, c.upsideDown, false, -1.0f, projection,
                         modelView);
            double s = 0;
            double t = 0;
            // False leaves the pixel out of the comparison; it does not count as a mismatch.
            if (!insideSource(projection, modelView, X, Y, &s, &t)) {
                return false;
            }
            want = testrig::sampleBilinear(frame, kIn, kIn, s, t);
            return true;
        }));
    // Read before the next drawFrame, which draws over the same drawable.
    const auto shownWithReadback = rig.readDrawableBgra();
    view->drawFrame(0, nullptr, nullptr, nullptr);
    ASSERT_TRUE(view->lastRenderOk());
    const auto screen = rig.readDrawableBgra();
    EXPECT_TRUE(sameImage(flipRows(screen, kW, kH), readback, 3.0))
        << "screen turned upside down is the read-back";
    EXPECT_TRUE(sameImage(shownWithReadback, screen, 3.0))
        << "the screen shows the same picture with and without a read-back";
}

// Modes 1 and 15 run both ways up with the same record, so the swapped signs are covered with and
// without the extra 90 degrees.
INSTANTIATE_TEST_SUITE_P(Views, InsideRender,
                         ::testing::Values(Case{1, 180, 20, 65, false}, Case{1, 180, 20, 65, true},
                                           Case{1, 30, 60, 90, false}, Case{4, 40, 30, 65, false},
                                           Case{14, 100, 20, 65, false},
                                           Case{15, 100, 20, 65, false},
                                           Case{15, 100, 20, 65, true}));

TEST(InDomeExpander, ViewRecordToAnglesFieldOfViewAndAspect) {
    // Output and view differ in shape on purpose: 192 by 108 would give an aspect of 1.778, 800 by
    // 600 gives 1.333.
    Rig rig(kIn, kIn, 192, 108, 800, 600);
    ASSERT_NE(rig.context, nullptr);
    ASSERT_EQ(rig.param->SetExpandMode(1), 1);
    auto* view = rig.make<InDomeExpander>();
    setRecord(*rig.param, 1, 180, 20, 65);
    view->setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(view->angleA(), -180.0f);
    EXPECT_FLOAT_EQ(view->angleB(), 20.0f);
    EXPECT_FLOAT_EQ(view->fieldOfView(), 65.0f);
    EXPECT_NEAR(view->viewAspect(), 800.0 / 600.0, 1e-6) << "from the view, not the output";
    view->setRoundInversed(true);
    // The angles are derived from the record in setViewPosition, so it is called again after each
    // change of flag or view mode.
    view->setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(view->angleA(), 180.0f);
    EXPECT_FLOAT_EQ(view->angleB(), -20.0f);
    // Axis bit: A = tilt, B = -pan, the camera looks along -y; upside down changes only the up.
    ASSERT_EQ(rig.param->SetViewMode(16), 1);
    view->setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(view->angleA(), 20.0f);
    EXPECT_FLOAT_EQ(view->angleB(), -180.0f);
    view->computeCamera(true);
    // A copy, because the next computeCamera writes the view's matrix again. The angles are not
    // recomputed in between, so both matrices come from A = 20 and B = -180.
    const std::vector<float> inverted(view->modelView(), view->modelView() + 16);
    view->setRoundInversed(false);
    view->computeCamera(false);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(view->modelView()[i], inverted[i], 1e-5) << i;
    }
}

TEST(DomeExpander, DistanceFromZoomOutsideViewAndScreenIsTheReadBackUpsideDown) {
    Rig rig(kIn, kIn, kW, kH, kW, kH);
    ASSERT_NE(rig.context, nullptr);
    ASSERT_EQ(rig.param->SetExpandMode(7), 1);
    auto* dome = rig.make<DomeExpander>();
    // The distance is 100 times the zoom with a floor of 1: 0.23 gives 23, while 0.005 would give
    // 0.5 and is raised to 1. The zoom is written straight into the record, past
    // SetCameraParamAll.
    for (const auto& [zoom, distance] :
         std::vector<std::pair<float, float>>{{0.23f, 23.0f}, {0.005f, 1.0f}, {1.3f, 130.0f}}) {
        SCOPED_TRACE(zoom);
        rig.param->currentRecord().zoom = zoom;
        dome->setViewPosition(0, 0);
        EXPECT_NEAR(dome->distance(), distance, 1e-4);
    }
    setRecord(*rig.param, 7, 30, 20, 0.23f);
    rig.setFrame(0, testrig::fisheyeFrame(kIn, kIn));
    std::vector<uint8_t> readback(kW * kH * 4);
    dome->drawFrame(0, readback.data(), nullptr, nullptr);
    ASSERT_TRUE(dome->lastRenderOk());
    // The outside camera: perspective 45 degrees, from (d, 0, 0) towards -x, the dome lowered by
    // 2, yaw and tilt as inside; the nearest crossing of the dome of radius 10 (within its
    // polar reach) is what the depth test keeps.
    float projection[16];
    float modelView[16];
    ZUBMatrix::setIdentityM(projection, 0);
    InDomeExpander::gluPerspective(projection, 45.0f, static_cast<float>(kW) / kH, 0.01f, 500.0f,
                                   false);
    ZUBMatrix::setIdentityM(modelView, 0);
    BaseExpander::gluLookAt(modelView, 23.0f, 0, 0, -10, 0, 0, 0, -1, 0);
    // Applied ahead of the rotations, so the dome drops along the camera's vertical however far it
    // is turned.
    ZUBMatrix::translateM(modelView, 0, 0, -2.0f, 0);
    const float yaw = -30.0f;
    ZUBMatrix::rotateM(modelView, 0, yaw, 0, 1, 0);
    ZUBMatrix::rotateM(modelView, 0, 20.0f, static_cast<float>(-std::sin(yaw * M_PI / 180.0)), 0,
                       static_cast<float>(std::cos(yaw * M_PI / 180.0)));
    float pm[16];
    ZUBMatrix::multiplyMM(pm, 0, projection, 0, modelView, 0);
    const auto inv = invert(pm);
    const auto frame = testrig::fisheyeFrame(kIn, kIn);
    EXPECT_TRUE(testrig::matchesReference(
        readback, kW, kH, 8.0, [&](int x, int y, std::array<double, 4>& want) {
            const double X = -1.0 + (x + 0.5) * 2.0 / kW;
            const double Y = -1.0 + (y + 0.5) * 2.0 / kH;
            const auto a = unproject(inv, X, Y, -1.0);
            const auto b = unproject(inv, X, Y, 1.0);
            const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const double qa = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            const double qb = 2 * (a[0] * d[0] + a[1] * d[1] + a[2] * d[2]);
            const double qc = a[0] * a[0] + a[1] * a[1] + a[2] * a[2] - 100.0;
            const double disc = qb * qb - 4 * qa * qc;
            // Comparing with qb squared makes the limit independent of the ray's length. A
            // negative discriminant, a clean miss, is caught by the same test.
            if (disc < 0.02 * qb * qb) {
                return false;  // misses the sphere or grazes its outline
            }
            // The nearer crossing comes first. If it falls in the open part of the sphere, beyond
            // 117.5 degrees, the ray goes in through the opening and the far wall is tried; within
            // 3 degrees of the rim the pixel is left out.
            for (double sign : {-1.0, 1.0}) {
                const double t = (-qb + sign * std::sqrt(disc)) / (2 * qa);
                const double p[3] = {a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]};
                const double polar = std::acos(std::clamp(p[1] / 10.0, -1.0, 1.0)) * 180.0 / M_PI;
                if (std::abs(polar - (90.0 + kDepression)) < 3.0) {
                    return false;
                }
                if (polar > 90.0 + kDepression) {
                    continue;
                }
                const double theta = std::atan2(p[2], p[0]);
                const double row = polar / (90.0 + kDepression);
                const double A =
                    std::tan(row * 53.5 * M_PI / 180.0) / std::tan(53.5 * M_PI / 180.0);
                if (0.5 * A > 0.47) {
                    return false;
                }
                want = testrig::sampleBilinear(frame, kIn, kIn, 0.5 + 0.5 * A * std::sin(-theta),
                                               1.0 - (0.5 - 0.5 * A * std::cos(theta)));
                return true;
            }
            // Both crossings lie in the opening, so the pixel shows background and is not
            // compared.
            return false;
        }));
    dome->drawFrame(0, nullptr, nullptr, nullptr);
    EXPECT_TRUE(sameImage(flipRows(rig.readDrawableBgra(), kW, kH), readback, 3.0));
}

}  // namespace
}  // namespace renderer
