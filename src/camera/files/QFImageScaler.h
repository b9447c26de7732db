#pragma once
// Draws a whole BGRA picture into a new one of another size by area averaging (each target
// pixel is the mean of the source pixels it covers), which is what a thumbnail needs.
// Thread rule: stateless; the source must not be written while it is read.

#include "platform/PixelBuffer.h"

class QFImageScaler {
public:
    // Null for a null source or a non-positive target size.
    static platform::PixelBufferRef scaled(const platform::PixelBufferRef& source, int width,
                                           int height);
};
