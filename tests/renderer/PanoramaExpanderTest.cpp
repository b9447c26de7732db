/*
 * Checks the panorama strip of mode 3 by drawing a synthetic fisheye and comparing the read-back
 * with panoramaSource, a CPU version of the same mapping. The view is set by writing pan, tilt and
 * zoom to the rig's parameter store, which the next drawFrame or setViewPosition takes up. Further
 * tests compare the pictures at pan 0 and 360, check the model-view when upside down, and check
 * the starting zoom, tag and scale of ExtractExpander in mode 10.
 */
#include "renderer/PanoramaExpander.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RendererRig.h"
#include "renderer/COGL.h"
#include "renderer/ExtractExpander.h"

namespace renderer {
namespace {

using testrig::Rig;

constexpr int kIn = 128;
constexpr int kW = 128;
constexpr int kH = 64;

// Where the panorama strip puts a read-back pixel on the fisheye: the inverse of the projection
// (turned over in y, so the rim lies at the bottom of the picture), of the model-view and of the
// band mapping (columns 180 degrees per unit, rows from the rim at radius 0.49 to
// 0.098). False outside the strip or within a pixel and a half of its edges.
bool panoramaSource(int i, int j, float pan, float tilt, float zoom, double* s, double* t) {
    const double w = 5.625;
    const double h = 0.8f * 2.0f / static_cast<float>(M_PI);
    const double ys = 2.0979452 * zoom;
    const double X = -1.0 + (i + 0.5) * 2.0 / kW;
    const double Y = 1.0 - (j + 0.5) * 2.0 / kH;  // the projection turns y over
    // At zoom 1 and tilt 0 this is about 1.514, which places the strip between Y = -0.50 and 0.44;
    // the picture rows above and below it are skipped.
    const double ty = (2.0 - h) * 0.5 * ys + tilt - 0.05;
    // Pan 0 at zoom 1 shows x from -1 to 1, and pan 270 at zoom 2 shows 1 to 2. The mesh holds two
    // turns, from -1 to 3.
    const double x = X / zoom + pan / 180.0;
    const double y = (Y - ty) / ys;
    const double height = h * 0.88;
    const double margin = 1.5 * 2.0 / kH / ys;
    if (y < -0.96 + margin || y > -0.96 + height - margin || x < -1.0 || x > 3.0) {
        return false;
    }
    const double theta = (270.0 - w / 2.0 + (x + 1.0) * 180.0) * M_PI / 180.0;
    // The radius runs from 0.49 at y = -0.96 down to 0.49 - 0.392 = 0.098 at the top of the strip.
    const double rho = 0.49 - (y + 0.96) / height * 0.49 * 0.8;
    *s = 0.5 + rho * std::cos(theta);
    *t = 1.0 - (0.5 + rho * std::sin(theta));
    return true;
}

// Starts from the stored record so that its other fields keep their values.
void setView(ExpanderParam& param, int mode, float pan, float tilt, float zoom) {
    ptzr_params_t record = param.record(mode);
    record.pan = pan;
    record.tilt = tilt;
    record.zoom = zoom;
    param.SetCameraParamAll(&record);
}

std::vector<uint8_t> flipRows(const std::vector<uint8_t>& image, int width, int height) {
    std::vector<uint8_t> out(image.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::copy_n(&image[y * row], row, &out[(height - 1 - y) * row]);
    }
    return out;
}

struct View {
    float pan;
    float zoom;
};

class PanoramaRender : public ::testing::TestWithParam<View> {};

TEST_P(PanoramaRender, ReadBackMatchesTheBandMappingAndIsTheScreenUpsideDown) {
    const View view = GetParam();
    Rig rig(kIn, kIn, kW, kH, kW, kH);
    ASSERT_NE(rig.context, nullptr);
    ASSERT_EQ(rig.param->SetExpandMode(3), 1);
    auto* pano = rig.make<PanoramaExpander>();
    const auto frame = testrig::fisheyeFrame(kIn, kIn);
    rig.setFrame(0, frame);
    setView(*rig.param, 3, view.pan, 0.0f, view.zoom);
    ASSERT_FLOAT_EQ(rig.param->record(3).zoom, view.zoom);

    // Four bytes per pixel, BGRA, for the whole output.
    std::vector<uint8_t> readback(kW * kH * 4);
    pano->drawFrame(0, readback.data(), nullptr, nullptr);
    ASSERT_TRUE(pano->lastRenderOk());
    EXPECT_TRUE(testrig::matchesReference(
        readback, kW, kH, 6.0, [&](int x, int y, std::array<double, 4>& want) {
            double s = 0;
            double t = 0;
            if (!panoramaSource(x, y, view.pan, 0.0f, view.zoom, &s, &t)) {
                return false;
            }
            want = testrig::sampleBilinear(frame, kIn, kIn, s, t);
            return true;
        }));
    // Taken now because the second draw overwrites the drawable.
    const auto shownWithReadback = rig.readDrawableBgra();

    pano->drawFrame(0, nullptr, nullptr, nullptr);
    ASSERT_TRUE(pano->lastRenderOk());
    const auto screen = rig.readDrawableBgra();
    // The reference accepts every pixel, so the background around the strip is compared too.
    EXPECT_TRUE(testrig::matchesReference(
        flipRows(screen, kW, kH), kW, kH, 2.0,
        [&](int x, int y, std::array<double, 4>& want) {
            const uint8_t* p = &readback[(y * kW + x) * 4];
            want = {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
            return true;
        }))
        << "screen turned upside down is the read-back";
    EXPECT_TRUE(testrig::matchesReference(
        shownWithReadback, kW, kH, 2.0,
        [&](int x, int y, std::array<double, 4>& want) {
            const uint8_t* p = &screen[(y * kW + x) * 4];
            want = {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
            return true;
        }))
        << "the screen shows the same picture with and without a read-back";
}

// The views cover the first turn, a window from x = -0.5 to 1.5 that crosses the join of the two
// turns at x = 1, and a zoomed window inside the second turn.
INSTANTIATE_TEST_SUITE_P(Views, PanoramaRender,
                         ::testing::Values(View{0.0f, 1.0f}, View{90.0f, 1.0f},
                                           View{270.0f, 2.0f}));

TEST(PanoramaExpander, PanScrollsWithoutEndAndUpsideDownAddsAHalfTurn) {
    Rig rig(kIn, kIn, kW, kH, kW, kH);
    ASSERT_NE(rig.context, nullptr);
    ASSERT_EQ(rig.param->SetExpandMode(3), 1);
    auto* pano = rig.make<PanoramaExpander>();
    // The same count as PanoramaPrimitive reports for its mesh.
    EXPECT_EQ(pano->vertexCount(), 4158);
    LimitPos x{};
    pano->getLimitedPosition(&x, nullptr);
    EXPECT_EQ(x.min, 0.0f);
    // The range is in units of 180 degrees, so 0 to 2 stands for pan 0 to 360.
    EXPECT_EQ(x.max, 2.0f);

    // Draws at zoom 1 without a read-back and returns the screen; the frame has to be set before
    // the first call.
    const auto shown = [&](float pan) {
        setView(*rig.param, 3, pan, 0.0f, 1.0f);
        pano->drawFrame(0, nullptr, nullptr, nullptr);
        return rig.readDrawableBgra();
    };
    rig.setFrame(0, testrig::fisheyeFrame(kIn, kIn));
    const auto at0 = shown(0.0f);
    const auto at360 = shown(360.0f);
    EXPECT_TRUE(testrig::matchesReference(
        at360, kW, kH, 3.0,
        [&](int px, int py, std::array<double, 4>& want) {
            const uint8_t* p = &at0[(py * kW + px) * 4];
            want = {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
            return true;
        }))
        << "pan 360 shows the second turn, the same picture as pan 0";
    setView(*rig.param, 3, 180.0f, 0.0f, 1.0f);
    pano->setViewPosition(0, 0);
    // Upright, the position is -pan / 180, here -1; upside down the same pan gives 1.
    EXPECT_FLOAT_EQ(pano->viewPositionX(), -1.0f);
    // Copied so that the upright values remain for comparison after the matrix is set again.
    const std::vector<float> upright(pano->modelView(), pano->modelView() + 16);
    pano->setRoundInversed(true);
    pano->setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(pano->viewPositionX(), 1.0f);
    const float* m = pano->modelView();
    EXPECT_NEAR(m[12], -upright[12], 1e-6) << "same translation, turned half round";
    EXPECT_NEAR(m[13], -upright[13], 1e-6);
    // Negating both the x and the y scale is a turn by 180 degrees, not a mirror image.
    EXPECT_NEAR(m[0], -upright[0], 1e-6);
    EXPECT_NEAR(m[5], -upright[5], 1e-6);
}

TEST(ExtractExpander, StartsAtItsOwnZoomAndDrawsAsThePanorama) {
    Rig rig(kIn, kIn, kW, kH, kW, kH);
    ASSERT_NE(rig.context, nullptr);
    ASSERT_EQ(rig.param->SetExpandMode(10), 1);
    // The expected starting zoom is about 2.209, read before an expander exists, so it comes from
    // the store.
    EXPECT_NEAR(rig.param->record(10).zoom, 2.0 / ((1.6 / M_PI) * 16.0 / 9.0), 1e-5);
    auto* extract = rig.make<ExtractExpander>();
    EXPECT_STREQ(extract->tag(), PanoramaExpander::TAG);
    extract->setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(extract->viewScale(), rig.param->record(10).zoom);
}

}  // namespace
}  // namespace renderer
