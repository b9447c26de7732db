/*
 * Checks the overlay's geometry, its texture coordinates and the lifetime of its textures.
 * Bitmaps, box layout and status go into ExpanderParam, and OSDControl turns them into vertex data
 * measured against the view size. The first two tests need no GL, since they check numbers alone.
 * The last one draws through a NoExpander and counts live texture names, with the rig's context
 * current for the GL calls.
 */
#include "renderer/OSDControl.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "RendererRig.h"
#include "renderer/ExpanderParam.h"
#include "renderer/NoExpander.h"

namespace renderer {
namespace {

TEST(OSDControl, FixedBitmapsArePlacedByTheirSlot) {
    ExpanderParam param;
    ASSERT_EQ(param.SetViewInfo(800, 600), 1);
    std::vector<uint8_t> bitmap(64 * 32 * 4, 9);
    ASSERT_EQ(param.SetBitmap(1, 64, 32, bitmap.data()), 1);
    OSDControl osd(&param);
    int count = 0;
    std::vector<float> vertices;
    ASSERT_TRUE(osd.CreatePolygonDataNormal(1, &count, &vertices));
    ASSERT_EQ(count, 4);
    // Top-left corner at pixel (735, 0).
    EXPECT_FLOAT_EQ(vertices[0], 735.0f / 800.0f * 2.0f - 1.0f);
    EXPECT_FLOAT_EQ(vertices[1], 1.0f);
    // A vertex takes three floats, so index 3 is the x of the second one: 735 + 64 = 799 pixels.
    EXPECT_FLOAT_EQ(vertices[3], 799.0f / 800.0f * 2.0f - 1.0f);
    // The y of the third vertex, 32 pixels down: 1 - 32 / 600 * 2 = 1 - 64 / 600.
    EXPECT_FLOAT_EQ(vertices[7], 1.0f - 64.0f / 600.0f);
    EXPECT_FALSE(osd.CreatePolygonDataNormal(0, &count, &vertices)) << "empty slot";
    std::vector<float> uvs;
    ASSERT_TRUE(osd.CreateUVDataNormal(1, &count, &uvs));
    EXPECT_FLOAT_EQ(uvs[0], 0.03f);
    // Index 10 is the second coordinate of the fourth vertex. The range runs from 0.03 to 0.95,
    // slightly inside the bitmap's edges.
    EXPECT_FLOAT_EQ(uvs[10], 0.95f);
}

TEST(OSDControl, BoxesCutFromTheSpriteSheetFormOneStrip) {
    ExpanderParam param;
    ASSERT_EQ(param.SetViewInfo(800, 600), 1);
    std::vector<uint8_t> sprite(128 * 64 * 4, 1);
    ASSERT_EQ(param.SetBitmap(3, 128, 64, sprite.data()), 1);
    // The box count, then nine words a box: one leading word, x, y, width and height on screen,
    // and the same four in the sprite sheet. The array is cast to the structure, so it needs that
    // type's alignment.
    alignas(ocvr_osd_information_t) int32_t words[1 + 18] = {
        2, 0b11, 10, 20, 32, 32, 0, 0, 32, 32, 0, 100, 200, 16, 16, 0, 0, 16, 16};
    ASSERT_EQ(param.SetOSDInfo(reinterpret_cast<ocvr_osd_information_t*>(words)), 1);
    OSDControl osd(&param);
    ocvr_osd_box_info_t box{};
    osd.GetOSDData(0, &box);
    EXPECT_EQ(box.width, 0) << "status 0 gives an empty box";
    // One status for each of the two boxes; until it is set, a box comes out empty.
    const int32_t values[] = {2, 1};
    ASSERT_EQ(param.SetOSDStatus(1, values, 0.25f), 1);
    EXPECT_EQ(osd.GetCount(), 2);
    EXPECT_EQ(osd.GetTransparency(), 0.25f);
    ocvr_osd_box_info_t boxes[2] = {};
    osd.GetOSDData(0, &boxes[0]);
    osd.GetOSDData(1, &boxes[1]);
    EXPECT_EQ(boxes[0].texX, 64);
    EXPECT_EQ(boxes[0].texY, 32);
    EXPECT_EQ(boxes[0].texWidth, 32);
    EXPECT_EQ(boxes[0].texHeight, 32);
    ocvr_osd_box_info_t untouched{7, 7, 7, 7, 7, 7, 7, 7};
    osd.GetOSDData(2, &untouched);
    EXPECT_EQ(untouched.x, 7) << "nothing written beyond the count";

    int count = 0;
    std::vector<float> strip;
    ASSERT_TRUE(osd.CreatePolygonData(2, boxes, &count, &strip));
    // Six vertices a box, so box 1 starts at vertex 6, which is float 18.
    ASSERT_EQ(count, 12);
    // The 6th vertex is the last corner of box 0, the 7th the first corner of box 1.
    EXPECT_FLOAT_EQ(strip[5 * 3], strip[4 * 3]);
    // The right edge of box 0: 10 + 32 = 42 pixels.
    EXPECT_FLOAT_EQ(strip[5 * 3], 42.0f / 800.0f * 2.0f - 1.0f);
    EXPECT_FLOAT_EQ(strip[6 * 3], 100.0f / 800.0f * 2.0f - 1.0f);
    EXPECT_FLOAT_EQ(strip[6 * 3 + 1], 1.0f - 200.0f / 300.0f);
    std::vector<float> uvs;
    ASSERT_TRUE(osd.CreateUVData(2, boxes, &count, &uvs));
    // Box 0 starts at (64, 32) in a sheet of 128 by 64, which is 0.5 both ways.
    EXPECT_FLOAT_EQ(uvs[0], 0.5f);
    EXPECT_FLOAT_EQ(uvs[1], 0.5f);
    EXPECT_FALSE(osd.CreatePolygonData(2, nullptr, &count, &strip));
    // A refused call also resets the count, which was 12 before.
    EXPECT_EQ(count, 0);
}

// The overlay's texture is made once and kept while its bitmap stands: a second frame makes
// none, a new bitmap replaces it, and nothing is left once the expander goes.
TEST(OSDControl, OverlayPassDrawsTheCentreBitmapAndKeepsOneTextureWhileItStands) {
    testrig::Rig rig(32, 32, 32, 32, 40, 40);
    ASSERT_NE(rig.context, nullptr);
    auto* expander = rig.make<NoExpander>();
    rig.setFrame(0, testrig::fisheyeFrame(32, 32));
    auto solid = [](int channel) {
        std::vector<uint8_t> texture(8 * 8 * 4);
        for (size_t i = 0; i < texture.size(); i += 4) {
            texture[i + static_cast<size_t>(channel)] = 250;  // RGBA
            texture[i + 3] = 255;
        }
        return texture;
    };
    GLuint probe = 0;
    {
        platform::GlContext::Scope scope(*rig.context);
        OSDControl empty(rig.param.get());
        EXPECT_EQ(empty.GetTexture(0), 0u);
        EXPECT_EQ(empty.GetTexture(3), 0u);
        // Marks where new texture names begin. The probe is not bound, so glIsTexture would not
        // count it as a texture.
        glGenTextures(1, &probe);
    }
    auto overlayTextures = [&] {
        platform::GlContext::Scope scope(*rig.context);
        int names = 0;
        // Looks through the 15 names above the probe, relying on GL handing out rising names.
        for (GLuint name = probe + 1; name < probe + 16; ++name) {
            names += glIsTexture(name) ? 1 : 0;
        }
        return names;
    };
    auto centre = [&] {
        const auto screen = rig.readDrawableBgra();
        const uint8_t* pixel = &screen[(20 * 40 + 20) * 4];
        return std::array<int, 3>{pixel[0], pixel[1], pixel[2]};
    };
    const auto red = solid(0);
    ASSERT_EQ(rig.param->SetBitmap(2, 8, 8, red.data()), 1);
    std::vector<uint8_t> readback(32 * 32 * 4);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        expander->drawFrame(0, readback.data(), nullptr, nullptr);
        // The bitmap is RGBA and the screen is read as BGRA, so channel 0 turns up in byte 2.
        EXPECT_EQ(centre(), (std::array<int, 3>{0, 0, 250}));
        EXPECT_EQ(overlayTextures(), 1);
    }
    const auto green = solid(1);
    ASSERT_EQ(rig.param->SetBitmap(2, 8, 8, green.data()), 1);
    expander->drawFrame(0, readback.data(), nullptr, nullptr);
    EXPECT_EQ(centre(), (std::array<int, 3>{0, 250, 0}));
    EXPECT_EQ(overlayTextures(), 1) << "the red one went";
    // A bitmap of 0 by 0 without data empties the slot. The texture is counted after another frame
    // has been drawn.
    ASSERT_EQ(rig.param->SetBitmap(2, 0, 0, nullptr), 1);
    expander->drawFrame(0, readback.data(), nullptr, nullptr);
    EXPECT_EQ(overlayTextures(), 0);

    ASSERT_EQ(rig.param->SetBitmap(2, 8, 8, red.data()), 1);
    expander->drawFrame(0, readback.data(), nullptr, nullptr);
    {
        // Deleting GL names needs their context current while the expander is destroyed.
        platform::GlContext::Scope scope(*rig.context);
        rig.expander.reset();
    }
    EXPECT_EQ(overlayTextures(), 0) << "an overlay texture was left behind";
    platform::GlContext::Scope scope(*rig.context);
    glDeleteTextures(1, &probe);
}

}  // namespace
}  // namespace renderer
