/*
 * Encodes a two-coloured still in memory and decodes it under different size requests, then feeds
 * the decoder damaged versions of the same data. Sizes show which reduction was chosen, and
 * samples from each half show that the channels and sides stay in place. Each test uses one
 * decoder for all its cases, so state left behind by one call would show up in a later one.
 */
#include "platform/media/JpegDecoder.h"

#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "platform/media/JpegEncoder.h"

namespace platform::media {
namespace {

// A 640 x 320 still: left half red-ish, right half blue-ish.
std::vector<uint8_t> makeJpeg(int quality = 95) {
    auto picture = PixelBuffer::create(640, 320);
    {
        // The inner scope releases the pixel lock before the encoder is given the buffer.
        PixelBuffer::ScopedLock lock(picture);
        for (int y = 0; y < 320; ++y) {
            for (int x = 0; x < 640; ++x) {
                uint8_t* p = lock.row(y) + 4 * x;
                const bool left = x < 320;
                p[0] = left ? 30 : 200;  // B
                p[1] = 20;               // G
                p[2] = left ? 210 : 40;  // R
                p[3] = 255;
            }
        }
    }
    std::vector<uint8_t> jpeg;
    JpegEncoder encoder;
    EXPECT_TRUE(encoder.encode(picture, quality, JpegEncoder::Chroma::Full, jpeg).ok());
    return jpeg;
}

TEST(JpegDecoder, DecodesAtTheSmallestScaleCoveringTheRequest) {
    const std::vector<uint8_t> jpeg = makeJpeg();
    // Reductions go in eighths and both minimums must be met. A width of 160 is exactly 2/8 of
    // 640, but 161 needs 3/8, which gives 240 x 120. A zero sets no minimum for that side.
    const struct {
        int minWidth, minHeight, width, height;
    } kCases[] = {
        {0, 0, 640, 320},    // full size
        {80, 40, 80, 40},    // 1/8
        {160, 10, 160, 80},  // 1/4
        {161, 0, 240, 120},  // 3/8 is the next factor above 1/4
        {700, 0, 640, 320},  // never enlarged
    };
    JpegDecoder decoder;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.minWidth);
        PixelBufferRef picture;
        ASSERT_TRUE(
            decoder.decode(jpeg.data(), jpeg.size(), picture, c.minWidth, c.minHeight).ok());
        EXPECT_EQ(picture->width(), c.width);
        EXPECT_EQ(picture->height(), c.height);
        PixelBuffer::ScopedLock lock(picture);
        // Samples the middle of each half, far from the colour edge: at 80 x 40 that is row 20,
        // columns 20 and 60. The tolerance of 6 allows for lossy coding.
        const uint8_t* left = lock.row(c.height / 2) + 4 * (c.width / 4);
        const uint8_t* right = lock.row(c.height / 2) + 4 * (3 * c.width / 4);
        EXPECT_NEAR(left[2], 210, 6);
        EXPECT_NEAR(left[0], 30, 6);
        EXPECT_NEAR(right[0], 200, 6);
        EXPECT_EQ(left[3], 255);
    }
}

TEST(JpegDecoder, DamagedDataIsAnErrorNotACrash) {
    const std::vector<uint8_t> jpeg = makeJpeg();
    std::vector<uint8_t> corrupt = jpeg;
    // Damages every seventh byte after the first third but keeps the last two, so the data still
    // finishes with its end marker.
    for (size_t i = corrupt.size() / 3; i < corrupt.size() - 2; i += 7) {
        corrupt[i] = 0xFF;
    }
    // The frame header's height and width fields, rewritten to claim 30000 x 30000.
    std::vector<uint8_t> huge = jpeg;
    // Looks for the baseline frame marker FF C0. Two length bytes and the precision follow it, so
    // height is at i + 5 and width at i + 7; 0x7530 is 30000. At four bytes a pixel that claims
    // 3.6 GB. The loop bound keeps these writes inside the data.
    for (size_t i = 2; i + 9 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = 0x75;
            huge[i + 6] = 0x30;
            huge[i + 7] = 0x75;
            huge[i + 8] = 0x30;
            break;
        }
    }
    const struct {
        const char* name;
        std::vector<uint8_t> data;
    } kCases[] = {
        {"claims a huge size", huge},
        {"empty", {}},
        {"noise", std::vector<uint8_t>(3000, 0x31)},
        {"start marker only", {0xFF, 0xD8}},
        {"header only", {jpeg.begin(), jpeg.begin() + 300}},
        {"truncated", {jpeg.begin(), jpeg.begin() + jpeg.size() / 2}},
        {"overwritten", corrupt},
    };
    JpegDecoder decoder;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts out null for each case, so the check below shows that a failed decode hands out
        // no partial picture.
        PixelBufferRef picture;
        EXPECT_FALSE(decoder.decode(c.data.data(), c.data.size(), picture).ok());
        EXPECT_EQ(picture, nullptr);
    }
    // The decoder still works after the failures.
    PixelBufferRef picture;
    EXPECT_TRUE(decoder.decode(jpeg.data(), jpeg.size(), picture).ok());
    EXPECT_FALSE(decoder.decodeFile("/nonexistent/still.jpg", picture).ok());
}

}  // namespace
}  // namespace platform::media
