/*
 * Copies a picture into a BGRA pixel buffer, recycling the caller's old buffer where possible.
 * Both overloads check the source, get a destination from target() and fill it under a lock;
 * QImage sources go through QPainter, pixel buffers through a per-byte channel shuffle.
 */
#include "viewer/StillImageConverter.h"

#include <QPainter>

namespace viewer {

namespace {

platform::PixelBufferRef target(int width, int height, platform::PixelBufferRef reuse) {
    // A count of 1 means this parameter is the sole holder, so callers must move their reference
    // in; a plain copy would force a new buffer each time.
    if (reuse && reuse.use_count() == 1 && reuse->width() == width && reuse->height() == height &&
        reuse->pixelFormat() == platform::PixelFormat::BGRA32) {
        return reuse;
    }
    return platform::PixelBuffer::create(width, height);
}

// Byte positions of blue, green, red and alpha in one source pixel.
struct ChannelOrder {
    int b, g, r, a;
};

// For ARGB the bytes lie A, R, G, B, so blue is read from 3 and alpha from 0. Formats not named
// here are read as BGRA.
ChannelOrder orderOf(platform::PixelFormat format) {
    switch (format) {
        case platform::PixelFormat::RGBA32:
            return {2, 1, 0, 3};
        case platform::PixelFormat::ARGB32:
            return {3, 2, 1, 0};
        case platform::PixelFormat::BGRA32:
        default:
            return {0, 1, 2, 3};
    }
}

}  // namespace

platform::PixelBufferRef StillImageConverter::toBgra(const QImage& image,
                                                     platform::PixelBufferRef reuse) {
    if (image.isNull() || (image.depth() != 24 && image.depth() != 32)) {
        return nullptr;
    }
    platform::PixelBufferRef out = target(image.width(), image.height(), std::move(reuse));
    if (!out) {
        return nullptr;
    }
    platform::PixelBuffer::ScopedLock lock(out);
    // Format_ARGB32 is B, G, R, A in memory on this little-endian machine; Qt converts from the
    // source's own format and stride, and a source without alpha gets 255.
    QImage wrapped(lock.data(), out->width(), out->height(),
                   static_cast<qsizetype>(out->bytesPerRow()), QImage::Format_ARGB32);
    QPainter painter(&wrapped);
    // Source mode replaces pixels, alpha included; the default mode would blend a translucent
    // picture with whatever a reused buffer still holds.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image);
    // The painter must finish before the lock on the memory it draws into is released.
    painter.end();
    return out;
}

platform::PixelBufferRef StillImageConverter::toBgra(const platform::PixelBufferRef& image,
                                                     platform::PixelBufferRef reuse) {
    if (!image || image->width() <= 0 || image->height() <= 0) {
        return nullptr;
    }
    platform::PixelBufferRef out = target(image->width(), image->height(), std::move(reuse));
    if (!out) {
        return nullptr;
    }
    const ChannelOrder o = orderOf(image->pixelFormat());
    platform::PixelBuffer::ScopedLock src(image);
    platform::PixelBuffer::ScopedLock dst(out);
    for (int y = 0; y < image->height(); ++y) {
        const uint8_t* s = src.row(y);
        uint8_t* d = dst.row(y);
        for (int x = 0; x < image->width(); ++x, s += 4, d += 4) {
            d[0] = s[o.b];
            d[1] = s[o.g];
            d[2] = s[o.r];
            d[3] = s[o.a];
        }
    }
    return out;
}

}  // namespace viewer
