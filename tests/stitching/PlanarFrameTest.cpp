// One movie frame drawn twice through the renderer's flat interface: once as the ffmpeg tool's
// exact BGRA conversion of it (for the matrix and range the stream declares), once as the YUV
// planes our reader hands out, turned into colours in the shader. The two read-backs agree within
// one level for BT.601 and BT.709, limited and full range, in the single-lens view, the sphere
// view and the flat picture an export reads back; a wrong matrix or range is off by far more.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../platform/media/MediaTestSupport.h"
#include "PlanarTestSupport.h"
#include "platform/GlContext.h"
#include "platform/PixelBuffer.h"
#include "platform/YuvConversion.h"
#include "platform/media/VideoFrameReader.h"
#include "renderer/ocvr.h"
#include "stitching/StitchingExpanders.h"

namespace stitching {
namespace {

using platform::PixelBufferRef;
using platform::media::VideoFrameReader;
using platform::media::VideoReaderOptions;
namespace mt = platform::media::testing;
using planartest::bgraOf;
using planartest::comparePlane;
using planartest::encoderPlanes;
using planartest::expectWithin;
using planartest::PlaneDifference;
using planartest::Planes;
using planartest::planesOf;
using planartest::within;

constexpr int kWidth = 384;
constexpr int kHeight = 192;

PixelBufferRef firstPlanarFrame(const std::string& path) {
    VideoFrameReader reader;
    VideoReaderOptions options;
    options.planar = true;
    if (!reader.open(path, options).ok()) {
        return nullptr;
    }
    auto frame = reader.nextFrame();
    return frame ? frame->buffer : nullptr;
}

PixelBufferRef rawBgraFrame(const std::string& path) {
    const std::vector<uint8_t> bytes = mt::readBytes(path);
    const size_t rowBytes = static_cast<size_t>(kWidth) * 4;
    if (bytes.size() != rowBytes * kHeight) {
        return nullptr;
    }
    PixelBufferRef frame = platform::PixelBuffer::create(kWidth, kHeight);
    platform::PixelBuffer::ScopedLock lock(frame);
    for (int y = 0; y < kHeight; ++y) {
        std::copy_n(bytes.data() + rowBytes * y, rowBytes, lock.row(y));
    }
    return frame;
}

struct View {
    int mode;
    int effect;  // -1: the mode's own
    const char* name;
};

using Configure = std::function<void(ocvr_handle_t*)>;

// A renderer on the frame and view, as the pages set one up, with the settings configure makes.
ocvr_handle_t* openView(platform::GlContext* context, const View& view, const Configure& configure,
                        int outputWidth = kWidth, int outputHeight = kHeight,
                        int inputWidth = kWidth, int inputHeight = kHeight) {
    ocvr_handle_t* handle = ocvr_open(context, 1);
    if (handle == nullptr) {
        ADD_FAILURE() << "no renderer";
        return nullptr;
    }
    EXPECT_EQ(ocvr_set_camera_type(handle, 3), 1);
    EXPECT_EQ(ocvr_reset_crop(handle), 1);
    EXPECT_EQ(ocvr_set_display(handle, kWidth, kHeight), 1);
    EXPECT_EQ(ocvr_set_input(handle, 1, inputWidth, inputHeight), 1);
    (void)ocvr_set_output(handle, 1, outputWidth, outputHeight);
    EXPECT_EQ(ocvr_set_mode(handle, view.mode, 1), 1);
    if (view.effect >= 0) {
        EXPECT_EQ(ocvr_set_effectmode(handle, view.effect), 1);
    }
    if (configure) {
        configure(handle);
    }
    return handle;
}

void setFrame(ocvr_handle_t* handle, const PixelBufferRef& frame) {
    platform::PixelBuffer::ScopedLock lock(frame);
    const int32_t set = frame->isPlanar() ? ocvr_set_frame_planar(handle, 0, frame.get())
                                          : ocvr_set_frame(handle, 0, frame.get());
    EXPECT_EQ(set, 1);
}

std::vector<uint8_t> render(platform::GlContext* context, const View& view,
                            const PixelBufferRef& frame, const Configure& configure = nullptr,
                            int width = kWidth, int height = kHeight) {
    std::vector<uint8_t> readback(static_cast<size_t>(width) * height * 4, 0);
    ocvr_handle_t* handle =
        openView(context, view, configure, width, height, frame->width(), frame->height());
    if (handle == nullptr) {
        return readback;
    }
    setFrame(handle, frame);
    // Twice: the colour matching settles on the first frame's statistics.
    EXPECT_EQ(ocvr_render(handle, 0, readback.data(), nullptr, nullptr, 1), 1);
    EXPECT_EQ(ocvr_render(handle, 0, readback.data(), nullptr, nullptr, 1), 1);
    EXPECT_EQ(ocvr_close(handle), 1);
    return readback;
}

struct Difference {
    int worst = 0;
    size_t overOne = 0;  // channels more than a level apart
    size_t lit = 0;      // channels of the first picture above 40
    std::string firstOverOne;
};

Difference compare(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual) {
    Difference d;
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        const int difference = std::abs(int(expected[i]) - int(actual[i]));
        if (difference > 1 && d.overOne++ == 0) {
            d.firstOverOne = "first more than a level apart at pixel " +
                             std::to_string(i / 4 % kWidth) + ", " +
                             std::to_string(i / 4 / kWidth) + " channel " + std::to_string(i % 4) +
                             ": " + std::to_string(expected[i]) + " from BGRA, " +
                             std::to_string(actual[i]) + " from planes";
        }
        d.worst = std::max(d.worst, difference);
        d.lit += expected[i] > 40 ? 1 : 0;
    }
    return d;
}

struct Stream {
    const char* matrix;  // the tool's name of the matrix, and the stream's tag for it
    const char* tag;
    const char* range;
    platform::YuvMatrix expectMatrix;
    platform::YuvRange expectRange;
};
constexpr Stream kStreams[] = {
    {"bt601", "bt470bg", "tv", platform::YuvMatrix::BT601, platform::YuvRange::Limited},
    {"bt601", "bt470bg", "pc", platform::YuvMatrix::BT601, platform::YuvRange::Full},
    {"bt709", "bt709", "tv", platform::YuvMatrix::BT709, platform::YuvRange::Limited},
    {"bt709", "bt709", "pc", platform::YuvMatrix::BT709, platform::YuvRange::Full},
    {"bt2020", "bt2020nc", "tv", platform::YuvMatrix::BT2020, platform::YuvRange::Limited},
    {"bt2020", "bt2020nc", "pc", platform::YuvMatrix::BT2020, platform::YuvRange::Full},
    // No matrix tag: a frame under 720 rows high is taken as BT.601.
    {"bt601", "", "tv", platform::YuvMatrix::BT601, platform::YuvRange::Limited},
};

// One set of planes: coded losslessly into a tagged movie (stem.mp4) for our reader, and turned
// into BGRA by the tool, exactly, for the reference (stem.bgra). Strong colours inside the gamut
// (a clipped colour filters differently before and after the conversion).
void makeFixture(const std::string& stem, const Stream& stream) {
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    ASSERT_EQ(mt::runTool("ffmpeg -v error -y -f lavfi -i gradients=s=" + size +
                          ":c0=0xd83828:c1=0x30d048:c2=0x3830d8:c3=0xd0d0c0:n=4:seed=7"
                          " -frames:v 1 -vf scale=out_color_matrix=" +
                          stream.matrix + ":out_range=" + stream.range +
                          ",format=yuv420p -f rawvideo " + stem + ".yuv"),
              0);
    const std::string rawInput =
        " -f rawvideo -pix_fmt yuv420p -s " + size + " -i " + stem + ".yuv";
    const std::string tag = *stream.tag != 0 ? std::string(" -colorspace ") + stream.tag : "";
    ASSERT_EQ(mt::runTool("ffmpeg -v error -y" + rawInput + " -c:v libx264 -qp 0 -color_range " +
                          stream.range + tag + " " + stem + ".mp4"),
              0);
    ASSERT_EQ(mt::runTool("ffmpeg -v error -y" + rawInput + " -vf scale=in_color_matrix=" +
                          stream.matrix + ":in_range=" + stream.range +
                          ",format=bgra -sws_flags bilinear+accurate_rnd+full_chroma_int"
                          " -f rawvideo " +
                          stem + ".bgra"),
              0);
}

// The fixture's frame in both forms: the tool's exact BGRA conversion and our reader's planes;
// both null when the fixture could not be made.
struct Frames {
    PixelBufferRef bgra;
    PixelBufferRef planes;
};

Frames loadFrames(mt::ScratchDir& dir, const Stream& stream) {
    const std::string stem = dir.file(std::string(stream.matrix) + stream.tag + stream.range);
    makeFixture(stem, stream);
    if (::testing::Test::HasFatalFailure()) {
        return {};
    }
    Frames f{rawBgraFrame(stem + ".bgra"), firstPlanarFrame(stem + ".mp4")};
    EXPECT_TRUE(f.bgra && f.planes) << "the fixture's frames of " << stem;
    return f.bgra && f.planes ? f : Frames{};
}

TEST(PlanarFrame, PlanesDrawLikeTheirBgraConversionForEveryMatrixAndRange) {
    if (!mt::haveTool("ffmpeg")) {
        GTEST_SKIP() << "ffmpeg tool not installed";
    }
    registerStitchingExpanders();
    auto context = platform::GlContext::create();
    ASSERT_NE(context, nullptr);
    mt::ScratchDir dir;
    constexpr View kViews[] = {
        {11, -1, "single-lens view"},
        {22, 0, "sphere view"},
        {22, 3, "flat picture"},
    };
    for (const Stream& stream : kStreams) {
        const std::string name =
            std::string(stream.matrix) + " " + stream.range + (*stream.tag != 0 ? "" : " untagged");
        SCOPED_TRACE(name);
        const auto [bgra, planes] = loadFrames(dir, stream);
        ASSERT_TRUE(bgra && planes);
        ASSERT_TRUE(planes->isPlanar());
        EXPECT_EQ(planes->yuvMatrix(), stream.expectMatrix);
        EXPECT_EQ(planes->yuvRange(), stream.expectRange);
        for (const View& view : kViews) {
            SCOPED_TRACE(view.name);
            const std::vector<uint8_t> fromBgra = render(context.get(), view, bgra);
            const std::vector<uint8_t> fromPlanes = render(context.get(), view, planes);
            const Difference d = compare(fromBgra, fromPlanes);
            EXPECT_GT(d.lit, fromBgra.size() / 8) << "the view shows the frame";
            // Both sides filter 8-bit samples, on opposite sides of the conversion: a level
            // apart at most, two where both roundings meet.
            EXPECT_LE(d.overOne, fromBgra.size() / 500) << d.firstOverOne;
            EXPECT_LE(d.worst, 2) << d.firstOverOne;
        }
        // The other matrix or the other range, told to the renderer, is far off.
        for (const bool otherMatrix : {true, false}) {
            SCOPED_TRACE(otherMatrix ? "the other matrix" : "the other range");
            const platform::YuvMatrix matrix = !otherMatrix ? stream.expectMatrix
                                               : stream.expectMatrix == platform::YuvMatrix::BT601
                                                   ? platform::YuvMatrix::BT709
                                                   : platform::YuvMatrix::BT601;
            const platform::YuvRange range =
                otherMatrix
                    ? stream.expectRange
                    : (stream.expectRange == platform::YuvRange::Full ? platform::YuvRange::Limited
                                                                      : platform::YuvRange::Full);
            planes->setYuvColor(matrix, range);
            const Difference d = compare(render(context.get(), kViews[0], bgra),
                                         render(context.get(), kViews[0], planes));
            EXPECT_GE(d.worst, 8);
            planes->setYuvColor(stream.expectMatrix, stream.expectRange);
        }
    }
}

// Each entry takes its own form only, and a null handle is refused.
TEST(PlanarFrame, EachEntryRefusesTheOtherForm) {
    auto context = platform::GlContext::create();
    ASSERT_NE(context, nullptr);
    ocvr_handle_t* handle = ocvr_open(context.get(), 1);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(ocvr_set_input(handle, 1, 64, 32), 1);
    auto planes = platform::PixelBuffer::create(64, 32, platform::PixelFormat::YUV420P);
    auto bgra = platform::PixelBuffer::create(64, 32);
    EXPECT_EQ(ocvr_set_frame_planar(nullptr, 0, planes.get()), 0);
    EXPECT_EQ(ocvr_set_frame_planar(handle, 0, nullptr), 0);
    EXPECT_EQ(ocvr_set_frame_planar(handle, 0, bgra.get()), 0);
    EXPECT_EQ(ocvr_set_frame(handle, 0, planes.get()), 0);
    EXPECT_EQ(ocvr_set_frame_planar(handle, 1, planes.get()), 0) << "one input only";
    EXPECT_EQ(ocvr_set_frame_planar(handle, 0, planes.get()), 1);
    EXPECT_EQ(ocvr_close(handle), 1);
}

// ---- the CPU stitch of the flat picture (an export's frames as planes)

constexpr View kFlatPicture{22, 3, "flat picture"};

// The CPU stitch of one frame (twice, as render() draws it), or null where the renderer leaves
// the frame to its passes.
PixelBufferRef renderCpu(platform::GlContext* context, const View& view,
                         const PixelBufferRef& frame, const Configure& configure = nullptr,
                         int width = kWidth, int height = kHeight) {
    ocvr_handle_t* handle =
        openView(context, view, configure, width, height, frame->width(), frame->height());
    if (handle == nullptr) {
        return nullptr;
    }
    setFrame(handle, frame);
    PixelBufferRef target =
        platform::PixelBuffer::create(width, height, platform::PixelFormat::YUV420P);
    int32_t drawn = 0;
    {
        platform::PixelBuffer::ScopedLock lock(target);
        drawn = ocvr_render_planar(handle, target.get());
        drawn += ocvr_render_planar(handle, target.get());
    }
    EXPECT_EQ(ocvr_close(handle), 1);
    return drawn == 2 ? target : nullptr;
}

// A renderer's context and a scratch folder for fixtures made with the ffmpeg tool.
class CpuStitch : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mt::haveTool("ffmpeg")) {
            GTEST_SKIP() << "ffmpeg tool not installed";
        }
        registerStitchingExpanders();
        context = platform::GlContext::create();
        ASSERT_NE(context, nullptr);
    }
    std::unique_ptr<platform::GlContext> context;
    mt::ScratchDir dir;
};

