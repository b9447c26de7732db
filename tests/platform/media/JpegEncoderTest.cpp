/*
 * Encodes the same colour from packed RGB and from a BGRA buffer and expects identical JPEG bytes,
 * then decodes one to confirm the colour itself. The second test passes one invalid argument at a
 * time and expects an error with no output. File encoding is held to the same rule: a refused
 * picture must leave the existing file alone.
 */
#include "platform/media/JpegEncoder.h"

#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "platform/media/JpegDecoder.h"

namespace platform::media {
namespace {

TEST(JpegEncoder, PackedRgbAndBgraGiveTheSamePicture) {
    // One red pixel row pattern in both layouts.
    const int w = 64, h = 32;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    auto bgra = PixelBuffer::create(w, h);
    {
        PixelBuffer::ScopedLock lock(bgra);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // RGB rows are packed without padding, so pixel (5, 5) starts at (5 * 64 + 5) * 3
                // = 975. The BGRA row goes through the lock because its stride belongs to the
                // buffer.
                uint8_t* q = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                uint8_t* p = lock.row(y) + 4 * x;
                q[0] = p[2] = 10;   // red
                q[1] = p[1] = 20;   // green
                q[2] = p[0] = 200;  // blue
                p[3] = 255;
            }
        }
    }
    JpegEncoder encoder;
    std::vector<uint8_t> fromRgb, fromBgra;
    ASSERT_TRUE(encoder
                    .encode(rgb.data(), w, h, w * 3, JpegEncoder::Layout::RGB, 100,
                            JpegEncoder::Chroma::Full, fromRgb)
                    .ok());
    ASSERT_TRUE(encoder.encode(bgra, 100, JpegEncoder::Chroma::Full, fromBgra).ok());
    // Byte equality can hold only because size, quality and chroma setting are the same in both
    // calls.
    EXPECT_EQ(fromRgb, fromBgra);
    // Equal output would not reveal red and blue swapped in both paths, so the decoded pixel is
    // checked as well.
    JpegDecoder decoder;
    PixelBufferRef back;
    ASSERT_TRUE(decoder.decode(fromRgb.data(), fromRgb.size(), back).ok());
    PixelBuffer::ScopedLock lock(back);
    EXPECT_NEAR(lock.row(5)[4 * 5 + 0], 200, 3);
    EXPECT_NEAR(lock.row(5)[4 * 5 + 2], 10, 3);
}

TEST(JpegEncoder, RefusesBadInputAndKeepsTheOldFile) {
    testing::ScratchDir dir;
    const std::string path = dir.file("still.jpg");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    testing::writeBytes(path, old);
    JpegEncoder encoder;
    std::vector<uint8_t> out;
    std::vector<uint8_t> pixels(16 * 16 * 4, 0);
    // A valid call would be 16 x 16 with a stride of 64 (16 * 4) and a quality from 1 to 100. Each
    // row breaks one of these; a stride of 32 holds only half a row.
    const struct {
        const char* name;
        const uint8_t* data;
        int width, height;
        size_t stride;
        int quality;
    } kCases[] = {
        {"no pixels", nullptr, 16, 16, 64, 90},
        {"zero width", pixels.data(), 0, 16, 64, 90},
        {"short rows", pixels.data(), 16, 16, 32, 90},
        {"quality 0", pixels.data(), 16, 16, 64, 0},
        {"quality 101", pixels.data(), 16, 16, 64, 101},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(encoder
                         .encode(c.data, c.width, c.height, c.stride, JpegEncoder::Layout::BGRA,
                                 c.quality, JpegEncoder::Chroma::Quarter, out)
                         .ok());
        // The output vector is shared by all cases, so bytes left by any refused call would show
        // here.
        EXPECT_TRUE(out.empty());
    }
    EXPECT_FALSE(encoder.encodeToFile(nullptr, 90, JpegEncoder::Chroma::Full, path).ok());
    // The size is fine here; the RGBA32 format alone is the reason for refusal.
    EXPECT_FALSE(encoder
                     .encodeToFile(PixelBuffer::create(8, 8, PixelFormat::RGBA32), 90,
                                   JpegEncoder::Chroma::Full, path)
                     .ok());
    EXPECT_EQ(testing::readBytes(path), old);
}

}  // namespace
}  // namespace platform::media
