/*
 * Draws the two-pane views, mode 2 through PanelExpander and mode 9 through ThrowOutExpander, and
 * compares them with a mapping worked out on the CPU. A render case writes its pan and zoom to the
 * rig's parameter store, then draws once with a read-back and once without. The read-back is
 * checked against panelSource, the second screen against the turned-over read-back, and the two
 * screens against each other. The last two tests draw nothing: they change the store, call
 * setViewPosition and read the pane matrices.
 */
#include "renderer/PanelExpander.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "RendererRig.h"
#include "renderer/ThrowOutExpander.h"

namespace renderer {
namespace {

using testrig::Rig;

constexpr int kIn = 128;
constexpr int kW = 128;
constexpr int kH = 64;

struct Case {
    int mode;
    float pan;
    float zoom;
};

float paneTx(const Case& c, int pane, float k) {
    if (c.mode == 2) {
        return c.pan / 180.0f - (pane == 0 ? 1.5f : 2.5f);
    }
    return pane == 0 ? c.pan / 180.0f - 3.0f + 1.0f / (2.0f * k)
                     : c.pan / 180.0f - 1.0f - 1.0f / (2.0f * k);
}

// Where a read-back pixel of the two-pane views lies on the fisheye: pane by half, its viewport
// (the stacked halves, narrowed to the pane's height x zoom when the view is wider), the
// projection (turned over in y, so the rim lies at the bottom of the picture), the inverse pane
// matrix and the band mapping. False off the band or within a pixel and a half of an edge.
bool panelSource(const Case& c, int px, int py, double* s, double* t) {
    const float zoom = std::max(1.0f, c.zoom);
    // Stays at 1 until height / width x zoom exceeds it: zoom 2 gives 1.0, zoom 3 gives 1.5.
    const float k = std::max(1.0f, static_cast<float>(kH) / kW * zoom);
    const int pane = py < kH / 2 ? 0 : 1;
    const int h = kH / 2;
    // At zoom 1 a pane is 64 of the 128 pixels wide and starts at column 32; at zoom 2 the
    // comparison 128 > 128 fails and the full width is used.
    const int w = kW > h * zoom * 2 ? static_cast<int>(kH * zoom) : kW;
    const int x0 = (kW - w) / 2;
    if (px < x0 + 1 || px >= x0 + w - 1) {
        return false;
    }
    const double X = -1.0 + (px - x0 + 0.5) * 2.0 / w;
    const double Y = 1.0 - (py - pane * h + 0.5) * 2.0 / h;  // the projection turns y over
    const double x = X / (2.0 * k) - paneTx(c, pane, k);
    const double y = Y / zoom;
    // One row step, about 0.01604, so 128 rows take the band from y = -1 to about 1.053.
    const double dy = static_cast<float>(8.0f * 0.8f / static_cast<float>(M_PI)) / 127.0f;
    const double margin = 1.5 * 2.0 / h / zoom;
    // The test on Y drops the outermost row of a pane: its centre lies at 0.96875, beyond 0.90625,
    // while the next row lies exactly on the limit and is kept.
    if (y < -1.0 + margin || y > -1.0 + 128 * dy - margin || std::abs(Y) > 1.0 - 3.0 / h) {
        return false;
    }
    // The band starts at 267.1875 degrees for x = -1, and one unit of x is half a turn.
    const double theta = (270.0 - 5.625 / 2.0 + (x + 1.0) * 180.0) * M_PI / 180.0;
    // The radius falls from 0.49 at y = -1 to 0.098 after 128 rows.
    const double rho = 0.49 - (y + 1.0) / dy * (0.392 / 128.0);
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

::testing::AssertionResult sameImage(const std::vector<uint8_t>& got,
                                     const std::vector<uint8_t>& want) {
    return testrig::matchesReference(
        got, kW, kH, 2.0, [&](int x, int y, std::array<double, 4>& px) {
            const uint8_t* p = &want[(y * kW + x) * 4];
            px = {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
            return true;
        });
}

// The rig owns the expander, so the pointer is good only until the next make or the end of the
// rig.
BaseExpander* makeFor(Rig& rig, int mode) {
    if (mode == 2) {
        return rig.make<PanelExpander>();
    }
    return rig.make<ThrowOutExpander>();
}

class PanelRender : public ::testing::TestWithParam<Case> {};

TEST_P(PanelRender, ReadBackMatchesTheBandMappingAndIsTheScreenUpsideDown) {
    const Case c = GetParam();
    Rig rig(kIn, kIn, kW, kH, kW, kH);
    ASSERT_NE(rig.context, nullptr);
    ASSERT_EQ(rig.param->SetExpandMode(c.mode), 1);
    BaseExpander* view = makeFor(rig, c.mode);
    const auto frame = testrig::fisheyeFrame(kIn, kIn);
    rig.setFrame(0, frame);
    ptzr_params_t record = rig.param->record(c.mode);
    record.pan = c.pan;
    record.tilt = 0.0f;
    record.zoom = c.zoom;
    rig.param->SetCameraParamAll(&record);
    // The reference is computed from the case's own numbers, so the store must hold exactly these.
    ASSERT_FLOAT_EQ(rig.param->record(c.mode).zoom, c.zoom);
    ASSERT_FLOAT_EQ(rig.param->record(c.mode).pan, c.pan);

    std::vector<uint8_t> readback(kW * kH * 4);
    view->drawFrame(0, readback.data(), nullptr, nullptr);
    ASSERT_TRUE(view->lastRenderOk());
    EXPECT_TRUE(testrig::matchesReference(readback, kW, kH, 6.0,
                                          [&](int x, int y, std::array<double, 4>& want) {
                                              double s = 0;
                                              double t = 0;
                                              if (!panelSource(c, x, y, &s, &t)) {
                                                  return false;
                                              }
                                              want = testrig::sampleBilinear(frame, kIn, kIn, s, t);
                                              return true;
                                          }));
    // Must be read before the next draw, which replaces the drawable's content.
    const auto shownWithReadback = rig.readDrawableBgra();
    view->drawFrame(0, nullptr, nullptr, nullptr);
    ASSERT_TRUE(view->lastRenderOk());
    const auto screen = rig.readDrawableBgra();
    EXPECT_TRUE(sameImage(flipRows(screen, kW, kH), readback))
        << "screen turned upside down is the read-back";
    EXPECT_TRUE(sameImage(shownWithReadback, screen))
        << "the screen shows the same picture with and without a read-back";
}

INSTANTIATE_TEST_SUITE_P(Views, PanelRender,
                         ::testing::Values(Case{2, 90.0f, 1.0f}, Case{2, 300.0f, 2.0f},
                                           Case{9, 90.0f, 1.0f}, Case{9, 200.0f, 3.0f}));

// Centre of the band a pane shows and its half width, read from its matrix.
void paneWindow(const float* m, double* centre, double* half) {
    *centre = -m[12] / m[0];
    *half = 1.0 / std::abs(m[0]);
}

TEST(PanelExpander, PaneWindowsFollowPanZoomAndUpsideDown) {
    Rig rig(kIn, kIn, 800, 600, 800, 600);
    ASSERT_NE(rig.context, nullptr);
    ASSERT_EQ(rig.param->SetExpandMode(2), 1);
    auto* panel = rig.make<PanelExpander>();
    struct Row {
        float pan;
        float zoom;
        double c0;
        double c1;
    };
    // Expected centres are 1.5 - pan / 180 and 2.5 - pan / 180. At zoom 0.5 they match those of
    // zoom 1, because the scale does not go below 1.
    for (const Row& row : {Row{90, 1, 1.0, 2.0}, Row{360, 1, -0.5, 0.5}, Row{0, 1, 1.5, 2.5},
                           Row{90, 0.5f, 1.0, 2.0}}) {
        SCOPED_TRACE(row.pan);
        ptzr_params_t record = rig.param->record(2);
        record.pan = row.pan;
        record.zoom = row.zoom;
        record.tilt = 0;
        rig.param->SetCameraParamAll(&record);
        // The previous row left the same expander upside down.
        panel->setRoundInversed(false);
        panel->setViewPosition(0, 0);
        EXPECT_EQ(panel->viewScale(), std::max(1.0f, rig.param->record(2).zoom));
        double c = 0;
        double half = 0;
        paneWindow(panel->paneMatrix(0), &c, &half);
        EXPECT_NEAR(c, row.c0, 1e-5);
        EXPECT_NEAR(half, 0.5, 1e-6);
        paneWindow(panel->paneMatrix(1), &c, &half);
        EXPECT_NEAR(c, row.c1, 1e-5);
        // Upside down: the translations exchange and each pane turns half round.
        const std::vector<float> upright0(panel->paneMatrix(0), panel->paneMatrix(0) + 16);
        panel->setRoundInversed(true);
        panel->setViewPosition(0, 0);
        // A half turn negates both the scale and the translation, so their quotient still gives
        // the centre; pane 1 now has the one pane 0 had.
        EXPECT_NEAR(-panel->paneMatrix(1)[12] / panel->paneMatrix(1)[0], row.c0, 1e-5);
        EXPECT_NEAR(panel->paneMatrix(1)[0], -upright0[0], 1e-6);
        EXPECT_NEAR(panel->paneMatrix(1)[5], -upright0[5], 1e-6);
    }
}

TEST(ThrowOutExpander, ZoomedPanesMoveApartAndNarrow) {
    // H / W x 2 = 1.5 in a 400 x 300 view, even while drawing into a target of another size.
    Rig rig(kIn, kIn, 64, 64, 400, 300);
    ASSERT_NE(rig.context, nullptr);
    ASSERT_EQ(rig.param->SetExpandMode(9), 1);
    auto* view = rig.make<ThrowOutExpander>();
    ptzr_params_t record = rig.param->record(9);
    record.pan = 90;
    record.zoom = 2;
    record.tilt = 0;
    rig.param->SetCameraParamAll(&record);
    ASSERT_FLOAT_EQ(rig.param->record(9).zoom, 2.0f);
    view->setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(view->widthFactor(), 1.5f);
    double c = 0;
    double half = 0;
    paneWindow(view->paneMatrix(0), &c, &half);
    // At factor 1 the centres would be 2.0 and 1.0 with half width 0.5. At 1.5 the windows run
    // from 1.833 to 2.5 and from 0.5 to 1.167: the outer edges stay and a gap opens between them.
    EXPECT_NEAR(c, 3.0 - 0.5 - 1.0 / 3.0, 1e-5);
    EXPECT_NEAR(half, 1.0 / 3.0, 1e-6);
    paneWindow(view->paneMatrix(1), &c, &half);
    EXPECT_NEAR(c, 1.0 - 0.5 + 1.0 / 3.0, 1e-5);
}

}  // namespace
}  // namespace renderer
