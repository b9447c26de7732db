#pragma once
// Turns a still picture (a QImage of 24 or 32 bits per pixel, or a BGRA, RGBA or ARGB pixel
// buffer) into the renderer's 32-bit BGRA input, reading each row by its own stride. Other depths
// are refused.
// Thread rule: stateless; any thread.

#include <QImage>

#include "platform/PixelBuffer.h"

namespace viewer {

class StillImageConverter {
public:
    // The BGRA copy, written into reuse when it has the picture's size and nobody else holds it;
    // null for an empty picture or a depth other than 24 and 32 bits.
    static platform::PixelBufferRef toBgra(const QImage& image, platform::PixelBufferRef reuse);
    static platform::PixelBufferRef toBgra(const platform::PixelBufferRef& image,
                                           platform::PixelBufferRef reuse);
};

}  // namespace viewer
