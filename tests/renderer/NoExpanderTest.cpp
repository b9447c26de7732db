/*
 * Draws a synthetic fisheye frame through the pass-through expander and compares the result with a
 * picture worked out on the CPU. Each test builds its own Rig from input, output and display
 * sizes, makes the expander in it, sets a frame and calls drawFrame. Results come back through the
 * buffer given to drawFrame or by reading the drawable afterwards. The other tests cover the
 * output target's size, a stopped view, unusable frames and a read-back that fails.
 */
#include "renderer/NoExpander.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RendererRig.h"
#include "renderer/ZUBMath.h"

namespace renderer {
namespace {

using testrig::Rig;

constexpr int kSize = 64;

// The pass-through mapping: a read-back pixel at device position n (x right, y up, the viewport
// spanning -1..1) shows the input at texture position (R(-(pan + 180)) n + 1) / 2, with texture t
// along the input's rows; outside the unit circle it shows the background.
bool passThroughReference(const std::vector<uint8_t>& input, float panDeg, float brightness, int x,
                          int y, std::array<double, 4>& want) {
    // Adding 0.5 takes the pixel's centre: column 0 lies at -0.984 and column 63 at +0.984.
    const double nx = (x + 0.5) / kSize * 2.0 - 1.0;
    const double ny = (y + 0.5) / kSize * 2.0 - 1.0;
    const double r = std::hypot(nx, ny);
    // 3 / 64 is 0.047, one and a half pixels either side of the circle. Rasterising decides
    // whether such a pixel is picture or background, so no colour is predicted and want stays
    // unset.
    const double edge = 3.0 / kSize;
    if (std::abs(r - 1.0) < edge) {
        return false;
    }
    if (r > 1.0) {
        want = {0, 0, 0, 255};
        return true;
    }
    // Pan 180 gives -360 degrees, so the input appears unturned. Pan 90 gives -270 degrees, a
    // quarter turn with mx = -ny and my = nx.
    const double a = ZUBMath::toRadians(-(panDeg + 180.0));
    const double mx = std::cos(a) * nx - std::sin(a) * ny;
    const double my = std::sin(a) * nx + std::cos(a) * ny;
    want = testrig::sampleBilinear(input, kSize, kSize, (mx + 1) / 2, (my + 1) / 2);
    for (int c = 0; c < 3; ++c) {
        // Brightness 0.5 changes nothing and 0.75 adds 63.75 to a channel. Alpha is left out of
        // the loop.
        want[c] = std::clamp(want[c] + (brightness - 0.5) * 255.0, 0.0, 255.0);
    }
    return true;
}

TEST(NoExpander, DrawsTheFrameInsideTheStencilCircleAndReadsItBack) {
    // At pan 180 the samples fall on texel centres, so a tolerance of 1 is enough; the turned
    // cases are given more room.
    const struct {
        float pan;
        float brightness;
        double tolerance;
    } kCases[] = {
        {180.0f, 0.5f, 1.0}, {90.0f, 0.5f, 3.0}, {30.0f, 0.5f, 3.0}, {180.0f, 0.75f, 2.0}};
    Rig rig(kSize, kSize, kSize, kSize, kSize, kSize);
    ASSERT_NE(rig.context, nullptr);
    auto* expander = rig.make<NoExpander>();
    const auto input = testrig::fisheyeFrame(kSize, kSize);
    rig.setFrame(0, input);
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "pan " << c.pan << " brightness " << c.brightness);
        // Starts from the current record so that pan is the one field that changes.
        ptzr_params_t record = rig.param->record(0);
        record.pan = c.pan;
        ASSERT_EQ(rig.param->SetCameraParamAll(&record), 1);
        ASSERT_EQ(rig.param->SetBrightness(c.brightness), 1);
        // The filler differs from the opaque picture expected, so a buffer left unwritten cannot
        // pass.
        std::vector<uint8_t> readback(kSize * kSize * 4, 0x55);
        expander->drawFrame(0, readback.data(), nullptr, nullptr);
        EXPECT_TRUE(expander->lastRenderOk());
        EXPECT_TRUE(testrig::matchesReference(
            readback, kSize, kSize, c.tolerance, [&](int x, int y, std::array<double, 4>& want) {
                return passThroughReference(input, c.pan, c.brightness, x, y, want);
            }));
    }
}

