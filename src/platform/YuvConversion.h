#pragma once
// The one statement of how a planar frame's YUV samples become RGB: the matrix the shaders use
// (samples and colours as fractions of 255) and the CPU forms built from it, for the few callers
// that need colours of a planar frame on the CPU (statistics at sample points, a BGRA copy).
// Thread rule: stateless; safe from any thread.

#include <cstddef>
#include <cstdint>

#include "platform/PixelBuffer.h"

namespace platform {

class YuvConversion {
public:
    // rgb = M * (y, u, v, 1): a column-major 4x4 matrix whose last column is the offset.
    struct Matrix {
        float m[16];
    };
    static Matrix toRgb(YuvMatrix matrix, YuvRange range);
    // The inverse: (y, u, v, 1) = M * (r, g, b, 1), in the same units.
    static Matrix fromRgb(YuvMatrix matrix, YuvRange range);
    // a * b, both column-major 4x4.
    static Matrix multiply(const Matrix& a, const Matrix& b);

    // One pixel, rounded and clamped to 0..255, as r, g, b.
    static void pixel(const Matrix& matrix, uint8_t y, uint8_t u, uint8_t v, uint8_t* rgb);
    // The pixel at (x, y) of a locked planar buffer (the chroma sample covering it).
    static void pixelAt(const PixelBuffer& frame, const Matrix& matrix, int x, int y, uint8_t* rgb);
    // The whole locked planar buffer as BGRA rows of stride bytes (alpha 255); false for a
    // buffer that is not planar or not locked.
    static bool toBgra(const PixelBuffer& frame, uint8_t* bgra, size_t stride);
};

}  // namespace platform
