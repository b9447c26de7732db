/*
 * Checks the conversion of still pictures to BGRA pixel buffers, from Qt images and from pixel
 * buffers in other byte orders. Two helpers build the sources from tightly packed bytes, and a
 * third reads the result back without row padding, so expected values can be written as plain byte
 * lists. The last test covers the inputs that give no buffer and the second argument, a buffer
 * offered for reuse.
 */
#include "viewer/StillImageConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace viewer {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies 4 x width bytes of each row and skips the rest of the stride, whose content is not part
// of the picture.
Bytes bgraBytes(const platform::PixelBufferRef& buffer) {
    Bytes out;
    platform::PixelBuffer::ScopedLock lock(buffer);
    for (int y = 0; y < buffer->height(); ++y) {
        out.insert(out.end(), lock.row(y), lock.row(y) + 4 * buffer->width());
    }
    return out;
}

// A picture of width x height whose rows are given without padding; Qt pads each row itself.
QImage qimage(int width, int height, QImage::Format format, const Bytes& tight) {
    QImage image(width, height, format);
    // The row length comes from the data, not from the format: 18 bytes over 2 rows are 9 a row
    // for the 3 x 2 RGB case, while Qt's own rows are 12 bytes long. The byte count must therefore
    // be a multiple of the height.
    const size_t rowBytes = tight.size() / static_cast<size_t>(height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(y), tight.data() + rowBytes * static_cast<size_t>(y), rowBytes);
    }
    return image;
}

platform::PixelBufferRef buffer(int width, int height, platform::PixelFormat format,
                                const Bytes& tight) {
    auto out = platform::PixelBuffer::create(width, height, format);
    platform::PixelBuffer::ScopedLock lock(out);
    for (int y = 0; y < height; ++y) {
        // Rows of the source follow each other directly: at width 3, row 1 starts at byte 12,
        // wherever the buffer's own row 1 lies.
        std::memcpy(lock.row(y), tight.data() + 4 * static_cast<size_t>(width * y),
                    4 * static_cast<size_t>(width));
    }
    return out;
}

// Red and blue change places and an alpha of 255 is added, so 10, 20, 30 becomes 30, 20, 10, 255.
// In the 3 x 2 case the second row has to start with 13, 12, 11; a reader that ignored the padding
// would take its first pixel from the three bytes after 9.
TEST(StillImageConverter, PicturesBecomeBgraFromTheirOwnFormatAndStride) {
    const struct {
        const char* name;
        QImage image;
        Bytes bgra;
    } kCases[] = {
        {"24-bit, 2 x 1",
         qimage(2, 1, QImage::Format_RGB888, {10, 20, 30, 40, 50, 60}),
         {30, 20, 10, 255, 60, 50, 40, 255}},
        {"24-bit rows padded to 12 bytes, 3 x 2",
         qimage(3, 2, QImage::Format_RGB888,
                {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19}),
         {3,  2,  1,  255, 6,  5,  4,  255, 9,  8,  7,  255,
          13, 12, 11, 255, 16, 15, 14, 255, 19, 18, 17, 255}},
        {"32-bit RGBA",
         qimage(1, 1, QImage::Format_RGBA8888, {10, 20, 30, 255}),
         {30, 20, 10, 255}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto out = StillImageConverter::toBgra(c.image, nullptr);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->pixelFormat(), platform::PixelFormat::BGRA32);
        EXPECT_EQ(bgraBytes(out), c.bgra);
    }
}

TEST(StillImageConverter, PixelBuffersOfEachByteOrderBecomeBgra) {
    using platform::PixelFormat;
    // All bytes differ, so a channel in the wrong place shows. The first pixel 1, 2, 3, 4 stays as
    // it is from BGRA, becomes 3, 2, 1, 4 from RGBA and 4, 3, 2, 1 from ARGB. Alpha is carried
    // over here, not set to 255.
    const Bytes pixels = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                          13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    const struct {
        const char* name;
        PixelFormat format;
        Bytes bgra;
    } kCases[] = {
        {"BGRA", PixelFormat::BGRA32, pixels},
        {"RGBA", PixelFormat::RGBA32, {3,  2,  1,  4,  7,  6,  5,  8,  11, 10, 9,  12,
                                       15, 14, 13, 16, 19, 18, 17, 20, 23, 22, 21, 24}},
        {"ARGB", PixelFormat::ARGB32, {4,  3,  2,  1,  8,  7,  6,  5,  12, 11, 10, 9,
                                       16, 15, 14, 13, 20, 19, 18, 17, 24, 23, 22, 21}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // 3 pixels wide: rows of 12 bytes padded to the buffer's 64.
        const auto source = buffer(3, 2, c.format, pixels);
        ASSERT_GT(source->bytesPerRow(), 12u);
        const auto out = StillImageConverter::toBgra(source, nullptr);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(bgraBytes(out), c.bgra);
    }
}

TEST(StillImageConverter, RefusesOtherDepthsAndReusesAFreeBuffer) {
    // These formats use 8, 1, 16 and 64 bits a pixel; the result is a null buffer, as it is for an
    // empty image.
    for (QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_Mono,
                                  QImage::Format_RGB16, QImage::Format_RGBA64}) {
        SCOPED_TRACE(format);
        QImage image(4, 4, format);
        image.fill(0);
        EXPECT_EQ(StillImageConverter::toBgra(image, nullptr), nullptr);
    }
    EXPECT_EQ(StillImageConverter::toBgra(QImage(), nullptr), nullptr);

    QImage rgb(8, 4, QImage::Format_RGB888);
    rgb.fill(Qt::blue);
    auto first = StillImageConverter::toBgra(rgb, nullptr);
    // Kept only to compare addresses; it owns nothing.
    platform::PixelBuffer* kept = first.get();
    // Moving hands over the only reference, which is what makes the buffer free to be written
    // again.
    auto second = StillImageConverter::toBgra(rgb, std::move(first));
    EXPECT_EQ(second.get(), kept) << "a free buffer of the same size is written again";
    // The second reference keeps the buffer alive through the next call, so a new buffer cannot
    // happen to get the same address.
    auto held = second;
    EXPECT_NE(StillImageConverter::toBgra(rgb, std::move(second)).get(), kept)
        << "a buffer someone still holds is left alone";
}

}  // namespace
}  // namespace viewer
