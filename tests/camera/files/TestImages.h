#pragma once
// Pictures made by the tests: JPEGs of known colours, and a look at a decoded pixel.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PixelBuffer.h"

namespace testimages {

// A width x height JPEG, left half (r1, g1, b1), right half (r2, g2, b2).
std::vector<uint8_t> makeJpeg(int width, int height, uint8_t r1, uint8_t g1, uint8_t b1,
                              uint8_t r2, uint8_t g2, uint8_t b2);
inline std::vector<uint8_t> makeJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    return makeJpeg(width, height, r, g, b, r, g, b);
}
std::string asString(const std::vector<uint8_t>& bytes);
bool writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

struct Rgb {
    int r, g, b;
};
Rgb pixel(const platform::PixelBufferRef& image, int x, int y);
// True when each channel lies within tolerance.
bool near(Rgb a, Rgb b, int tolerance = 12);

}  // namespace testimages
