// Drives the renderer only through its flat interface, as a host does.
#include "renderer/ocvr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "RendererRig.h"
#include "platform/GlContext.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PixelBuffer.h"

namespace {

constexpr int kSide = 60;  // 240-byte rows: the pixel buffers pad them to 256

class Ocvr : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = platform::GlContext::create();
        ASSERT_NE(context_, nullptr);
        handle_ = ocvr_open(context_.get(), 3);
        ASSERT_NE(handle_, nullptr);
        // What the host view declares after opening.
        ASSERT_EQ(ocvr_set_aspect_fixed(handle_, 0.3f), 1);
        ASSERT_EQ(ocvr_set_transparency(handle_, 1, 1, 0.8f), 1);
        ASSERT_EQ(ocvr_set_mode(handle_, 11, 1), 1);
        ASSERT_EQ(ocvr_set_viewmode(handle_, 0), 1);
        ASSERT_EQ(ocvr_reset_crop(handle_), 1);
        ASSERT_EQ(ocvr_set_display(handle_, kSide, kSide), 1);
        ASSERT_EQ(ocvr_set_input(handle_, 1, kSide, kSide), 1);
    }
    void TearDown() override {
        if (handle_ != nullptr) {
            EXPECT_EQ(ocvr_close(handle_), 1);
        }
    }

    platform::PixelBufferRef frame(int width, int height) {
        auto buffer = platform::PixelBuffer::create(width, height);
        const auto pixels = renderer::testrig::fisheyeFrame(width, height);
        platform::PixelBuffer::ScopedLock lock(buffer);
        for (int y = 0; y < height; ++y) {
            std::copy_n(&pixels[static_cast<size_t>(y) * width * 4], width * 4, lock.row(y));
        }
        return buffer;
    }

    std::unique_ptr<platform::GlContext> context_;
    ocvr_handle_t* handle_ = nullptr;
};

// A host may render, showing, before it has declared its display: there is no drawable yet, so
// nothing is cleared or presented and no GL error is raised.
TEST(OcvrWithoutDisplay, RenderBeforeTheDisplayIsSetRaisesNoGlError) {
    auto context = platform::GlContext::create();
    ASSERT_NE(context, nullptr);
    std::vector<std::string> lines;
    platform::Log::setSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
    ocvr_handle_t* handle = ocvr_open(context.get(), 3);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(ocvr_set_mode(handle, 11, 1), 1);
    EXPECT_EQ(ocvr_render(handle, -1, nullptr, nullptr, nullptr, 1), 1);
    EXPECT_EQ(ocvr_close(handle), 1);
    platform::Log::setSinkForTesting({});
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("glError"), std::string::npos) << line;
    }
}