// The planes of the CPU stitch are those the passes draw and the export converts, within the
// rounding of the two orders of filtering and conversion, for every matrix and range of the
// source, picture settings (which turn into one colour map per lens) and another seam (a new
// map: a stale one would leave the seam where it was).
TEST_F(CpuStitch, EqualsThePassesForEveryMatrixRangeAndSetting) {
    const struct {
        const char* name;
        Configure configure;
    } kSettings[] = {
        {"as exported", nullptr},
        {"picture settings",
         [](ocvr_handle_t* h) {
             EXPECT_EQ(ocvr_set_brightness(h, 0.55f), 1);
             EXPECT_EQ(ocvr_set_contrast(h, 0.6f), 1);
             EXPECT_EQ(ocvr_set_saturation(h, 0.4f), 1);
             EXPECT_EQ(ocvr_set_color(h, 1.0f, 0.9f, 1.1f), 1);
         }},
        {"another seam", [](ocvr_handle_t* h) { EXPECT_EQ(ocvr_set_stitching_offset(h, 12), 1); }},
    };
    for (const Stream& stream : kStreams) {
        SCOPED_TRACE(std::string(stream.matrix) + " " + stream.range +
                     (*stream.tag != 0 ? "" : " untagged"));
        const auto [bgra, planes] = loadFrames(dir, stream);
        ASSERT_TRUE(bgra && planes);
        for (const auto& setting : kSettings) {
            SCOPED_TRACE(setting.name);
            const PixelBufferRef cpu =
                renderCpu(context.get(), kFlatPicture, planes, setting.configure);
            ASSERT_NE(cpu, nullptr) << "the flat picture is drawn on the CPU";
            const Planes actual = planesOf(cpu);
            size_t lit = 0;
            for (const uint8_t y : actual.y) {
                lit += y > 40 ? 1 : 0;
            }
            EXPECT_GT(lit, actual.y.size() / 4) << "the stitch shows the frame";
            for (const PixelBufferRef& source : {bgra, planes}) {
                SCOPED_TRACE(source->isPlanar() ? "passes from planes" : "passes from BGRA");
                const Planes expected =
                    encoderPlanes(render(context.get(), kFlatPicture, source, setting.configure),
                                  kWidth, kHeight);
                const PlaneDifference dy = comparePlane("Y", expected.y, actual.y, kWidth);
                const PlaneDifference du = comparePlane("U", expected.u, actual.u, kWidth / 2);
                const PlaneDifference dv = comparePlane("V", expected.v, actual.v, kWidth / 2);
                EXPECT_LE(dy.worst, 2) << dy.firstOverOne;
                EXPECT_LE(dy.overOne, actual.y.size() / 500) << dy.firstOverOne;
                EXPECT_LE(du.worst, 2) << du.firstOverOne;
                EXPECT_LE(du.overOne, actual.u.size() / 200) << du.firstOverOne;
                EXPECT_LE(dv.worst, 2) << dv.firstOverOne;
                EXPECT_LE(dv.overOne, actual.v.size() / 200) << dv.firstOverOne;
            }
        }
    }
}

