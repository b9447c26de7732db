/*
 * Tests the two flat views of the fisheye: the band of mode 12, which unrolls the image circle
 * along x, and the lens-model view of mode 13, which spans 360 by 180 degrees with a mask outside
 * the lens's field. For each, a function maps a read-back pixel to its fisheye position, and the
 * rendered pixels are compared with samples of the source frame taken there. Other tests pin the
 * band's offsets and limits and check that renderers with different lenses keep separate meshes.
 */
#include "renderer/EqExpander.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RendererRig.h"
#include "renderer/Eq2Expander.h"

namespace renderer {
namespace {

using testrig::Rig;

constexpr int kIn = 128;
// The 2:1 shape gives the lens-model view the same number of degrees per pixel both ways, 360 /
// 128 and 180 / 64.
constexpr int kW = 128;
constexpr int kH = 64;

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
    return testrig::matchesReference(
        got, kW, kH, tolerance, [&](int x, int y, std::array<double, 4>& px) {
            const uint8_t* p = &want[(y * kW + x) * 4];
            px = {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
            return true;
        });
}

// Changes three fields of the mode's stored record and keeps the others.
void setRecord(ExpanderParam& param, int mode, float pan, float tilt, float zoom) {
    ptzr_params_t record = param.record(mode);
    record.pan = pan;
    record.tilt = tilt;
    record.zoom = zoom;
    param.SetCameraParamAll(&record);
}

struct BandCase {
    float pan;
    float zoom;
    bool upsideDown;
};

// Where a read-back pixel of the band view lies on the fisheye: the inverse model-view (a half
// turn upside down) and the band mapping: 180 degrees per unit along the band, the radius
// falling linearly from the rim (0.49) on the bottom row to the centre on the top row.
bool bandSource(const BandCase& c, int px, int py, double* s, double* t) {
    const double X = -1.0 + (px + 0.5) * 2.0 / kW;
    const double Y = -1.0 + (py + 0.5) * 2.0 / kH;
    const double xm = X;
    const double ym = -Y;  // the projection flips y
    // Zoom enlarges the band but never shrinks it: values below 1 count as 1.
    const double scale = std::max(1.0f, c.zoom);
    const double h = 2.0979452 * scale;
    // The band is 2 / pi, about 0.637, high in its own coordinates, from y = -1 up to about
    // -0.363.
    const double height = static_cast<float>(2.0 / M_PI);
    const double e =
        static_cast<float>((2.0f - static_cast<float>(height)) * 0.5f * static_cast<float>(h));
    // At scale 1, h is 2.0979, e about 1.4301 and lift about 1.7631, the vertical offset that the
    // model-view test below expects.
    const double lift = (2.0 - e) * 0.5 + e + 0.048;
    double x = 0;
    double y = 0;
    if (!c.upsideDown) {
        // Undoes scale and shift: pan 90 moves the view half a unit along the band, which is 90
        // degrees.
        x = xm / scale + c.pan / 180.0;
        y = (ym - lift) / h;
    } else {
        // The half turn negates both screen axes and the band offset becomes 2 - pan / 180. For
        // pan 90 that is 1.5, so at scale 1 the middle of the screen lies at x = 2.5.
        const double band = 2.0 - c.pan / 180.0;
        x = (-xm - (-1.0 - band * scale)) / scale;
        y = (-ym - lift) / h;
    }
    // One and a half pixel rows in band units, left out at both edges. Along x the band runs from
    // -1 to 3, two full turns; pan 90 upside down reaches 3.5, and the columns past 3 are skipped.
    const double margin = 1.5 * 2.0 / kH / h;
    if (y < -1.0 + margin || y > -1.0 + height - margin || x < -1.0 || x > 3.0) {
        return false;
    }
    const double theta = (981.5625 + 180.0 * (x + 1.0)) * M_PI / 180.0;
    // The radius is 0.49 at y = -1, 0.245 halfway up and 0 at the top edge.
    const double rho = 0.49 * (1.0 - (y + 1.0) / height);
    *s = 0.5 + rho * std::cos(theta);
    *t = 1.0 - (0.5 + rho * std::sin(theta));
    return true;
}

class BandRender : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandRender, ReadBackMatchesTheBandAndIsTheScreenUpsideDown) {
    const BandCase c = GetParam();
    Rig rig(kIn, kIn, kW, kH, kW, kH);
    ASSERT_NE(rig.context, nullptr);
    ASSERT_EQ(rig.param->SetExpandMode(12), 1);
    auto* view = rig.make<EqExpander>();
    view->setRoundInversed(c.upsideDown);
    const auto frame = testrig::fisheyeFrame(kIn, kIn);
    rig.setFrame(0, frame);
    setRecord(*rig.param, 12, c.pan, 0.0f, c.zoom);
    // The reference uses the zoom of the case, so it holds only if the record stored that value
    // unchanged.
    ASSERT_FLOAT_EQ(rig.param->record(12).zoom, c.zoom);
    std::vector<uint8_t> readback(kW * kH * 4);
    view->drawFrame(0, readback.data(), nullptr, nullptr);
    ASSERT_TRUE(view->lastRenderOk());
    EXPECT_TRUE(testrig::matchesReference(readback, kW, kH, 6.0,
                                          [&](int x, int y, std::array<double, 4>& want) {
                                              double s = 0;
                                              double t = 0;
                                              if (!bandSource(c, x, y, &s, &t)) {
                                                  return false;
                                              }
                                              want = testrig::sampleBilinear(frame, kIn, kIn, s, t);
                                              return true;
                                          }));
    // Without a buffer the view draws for the screen alone, whose rows run the other way from the
    // read-back.
    view->drawFrame(0, nullptr, nullptr, nullptr);
    EXPECT_TRUE(sameImage(flipRows(rig.readDrawableBgra(), kW, kH), readback, 2.0))
        << "screen turned upside down is the read-back";
}

INSTANTIATE_TEST_SUITE_P(Views, BandRender,
                         ::testing::Values(BandCase{0, 1, false}, BandCase{90, 1, false},
                                           BandCase{250, 1.5f, false}, BandCase{90, 1, true}));

TEST(EqExpander, BandPositionLimitsAndModelView) {
    Rig rig(kIn, kIn, kW, kH, kW, kH);
    ASSERT_NE(rig.context, nullptr);
    ASSERT_EQ(rig.param->SetExpandMode(12), 1);
    auto* view = rig.make<EqExpander>();
    setRecord(*rig.param, 12, 0, 0, 1);
    view->setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(view->bandX(), 0.0f);
    EXPECT_NEAR(view->modelView()[13], 1.7630743f, 1e-6);
    EXPECT_NEAR(view->modelView()[5], 2.0979452f, 1e-6);
    LimitPos y{};
    view->getLimitedPosition(nullptr, &y);
    EXPECT_EQ(y.max, 0.0f);
    setRecord(*rig.param, 12, 90, 0, 1);
    view->setViewPosition(0, 0);
    // The offset is -pan / 180 upright and 2 - pan / 180 upside down, so pan 90 gives -0.5 here
    // and 1.5 below.
    EXPECT_FLOAT_EQ(view->bandX(), -0.5f);
    view->setRoundInversed(true);
    view->setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(view->bandX(), 1.5f);
    view->setRoundInversed(false);
    // Writing to the record directly puts a zoom below 1 in front of the view, which must itself
    // hold the scale at 1.
    rig.param->currentRecord().zoom = 0.5f;
    view->setViewPosition(0, 0);
    EXPECT_EQ(view->viewScale(), 1.0f);
    rig.param->currentRecord().zoom = 1.5f;
    view->setViewPosition(0, 0);
    // At zoom 1 the vertical limit was exactly 0; the enlarged band leaves a small positive one.
    view->getLimitedPosition(nullptr, &y);
    EXPECT_NEAR(y.max, 0.0016950f, 1e-6);
}

// The lens-model view: a read-back pixel at longitude x * 180 and latitude y * 90 shows the
// fisheye through the radial model when its direction is inside the lens's field and the
// background outside it; a few degrees either side of the rim are left out.
bool lensSource(int px, int py, bool* masked, double* s, double* t) {
    const double X = -1.0 + (px + 0.5) * 2.0 / kW;
    const double Y = -1.0 + (py + 0.5) * 2.0 / kH;
    const double lon = X * M_PI;
    const double lat = -Y * M_PI / 2.0;
    // A unit direction split into two components across the lens axis, a and b, and one along it,
    // p. The middle of the image looks straight down the axis.
    const double a = std::cos(lat) * std::sin(lon);
    const double b = std::sin(lat);
    const double p = std::cos(lat) * std::cos(lon);
    // atan2 covers the full 0 to 180 degrees and stays accurate near both ends, where acos of p
    // would lose precision.
    const double off = std::atan2(std::sqrt(a * a + b * b), p) * 180.0 / M_PI;
    const double field = 117.5;  // camera type 0
    if (std::abs(off - field) < 4.0) {
        return false;
    }
    *masked = off > field;
    // The model takes the angle as a share of the field, 0 on the axis and 1 at the rim. The
    // result matters only for unmasked pixels; radii above 0.94 of the image circle are left out.
    const float r = BaseExpander::correctDistortion(static_cast<float>(off / field), 27.5f);
    if (!*masked && r > 0.94f) {
        return false;
    }
    const double psi = std::atan2(b, a);
    *s = 0.5 + 0.5 * r * std::cos(psi);
    *t = 1.0 - (0.5 + 0.5 * r * std::sin(psi));
    return true;
}

TEST(Eq2Expander, LensModelMaskAndAFixedFrame) {
    Rig rig(kIn, kIn, kW, kH, kW, kH);
    ASSERT_NE(rig.context, nullptr);
    ASSERT_EQ(rig.param->SetExpandMode(13), 1);
    auto* view = rig.make<Eq2Expander>();
    EXPECT_EQ(view->vertexCount(), 8318);
    // The count is the number of rows plus two: 44 rows give 46 here, and 52 rows give 54 in the
    // test further down.
    EXPECT_EQ(view->maskVertexCount(), 46) << "the 235-degree lens: 44 rows reach the rim";
    const auto frame = testrig::fisheyeFrame(kIn, kIn);
    rig.setFrame(0, frame);
    std::vector<uint8_t> readback(kW * kH * 4);
    view->drawFrame(0, readback.data(), nullptr, nullptr);
    ASSERT_TRUE(view->lastRenderOk());
    EXPECT_TRUE(testrig::matchesReference(
        readback, kW, kH, 10.0, [&](int x, int y, std::array<double, 4>& want) {
            bool masked = false;
            double s = 0;
            double t = 0;
            if (!lensSource(x, y, &masked, &s, &t)) {
                return false;
            }
            want = masked ? std::array<double, 4>{0, 0, 0, 255}
                          : testrig::sampleBilinear(frame, kIn, kIn, s, t);
            return true;
        }));
    view->drawFrame(0, nullptr, nullptr, nullptr);
    EXPECT_TRUE(sameImage(flipRows(rig.readDrawableBgra(), kW, kH), readback, 2.0))
        << "screen turned upside down is the read-back";

    // The record does not move the frame.
    setRecord(*rig.param, 13, 120, 30, 2);
    std::vector<uint8_t> moved(kW * kH * 4);
    view->drawFrame(0, moved.data(), nullptr, nullptr);
    // Tolerance 0 asks for identical pixels, although pan, tilt and zoom have all changed.
    EXPECT_TRUE(sameImage(moved, readback, 0.0));

    // Upside down: the picture turns half round, the mask stays.
    view->setRoundInversed(true);
    std::vector<uint8_t> turned(kW * kH * 4);
    view->drawFrame(0, turned.data(), nullptr, nullptr);
    EXPECT_TRUE(testrig::matchesReference(
        turned, kW, kH, 10.0, [&](int x, int y, std::array<double, 4>& want) {
            bool masked = false;
            double s = 0;
            double t = 0;
            if (!lensSource(x, y, &masked, &s, &t)) {
                return false;
            }
            // The half turn reverses rows and columns together. It negates a and b in lensSource
            // and keeps p, so the opposite pixel has the same angle off the axis and lies on the
            // same side of the rim.
            const uint8_t* p = &readback[((kH - 1 - y) * kW + (kW - 1 - x)) * 4];
            want = masked ? std::array<double, 4>{0, 0, 0, 255}
                          : std::array<double, 4>{double(p[0]), double(p[1]), double(p[2]),
                                                  double(p[3])};
            return true;
        }));
}

// Each renderer builds its meshes with its own lens depression: a renderer of another camera
// type built in between on the same thread does not change a mesh that is rebuilt afterwards.
TEST(Eq2Expander, RenderersOnOneThreadKeepTheirOwnMeshes) {
    const auto frame = testrig::fisheyeFrame(kIn, kIn);
    const auto render = [&](Rig& rig, Eq2Expander* view) {
        rig.setFrame(0, frame);
        std::vector<uint8_t> readback(kW * kH * 4);
        view->drawFrame(0, readback.data(), nullptr, nullptr);
        EXPECT_TRUE(view->lastRenderOk());
        return readback;
    };
    // The camera type is set before the view is made, because the meshes depend on the lens that
    // goes with it.
    const auto build = [](Rig& rig, int cameraType) {
        rig.param->SetCameraType(cameraType);
        EXPECT_EQ(rig.param->SetExpandMode(13), 1);
        return rig.make<Eq2Expander>();
    };
    Rig first(kIn, kIn, kW, kH, kW, kH);
    Rig second(kIn, kIn, kW, kH, kW, kH);
    ASSERT_NE(first.context, nullptr);
    ASSERT_NE(second.context, nullptr);
    // The first image is taken before the second renderer exists in full, so it can later show
    // whether the other lens has leaked into the first one's meshes.
    Eq2Expander* one = build(first, 1);
    const auto before = render(first, one);
    Eq2Expander* four = build(second, 4);
    const auto other = render(second, four);
    EXPECT_FALSE(sameImage(other, before, 2.0)) << "the camera types' lenses differ";
    {
        // A rebuild of the first renderer's meshes, as a calibration change makes.
        platform::GlContext::Scope scope(*first.context);
        // The second renderer was the last to draw, so the scope above puts the first one's
        // context in force for the rebuild.
        one->createVertices(first.param.get());
    }
    EXPECT_EQ(one->maskVertexCount(), 54) << "the 17-degree lens: 52 rows reach the rim";
    EXPECT_TRUE(sameImage(render(first, one), before, 0.0));
    // The same check the other way round: the second renderer's view is made anew after the first
    // has rebuilt its meshes, and must repeat its own image exactly.
    Eq2Expander* fourAgain = build(second, 4);
    EXPECT_TRUE(sameImage(render(second, fourAgain), other, 0.0));
}

}  // namespace
}  // namespace renderer
