// The preview images' crops: centred for the source pane, left-aligned for the lens previews.

#include "workspace/ThumbnailImage.h"

#include <gtest/gtest.h>

namespace workspace {
namespace {

// Checks the pure geometry of two crop functions from tables of target size, image size and
// expected rectangle, then the conversion of a pixel buffer to a QImage. Both tables include an
// image with a zero side, which must give an empty rectangle and not a division by zero. For the
// centred crop, a 90 x 60 target on 640 x 320 keeps 320 * 1.5 = 480 columns, starting at (640 -
// 480) / 2 = 80.
TEST(ThumbnailImage, CropsCentredWithSinglePrecisionRatios) {
    const struct {
        QSize target;
        QSize image;
        QRect crop;
    } kCases[] = {
        {QSize(100, 100), QSize(200, 100), QRect(50, 0, 100, 100)},  // 2:1: the middle half
        {QSize(100, 100), QSize(100, 300), QRect(0, 100, 100, 100)},
        {QSize(640, 640), QSize(640, 640), QRect(0, 0, 640, 640)},
        {QSize(90, 60), QSize(640, 320), QRect(80, 0, 480, 320)},
        {QSize(100, 100), QSize(0, 0), QRect()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.image.width() << "x" << c.image.height());
        EXPECT_EQ(centredCropRect(c.target, c.image), c.crop);
    }
}

TEST(ThumbnailImage, LensPreviewsTakeTheLeftPartOfAWideImage) {
    const struct {
        QSize target;
        QSize image;
        QRect crop;
    } kCases[] = {
        {QSize(140, 140), QSize(280, 140), QRect(0, 0, 140, 140)},  // 2:1: the left half
        {QSize(140, 140), QSize(140, 280), QRect(0, 0, 140, 280)},  // taller: all of it
        {QSize(140, 140), QSize(640, 640), QRect(0, 0, 640, 640)},
        {QSize(140, 140), QSize(0, 10), QRect()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.image.width() << "x" << c.image.height());
        EXPECT_EQ(leftCropRect(c.target, c.image), c.crop);
    }
}

TEST(ThumbnailImage, ReadsABgraBuffer) {
    auto buffer = platform::PixelBuffer::create(4, 2);
    {
        // The lock's scope ends before imageOfBuffer reads the pixels.
        platform::PixelBuffer::ScopedLock lock(buffer);
        for (int y = 0; y < 2; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(lock.row(y));
            for (int x = 0; x < 4; ++x) {
                // On a little-endian machine 0xFFFF0000 is stored as the bytes 00 00 FF FF, which
                // is opaque red in B, G, R, A order.
                row[x] = x < 2 ? 0xFFFF0000u : 0xFF00FF00u;
            }
        }
    }
    const QImage image = imageOfBuffer(buffer);
    ASSERT_EQ(image.size(), QSize(4, 2));
    // The two samples differ in row and column, so swapped channels or mirrored columns would
    // show.
    EXPECT_EQ(image.pixelColor(0, 1), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(3, 0), QColor(Qt::green));
    EXPECT_TRUE(imageOfBuffer(nullptr).isNull());
}

}  // namespace
}  // namespace workspace
