/*
 * Draws a two-coloured stereo frame through VR3DExpander and reads the picture back to see which
 * eye lands where. StereoRig selects the mode, sets a straight-ahead view, creates the expander
 * and loads the frame, in that order; draw() then renders and returns the pixels. A second test
 * uses the same rig for field-of-view limits, the per-eye aspect and the position limits, without
 * drawing.
 */
#include "renderer/VR3DExpander.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RendererRig.h"

namespace renderer {
namespace {

constexpr int kFrameWidth = 128;
constexpr int kFrameHeight = 64;

// The left eye's half red, the right eye's half blue (BGRA).
std::vector<uint8_t> stereoFrame() {
    std::vector<uint8_t> frame(static_cast<size_t>(kFrameWidth) * kFrameHeight * 4);
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kFrameWidth; ++x) {
            uint8_t* p = &frame[(static_cast<size_t>(y) * kFrameWidth + x) * 4];
            // Columns 0 to 63 belong to the left eye and 64 to 127 to the right. Green is 40 in
            // both, so red and blue alone tell the eyes apart.
            const bool left = x < kFrameWidth / 2;
            p[0] = left ? 20 : 220;
            p[1] = 40;
            p[2] = left ? 220 : 20;
            p[3] = 255;
        }
    }
    return frame;
}

struct StereoRig : testrig::Rig {
    StereoRig(int mode, int outW, int outH, int viewW, int viewH)
        : Rig(kFrameWidth, kFrameHeight, outW, outH, viewW, viewH), width(outW), height(outH) {
        param->SetExpandMode(mode);
        // The record is read first so that fields not set here keep their values. Mode 26 gets a
        // zoom of 90, the other modes 1.
        ocvr_parameter_all_t r{};
        param->GetCameraParamAll(&r);
        r.pan = 0;
        r.tilt = 0;
        r.zoom = mode == 26 ? 90 : 1;
        param->SetCameraParamAll(&r);
        expander = make<VR3DExpander>();
        setFrame(0, stereoFrame());
    }
    std::vector<uint8_t> draw() {
        // The fill value 7 is far below the 150 threshold, so a picture that was never written
        // fails the colour checks.
        std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4, 7);
        expander->drawFrame(0, out.data(), nullptr, nullptr);
        EXPECT_TRUE(expander->lastRenderOk());
        return out;
    }
    const uint8_t* at(const std::vector<uint8_t>& image, int x, int y) const {
        return &image[(static_cast<size_t>(y) * width + x) * 4];
    }
    VR3DExpander* expander = nullptr;
    int width;
    int height;
};

// Which eye's half shows where: mode 26 and 27 the left eye in the left half of the picture and
// the right eye in the right half; 28 and 29 one eye in the middle.
TEST(VR3DExpander, EachModeShowsItsEyes) {
    struct Case {
        int mode;
        bool leftRed;   // the left quarter of the picture shows red
        bool rightRed;  // the right quarter
        int drawCount;
    };
    const Case kCases[] = {
        {26, true, false, 33279}, {27, true, false, 4}, {28, true, true, 4}, {29, false, false, 4}};
    for (const Case& c : kCases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        StereoRig rig(c.mode, 96, 48, 96, 48);
        ASSERT_NE(rig.expander, nullptr);
        const auto out = rig.draw();
        EXPECT_EQ(rig.expander->lastDrawCount(), c.drawCount);
        const int y = 24;
        // Modes 28 and 29 draw a half-width quad in the middle.
        const int leftX = c.mode >= 28 ? 36 : 24;
        // The half-width quad covers columns 24 to 71 of 96, so 24 and 72 would sit on its edges.
        // Columns 36 and 60 lie 12 pixels inside.
        const int rightX = c.mode >= 28 ? 60 : 72;
        const uint8_t* l = rig.at(out, leftX, y);
        const uint8_t* r = rig.at(out, rightX, y);
        // Red and blue are tested as a pair: exactly one of them must be bright, which rules out
        // black, white and a blend of the eyes.
        EXPECT_EQ(l[2] > 150, c.leftRed) << int(l[0]) << "," << int(l[1]) << "," << int(l[2]);
        EXPECT_EQ(l[0] > 150, !c.leftRed);
        EXPECT_EQ(r[2] > 150, c.rightRed) << int(r[0]) << "," << int(r[1]) << "," << int(r[2]);
        EXPECT_EQ(r[0] > 150, !c.rightRed);
        if (c.mode >= 28) {
            const uint8_t* edge = rig.at(out, 4, y);
            EXPECT_LT(edge[0] + edge[1] + edge[2], 30) << "outside the half quad";
        }
    }
}

TEST(VR3DExpander, ViewOperations) {
    // The odd width shows that the half width is a whole number: 801 / 2 gives 400, not 400.5.
    StereoRig rig(26, 64, 32, 801, 600);
    ASSERT_NE(rig.expander, nullptr);
    VR3DExpander& e = *rig.expander;
    e.setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(e.viewAspect(), 400.0f / 600.0f);
    e.setScale(300);
    EXPECT_FLOAT_EQ(e.fieldOfView(), 200);
    e.setScale(1);
    EXPECT_FLOAT_EQ(e.fieldOfView(), 5.8f);
    // Starts at 1 so that the zeros expected below must have been written by the call.
    LimitPos x{1, 1};
    LimitPos y{1, 1};
    e.getLimitedPosition(&x, &y);
    EXPECT_FLOAT_EQ(x.min, 0);
    EXPECT_FLOAT_EQ(x.max, 0);
}

}  // namespace
}  // namespace renderer
