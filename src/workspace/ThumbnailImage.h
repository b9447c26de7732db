#pragma once
// Turning the player's frames into the workspace's preview images: the BGRA buffer as a QImage,
// the source region of a centred or a left-aligned crop (ratios in single precision, sizes
// floored), and the drawing of a region into a whole target with low-quality scaling.
// Pure functions; callable from any thread (QImage is not a GUI object).

#include <QImage>
#include <QRect>
#include <QSize>

#include "platform/PixelBuffer.h"

namespace workspace {

// A copy of a BGRA buffer's pixels; null for no buffer or another format.
QImage imageOfBuffer(const platform::PixelBufferRef& buffer);
// The part of the image that fills the target when scaled, centred and cropped.
QRect centredCropRect(const QSize& target, const QSize& imageSize);
// The left part of the image of the target's shape when the image is wider, else all of it.
QRect leftCropRect(const QSize& target, const QSize& imageSize);
// The region drawn into the whole target (copy, full opacity); null for an empty region.
QImage drawRegion(const QImage& image, const QRect& region, const QSize& target);

}  // namespace workspace
