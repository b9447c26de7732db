/*
 * Draws two flat-coloured lens frames through the expander in mode 19 and checks the pixels read
 * back, the GL state left behind and the view angles. Each test builds its own rig, sets both lens
 * frames and then draws. A frame's three colour arguments come back as channels 0, 1 and 2, so a
 * channel's mean tells which lens a region shows. The number given to draw is the byte expected
 * wherever nothing was painted.
 */
#include "stitching/VREq2Expander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include "stitching/StitchRig.h"

namespace stitching {
namespace {

using testing::flatFrame;
using testing::meanChannel;
using Rig = testing::StitchRig<VREq2Expander>;

TEST(VREq2Expander, NonSquareInputDrawsNothing) {
    Rig rig({256, 128, 256, 128, 256, 128}, 19, 0, 2);
    ASSERT_NE(rig.expander, nullptr);
    rig.setFrame(0, flatFrame(256, 128, 0, 0, 255));
    rig.setFrame(1, flatFrame(256, 128, 255, 0, 0));
    const std::vector<uint8_t> out = rig.draw(7);
    EXPECT_EQ(std::count(out.begin(), out.end(), 7), static_cast<long>(out.size()));
}

// Lens 0 fully transparent: the panorama is lens 1's picture alone, both halves of it, so an
// odd width leaves no column unwritten.
TEST(VREq2Expander, OddWidthPanoramaHasEveryColumn) {
    for (int width : {256, 257}) {
        SCOPED_TRACE("width " + std::to_string(width));
        Rig rig({128, 128, width, 128, width, 128}, 19, 0, 2);
        ASSERT_NE(rig.expander, nullptr);
        rig.setFrame(0, flatFrame(128, 128, 0, 0, 255, 0));
        rig.setFrame(1, flatFrame(128, 128, 0, 220, 0));
        // At width 257 two halves of 257 / 2 = 128 columns would end at column 255, so the last
        // column is also measured alone; left at the fill value 7 it would miss the limit of 200.
        const std::vector<uint8_t> out = rig.draw(7);
        EXPECT_GT(meanChannel(out, width, 1, 0, 128, width - 1, width), 200);
        EXPECT_GT(meanChannel(out, width, 1, 0, 128, 0, 1), 200);
        EXPECT_LT(meanChannel(out, width, 2, 0, 128), 10);
    }
}

// The panorama texture outlives the frame, and the output framebuffer draws into texture 1
// again at the start of the next one.
TEST(VREq2Expander, PanoramaTextureIsNeverLeftAttached) {
    Rig rig({128, 128, 256, 128, 256, 128}, 19, 0, 2);
    ASSERT_NE(rig.expander, nullptr);
    rig.setFrame(0, flatFrame(128, 128, 30, 30, 230));
    rig.setFrame(1, flatFrame(128, 128, 230, 30, 30));
    const std::vector<uint8_t> first = rig.draw();
    const GLuint panorama = rig.expander->panoramaTexture();
    EXPECT_NE(panorama, 0u);
    {
        // The raw GL calls need the rig's context to be current.
        platform::GlContext::Scope scope(*rig.context);
        glBindFramebuffer(GL_FRAMEBUFFER, rig.buffers->outputFramebuffer());
        GLint name = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        EXPECT_EQ(name, static_cast<GLint>(rig.buffers->outputTexture()));
        EXPECT_EQ(glIsTexture(panorama), GL_TRUE);
    }
    rig.setFrame(0, flatFrame(128, 128, 30, 230, 30));
    const std::vector<uint8_t> second = rig.draw();
    EXPECT_EQ(rig.expander->panoramaTexture(), panorama);
    // Lens 0 goes from 30, 30, 230 to 30, 230, 30, a step of 200 in two channels, so a stale
    // panorama would give a difference near 0.
    EXPECT_GT(testing::maxDifference(first, second), 100) << "the new frame is shown";
}

TEST(VREq2Expander, BlendIsSetNotInherited) {
    Rig rig({128, 128, 256, 128, 256, 128}, 19, 0, 2);
    ASSERT_NE(rig.expander, nullptr);
    // Alpha 0 makes the result depend on the blend function: under GL_ONE, GL_ONE this lens's 200
    // would be added into channel 2.
    rig.setFrame(0, flatFrame(128, 128, 0, 0, 200, 0));
    rig.setFrame(1, flatFrame(128, 128, 200, 0, 0));
    const std::vector<uint8_t> reference = rig.draw();
    {
        platform::GlContext::Scope scope(*rig.context);
        glBlendFunc(GL_ONE, GL_ONE);
    }
    const std::vector<uint8_t> after = rig.draw();
    EXPECT_LE(testing::maxDifference(reference, after), 1);
}

TEST(VREq2Expander, UpsideDownAndLittlePlanetAngles) {
    Rig rig({128, 128, 256, 128, 256, 128}, 19, 1, 2);
    ASSERT_NE(rig.expander, nullptr);
    rig.setRecord(30, 10, 90);
    rig.expander->setRoundInversed(true);
    rig.expander->setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(rig.expander->xRotation(), -10);
    EXPECT_FLOAT_EQ(rig.expander->yRotation(), -30);
    rig.setFrame(0, flatFrame(128, 128, 10, 10, 10));
    rig.setFrame(1, flatFrame(128, 128, 10, 10, 10));
    // Drawing turns the stored angles: x changes sign, -10 to 10, and y gains half a turn, -30 +
    // 180 = 150. The checks above must therefore come first.
    rig.expander->drawFrame(0, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(rig.expander->xRotation(), 10);
    EXPECT_FLOAT_EQ(rig.expander->yRotation(), 150);
}

}  // namespace
}  // namespace stitching
