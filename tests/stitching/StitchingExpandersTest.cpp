// The host's registration of the stitching expanders reaching the renderer's factory.
#include "stitching/StitchingExpanders.h"

#include <GL/gl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/GlContext.h"
#include "platform/PixelBuffer.h"
#include "renderer/COGL.h"
#include "renderer/ExpanderRegistry.h"
#include "renderer/NoExpander.h"
#include "renderer/ocvr.h"
#include "stitching/DualToEq2Expander.h"
#include "stitching/VREq2Expander.h"
#include "stitching/VREqExpander.h"

namespace stitching {
namespace {

struct ModeRow {
    int mode;
    const char* tag;
};

constexpr ModeRow kRows[] = {
    {17, VREqExpander::TAG},  {18, VREqExpander::TAG},      {19, VREq2Expander::TAG},
    {20, VREq2Expander::TAG}, {22, DualToEq2Expander::TAG}, {23, DualToEq2Expander::TAG},
};

TEST(StitchingExpanders, FactoryBuildsThemOnlyOnceRegistered) {
    auto context = platform::GlContext::create();
    ASSERT_NE(context, nullptr);
    platform::GlContext::Scope scope(*context);
    auto& registry = renderer::ExpanderRegistry::shared();
    for (const ModeRow& row : kRows) {
        registry.remove(row.mode);
    }
    renderer::COGL cogl;
    ASSERT_TRUE(cogl.Initialize(context.get(), 2));
    // Unregistered, the modes are refused and the working view stays.
    const renderer::BaseExpander* working = cogl.current();
    for (const ModeRow& row : kRows) {
        SCOPED_TRACE("mode " + std::to_string(row.mode));
        EXPECT_FALSE(cogl.SetExpMode(row.mode, true));
        EXPECT_EQ(cogl.current(), working);
        EXPECT_EQ(cogl.GetExpMode(), 11);
    }
    registerStitchingExpanders();
    registerStitchingExpanders();  // a second call changes nothing
    for (const ModeRow& row : kRows) {
        SCOPED_TRACE("mode " + std::to_string(row.mode));
        ASSERT_TRUE(cogl.SetExpMode(row.mode, false));
        EXPECT_STREQ(cogl.current()->tag(), row.tag);
        EXPECT_EQ(cogl.GetExpMode(), row.mode);
    }
    // Modes outside the registration keep their own rows.
    ASSERT_TRUE(cogl.SetExpMode(24, false));
    EXPECT_STREQ(cogl.current()->tag(), renderer::NoExpander::TAG);
    ASSERT_TRUE(cogl.SetExpMode(11, false));
    EXPECT_STRNE(cogl.current()->tag(), renderer::NoExpander::TAG);
}

constexpr int kWidth = 128;
constexpr int kHeight = 64;

// A renderer opened through the flat interface for a dual-lens camera, with the stitching
// expanders registered, its display, input and output 2:1, and a flat grey frame.
class DualLensHandle : public ::testing::Test {
protected:
    void SetUp() override {
        registerStitchingExpanders();
        context = platform::GlContext::create();
        ASSERT_NE(context, nullptr);
        handle = ocvr_open(context.get(), 1);
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(ocvr_set_camera_type(handle, 3), 1);
        ASSERT_EQ(ocvr_reset_crop(handle), 1);
        ASSERT_EQ(ocvr_set_display(handle, kWidth, kHeight), 1);
        ASSERT_EQ(ocvr_set_input(handle, 1, kWidth, kHeight), 1);
        (void)ocvr_set_output(handle, 1, kWidth, kHeight);
        frame = platform::PixelBuffer::create(kWidth, kHeight);
        platform::PixelBuffer::ScopedLock lock(frame);
        for (int y = 0; y < kHeight; ++y) {
            std::fill_n(lock.row(y), kWidth * 4, uint8_t{150});
        }
    }
    void TearDown() override {
        if (handle != nullptr) {
            EXPECT_EQ(ocvr_close(handle), 1);
        }
    }

    std::unique_ptr<platform::GlContext> context;
    ocvr_handle_t* handle = nullptr;
    platform::PixelBufferRef frame;
};

// Through the flat interface: the pass-through view leaves the corners of a 2:1 read-back
// outside its circle, the registered dual-lens stitcher covers the whole sphere.
TEST_F(DualLensHandle, SetModeInstallsTheDualLensStitcher) {
    auto cornerSum = [&](int mode) {
        EXPECT_EQ(ocvr_set_mode(handle, mode, 1), 1);
        EXPECT_EQ(ocvr_set_frame(handle, 0, frame.get()), 1);
        std::vector<uint8_t> readback(static_cast<size_t>(kWidth) * kHeight * 4, 0);
        EXPECT_EQ(ocvr_render(handle, 0, readback.data(), nullptr, nullptr, 1), 1);
        return readback[0] + readback[1] + readback[2];
    };
    EXPECT_EQ(cornerSum(30), 0) << "pass-through: background outside the circle";
    EXPECT_GT(cornerSum(22), 300) << "stitched: the sphere fills the corner";
}

// The host's contract for a first frame's steps: the dual-lens view has some, each call does one
// until none is left, a new mode has them again, a frame drawn at once leaves none; the front view
// has none.
TEST_F(DualLensHandle, OnlyANewDualLensViewHasFirstFrameSteps) {
    ASSERT_EQ(ocvr_set_frame(handle, 0, frame.get()), 1);
    EXPECT_EQ(ocvr_prepare(handle), 0) << "front view";

    const auto steps = [&] {
        int n = 0;
        while (n < 100 && ocvr_prepare(handle) == 1) {
            ++n;
        }
        return n;
    };
    ASSERT_EQ(ocvr_set_mode(handle, 23, 1), 1);
    const int first = steps();
    EXPECT_GE(first, 3);
    EXPECT_LT(first, 100);
    EXPECT_EQ(ocvr_prepare(handle), 0) << "none left";
    EXPECT_EQ(ocvr_render(handle, 0, nullptr, nullptr, nullptr, 1), 1);

    ASSERT_EQ(ocvr_set_mode(handle, 23, 1), 1);
    EXPECT_EQ(steps(), first) << "a new view of the mode has them again";
    ASSERT_EQ(ocvr_set_mode(handle, 22, 1), 1);
    EXPECT_EQ(ocvr_render(handle, 0, nullptr, nullptr, nullptr, 1), 1);
    EXPECT_EQ(ocvr_prepare(handle), 0) << "drawn at once";
}

}  // namespace
}  // namespace stitching