TEST_F(Ocvr, NullHandleIsRefusedEverywhere) {
    float value = 0;
    int32_t mode = 0;
    EXPECT_EQ(ocvr_close(nullptr), 0);
    EXPECT_EQ(ocvr_render(nullptr, 0, nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(ocvr_set_mode(nullptr, 11, 1), 0);
    EXPECT_EQ(ocvr_get_mode(nullptr, &mode), 0);
    EXPECT_EQ(ocvr_set_brightness(nullptr, 0.5f), 0);
    EXPECT_EQ(ocvr_get_brightness(nullptr, &value), 0);
    EXPECT_EQ(ocvr_open(nullptr, 3), nullptr);
    ptzr_params_t* capture = reinterpret_cast<ptzr_params_t*>(&value);
    EXPECT_EQ(ocvr_get_capture(nullptr, &capture), 0);
    EXPECT_EQ(capture, nullptr);
}

TEST_F(Ocvr, UnknownModeInstallsThePassThroughViewAndKeepsTheMode) {
    int32_t mode = -1;
    ASSERT_EQ(ocvr_set_mode(handle_, 7, 1), 1);
    EXPECT_EQ(ocvr_set_mode(handle_, 30, 0), 1);
    ASSERT_EQ(ocvr_get_mode(handle_, &mode), 1);
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(ocvr_set_mode(handle_, -4, 0), 1);
    ASSERT_EQ(ocvr_get_mode(handle_, &mode), 1);
    EXPECT_EQ(mode, 7);
    // The pass-through view draws the frame inside its circle.
    ASSERT_EQ(ocvr_set_output(handle_, 0, kSide, kSide), 0);
    auto input = frame(kSide, kSide);
    ASSERT_EQ(ocvr_set_frame(handle_, 0, input.get()), 1);
    std::vector<uint8_t> readback(kSide * kSide * 4);
    ASSERT_EQ(ocvr_render(handle_, 0, readback.data(), nullptr, nullptr, 1), 1);
    const uint8_t* corner = &readback[0];
    const uint8_t* centre = &readback[(kSide / 2 * kSide + kSide / 2) * 4];
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0) << "background outside the circle";
    EXPECT_GT(centre[0] + centre[1] + centre[2], 0);
}

// The two-lens modes exist only once the stitching library has registered them; this test
// binary links no stitching, so they are refused with one line, while every other mode keeps
// its answer (the pass-through view for modes nobody builds).
TEST_F(Ocvr, TwoLensModesAreRefusedWhileUnregistered) {
    const struct {
        int32_t mode;
        int32_t answer;
    } kCases[] = {{17, 0}, {18, 0}, {19, 0}, {20, 0}, {22, 0}, {23, 0},
                  {21, 1}, {24, 1}, {25, 1}, {30, 1}, {31, 1}, {12, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(ocvr_set_mode(handle_, 11, 1), 1);
        std::vector<std::string> lines;
        platform::Log::setSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(ocvr_set_mode(handle_, c.mode, 1), c.answer);
        platform::Log::setSinkForTesting({});
        int32_t mode = -1;
        ASSERT_EQ(ocvr_get_mode(handle_, &mode), 1);
        if (c.answer == 0) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(std::to_string(c.mode)), std::string::npos) << lines[0];
            EXPECT_EQ(mode, 11) << "the working view stays";
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST_F(Ocvr, ReturnCodesOfTheSetters) {
    EXPECT_EQ(ocvr_set_viewmode(handle_, 129), 0);
    int32_t code = -1;
    ASSERT_EQ(ocvr_get_viewmode(handle_, &code), 1);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ocvr_set_output(handle_, 1, 320, 240), 0) << "previous flag: off";
    EXPECT_EQ(ocvr_set_output(handle_, 1, 320, 240), 1);
    EXPECT_EQ(ocvr_enable_output(handle_, 0), 1);
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_EQ(ocvr_get_output(handle_, &w, &h), 1);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(ocvr_set_crop(handle_, 1.2f, 1, 0, 0), 0);
    EXPECT_EQ(ocvr_set_color(handle_, 2, 1, 1), 1);
    EXPECT_EQ(ocvr_set_pan(handle_, 2, 5.0f), 1);
    float roll = 0;
    EXPECT_EQ(ocvr_set_roll(handle_, 1, 33.0f), 1);
    EXPECT_EQ(ocvr_get_roll(handle_, &roll, 1), 1);
    EXPECT_EQ(roll, 33.0f);
    EXPECT_EQ(ocvr_get_roll(handle_, &roll, 2), 0);
    EXPECT_EQ(ocvr_set_custom_radius(handle_, 0, 0.0f), 0);
    EXPECT_EQ(ocvr_set_stitching_offset(handle_, 40), 0);
    EXPECT_EQ(ocvr_set_factory_calib(handle_, nullptr), 0);
    EXPECT_EQ(ocvr_set_small_ring(handle_, 1, 100), 0);
    EXPECT_EQ(ocvr_enable_small_ring(handle_, 0), 1);
    float pan = 0;
    EXPECT_EQ(ocvr_get_view(handle_, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ocvr_get_view(handle_, &pan, nullptr, nullptr), 1);
}

TEST_F(Ocvr, CaptureRecordsAndGestures) {
    ptzr_params_t* capture = nullptr;
    ASSERT_EQ(ocvr_get_capture(handle_, &capture), 1);
    ASSERT_NE(capture, nullptr);
    capture->pan = 359.0f;
    ASSERT_EQ(ocvr_set_ptr_d(handle_, capture, 2.0f * kSide / 360.0f, 0, 0), 1);
    EXPECT_NEAR(capture->pan, 1.0f, 1e-3);
    ASSERT_EQ(ocvr_update_capture(handle_, capture), 1);
    float pan = 0;
    ASSERT_EQ(ocvr_get_view(handle_, &pan, nullptr, nullptr), 1);
    EXPECT_NEAR(pan, 1.0f, 1e-3);
    EXPECT_EQ(ocvr_set_zoom_d(handle_, nullptr, 1.0f), 1);
    EXPECT_EQ(ocvr_set_ptr_d(handle_, nullptr, 1, 1, 1), 0);
    EXPECT_EQ(ocvr_release_capture(&capture), 1);
    EXPECT_EQ(capture, nullptr);
    EXPECT_EQ(ocvr_release_capture(&capture), 0);
}

TEST_F(Ocvr, FramesAreCheckedForFormatAndSize) {
    auto rgba = platform::PixelBuffer::create(kSide, kSide, platform::PixelFormat::RGBA32);
    EXPECT_EQ(ocvr_set_frame(handle_, 0, rgba.get()), 0);
    EXPECT_EQ(ocvr_set_frame(handle_, 3, frame(kSide, kSide).get()), 0);
    EXPECT_EQ(ocvr_set_frame(handle_, 0, nullptr), 0);
    // A frame of the wrong size draws black and the call still succeeds.
    ASSERT_EQ(ocvr_set_output(handle_, 0, kSide, kSide), 0);
    EXPECT_EQ(ocvr_set_frame(handle_, 0, frame(kSide + 4, kSide).get()), 1);
    std::vector<uint8_t> readback(kSide * kSide * 4, 0x33);
    ASSERT_EQ(ocvr_render(handle_, 0, readback.data(), nullptr, nullptr, 1), 1);
    for (size_t i = 0; i < readback.size(); i += 4) {
        ASSERT_EQ(readback[i] + readback[i + 1] + readback[i + 2], 0) << "pixel " << i / 4;
    }
}

// The front view read back at zoom 1 and 2: the input, magnified about the centre, rows in the
// buffer in the input's order (top first).
TEST_F(Ocvr, FrontViewMatchesItsReference) {
    ASSERT_EQ(ocvr_set_output(handle_, 0, kSide, kSide), 0);
    auto input = frame(kSide, kSide);
    const auto pixels = renderer::testrig::fisheyeFrame(kSide, kSide);
    ASSERT_EQ(ocvr_set_frame(handle_, 0, input.get()), 1);
    for (float zoom : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(zoom);
        ocvr_parameter_all_t record{};
        ASSERT_EQ(ocvr_get_param_all(handle_, &record), 1);
        record.zoom = zoom;
        ASSERT_EQ(ocvr_set_param_all(handle_, &record), 1);
        std::vector<uint8_t> readback(kSide * kSide * 4);
        ASSERT_EQ(ocvr_render(handle_, 0, readback.data(), nullptr, nullptr, 1), 1);
        const double z = std::max(1.0f, zoom);  // never below 1
        EXPECT_TRUE(renderer::testrig::matchesReference(
            readback, kSide, kSide, 3, [&](int x, int y, std::array<double, 4>& want) {
                const double s = ((x + 0.5) / kSide - 0.5) / z + 0.5;
                const double t = ((y + 0.5) / kSide - 0.5) / z + 0.5;
                want = renderer::testrig::sampleBilinear(pixels, kSide, kSide, s, t);
                return true;
            }));
    }
}

TEST_F(Ocvr, CallsRestoreTheCallersContext) {
    auto caller = platform::GlContext::create();
    ASSERT_NE(caller, nullptr);
    ASSERT_TRUE(caller->makeCurrent());
    ASSERT_EQ(ocvr_set_output(handle_, 0, kSide, kSide), 0);
    ASSERT_EQ(ocvr_set_frame(handle_, 0, frame(kSide, kSide).get()), 1);
    std::vector<uint8_t> readback(kSide * kSide * 4);
    EXPECT_EQ(ocvr_render(handle_, 0, readback.data(), nullptr, nullptr, 1), 1);
    EXPECT_EQ(platform::GlContext::current(), caller.get());
    EXPECT_EQ(ocvr_set_mode(handle_, 0, 1), 1);
    EXPECT_EQ(platform::GlContext::current(), caller.get());
    EXPECT_EQ(ocvr_set_display(handle_, 40, 30), 1);
    EXPECT_EQ(platform::GlContext::current(), caller.get());
    EXPECT_EQ(ocvr_render(handle_, -1, nullptr, nullptr, nullptr, 1), 1);
    EXPECT_EQ(platform::GlContext::current(), caller.get());
    platform::GlContext::clearCurrent();
}

TEST_F(Ocvr, BrokenReadBackAnswersZero) {
    ASSERT_EQ(ocvr_set_output(handle_, 0, 0, 0), 0);
    ASSERT_EQ(ocvr_set_frame(handle_, 0, frame(kSide, kSide).get()), 1);
    std::vector<uint8_t> readback(16);
    EXPECT_EQ(ocvr_render(handle_, 0, readback.data(), nullptr, nullptr, 1), 0);
    EXPECT_EQ(ocvr_render(handle_, 0, nullptr, nullptr, nullptr, 1), 1) << "on screen it draws";
}

TEST_F(Ocvr, ModeWhoseViewCannotBeBuiltKeepsTheWorkingOne) {
    const auto real = std::filesystem::path(ZSS_RESOURCE_DIR) / "shaders";
    const auto broken =
        std::filesystem::temp_directory_path() / ("zss-broken-" + std::to_string(::getpid()));
    std::filesystem::create_directories(broken / "shaders");
    std::filesystem::copy_file(real / "Expander.vsh", broken / "shaders" / "Expander.vsh",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(broken / "shaders" / "Expander.fsh") << "#version 120\nvoid main() { oops }\n";
    platform::Paths::setResourceDirectoryForTesting(broken);
    EXPECT_EQ(ocvr_set_mode(handle_, 2, 1), 0);
    auto context = platform::GlContext::create();
    EXPECT_EQ(ocvr_open(context.get(), 3), nullptr) << "no handle without a program";
    platform::Paths::setResourceDirectoryForTesting({});
    std::filesystem::remove_all(broken);

    int32_t mode = -1;
    ASSERT_EQ(ocvr_get_mode(handle_, &mode), 1);
    EXPECT_EQ(mode, 11);
    ASSERT_EQ(ocvr_set_output(handle_, 0, kSide, kSide), 0);
    ASSERT_EQ(ocvr_set_frame(handle_, 0, frame(kSide, kSide).get()), 1);
    std::vector<uint8_t> readback(kSide * kSide * 4);
    EXPECT_EQ(ocvr_render(handle_, 0, readback.data(), nullptr, nullptr, 1), 1);
    const uint8_t* centre = &readback[(kSide / 2 * kSide + kSide / 2) * 4];
    EXPECT_GT(centre[0] + centre[1] + centre[2], 0) << "the front view still draws";
}

TEST_F(Ocvr, RingSideViewDrawsIntoItsSharedContext) {
    platform::GlContext::Options options;
    options.shareWith = context_.get();
    auto ring = platform::GlContext::create(options);
    ASSERT_NE(ring, nullptr);
    {
        platform::GlContext::Scope scope(*ring);
        ASSERT_TRUE(ring->setDrawableSize(48, 48).ok());
    }
    int presented = 0;
    ring->setPresentCallback([&](platform::GlContext&) { ++presented; });
    ASSERT_EQ(ocvr_set_mode(handle_, 0, 1), 1);
    ASSERT_EQ(ocvr_set_output(handle_, 0, kSide, kSide), 0);
    ASSERT_EQ(ocvr_add_small_ring(handle_, ring.get()), 1);
    EXPECT_EQ(ocvr_set_small_ring(handle_, 1, 48), 0);
    ASSERT_EQ(ocvr_set_frame(handle_, 0, frame(kSide, kSide).get()), 1);
    EXPECT_EQ(ocvr_render(handle_, 0, nullptr, nullptr, nullptr, 1), 1);
    EXPECT_EQ(presented, 1);
    std::vector<uint8_t> rgba;
    {
        platform::GlContext::Scope scope(*ring);
        ASSERT_TRUE(ring->readDrawable(rgba).ok());
    }
    const uint8_t* centre = &rgba[(24 * 48 + 24) * 4];
    EXPECT_GT(centre[0] + centre[1] + centre[2], 0) << "the ring view shows the frame";
    EXPECT_EQ(rgba[0] + rgba[1] + rgba[2], 0) << "outside its circle the background";
}

}  // namespace
