// One movie frame drawn twice through the renderer's flat interface: once as the ffmpeg tool's
// exact BGRA conversion of it (for the matrix and range the stream declares), once as the YUV
// planes our reader hands out, turned into colours in the shader. The two read-backs agree within
// one level for BT.601 and BT.709, limited and full range, in the single-lens view, the sphere
// view and the flat picture an export reads back; a wrong matrix or range is off by far more.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../platform/media/MediaTestSupport.h"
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

std::vector<uint8_t> render(platform::GlContext* context, const View& view,
                            const PixelBufferRef& frame) {
    std::vector<uint8_t> readback(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    ocvr_handle_t* handle = ocvr_open(context, 1);
    if (handle == nullptr) {
        ADD_FAILURE() << "no renderer";
        return readback;
    }
    EXPECT_EQ(ocvr_set_camera_type(handle, 3), 1);
    EXPECT_EQ(ocvr_reset_crop(handle), 1);
    EXPECT_EQ(ocvr_set_display(handle, kWidth, kHeight), 1);
    EXPECT_EQ(ocvr_set_input(handle, 1, kWidth, kHeight), 1);
    (void)ocvr_set_output(handle, 1, kWidth, kHeight);
    EXPECT_EQ(ocvr_set_mode(handle, view.mode, 1), 1);
    if (view.effect >= 0) {
        EXPECT_EQ(ocvr_set_effectmode(handle, view.effect), 1);
    }
    {
        platform::PixelBuffer::ScopedLock lock(frame);
        const int32_t set = frame->isPlanar() ? ocvr_set_frame_planar(handle, 0, frame.get())
                                              : ocvr_set_frame(handle, 0, frame.get());
        EXPECT_EQ(set, 1);
    }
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

TEST(PlanarFrame, PlanesDrawLikeTheirBgraConversionForEveryMatrixAndRange) {
    if (!mt::haveTool("ffmpeg")) {
        GTEST_SKIP() << "ffmpeg tool not installed";
    }
    registerStitchingExpanders();
    auto context = platform::GlContext::create();
    ASSERT_NE(context, nullptr);
    mt::ScratchDir dir;
    const struct {
        const char* matrix;  // the tool's name of the matrix, and the stream's tag for it
        const char* tag;
        const char* range;
        platform::YuvMatrix expectMatrix;
        platform::YuvRange expectRange;
    } kStreams[] = {
        {"bt601", "bt470bg", "tv", platform::YuvMatrix::BT601, platform::YuvRange::Limited},
        {"bt601", "bt470bg", "pc", platform::YuvMatrix::BT601, platform::YuvRange::Full},
        {"bt709", "bt709", "tv", platform::YuvMatrix::BT709, platform::YuvRange::Limited},
        {"bt709", "bt709", "pc", platform::YuvMatrix::BT709, platform::YuvRange::Full},
    };
    constexpr View kViews[] = {
        {11, -1, "single-lens view"},
        {22, 0, "sphere view"},
        {22, 3, "flat picture"},
    };
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    for (const auto& stream : kStreams) {
        const std::string name = std::string(stream.matrix) + " " + stream.range;
        SCOPED_TRACE(name);
        const std::string stem = dir.file(std::string(stream.matrix) + stream.range);
        // One set of planes: coded losslessly into a tagged movie for our reader, and turned
        // into BGRA by the tool, exactly, for the reference. Strong colours inside the gamut (a
        // clipped colour filters differently before and after the conversion).
        ASSERT_EQ(mt::runTool("ffmpeg -v error -y -f lavfi -i gradients=s=" + size +
                              ":c0=0xd83828:c1=0x30d048:c2=0x3830d8:c3=0xd0d0c0:n=4:seed=7"
                              " -frames:v 1 -vf scale=out_color_matrix=" +
                              stream.matrix + ":out_range=" + stream.range +
                              ",format=yuv420p -f rawvideo " + stem + ".yuv"),
                  0);
        const std::string rawInput =
            " -f rawvideo -pix_fmt yuv420p -s " + size + " -i " + stem + ".yuv";
        ASSERT_EQ(
            mt::runTool("ffmpeg -v error -y" + rawInput + " -c:v libx264 -qp 0 -color_range " +
                        stream.range + " -colorspace " + stream.tag + " " + stem + ".mp4"),
            0);
        ASSERT_EQ(mt::runTool("ffmpeg -v error -y" + rawInput + " -vf scale=in_color_matrix=" +
                              stream.matrix + ":in_range=" + stream.range +
                              ",format=bgra -sws_flags bilinear+accurate_rnd+full_chroma_int"
                              " -f rawvideo " +
                              stem + ".bgra"),
                  0);
        const std::string path = stem + ".mp4";
        const std::string raw = stem + ".bgra";
        const PixelBufferRef bgra = rawBgraFrame(raw);
        const PixelBufferRef planes = firstPlanarFrame(path);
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
            const platform::YuvMatrix matrix =
                otherMatrix == (stream.expectMatrix == platform::YuvMatrix::BT601)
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

}  // namespace
}  // namespace stitching
