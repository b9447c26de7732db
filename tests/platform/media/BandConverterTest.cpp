/*
 * Compares a colour conversion split into bands with the same conversion done in one piece. Both
 * converters get the same BGRA picture, each writes to its own YUV 4:2:0 frame, and the planes are
 * then compared sample by sample.
 */
#include "platform/media/BandConverter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace platform::media {
namespace {

struct FrameDeleter {
    // av_frame_free wants the address of a pointer so that it can null it; here that is the
    // by-value parameter.
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

std::unique_ptr<AVFrame, FrameDeleter> yuvFrame(int w, int h) {
    std::unique_ptr<AVFrame, FrameDeleter> f(av_frame_alloc());
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w;
    f->height = h;
    // Format and size must be set first, since the buffer is laid out from them. Rows may come out
    // longer than the width, which is why readers step by linesize.
    EXPECT_EQ(av_frame_get_buffer(f.get(), 0), 0);
    return f;
}

// Banded conversion on several threads gives the planes of one conversion of the whole frame.
TEST(BandConverterTest, BandsGiveTheWholeFramesPlanes) {
    const struct {
        // 130 rows in two equal bands would be 65 each, an odd count, though a chroma row covers
        // two luma rows.
        int w, h, bands;
    } kCases[] = {{640, 360, 4}, {3840, 1920, 4}, {256, 130, 2}, {128, 64, 8}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<uint8_t> bgra(static_cast<size_t>(c.w) * c.h * 4);
        uint32_t seed = 7;
        for (size_t i = 0; i < bgra.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            // i / 4 is the pixel number, so this is (x + y) * 3 plus noise of 0 to 15, wrapped to
            // a byte. The fixed seed repeats the same picture on every run.
            bgra[i] = static_cast<uint8_t>((i / 4 % c.w + i / 4 / c.w) * 3 + (seed >> 28));
        }
        BandConverter whole(c.w, c.h, 1);
        BandConverter banded(c.w, c.h, c.bands);
        ASSERT_TRUE(whole.ready());
        ASSERT_TRUE(banded.ready());
        auto a = yuvFrame(c.w, c.h);
        auto b = yuvFrame(c.w, c.h);
        whole.convert(bgra.data(), static_cast<size_t>(c.w) * 4, a.get());
        // Repeated on one converter to show that it can be reused; only the last result is
        // compared.
        for (int repeat = 0; repeat < 3; ++repeat) {
            banded.convert(bgra.data(), static_cast<size_t>(c.w) * 4, b.get());
        }
        for (int plane = 0; plane < 3; ++plane) {
            // Plain halving is exact because every size in the table is even.
            const int pw = plane == 0 ? c.w : c.w / 2;
            const int ph = plane == 0 ? c.h : c.h / 2;
            int worst = 0;
            for (int y = 0; y < ph; ++y) {
                for (int x = 0; x < pw; ++x) {
                    const int d = std::abs(a->data[plane][y * a->linesize[plane] + x] -
                                           b->data[plane][y * b->linesize[plane] + x]);
                    worst = std::max(worst, d);
                }
            }
            // One step of difference is allowed for rounding; keeping the worst value gives one
            // failure per plane instead of one per sample.
            EXPECT_LE(worst, 1) << "plane " << plane;
        }
    }
}

}  // namespace
}  // namespace platform::media
