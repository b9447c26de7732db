/*
 * Turns a locked BGRA buffer into an image of its own and cuts previews out of images. A crop
 * function picks the source rectangle from the target's shape, and drawRegion stretches that
 * rectangle over the whole target, so the rectangle alone decides whether proportions are kept.
 * Empty sizes give a null rectangle, which drawRegion turns into a null image.
 */
#include "workspace/ThumbnailImage.h"

#include <QPainter>

#include <cmath>

namespace workspace {

namespace {

struct Ratios {
    float hr;
    float wr;
};

Ratios ratiosOf(const QSize& target, const QSize& image) {
    return {static_cast<float>(target.height()) / static_cast<float>(image.height()),
            static_cast<float>(target.width()) / static_cast<float>(image.width())};
}

}  // namespace

QImage imageOfBuffer(const platform::PixelBufferRef& buffer) {
    if (!buffer || buffer->pixelFormat() != platform::PixelFormat::BGRA32) {
        return QImage();
    }
    // The QImage built on lock.data() only borrows the pixels. copy() detaches them while the lock
    // is still held, so the result outlives both the lock and the buffer.
    platform::PixelBuffer::ScopedLock lock(buffer);
    if (lock.data() == nullptr) {
        return QImage();
    }
    return QImage(lock.data(), buffer->width(), buffer->height(),
                  static_cast<qsizetype>(buffer->bytesPerRow()), QImage::Format_ARGB32)
        .copy();
}

QRect centredCropRect(const QSize& target, const QSize& image) {
    if (image.isEmpty() || target.isEmpty()) {
        return QRect();
    }
    const Ratios r = ratiosOf(target, image);
    int width = image.width();
    int height = image.height();
    // The larger ratio is the scale that covers the target, so the other dimension is cut. A
    // 100x100 target on a 400x200 image has hr 0.5 and wr 0.25: width becomes 200 and x 100.
    if (r.hr >= r.wr) {
        width = static_cast<int>(std::floor(static_cast<float>(target.width()) / r.hr));
    } else {
        height = static_cast<int>(std::floor(static_cast<float>(target.height()) / r.wr));
    }
    const int x = static_cast<int>(std::floor((image.width() - width) / 2.0));
    const int y = static_cast<int>(std::floor((image.height() - height) / 2.0));
    return QRect(x, y, width, height);
}

QRect leftCropRect(const QSize& target, const QSize& image) {
    if (image.isEmpty() || target.isEmpty()) {
        return QRect();
    }
    const Ratios r = ratiosOf(target, image);
    if (r.hr >= r.wr) {
        return QRect(0, 0, static_cast<int>(std::floor(static_cast<float>(target.width()) / r.hr)),
                     image.height());
    }
    return QRect(QPoint(0, 0), image);
}

QImage drawRegion(const QImage& image, const QRect& region, const QSize& target) {
    if (region.isEmpty() || target.isEmpty()) {
        return QImage();
    }
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    // A new QImage holds uninitialised pixels; Source mode overwrites them instead of blending
    // with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(QPoint(0, 0), target), image, region);
    return out;
}

}  // namespace workspace