TEST(NoExpander, DrawableShowsTheReadBackTurnedUpsideDown) {
    Rig rig(kSize, kSize, kSize, kSize, kSize, kSize);
    ASSERT_NE(rig.context, nullptr);
    auto* expander = rig.make<NoExpander>();
    rig.setFrame(0, testrig::fisheyeFrame(kSize, kSize));
    int presented = 0;
    rig.context->setPresentCallback([&](platform::GlContext&) { ++presented; });
    std::vector<uint8_t> readback(kSize * kSize * 4);
    expander->drawFrame(0, readback.data(), nullptr, nullptr);
    EXPECT_GE(presented, 1);
    const auto screen = rig.readDrawableBgra();
    EXPECT_TRUE(testrig::matchesReference(
        screen, kSize, kSize, 1, [&](int x, int y, std::array<double, 4>& want) {
            // Row 0 of the drawable is compared with row 63 of the read-back, as the two hold
            // their rows in opposite order.
            const uint8_t* p = &readback[(static_cast<size_t>(kSize - 1 - y) * kSize + x) * 4];
            want = {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
            return true;
        }));
}

// A shown frame keeps the output target while it has the output size, and shows the same
// picture every frame; a new output size gives the target that size.
TEST(NoExpander, ShownFramesKeepTheTargetWhileItsSizeStands) {
    Rig rig(kSize, kSize, kSize, kSize, kSize, kSize);
    ASSERT_NE(rig.context, nullptr);
    auto* expander = rig.make<NoExpander>();
    rig.setFrame(0, testrig::fisheyeFrame(kSize, kSize));
    // With no buffer to fill, the frame is drawn for the screen alone.
    expander->drawFrame(0, nullptr, nullptr, nullptr);
    const auto first = rig.readDrawableBgra();
    // Nothing changed since the first frame, so the drawable must match byte for byte.
    expander->drawFrame(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(rig.readDrawableBgra(), first);
    {
        platform::GlContext::Scope scope(*rig.context);
        EXPECT_TRUE(rig.buffers->outputTargetHasSize(kSize, kSize));
        EXPECT_FALSE(rig.buffers->outputTargetHasSize(kSize / 2, kSize));
    }
    ASSERT_EQ(rig.param->SetOutputInfo(kSize / 2, kSize / 2), 1);
    expander->drawFrame(0, nullptr, nullptr, nullptr);
    expander->drawFrame(0, nullptr, nullptr, nullptr);
    platform::GlContext::Scope scope(*rig.context);
    EXPECT_TRUE(rig.buffers->outputTargetHasSize(kSize / 2, kSize / 2));
}

TEST(NoExpander, StoppedViewFillsTheBufferAndLeavesTheDrawableAlone) {
    Rig rig(kSize, kSize, kSize, kSize, kSize, kSize);
    ASSERT_NE(rig.context, nullptr);
    auto* expander = rig.make<NoExpander>();
    rig.setFrame(0, testrig::fisheyeFrame(kSize, kSize));
    {
        platform::GlContext::Scope scope(*rig.context);
        rig.context->bindDrawable();
        // Green is painted before the view stops, so even one pixel drawn to the screen later
        // would show.
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    int presented = 0;
    rig.context->setPresentCallback([&](platform::GlContext&) { ++presented; });
    rig.buffers->stopView();
    std::vector<uint8_t> readback(kSize * kSize * 4, 0);
    expander->drawFrame(0, readback.data(), nullptr, nullptr);
    EXPECT_EQ(presented, 0);
    // Byte offset of pixel (32, 32): (32 * 64 + 32) * 4 = 8320. The buffer began as zeros, so a
    // nonzero sum means the picture arrived.
    const uint8_t* centre = &readback[(kSize / 2 * kSize + kSize / 2) * 4];
    EXPECT_NE(centre[0] + centre[1] + centre[2], 0) << "the buffer holds the picture";
    const auto screen = rig.readDrawableBgra();
    EXPECT_TRUE(testrig::matchesReference(screen, kSize, kSize, 0,
                                          [](int, int, std::array<double, 4>& want) {
                                              want = {0, 255, 0, 255};
                                              return true;
                                          }));
}

TEST(NoExpander, FrameOfTheWrongSizeDrawsBlackAndIndexMinusOneClears) {
    Rig rig(kSize, kSize, kSize, kSize, kSize, kSize);
    ASSERT_NE(rig.context, nullptr);
    auto* expander = rig.make<NoExpander>();
    // One pixel too wide for the declared input of 64 by 64.
    auto frame = platform::PixelBuffer::create(kSize + 1, kSize);
    {
        platform::PixelBuffer::ScopedLock lock(frame);
        // Filled with white, so a frame drawn in spite of its size would show at the centre.
        // dataSize() is used so that row padding is filled too.
        std::fill(lock.data(), lock.data() + frame->dataSize(), 0xFF);
    }
    // The setter accepts the frame; the mismatch shows when it is drawn.
    ASSERT_EQ(rig.param->SetBuffer(0, frame), 1);
    std::vector<uint8_t> readback(kSize * kSize * 4, 0x77);
    expander->drawFrame(0, readback.data(), nullptr, nullptr);
    const uint8_t* centre = &readback[(kSize / 2 * kSize + kSize / 2) * 4];
    EXPECT_EQ(centre[0] + centre[1] + centre[2], 0);

    expander->setBGColor(255, 0, 0, 255);
    int presented = 0;
    rig.context->setPresentCallback([&](platform::GlContext&) { ++presented; });
    expander->drawFrame(-1, nullptr, nullptr, nullptr);
    EXPECT_EQ(presented, 1);
    const auto screen = rig.readDrawableBgra();
    // The bytes are read as BGRA, so the first argument of setBGColor ends up in the blue byte.
    EXPECT_EQ(screen[0], 255);
    EXPECT_EQ(screen[2], 0);
}

TEST(NoExpander, ReadBackIntoAnIncompleteTargetIsReportedAsFailed) {
    // The output size of 0 by 0 gives the read-back no usable target.
    Rig rig(kSize, kSize, 0, 0, kSize, kSize);
    ASSERT_NE(rig.context, nullptr);
    auto* expander = rig.make<NoExpander>();
    rig.setFrame(0, testrig::fisheyeFrame(kSize, kSize));
    // Sixteen bytes suffice while the output has no pixels; the buffer has to grow to 64 * 64 * 4
    // before the second draw.
    std::vector<uint8_t> readback(16);
    expander->drawFrame(0, readback.data(), nullptr, nullptr);
    EXPECT_FALSE(expander->lastRenderOk());
    ASSERT_EQ(rig.param->SetOutputInfo(kSize, kSize), 1);
    readback.resize(kSize * kSize * 4);
    expander->drawFrame(0, readback.data(), nullptr, nullptr);
    // The flag speaks for the latest frame, so the earlier failure does not stick once the output
    // has a size.
    EXPECT_TRUE(expander->lastRenderOk());
}

}  // namespace
}  // namespace renderer