// Where the passes would draw another picture than the CPU stitch can, it draws nothing and says
// so, and the caller renders through the passes; a turned frame and rolling-shutter rows it
// draws itself.
TEST_F(CpuStitch, LeavesToThePassesWhatTheMapCannotDraw) {
    const auto [bgra, planes] = loadFrames(dir, kStreams[2]);
    ASSERT_TRUE(bgra && planes);
    static const ocvr_vector3 kShaking[20] = {
        {0.02f, 0.0f, 0.0f}, {0.0f, 0.03f, 0.0f}, {0.0f, 0.0f, 0.02f}, {0.03f, 0.01f, 0.0f}};
    const struct {
        const char* name;
        View view;
        Configure configure;
        bool planarFrame;
        int width;
        bool drawn;
    } kCases[] = {
        {"the flat picture as exported", kFlatPicture, nullptr, true, kWidth, true},
        {"the sphere view", {22, 0, "sphere"}, nullptr, true, kWidth, false},
        {"a moved flat picture", kFlatPicture,
         [](ocvr_handle_t* h) { EXPECT_EQ(ocvr_set_view_angle(h, 0.0f, 40.0f, 1.0f), 1); }, true,
         kWidth, false},
        {"a turned frame", kFlatPicture,
         [](ocvr_handle_t* h) {
             const ocvr_stabilize_data_t turn{0.9659258f, 0.2588190f, 0.0f, 0.0f, 0, 0, 0};
             EXPECT_EQ(ocvr_set_stabilize_data(h, &turn), 1);
         },
         true, kWidth, true},
        {"rolling-shutter rows", kFlatPicture,
         [](ocvr_handle_t* h) { EXPECT_EQ(ocvr_set_rolling_shutter_data(h, kShaking), 1); }, true,
         kWidth, true},
        {"the optical-flow seam", kFlatPicture,
         [](ocvr_handle_t* h) { EXPECT_EQ(ocvr_set_optical_flow_stitch(h, 1), 1); }, true, kWidth,
         false},
        {"sharpening", kFlatPicture, [](ocvr_handle_t* h) { EXPECT_EQ(ocvr_set_filter(h, 3), 1); },
         true, kWidth, false},
        {"a BGRA frame", kFlatPicture, nullptr, false, kWidth, false},
        {"an odd output width", kFlatPicture, nullptr, true, kWidth - 1, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const PixelBufferRef cpu = renderCpu(context.get(), c.view, c.planarFrame ? planes : bgra,
                                             c.configure, c.width, kHeight);
        EXPECT_EQ(cpu != nullptr, c.drawn);
    }
    EXPECT_EQ(ocvr_render_planar(nullptr, nullptr), 0);
}

// ---- one picture: the CPU stitch against the passes an export takes for the same frame

// Planes made in the test: a uniform colour, or smooth waves over the whole code range (above
// 235 and below 16, chroma out of the gamut: clipped colours) or fine ones inside it (detail a
// small output aliases), each lens's half tinted its own way when asked, or grey rows that
// brighten downwards, faster on one lens (the colour matching then gives gains below 1 on one
// lens and above 1 on the other).
enum class Pattern { Uniform, Clipped, Fine, Halves };

struct Synthetic {
    Pattern pattern;
    // The uniform colour; for Halves, grey rows brightening downwards, by y on the left lens
    // and by u on the right.
    uint8_t y, u, v;
    bool tinted;
};

PixelBufferRef syntheticFrame(const Synthetic& kind, int width, int height,
                              platform::YuvMatrix matrix, platform::YuvRange range) {
    PixelBufferRef frame =
        platform::PixelBuffer::create(width, height, platform::PixelFormat::YUV420P);
    frame->setYuvColor(matrix, range);
    platform::PixelBuffer::ScopedLock lock(frame);
    constexpr double kTwoPi = 6.283185307179586;
    for (int plane = 0; plane < 3; ++plane) {
        const int w = frame->widthOfPlane(plane);
        const int h = frame->heightOfPlane(plane);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = frame->planeBaseAddress(plane) + y * frame->bytesPerRowOfPlane(plane);
            for (int x = 0; x < w; ++x) {
                const double s = (x + 0.5) / w;
                const double t = (y + 0.5) / h;
                double value = 0;
                switch (kind.pattern) {
                    case Pattern::Uniform:
                        value = plane == 0 ? kind.y : plane == 1 ? kind.u : kind.v;
                        break;
                    case Pattern::Halves:
                        value = plane > 0 ? 128 : 40 + (s < 0.5 ? kind.y : kind.u) * t;
                        break;
                    case Pattern::Clipped:
                        value = plane == 0 ? 128 + 150 * std::sin(kTwoPi * 3 * s) *
                                                       std::cos(kTwoPi * 2 * t)
                                : plane == 1 ? 128 + 150 * std::sin(kTwoPi * (2 * s + t))
                                             : 128 + 150 * std::cos(kTwoPi * (3 * s - t));
                        break;
                    case Pattern::Fine: {
                        // About six source pixels a wave, whatever the size.
                        const double waves = w / 6.0;
                        value = plane == 0 ? 125 + 55 * std::sin(kTwoPi * waves * s) *
                                                       std::cos(kTwoPi * waves / 2 * t)
                                : plane == 1 ? 128 + 14 * std::sin(kTwoPi * waves * (s + t))
                                             : 128 + 14 * std::cos(kTwoPi * waves * (s - t));
                        break;
                    }
                }
                if (kind.tinted && plane > 0) {
                    // Warm on the 155-degree lens (left), cool on the other.
                    const bool left = s < 0.5;
                    value += (plane == 2) == left ? 12 : -12;
                }
                row[x] = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
            }
        }
    }
    return frame;
}

