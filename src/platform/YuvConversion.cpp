/*
 * Builds the 4x4 matrices that take YUV samples to RGB and back, and applies them to pixels on the
 * CPU. One helper supplies the luma weights and range scales, and both directions are derived from
 * those same numbers before the rows are packed column by column as floats. Copying a frame builds
 * its matrix once, then takes each pixel through plane lookup, matrix product, rounding and
 * clamping. No state is kept between calls.
 */
#include "platform/YuvConversion.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The weights of the matrix and the scale of the range: luma and chroma from samples s
// (fractions of 255) are Y' = ay s + by and C = ac s + bc.
struct Coefficients {
    // kr, kg and kb add up to 1, so a grey pixel's luma equals its grey level.
    double kr, kg, kb, ay, by, ac, bc;
};

Coefficients coefficients(YuvMatrix matrix, YuvRange range) {
    Coefficients c{};
    switch (matrix) {
        case YuvMatrix::BT709:
            c.kr = 0.2126;
            c.kb = 0.0722;
            break;
        case YuvMatrix::BT2020:
            c.kr = 0.2627;
            c.kb = 0.0593;
            break;
        case YuvMatrix::SMPTE240M:
            c.kr = 0.212;
            c.kb = 0.087;
            break;
        case YuvMatrix::FCC:
            c.kr = 0.30;
            c.kb = 0.11;
            break;
        case YuvMatrix::BT601:
        // A matrix value without a case of its own is treated as BT601.
        default:
            c.kr = 0.299;
            c.kb = 0.114;
            break;
    }
    c.kg = 1.0 - c.kr - c.kb;
    const bool full = range == YuvRange::Full;
    // Limited range puts black at 16 and white at 235: s = 16/255 gives 16/219 - 16/219 = 0, and s
    // = 235/255 gives 219/219 = 1. Chroma is centred on 128 in both ranges, which is what bc takes
    // away.
    c.ay = full ? 1.0 : 255.0 / 219.0;
    c.by = full ? 0.0 : -16.0 / 219.0;
    c.ac = full ? 1.0 : 255.0 / 224.0;
    c.bc = -128.0 / (full ? 255.0 : 224.0);
    return c;
}

// Three rows of (x, y, z, offset) as a column-major 4 x 4 matrix.
YuvConversion::Matrix fromRows(const double (&rows)[3][4]) {
    YuvConversion::Matrix out{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 3; ++row) {
            out.m[column * 4 + row] = static_cast<float>(rows[row][column]);
        }
    }
    // The bottom row must be 0 0 0 1, or multiply() would lose the offset of its left matrix.
    out.m[15] = 1.0f;
    return out;
}

}  // namespace

YuvConversion::Matrix YuvConversion::toRgb(YuvMatrix matrix, YuvRange range) {
    const auto [kr, kg, kb, ay, by, ac, bc] = coefficients(matrix, range);
    const double rv = 2.0 * (1.0 - kr);
    const double bu = 2.0 * (1.0 - kb);
    // The green weights come from solving Y' = kr r + kg g + kb b for g. For BT709, gu = -2 *
    // 0.0722 * 0.9278 / 0.7152, about -0.187.
    const double gu = -2.0 * kb * (1.0 - kb) / kg;
    const double gv = -2.0 * kr * (1.0 - kr) / kg;
    // Rows r, g, b; columns y, u, v, offset.
    const double rows[3][4] = {
        {ay, 0.0, rv * ac, by + rv * bc},
        {ay, gu * ac, gv * ac, by + (gu + gv) * bc},
        {ay, bu * ac, 0.0, by + bu * bc},
    };
    return fromRows(rows);
}

YuvConversion::Matrix YuvConversion::fromRgb(YuvMatrix matrix, YuvRange range) {
    // Samples from luma and chroma: s = (Y' - by) / ay, s = (C - bc) / ac.
    const auto [kr, kg, kb, ay, by, ac, bc] = coefficients(matrix, range);
    // Scales b - Y' so that pure blue lands on 0.5, since (1 - kb) * cu = 0.5; cv does the same
    // for red.
    const double cu = 1.0 / (2.0 * (1.0 - kb));
    const double cv = 1.0 / (2.0 * (1.0 - kr));
    // Rows y, u, v; columns r, g, b, offset.
    const double rows[3][4] = {
        {kr / ay, kg / ay, kb / ay, -by / ay},
        {-kr * cu / ac, -kg * cu / ac, (1.0 - kb) * cu / ac, -bc / ac},
        {(1.0 - kr) * cv / ac, -kg * cv / ac, -kb * cv / ac, -bc / ac},
    };
    return fromRows(rows);
}

// The product applies b first and a second.
YuvConversion::Matrix YuvConversion::multiply(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += static_cast<double>(a.m[k * 4 + row]) * b.m[column * 4 + k];
            }
            out.m[column * 4 + row] = static_cast<float>(sum);
        }
    }
    return out;
}

void YuvConversion::pixel(const Matrix& matrix, uint8_t y, uint8_t u, uint8_t v, uint8_t* rgb) {
    const float s[3] = {y / 255.0f, u / 255.0f, v / 255.0f};
    for (int row = 0; row < 3; ++row) {
        const float value = matrix.m[row] * s[0] + matrix.m[4 + row] * s[1] +
                            matrix.m[8 + row] * s[2] + matrix.m[12 + row];
        // Valid samples can still leave the range: limited-range y = 255 with neutral chroma comes
        // to 278 and is cut to 255.
        rgb[row] = static_cast<uint8_t>(std::clamp(std::lround(value * 255.0f), 0L, 255L));
    }
}

void YuvConversion::pixelAt(const PixelBuffer& frame, const Matrix& matrix, int x, int y,
                            uint8_t* rgb) {
    const uint8_t luma = frame.planeBaseAddress(
        0)[static_cast<size_t>(y) * frame.bytesPerRowOfPlane(0) + static_cast<size_t>(x)];
    // One chroma sample covers 2 x 2 pixels: (2, 4) and (3, 5) both read sample (1, 2). Plane 2 is
    // read at plane 1's offset, so the two must share a row length.
    const size_t chroma =
        static_cast<size_t>(y / 2) * frame.bytesPerRowOfPlane(1) + static_cast<size_t>(x / 2);
    pixel(matrix, luma, frame.planeBaseAddress(1)[chroma], frame.planeBaseAddress(2)[chroma], rgb);
}

// Refuses before writing anything. The stride must be at least 4 * width; bytes beyond the width
// stay as they were.
bool YuvConversion::toBgra(const PixelBuffer& frame, uint8_t* bgra, size_t stride) {
    if (!frame.isPlanar() || frame.baseAddress() == nullptr || bgra == nullptr) {
        return false;
    }
    const Matrix matrix = toRgb(frame.yuvMatrix(), frame.yuvRange());
    for (int y = 0; y < frame.height(); ++y) {
        uint8_t* out = bgra + static_cast<size_t>(y) * stride;
        for (int x = 0; x < frame.width(); ++x) {
            uint8_t rgb[3];
            pixelAt(frame, matrix, x, y, rgb);
            out[4 * x] = rgb[2];
            out[4 * x + 1] = rgb[1];
            out[4 * x + 2] = rgb[0];
            out[4 * x + 3] = 255;
        }
    }
    return true;
}

}  // namespace platform
