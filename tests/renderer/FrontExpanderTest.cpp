/*
 * Draws small synthetic frames through expanders on a test rig and checks the geometry, view scale
 * and pixels that result. Settings go into the rig's parameter store first, and an expander picks
 * them up in setViewPosition or drawFrame, so a changed record or input size shows after the next
 * such call.
 */
#include "renderer/FrontExpander.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "RendererRig.h"
#include "renderer/AdjustExpander.h"
#include "renderer/VRGlobalExpander.h"

namespace renderer {
namespace {

using testrig::Rig;

TEST(FrontExpander, ShowsNothingUntilItKnowsAViewSize) {
    Rig rig(32, 32, 32, 32, 32, 32);
    ASSERT_NE(rig.context, nullptr);
    // This expander is built by hand, so the context is made current here. Being declared before
    // the expander, the scope also outlasts it, and the expander is destroyed with the context
    // still current.
    platform::GlContext::Scope scope(*rig.context);
    FrontExpander front(rig.buffers.get(), rig.param.get(), CGPoint{0.5, 0.5});
    front.initialize(GL_TEXTURE_2D);
    EXPECT_FALSE(front.hasPolygon());
    front.changeSize(32, 32);
    EXPECT_TRUE(front.hasPolygon());
    front.changeSize(0, 0);
    EXPECT_FALSE(front.hasPolygon());
}

TEST(FrontExpander, ZoomIsNeverBelowOne) {
    Rig rig(32, 32, 32, 32, 32, 32);
    ASSERT_NE(rig.context, nullptr);
    auto* front = rig.make<FrontExpander>();
    ASSERT_EQ(rig.param->SetExpandMode(11), 1);
    for (float zoom : {0.5f, 2.0f}) {
        ptzr_params_t record = rig.param->record(11);
        record.zoom = zoom;
        rig.param->SetCameraParamAll(&record);
        front->setViewPosition(0, 0);
        // The scale is the negated zoom with a floor of 1: zoom 0.5 gives -1 and zoom 2 gives -2.
        EXPECT_EQ(front->viewScale(), -std::max(1.0f, zoom));
    }
}

TEST(FrontExpander, WideViewShowsABandAndPutsTheCropBack) {
    Rig rig(32, 32, 64, 36, 64, 36);
    ASSERT_NE(rig.context, nullptr);
    auto* front = rig.make<FrontExpander>();
    ASSERT_EQ(rig.param->SetExpandMode(11), 1);
    ASSERT_EQ(rig.param->SetViewAspect(16.0f / 9.0f), 1);
    // A crop unlike the band the view uses, so that a band left behind in the store after drawing
    // would be noticed.
    ASSERT_EQ(rig.param->SetCrop(1, 0.7f, 0.1f, 0), 1);
    rig.setFrame(0, testrig::fisheyeFrame(32, 32));
    std::vector<uint8_t> readback(64 * 36 * 4);
    front->drawFrame(0, readback.data(), nullptr, nullptr);
    EXPECT_EQ(rig.param->crop()[0], 1.0f);
    EXPECT_EQ(rig.param->crop()[1], 0.7f);
    EXPECT_EQ(rig.param->crop()[2], 0.1f);
    // The band of crop 0.8716 x 0.4903 on a 64 x 36 view is int(0.8716 * 36 / 0.4903) = 63 wide.
    EXPECT_EQ(front->viewportWidth(), 63);
}

TEST(FrontExpander, TwoInputViewPutsTheFramesSideBySide) {
    Rig rig(16, 16, 32, 16, 32, 16);
    ASSERT_NE(rig.context, nullptr);
    ASSERT_EQ(rig.param->SetExpandMode(16), 1);
    auto* pair = rig.make<VRGlobalExpander>(1.0f, true);
    // Solid frames of different brightness make the check independent of orientation and channel
    // order.
    rig.setFrame(0, std::vector<uint8_t>(16 * 16 * 4, 200));
    rig.setFrame(1, std::vector<uint8_t>(16 * 16 * 4, 50));
    std::vector<uint8_t> readback(32 * 16 * 4);
    pair->drawFrame(0, readback.data(), nullptr, nullptr);
    EXPECT_TRUE(pair->lastRenderOk());
    // Row 8, column 4 lies in the left 16 columns, and column 28 below lies in the right 16; both
    // are well away from the seam.
    EXPECT_NEAR(readback[(8 * 32 + 4) * 4], 200, 2) << "left half from input 0";
    EXPECT_NEAR(readback[(8 * 32 + 28) * 4], 50, 2) << "right half from input 1";
}

TEST(AdjustExpander, GuideCircleAndCalibrationOffset) {
    Rig rig(64, 64, 64, 64, 80, 60);
    ASSERT_NE(rig.context, nullptr);
    ASSERT_EQ(rig.param->SetExpandMode(5), 1);
    auto* adjust = rig.make<AdjustExpander>();
    rig.setFrame(0, std::vector<uint8_t>(64 * 64 * 4, 0));
    adjust->drawFrame(0, nullptr, nullptr, nullptr);
    const auto screen = rig.readDrawableBgra();
    // Starts as an empty range. If no bright pixel is found, the height becomes -1 - 60 + 1 = -60
    // and the check fails.
    int top = 60;
    int bottom = -1;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            // Byte 2 of a BGRA pixel is red. The frame is black, so what passes the threshold
            // comes from the guide circle.
            if (screen[(y * 80 + x) * 4 + 2] > 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // Radius factor (H - 2) / H: the circle spans H - 2 pixels.
    EXPECT_NEAR(bottom - top + 1, 58, 1);

    // Non-square input carries no calibration.
    ptzr_params_t record = rig.param->record(5);
    record.posx = 0.1f;
    rig.param->SetCameraParamAll(&record);
    adjust->setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(adjust->positionX(), 0.1f);
    ASSERT_EQ(rig.param->SetInputInfo(1, 64, 32), 1);
    // The new input size reaches the expander's position and scale through this call; the stored
    // 0.1 must now give 0.
    adjust->setViewPosition(0, 0);
    EXPECT_EQ(adjust->positionX(), 0.0f);
    EXPECT_EQ(adjust->viewScale(), 1.0f);
}

}  // namespace
}  // namespace renderer