// The frame's stabilising turn: a unit quaternion from an axis and an angle in degrees.
ocvr_stabilize_data_t turnAbout(float x, float y, float z, float degrees) {
    const double half = degrees * 3.141592653589793 / 360.0;
    const double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    const double s = std::sin(half) / n;
    return ocvr_stabilize_data_t{static_cast<float>(std::cos(half)),
                                 static_cast<float>(x * s),
                                 static_cast<float>(y * s),
                                 static_cast<float>(z * s),
                                 0,
                                 0,
                                 0};
}

// Twenty gyroscope steps of one frame (degrees): a shake that turns the rows differently.
const ocvr_vector3 kShake[20] = {
    {0.02f, 0.0f, 0.0f},   {0.0f, 0.03f, 0.0f},  {0.0f, 0.0f, 0.02f},   {0.03f, 0.01f, 0.0f},
    {0.01f, -0.02f, 0.0f}, {0.0f, 0.02f, 0.01f}, {-0.01f, 0.0f, 0.03f}, {0.02f, 0.02f, 0.0f},
    {0.0f, -0.01f, 0.0f},  {0.01f, 0.0f, 0.01f}, {0.02f, 0.0f, 0.0f},   {0.0f, 0.03f, 0.0f},
    {0.0f, 0.0f, 0.02f},   {0.03f, 0.01f, 0.0f}, {0.01f, -0.02f, 0.0f}, {0.0f, 0.02f, 0.01f},
    {-0.01f, 0.0f, 0.03f}, {0.02f, 0.02f, 0.0f}, {0.0f, -0.01f, 0.0f},  {0.01f, 0.0f, 0.01f},
};

