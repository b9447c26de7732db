/*
 * Checks the panorama made from two lens frames in modes 17 and 18: first the two model-view
 * matrices as plain numbers, then drawn pixels, blend state and view angles. Lens 0 fills the top
 * rows and lens 1, drawn over it, the bottom ones, so in the pixel tests channel 2 stands for lens
 * 0 and channel 0 for lens 1. Each drawing test builds a rig, sets both frames and then draws.
 */
#include "stitching/VREqExpander.h"

#include <GL/gl.h>

#include <string>

#include <gtest/gtest.h>

#include "stitching/RotationReference.h"
#include "stitching/StitchRig.h"

namespace stitching {
namespace {

using testing::flatFrame;
using testing::meanChannel;
using Rig = testing::StitchRig<VREqExpander>;

constexpr testing::RigSize kSquare{128, 128, 256, 128, 256, 128};

TEST(VREqExpander, BandModelViewsPlaceEachLensAtItsPole) {
    const struct {
        float depression;
        bool reverse;
        // k is (90 + depression) / 180 and t0 is 1 - k: for 27.5 degrees 117.5 / 180 = 0.6527778
        // and 62.5 / 180 = 0.3472222. A band's edge at y = -1 then lands at t0 - k = -0.3055556,
        // past the middle, so the two bands overlap.
        float t0, k;
        // The reversed case swaps the two shifts, so the lens that stays at 0 becomes lens 1.
        float shift0, shift1;
    } kCases[] = {
        {27.5f, false, 0.3472222f, 0.6527778f, 0.0f, -1.0f},
        {17.0f, false, 1.0f - 0.5944445f, 0.5944445f, 0.0f, -1.0f},
        {27.5f, true, 0.3472222f, 0.6527778f, -1.0f, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.depression) + (c.reverse ? " reversed" : ""));
        float m1[16];
        float m2[16];
        VREqExpander::bandModelViews(c.depression, c.reverse, 1.0f, 0.0f, 0.0f, m1, m2);
        // M1 = translate(shift0, t0) * scale(1, k): y = 1 (the lens axis) maps to the top edge.
        const testing::Mat3 scaleOnly{{{1, 0, 0}, {0, c.k, 0}, {0, 0, 0}}};
        const float t1[3] = {c.shift0, c.t0, 0};
        testing::expectMatrix(m1, scaleOnly, 1e-6, t1);
        EXPECT_NEAR(m1[5] * 1 + m1[13], 1.0f, 1e-6);
        // M2 = Rz(180) * translate(shift1, t0) * scale(1, k): lens 1's axis on the bottom edge.
        const testing::Mat3 turned = testing::Rz(180) * scaleOnly;
        // The half turn negates x and y, so both parts of the translation change sign.
        const float t2[3] = {-c.shift1, -c.t0, 0};
        testing::expectMatrix(m2, turned, 1e-6, t2);
        EXPECT_NEAR(m2[5] * 1 + m2[13], -1.0f, 1e-6);
    }
}

TEST(VREqExpander, NonSquareInputDrawsNothing) {
    Rig rig({256, 128, 256, 128, 256, 128}, 17, 0, 2);
    ASSERT_NE(rig.expander, nullptr);
    rig.setFrame(0, flatFrame(256, 128, 0, 0, 255));
    rig.setFrame(1, flatFrame(256, 128, 255, 0, 0));
    const std::vector<uint8_t> out = rig.draw(7);
    EXPECT_EQ(std::count(out.begin(), out.end(), 7), static_cast<long>(out.size()));
}

// Lens 0 looks up: its colour fills the top of the panorama; lens 1 the bottom.
TEST(VREqExpander, TwoSquareFramesMakeAPanorama) {
    for (int mode : {17, 18}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        Rig rig(kSquare, mode, 0, 2);
        ASSERT_NE(rig.expander, nullptr);
        rig.setFrame(0, flatFrame(128, 128, 0, 0, 255));
        rig.setFrame(1, flatFrame(128, 128, 255, 0, 0));
        const std::vector<uint8_t> out = rig.draw();
        const int h = kSquare.outputHeight;
        // With h / 4 = 32 only rows 0 to 31 and 96 to 127 are measured, which keeps the blended
        // middle out of the means.
        EXPECT_GT(meanChannel(out, 256, 2, 0, h / 4), 200);
        EXPECT_LT(meanChannel(out, 256, 0, 0, h / 4), 50);
        EXPECT_GT(meanChannel(out, 256, 0, h - h / 4, h), 200);
        EXPECT_LT(meanChannel(out, 256, 2, h - h / 4, h), 50);
    }
}

// Lens 1 is drawn over lens 0 and fades out by its angle from the lens axis at the seam
// position (90 degrees for these cameras), not where its band happens to end.
TEST(VREqExpander, SeamLiesAtTheSeamPosition) {
    Rig rig(kSquare, 17, 0, 2, 1);
    ASSERT_NE(rig.expander, nullptr);
    rig.setFrame(0, flatFrame(128, 128, 0, 0, 255));
    rig.setFrame(1, flatFrame(128, 128, 255, 0, 0));
    const std::vector<uint8_t> out = rig.draw();
    const int h = kSquare.outputHeight;
    // First row in which lens 1 outweighs lens 0. It stays -1 if there is none, 65 rows away from
    // h / 2 = 64, and so fails the check below.
    int seam = -1;
    for (int y = 0; y < h && seam < 0; ++y) {
        if (meanChannel(out, 256, 0, y, y + 1) > meanChannel(out, 256, 2, y, y + 1)) {
            seam = y;
        }
    }
    EXPECT_NEAR(seam, h / 2, 3);
}

TEST(VREqExpander, BlendIsSetNotInherited) {
    Rig rig(kSquare, 17, 0, 2);
    ASSERT_NE(rig.expander, nullptr);
    rig.setFrame(0, flatFrame(128, 128, 0, 0, 200));
    // Alpha 128 mixes the two lenses where they overlap, so an inherited GL_ONE, GL_ONE would add
    // them up and change the picture.
    rig.setFrame(1, flatFrame(128, 128, 200, 0, 0, 128));
    const std::vector<uint8_t> reference = rig.draw();
    {
        platform::GlContext::Scope scope(*rig.context);
        glBlendFunc(GL_ONE, GL_ONE);
    }
    const std::vector<uint8_t> after = rig.draw();
    EXPECT_LE(testing::maxDifference(reference, after), 1);
}

TEST(VREqExpander, UpsideDownAndLittlePlanetAngles) {
    Rig rig(kSquare, 17, 1, 2);
    ASSERT_NE(rig.expander, nullptr);
    rig.setRecord(30, 10, 90);
    rig.expander->setRoundInversed(true);
    rig.expander->setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(rig.expander->xRotation(), 30);
    EXPECT_FLOAT_EQ(rig.expander->yRotation(), -10);
    rig.setFrame(0, flatFrame(128, 128, 10, 10, 10));
    rig.setFrame(1, flatFrame(128, 128, 10, 10, 10));
    // Drawing negates x, 30 to -30, and adds half a turn to y, -10 + 180 = 170, so the angles are
    // read both before and after it.
    rig.expander->drawFrame(0, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(rig.expander->xRotation(), -30);
    EXPECT_FLOAT_EQ(rig.expander->yRotation(), 170);
}

}  // namespace
}  // namespace stitching
