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

// Opens a renderer on its own context and declares mode 11 with a 60 by 60 display and input. No
// output size is set, so a test that reads back must call ocvr_set_output first. TearDown closes
// the handle while context_ still exists, because the members are destroyed after it.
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
        // An assertion in SetUp can stop before the handle is opened, and TearDown still runs.
        if (handle_ != nullptr) {
            EXPECT_EQ(ocvr_close(handle_), 1);
        }
    }

    platform::PixelBufferRef frame(int width, int height) {
        auto buffer = platform::PixelBuffer::create(width, height);
        const auto pixels = renderer::testrig::fisheyeFrame(width, height);
        platform::PixelBuffer::ScopedLock lock(buffer);
        for (int y = 0; y < height; ++y) {
            // Copies row by row because the source rows are 240 bytes apart and the buffer's are
            // 256. One copy of the whole picture would shift each following row by 16 bytes.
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
    // The sink holds a reference to lines, so it has to be taken out before lines is destroyed.
    platform::Log::setSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
    ocvr_handle_t* handle = ocvr_open(context.get(), 3);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(ocvr_set_mode(handle, 11, 1), 1);
    EXPECT_EQ(ocvr_render(handle, -1, nullptr, nullptr, nullptr, 1), 1);
    // Closing comes before the sink is removed, so an error raised while closing is caught as
    // well.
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
    // Starts as a pointer that is not null, so the check below proves that the call cleared it. It
    // is not dereferenced.
    ptzr_params_t* capture = reinterpret_cast<ptzr_params_t*>(&value);
    EXPECT_EQ(ocvr_get_capture(nullptr, &capture), 0);
    EXPECT_EQ(capture, nullptr);
}

TEST_F(Ocvr, UnknownModeInstallsThePassThroughViewAndKeepsTheMode) {
    int32_t mode = -1;
    // Mode 7 is set first so that a stored 30 or -4 would show up in ocvr_get_mode.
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
    // The first pixel lies about 1.39 radii from the centre, well outside the circle.
    const uint8_t* corner = &readback[0];
    // Byte offset of pixel (30, 30): (30 * 60 + 30) * 4 = 7320.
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
        // Each case starts from mode 11, so a refused mode can be seen to leave it in place.
        ASSERT_EQ(ocvr_set_mode(handle_, 11, 1), 1);
        std::vector<std::string> lines;
        platform::Log::setSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(ocvr_set_mode(handle_, c.mode, 1), c.answer);
        // Taken out before the assertions that follow, since a failing ASSERT returns at once and
        // would leave the sink pointing at a dead vector.
        platform::Log::setSinkForTesting({});
        int32_t mode = -1;
        ASSERT_EQ(ocvr_get_mode(handle_, &mode), 1);
        if (c.answer == 0) {
            ASSERT_EQ(lines.size(), 1u);
            // The logged line has to name the mode that was refused.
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
    // The refused 129 leaves the view mode of 0 that SetUp chose.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ocvr_set_output(handle_, 1, 320, 240), 0) << "previous flag: off";
    // The answer is the flag as it stood before the call, so the same call now gives 1. A 0 from
    // ocvr_set_output is therefore no sign of failure.
    EXPECT_EQ(ocvr_set_output(handle_, 1, 320, 240), 1);
    EXPECT_EQ(ocvr_enable_output(handle_, 0), 1);
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_EQ(ocvr_get_output(handle_, &w, &h), 1);
    // Switching the output off keeps its size, so 320 can still be read.
    EXPECT_EQ(w, 320);
    EXPECT_EQ(ocvr_set_crop(handle_, 1.2f, 1, 0, 0), 0);
    EXPECT_EQ(ocvr_set_color(handle_, 2, 1, 1), 1);
    EXPECT_EQ(ocvr_set_pan(handle_, 2, 5.0f), 1);
    float roll = 0;
    EXPECT_EQ(ocvr_set_roll(handle_, 1, 33.0f), 1);
    // The roll comes back from the index it was stored under; index 2 is refused.
    EXPECT_EQ(ocvr_get_roll(handle_, &roll, 1), 1);
    EXPECT_EQ(roll, 33.0f);
    EXPECT_EQ(ocvr_get_roll(handle_, &roll, 2), 0);
    EXPECT_EQ(ocvr_set_custom_radius(handle_, 0, 0.0f), 0);
    EXPECT_EQ(ocvr_set_stitching_offset(handle_, 40), 0);
    EXPECT_EQ(ocvr_set_factory_calib(handle_, nullptr), 0);
    // The small ring follows the pattern of the output calls: 0 from the first set, then 1 from
    // the call that switches it off.
    EXPECT_EQ(ocvr_set_small_ring(handle_, 1, 100), 0);
    EXPECT_EQ(ocvr_enable_small_ring(handle_, 0), 1);
    float pan = 0;
    // At least one destination is required. Given pan alone, the call succeeds and skips the null
    // ones.
    EXPECT_EQ(ocvr_get_view(handle_, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ocvr_get_view(handle_, &pan, nullptr, nullptr), 1);
}

TEST_F(Ocvr, CaptureRecordsAndGestures) {
    ptzr_params_t* capture = nullptr;
    ASSERT_EQ(ocvr_get_capture(handle_, &capture), 1);
    ASSERT_NE(capture, nullptr);
    capture->pan = 359.0f;
    // A drag across the whole display width stands for 360 degrees, so 2 * 60 / 360 of a pixel is
    // 2 degrees. 359 + 2 = 361 wraps round to 1.
    ASSERT_EQ(ocvr_set_ptr_d(handle_, capture, 2.0f * kSide / 360.0f, 0, 0), 1);
    EXPECT_NEAR(capture->pan, 1.0f, 1e-3);
    // Hands the changed record to the renderer; the view then reports its pan.
    ASSERT_EQ(ocvr_update_capture(handle_, capture), 1);
    float pan = 0;
    ASSERT_EQ(ocvr_get_view(handle_, &pan, nullptr, nullptr), 1);
    EXPECT_NEAR(pan, 1.0f, 1e-3);
    // The zoom gesture accepts a null record, while the drag below refuses one.
    EXPECT_EQ(ocvr_set_zoom_d(handle_, nullptr, 1.0f), 1);
    EXPECT_EQ(ocvr_set_ptr_d(handle_, nullptr, 1, 1, 1), 0);
    // Release takes the address of the pointer and sets it to null. A second release then finds
    // nothing to free and answers 0.
    EXPECT_EQ(ocvr_release_capture(&capture), 1);
    EXPECT_EQ(capture, nullptr);
    EXPECT_EQ(ocvr_release_capture(&capture), 0);
}

TEST_F(Ocvr, FramesAreCheckedForFormatAndSize) {
    auto rgba = platform::PixelBuffer::create(kSide, kSide, platform::PixelFormat::RGBA32);
    // The refused buffer has the right size, so its pixel format is what counts against it.
    EXPECT_EQ(ocvr_set_frame(handle_, 0, rgba.get()), 0);
    EXPECT_EQ(ocvr_set_frame(handle_, 3, frame(kSide, kSide).get()), 0);
    EXPECT_EQ(ocvr_set_frame(handle_, 0, nullptr), 0);
    // A frame of the wrong size draws black and the call still succeeds.
    ASSERT_EQ(ocvr_set_output(handle_, 0, kSide, kSide), 0);
    EXPECT_EQ(ocvr_set_frame(handle_, 0, frame(kSide + 4, kSide).get()), 1);
    // A grey filler, so black pixels must have come from the render.
    std::vector<uint8_t> readback(kSide * kSide * 4, 0x33);
    ASSERT_EQ(ocvr_render(handle_, 0, readback.data(), nullptr, nullptr, 1), 1);
    // Adds up the three colour bytes of a pixel and leaves alpha out.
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
        // The record is read, changed and written back, so the zoom is the one value that differs.
        ocvr_parameter_all_t record{};
        ASSERT_EQ(ocvr_get_param_all(handle_, &record), 1);
        record.zoom = zoom;
        ASSERT_EQ(ocvr_set_param_all(handle_, &record), 1);
        std::vector<uint8_t> readback(kSide * kSide * 4);
        ASSERT_EQ(ocvr_render(handle_, 0, readback.data(), nullptr, nullptr, 1), 1);
        // Zoom 0.5 has to give the same picture as zoom 1.
        const double z = std::max(1.0f, zoom);  // never below 1
        EXPECT_TRUE(renderer::testrig::matchesReference(
            readback, kSide, kSide, 3, [&](int x, int y, std::array<double, 4>& want) {
                // At zoom 2 the view spans the middle half of the input: column 0 gives (0.5 / 60
                // - 0.5) / 2 + 0.5 = 0.254.
                const double s = ((x + 0.5) / kSide - 0.5) / z + 0.5;
                const double t = ((y + 0.5) / kSide - 0.5) / z + 0.5;
                want = renderer::testrig::sampleBilinear(pixels, kSide, kSide, s, t);
                return true;
            }));
    }
}

// A wall seen by a single-lens camera, as its frame holds it: a red and a green square side by
// side, a blue one above the red, drawn upright (as any camera records a wall) where the lens
// sees the wall: near the bottom of the circle when the lens looks up, near its top when it looks
// down. Grey inside the circle, dark outside, BGRA.
std::vector<uint8_t> wallFrame(int side, bool lensDown) {
    std::vector<uint8_t> frame = renderer::testrig::fisheyeFrame(side, side);
    for (size_t i = 0; i < frame.size(); i += 4) {
        if (frame[i] != 20) {
            // Grey 110 fails both limits in findMarks, above 170 for a square's own channel and
            // below 90 for the others, so the background is not counted.
            frame[i] = frame[i + 1] = frame[i + 2] = 110;
        }
    }
    const int cx = side / 2;
    // For a side of 320 the red and green squares are centred 128 pixels from the middle, in row
    // 288 with the lens up and row 32 with it down.
    const int cy = side / 2 + (lensDown ? -1 : 1) * side * 2 / 5;
    const int step = side / 20;
    const struct {
        int x;
        int y;
        renderer::testrig::Bgra colour;
    } kSquares[] = {{cx - step, cy, {0, 0, 255, 255}},
                    {cx + step, cy, {0, 255, 0, 255}},
                    {cx - step, cy - step, {255, 0, 0, 255}}};
    // With side 320 the step is 16 and half is 6. The squares are 13 pixels wide with 3 pixels
    // between them, so their colours do not touch.
    const int half = step * 2 / 5;
    for (const auto& q : kSquares) {
        for (int y = q.y - half; y <= q.y + half; ++y) {
            for (int x = q.x - half; x <= q.x + half; ++x) {
                std::copy_n(q.colour.data(), 4, &frame[(static_cast<size_t>(y) * side + x) * 4]);
            }
        }
    }
    return frame;
}

// x and y hold sums while findMarks scans and become averages at its end. A count of 0 means the
// colour was not found and leaves its position at 0.
struct Marks {
    double x[3] = {};  // red, green, blue centroids, top-first picture coordinates
    double y[3] = {};
    int count[3] = {};
};

// The squares' centroids in a BGRA picture whose rows are top first.
Marks findMarks(const std::vector<uint8_t>& picture, int width, int height) {
    Marks m;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &picture[(static_cast<size_t>(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const int own = 2 - c;  // red is byte 2, green 1, blue 0
                // Strong in its own channel and weak in both others. The margins let slightly
                // blended pixels count and keep out grey and white, where the channels are alike.
                bool strong = p[own] > 170;
                for (int other = 0; other < 3; ++other) {
                    strong = strong && (other == own || p[other] < 90);
                }
                if (strong) {
                    m.x[c] += x;
                    m.y[c] += y;
                    ++m.count[c];
                }
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        // A colour that was not found would otherwise divide by zero.
        if (m.count[c] > 0) {
            m.x[c] /= m.count[c];
            m.y[c] /= m.count[c];
        }
    }
    return m;
}

// What a person reads off the picture of the wall: the green square right of the red one, the
// blue one above it; a mirrored picture swaps one of the two.
std::string readWall(const Marks& m) {
    // Missing squares are reported first, because their position of 0 would compare like a real
    // one.
    for (int c = 0; c < 3; ++c) {
        if (m.count[c] == 0) {
            return "a square is missing";
        }
    }
    const std::string across = m.x[1] > m.x[0] ? "green right of red" : "green left of red";
    // Rows count from the top, so the smaller y is the higher square.
    const std::string up = m.y[2] < m.y[0] ? "blue above red" : "blue below red";
    return across + ", " + up;
}

// The fisheye views that unroll the circle show the wall the right way round, both when the
// lens looks up and when it looks down (view mode 3 turns them over), on screen and read back,
// as the equirectangular band does.
TEST_F(Ocvr, UnrolledViewsShowTheWallTheRightWayRound) {
    constexpr int kIn = 320;
    constexpr int kW = 320;
    constexpr int kH = 160;
    const struct {
        const char* view;
        int mode;
        float panUp;  // where the wall lies well inside the view
        float panDown;
        float zoom;
    } kViews[] = {
        {"equirectangular", 12, 180, 180, 1}, {"panorama", 3, 180, 0, 1},
        {"extraction", 10, 180, 0, 2},        {"segment", 2, 90, 90, 1},
        {"throw out", 9, 90, 90, 1},
    };
    // Replaces the 60 by 60 sizes from SetUp for the rest of the test.
    ASSERT_EQ(ocvr_set_display(handle_, kW, kH), 1);
    ASSERT_EQ(ocvr_set_input(handle_, 1, kIn, kIn), 1);
    ASSERT_EQ(ocvr_set_output(handle_, 0, kW, kH), 0);
    for (const bool lensDown : {false, true}) {
        const auto pixels = wallFrame(kIn, lensDown);
        auto input = platform::PixelBuffer::create(kIn, kIn);
        {
            platform::PixelBuffer::ScopedLock lock(input);
            for (int y = 0; y < kIn; ++y) {
                std::copy_n(&pixels[static_cast<size_t>(y) * kIn * 4], kIn * 4, lock.row(y));
            }
        }
        // The reading of the input serves as the reference for each view, so it is checked first.
        const std::string wall = readWall(findMarks(pixels, kIn, kIn));
        ASSERT_EQ(wall, "green right of red, blue above red") << "the fixture itself";
        for (const auto& v : kViews) {
            SCOPED_TRACE(std::string(v.view) + (lensDown ? ", lens down" : ", lens up"));
            ASSERT_EQ(ocvr_set_mode(handle_, v.mode, 1), 1);
            // View mode 3 goes with the frame whose wall lies near the top of the circle, mode 0
            // with the other.
            ASSERT_EQ(ocvr_set_viewmode(handle_, lensDown ? 3 : 0), 1);
            ASSERT_EQ(ocvr_set_frame(handle_, 0, input.get()), 1);
            ocvr_parameter_all_t record{};
            // Read after the mode and view mode are set, so pan, tilt and zoom are laid over the
            // values now in force.
            ASSERT_EQ(ocvr_get_param_all(handle_, &record), 1);
            record.pan = lensDown ? v.panDown : v.panUp;
            record.tilt = 0;
            record.zoom = v.zoom;
            ASSERT_EQ(ocvr_set_param_all(handle_, &record), 1);
            std::vector<uint8_t> readback(kW * kH * 4);
            ASSERT_EQ(ocvr_render(handle_, 0, readback.data(), nullptr, nullptr, 1), 1);
            EXPECT_EQ(readWall(findMarks(readback, kW, kH)), wall) << "read back";
            // Drawn again without a buffer, so the drawable can be checked apart from the
            // read-back.
            ASSERT_EQ(ocvr_render(handle_, 0, nullptr, nullptr, nullptr, 1), 1);
            std::vector<uint8_t> rgba;
            {
                // The render call puts the caller's context back, so this one must be made current
                // to read its drawable.
                platform::GlContext::Scope scope(*context_);
                ASSERT_TRUE(context_->readDrawable(rgba).ok());
            }
            // The view shows the drawable with GL's bottom row at the bottom.
            std::vector<uint8_t> screen(rgba.size());
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    // readDrawable gives the bottom row first, in RGBA. Taking row kH - 1 - y and
                    // swapping red and blue produces the top-first BGRA that findMarks expects.
                    const uint8_t* from = &rgba[(static_cast<size_t>(kH - 1 - y) * kW + x) * 4];
                    uint8_t* to = &screen[(static_cast<size_t>(y) * kW + x) * 4];
                    to[0] = from[2];
                    to[1] = from[1];
                    to[2] = from[0];
                    to[3] = from[3];
                }
            }
            EXPECT_EQ(readWall(findMarks(screen, kW, kH)), wall) << "on screen";
        }
    }
}

TEST_F(Ocvr, CallsRestoreTheCallersContext) {
    auto caller = platform::GlContext::create();
    ASSERT_NE(caller, nullptr);
    // A context other than the renderer's is current before the calls, so one that forgot to put
    // it back would be noticed.
    ASSERT_TRUE(caller->makeCurrent());
    ASSERT_EQ(ocvr_set_output(handle_, 0, kSide, kSide), 0);
    // The temporary frame goes at the end of this statement, so the render below relies on the
    // renderer holding its own reference.
    ASSERT_EQ(ocvr_set_frame(handle_, 0, frame(kSide, kSide).get()), 1);
    std::vector<uint8_t> readback(kSide * kSide * 4);
    EXPECT_EQ(ocvr_render(handle_, 0, readback.data(), nullptr, nullptr, 1), 1);
    EXPECT_EQ(platform::GlContext::current(), caller.get());
    // Checked after each kind of call in turn: drawing, building a view, resizing the display and
    // clearing.
    EXPECT_EQ(ocvr_set_mode(handle_, 0, 1), 1);
    EXPECT_EQ(platform::GlContext::current(), caller.get());
    EXPECT_EQ(ocvr_set_display(handle_, 40, 30), 1);
    EXPECT_EQ(platform::GlContext::current(), caller.get());
    EXPECT_EQ(ocvr_render(handle_, -1, nullptr, nullptr, nullptr, 1), 1);
    EXPECT_EQ(platform::GlContext::current(), caller.get());
    // Leaves no context current before caller is destroyed and TearDown closes the handle.
    platform::GlContext::clearCurrent();
}

TEST_F(Ocvr, BrokenReadBackAnswersZero) {
    ASSERT_EQ(ocvr_set_output(handle_, 0, 0, 0), 0);
    ASSERT_EQ(ocvr_set_frame(handle_, 0, frame(kSide, kSide).get()), 1);
    // Sixteen bytes are enough, as an output of 0 by 0 has no pixels to deliver.
    std::vector<uint8_t> readback(16);
    EXPECT_EQ(ocvr_render(handle_, 0, readback.data(), nullptr, nullptr, 1), 0);
    EXPECT_EQ(ocvr_render(handle_, 0, nullptr, nullptr, nullptr, 1), 1) << "on screen it draws";
}

TEST_F(Ocvr, ModeWhoseViewCannotBeBuiltKeepsTheWorkingOne) {
    const auto real = std::filesystem::path(ZSS_RESOURCE_DIR) / "shaders";
    const auto broken =
        std::filesystem::temp_directory_path() / ("zss-broken-" + std::to_string(::getpid()));
    std::filesystem::create_directories(broken / "shaders");
    // The vertex shader is the real one, so the fragment shader is what makes the build fail.
    std::filesystem::copy_file(real / "Expander.vsh", broken / "shaders" / "Expander.vsh",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(broken / "shaders" / "Expander.fsh") << "#version 120\nvoid main() { oops }\n";
    platform::Paths::setResourceDirectoryForTesting(broken);
    EXPECT_EQ(ocvr_set_mode(handle_, 2, 1), 0);
    auto context = platform::GlContext::create();
    // Opening builds a view too, so a fresh context gets no handle while the broken shaders are in
    // place.
    EXPECT_EQ(ocvr_open(context.get(), 3), nullptr) << "no handle without a program";
    // Put back before the assertions below, because a failing one returns at once and would leave
    // later tests with the broken directory.
    platform::Paths::setResourceDirectoryForTesting({});
    std::filesystem::remove_all(broken);

    int32_t mode = -1;
    ASSERT_EQ(ocvr_get_mode(handle_, &mode), 1);
    EXPECT_EQ(mode, 11);
    ASSERT_EQ(ocvr_set_output(handle_, 0, kSide, kSide), 0);
    ASSERT_EQ(ocvr_set_frame(handle_, 0, frame(kSide, kSide).get()), 1);
    std::vector<uint8_t> readback(kSide * kSide * 4);
    // The failed switch must leave the earlier view's GL objects intact, which drawing another
    // frame shows.
    EXPECT_EQ(ocvr_render(handle_, 0, readback.data(), nullptr, nullptr, 1), 1);
    const uint8_t* centre = &readback[(kSide / 2 * kSide + kSide / 2) * 4];
    EXPECT_GT(centre[0] + centre[1] + centre[2], 0) << "the front view still draws";
}

TEST_F(Ocvr, RingSideViewDrawsIntoItsSharedContext) {
    platform::GlContext::Options options;
    // Sharing lets the ring's context use the textures made in the renderer's context.
    options.shareWith = context_.get();
    auto ring = platform::GlContext::create(options);
    ASSERT_NE(ring, nullptr);
    {
        platform::GlContext::Scope scope(*ring);
        // Sized with its own context current; at 48 by 48 it differs from the renderer's 60 by 60
        // display.
        ASSERT_TRUE(ring->setDrawableSize(48, 48).ok());
    }
    int presented = 0;
    ring->setPresentCallback([&](platform::GlContext&) { ++presented; });
    ASSERT_EQ(ocvr_set_mode(handle_, 0, 1), 1);
    ASSERT_EQ(ocvr_set_output(handle_, 0, kSide, kSide), 0);
    ASSERT_EQ(ocvr_add_small_ring(handle_, ring.get()), 1);
    // The 0 is the earlier state of the flag, as with ocvr_set_output, and the ring is drawn from
    // here on.
    EXPECT_EQ(ocvr_set_small_ring(handle_, 1, 48), 0);
    ASSERT_EQ(ocvr_set_frame(handle_, 0, frame(kSide, kSide).get()), 1);
    EXPECT_EQ(ocvr_render(handle_, 0, nullptr, nullptr, nullptr, 1), 1);
    // One render presents the ring's drawable exactly once.
    EXPECT_EQ(presented, 1);
    std::vector<uint8_t> rgba;
    {
        platform::GlContext::Scope scope(*ring);
        ASSERT_TRUE(ring->readDrawable(rgba).ok());
    }
    // Byte offset of pixel (24, 24) in the 48 by 48 drawable: (24 * 48 + 24) * 4 = 4704.
    const uint8_t* centre = &rgba[(24 * 48 + 24) * 4];
    EXPECT_GT(centre[0] + centre[1] + centre[2], 0) << "the ring view shows the frame";
    EXPECT_EQ(rgba[0] + rgba[1] + rgba[2], 0) << "outside its circle the background";
}

}  // namespace