// A frame's motion for the configure of a case: a turn, the rolling-shutter rows, or both.
Configure motion(const ocvr_stabilize_data_t* turn, bool shake, Configure also = nullptr) {
    return [=](ocvr_handle_t* h) {
        if (turn != nullptr) {
            EXPECT_EQ(ocvr_set_stabilize_data(h, turn), 1);
        }
        if (shake) {
            EXPECT_EQ(ocvr_set_rolling_shutter_data(h, kShake), 1);
        }
        if (also) {
            also(h);
        }
    };
}

// The CPU stitch draws what the passes draw from the frame's BGRA form and the export's
// read-back gives: the same steps with the same clamps in the same order, for clipped colours,
// every matrix and range, picture settings at their ends, colour-matching gains either side of
// 1, and the sizes an export takes (a small output's chroma filtered as the read-back's is).
TEST_F(CpuStitch, DrawsThePassesPictureInEveryCaseOfTheTable) {
    const Configure neutral = nullptr;
    const Configure greenGain = [](ocvr_handle_t* h) {
        EXPECT_EQ(ocvr_set_color(h, 1.0f, 0.9f, 1.0f), 1);
    };
    // The store's values: 0.5 neutral, 0 and 1 the ends.
    const auto settings = [](float brightness, float contrast, float saturation) {
        return Configure([=](ocvr_handle_t* h) {
            EXPECT_EQ(ocvr_set_brightness(h, brightness), 1);
            EXPECT_EQ(ocvr_set_contrast(h, contrast), 1);
            EXPECT_EQ(ocvr_set_saturation(h, saturation), 1);
        });
    };
    using platform::YuvMatrix;
    using platform::YuvRange;
    constexpr Synthetic kWhite{Pattern::Uniform, 250, 128, 128, false};
    constexpr Synthetic kRed{Pattern::Uniform, 82, 90, 250, false};
    constexpr Synthetic kClipped{Pattern::Clipped, 0, 0, 0, false};
    constexpr Synthetic kTinted{Pattern::Clipped, 0, 0, 0, true};
    constexpr Synthetic kFine{Pattern::Fine, 0, 0, 0, false};
    constexpr Synthetic kUneven{Pattern::Halves, 200, 160, 0, false};
    constexpr Synthetic kUnevenBright{Pattern::Halves, 210, 180, 0, false};
    static const ocvr_stabilize_data_t kTiltX = turnAbout(1, 0, 0, 30);
    static const ocvr_stabilize_data_t kOblique = turnAbout(0.4f, 0.7f, -0.3f, 25);
    static const ocvr_stabilize_data_t kPoleIn = turnAbout(0.2f, 0.1f, 1.0f, 80);
    static const ocvr_stabilize_data_t kNearPoles = turnAbout(1, 0, 0.5f, 2);
    static const ocvr_stabilize_data_t kAcrossSeam = turnAbout(0.05f, 1, 0, 170);
    const struct {
        const char* name;
        Synthetic kind;
        Configure configure;
        YuvMatrix matrix;
        YuvRange range;
        int inputWidth;
        int outputWidth;  // 2:1 both
        // One sample in this many may be more than a level apart. Contrast at its top end
        // doubles the filtered colour's last bits: the renderer's filter and ours then differ
        // by two levels in about one sample in 180.
        size_t overOneIn = 500;
        // How far apart any sample may be. At a pole's image inside a turned picture the
        // longitude of neighbouring pixels spans the whole circle, and the passes' float
        // arithmetic scatters it: there one sample in a million is three levels apart.
        int levels = 2;
    } kCases[] = {
        {"Y 250, green 0.9", kWhite, greenGain, YuvMatrix::BT709, YuvRange::Limited, 384, 384},
        {"Y 250, as exported", kWhite, neutral, YuvMatrix::BT709, YuvRange::Limited, 384, 384},
        {"Y 250, brightness 0.45", kWhite, settings(0.45f, 0.5f, 0.5f), YuvMatrix::BT709,
         YuvRange::Limited, 384, 384},
        {"out-of-gamut red", kRed, neutral, YuvMatrix::BT709, YuvRange::Limited, 384, 384},
        {"clipped, BT.601 limited", kClipped, neutral, YuvMatrix::BT601, YuvRange::Limited, 384,
         384},
        {"clipped, BT.601 full", kClipped, neutral, YuvMatrix::BT601, YuvRange::Full, 384, 384},
        {"clipped, BT.709 limited", kClipped, neutral, YuvMatrix::BT709, YuvRange::Limited, 384,
         384},
        {"clipped, BT.709 full", kClipped, neutral, YuvMatrix::BT709, YuvRange::Full, 384, 384},
        {"clipped, BT.2020 limited", kClipped, neutral, YuvMatrix::BT2020, YuvRange::Limited, 384,
         384},
        {"clipped, BT.2020 full", kClipped, neutral, YuvMatrix::BT2020, YuvRange::Full, 384, 384},
        {"brightness 0", kClipped, settings(0.0f, 0.5f, 0.5f), YuvMatrix::BT709, YuvRange::Limited,
         384, 384},
        {"contrast 1", kClipped, settings(0.5f, 1.0f, 0.5f), YuvMatrix::BT709, YuvRange::Limited,
         384, 384, 150},
        {"brightness 1, saturation 1", kClipped, settings(1.0f, 0.5f, 1.0f), YuvMatrix::BT709,
         YuvRange::Limited, 384, 384},
        {"contrast 0, saturation 0", kClipped, settings(0.5f, 0.0f, 0.0f), YuvMatrix::BT709,
         YuvRange::Limited, 384, 384},
        {"brightness 1, contrast and saturation 0.5", kClipped, settings(1.0f, 0.5f, 0.5f),
         YuvMatrix::BT601, YuvRange::Full, 384, 384},
        {"lens gains either side of 1", kTinted, neutral, YuvMatrix::BT709, YuvRange::Limited, 384,
         384},
        {"lens gains and settings", kTinted, settings(0.6f, 0.8f, 0.7f), YuvMatrix::BT601,
         YuvRange::Limited, 384, 384},
        // One lens brightening faster than the other: colour matching gives gains near 0.92
        // and 1.08.
        {"gains below and above 1", kUneven, neutral, YuvMatrix::BT709, YuvRange::Limited, 384,
         384},
        {"brightness, then gains below and above 1", kUneven, settings(0.6f, 0.5f, 0.5f),
         YuvMatrix::BT709, YuvRange::Limited, 384, 384},
        // The brighter lens's lower rows past white before its gain below 1: only the clamp
        // between the settings and the gains keeps them the gain's grey.
        {"past white, then gains below and above 1", kUnevenBright, settings(0.7f, 0.5f, 0.5f),
         YuvMatrix::BT709, YuvRange::Limited, 384, 384},
        {"3840 x 1920", kFine, neutral, YuvMatrix::BT709, YuvRange::Limited, 3840, 3840},
        {"1920 x 960", kFine, neutral, YuvMatrix::BT709, YuvRange::Limited, 3840, 1920},
        {"720 x 360", kFine, neutral, YuvMatrix::BT709, YuvRange::Limited, 3840, 720},
        {"1364 x 682 (odd chroma rows)", kFine, neutral, YuvMatrix::BT709, YuvRange::Limited, 3840,
         1364},
        {"turned 30 degrees about x", kFine, motion(&kTiltX, false), YuvMatrix::BT709,
         YuvRange::Limited, 1920, 1920},
        {"turned about all three axes", kFine, motion(&kOblique, false), YuvMatrix::BT709,
         YuvRange::Limited, 1920, 1920},
        {"a pole's image inside the picture", kFine, motion(&kPoleIn, false), YuvMatrix::BT709,
         YuvRange::Limited, 1920, 1920, 500, 3},
        {"a small turn, the poles' images by the top and bottom rows", kFine,
         motion(&kNearPoles, false), YuvMatrix::BT709, YuvRange::Limited, 1920, 1920},
        {"the picture's seam turned to its middle", kFine, motion(&kAcrossSeam, false),
         YuvMatrix::BT709, YuvRange::Limited, 1920, 1920},
        {"rolling-shutter rows", kFine, motion(nullptr, true), YuvMatrix::BT709, YuvRange::Limited,
         1920, 1920},
        {"rolling-shutter rows and a turn, 3840 x 1920", kFine, motion(&kOblique, true),
         YuvMatrix::BT709, YuvRange::Limited, 3840, 3840},
        {"rolling-shutter rows and a turn, clipped, lens gains and settings", kTinted,
         motion(&kTiltX, true, settings(0.6f, 0.8f, 0.7f)), YuvMatrix::BT601, YuvRange::Limited,
         384, 384},
        {"rolling-shutter rows and a turn, 720 x 360", kFine, motion(&kAcrossSeam, true),
         YuvMatrix::BT709, YuvRange::Limited, 3840, 720},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const int outputHeight = c.outputWidth / 2;
        const PixelBufferRef planes =
            syntheticFrame(c.kind, c.inputWidth, c.inputWidth / 2, c.matrix, c.range);
        const PixelBufferRef cpu = renderCpu(context.get(), kFlatPicture, planes, c.configure,
                                             c.outputWidth, outputHeight);
        ASSERT_NE(cpu, nullptr) << "the flat picture is drawn on the CPU";
        const Planes expected = encoderPlanes(render(context.get(), kFlatPicture, bgraOf(planes),
                                                     c.configure, c.outputWidth, outputHeight),
                                              c.outputWidth, outputHeight);
        expectWithin(expected, planesOf(cpu), c.outputWidth, c.overOneIn, c.levels);
    }

    // A CPU stitch that turned the frame by a twentieth of a degree more than the passes did
    // (a quarter of a pixel) is caught.
    const PixelBufferRef planes =
        syntheticFrame(kFine, 1920, 960, YuvMatrix::BT709, YuvRange::Limited);
    static const ocvr_stabilize_data_t kWrong = turnAbout(0.4f, 0.7f, -0.3f, 25.05f);
    const PixelBufferRef cpu =
        renderCpu(context.get(), kFlatPicture, planes, motion(&kWrong, true), 1920, 960);
    ASSERT_NE(cpu, nullptr);
    const Planes expected = encoderPlanes(
        render(context.get(), kFlatPicture, bgraOf(planes), motion(&kOblique, true), 1920, 960),
        1920, 960);
    EXPECT_FALSE(within(expected, planesOf(cpu), 1920));
}

}  // namespace
}  // namespace stitching
