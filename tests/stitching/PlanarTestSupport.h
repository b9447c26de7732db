#pragma once
// The planes of the CPU stitch against the passes' read-back as the export converts it, for the
// equivalence tests: the encoder's planes of a BGRA picture, a planar frame's planes and BGRA
// form, and the comparison within a tolerance with the first sample out of it named.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/YuvConversion.h"

namespace stitching::planartest {

struct Planes {
    std::vector<uint8_t> y;
    std::vector<uint8_t> u;
    std::vector<uint8_t> v;
};

// The planes an export hands its encoder for a read-back: BT.709, limited range, each chroma
// sample from the mean colour of the four pixels it covers.
inline Planes encoderPlanes(const std::vector<uint8_t>& bgra, int width, int height) {
    const platform::YuvConversion::Matrix m =
        platform::YuvConversion::fromRgb(platform::YuvMatrix::BT709, platform::YuvRange::Limited);
    const auto code = [&m](int row, const float* rgb) {
        const float v =
            m.m[row] * rgb[0] + m.m[4 + row] * rgb[1] + m.m[8 + row] * rgb[2] + m.m[12 + row];
        return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
    };
    const auto colour = [&bgra, width](int x, int y, float* rgb) {
        const size_t at = (static_cast<size_t>(y) * width + x) * 4;
        rgb[0] = bgra[at + 2] / 255.0f;
        rgb[1] = bgra[at + 1] / 255.0f;
        rgb[2] = bgra[at] / 255.0f;
    };
    Planes p;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float rgb[3];
            colour(x, y, rgb);
            p.y.push_back(code(0, rgb));
        }
    }
    for (int j = 0; j < height / 2; ++j) {
        for (int i = 0; i < width / 2; ++i) {
            float mean[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                float rgb[3];
                colour(2 * i + k % 2, 2 * j + k / 2, rgb);
                for (int c = 0; c < 3; ++c) {
                    mean[c] += rgb[c] / 4.0f;
                }
            }
            p.u.push_back(code(1, mean));
            p.v.push_back(code(2, mean));
        }
    }
    return p;
}

inline Planes planesOf(const platform::PixelBufferRef& buffer) {
    Planes p;
    platform::PixelBuffer::ScopedLock lock(buffer);
    std::vector<uint8_t>* out[3] = {&p.y, &p.u, &p.v};
    for (int plane = 0; plane < 3; ++plane) {
        for (int y = 0; y < buffer->heightOfPlane(plane); ++y) {
            const uint8_t* row =
                buffer->planeBaseAddress(plane) + y * buffer->bytesPerRowOfPlane(plane);
            out[plane]->insert(out[plane]->end(), row, row + buffer->widthOfPlane(plane));
        }
    }
    return p;
}

struct PlaneDifference {
    int worst = 0;
    size_t overOne = 0;
    std::string firstOverOne;
};

inline PlaneDifference comparePlane(const char* name, const std::vector<uint8_t>& expected,
                                    const std::vector<uint8_t>& actual, int width) {
    PlaneDifference d;
    EXPECT_EQ(expected.size(), actual.size()) << name;
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        const int difference = std::abs(int(expected[i]) - int(actual[i]));
        if (difference > 1 && d.overOne++ == 0) {
            d.firstOverOne = std::string(name) + " first more than a level apart at " +
                             std::to_string(i % width) + ", " + std::to_string(i / width) + ": " +
                             std::to_string(expected[i]) + " from the passes, " +
                             std::to_string(actual[i]) + " from the CPU stitch";
        }
        d.worst = std::max(d.worst, difference);
    }
    return d;
}

// The form of a planar frame that an export's passes take (its BGRA conversion).
inline platform::PixelBufferRef bgraOf(const platform::PixelBufferRef& planes) {
    platform::PixelBufferRef bgra =
        platform::PixelBuffer::create(planes->width(), planes->height());
    platform::PixelBuffer::ScopedLock from(planes);
    platform::PixelBuffer::ScopedLock to(bgra);
    EXPECT_TRUE(platform::YuvConversion::toBgra(*planes, to.data(), bgra->bytesPerRow()));
    return bgra;
}

// Each plane within `levels` (two), at most one sample in `in` more than a level apart.
inline void expectWithin(const Planes& expected, const Planes& actual, int width, size_t in = 500,
                         int levels = 2) {
    const PlaneDifference d[3] = {comparePlane("Y", expected.y, actual.y, width),
                                  comparePlane("U", expected.u, actual.u, width / 2),
                                  comparePlane("V", expected.v, actual.v, width / 2)};
    const size_t sizes[3] = {actual.y.size(), actual.u.size(), actual.v.size()};
    for (int plane = 0; plane < 3; ++plane) {
        EXPECT_LE(d[plane].worst, levels) << d[plane].firstOverOne;
        EXPECT_LE(d[plane].overOne, sizes[plane] / in) << d[plane].firstOverOne;
    }
}

// Whether every plane is within the tolerance of expectWithin.
inline bool within(const Planes& expected, const Planes& actual, int width, size_t in = 500) {
    const PlaneDifference d[3] = {comparePlane("Y", expected.y, actual.y, width),
                                  comparePlane("U", expected.u, actual.u, width / 2),
                                  comparePlane("V", expected.v, actual.v, width / 2)};
    const size_t sizes[3] = {actual.y.size(), actual.u.size(), actual.v.size()};
    for (int plane = 0; plane < 3; ++plane) {
        if (d[plane].worst > 2 || d[plane].overOne > sizes[plane] / in) {
            return false;
        }
    }
    return true;
}

}  // namespace stitching::planartest
