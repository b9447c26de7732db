/*
 * Makes small two-colour JPEGs in memory with TurboJPEG, moves bytes to and from files, and reads
 * single pixels of a decoded picture. A test encodes known colours, lets the code under test
 * decode them, then compares pixel with the expected colour through near, whose tolerance absorbs
 * the JPEG loss.
 */
#include "camera/files/TestImages.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include <turbojpeg.h>

namespace testimages {

std::vector<uint8_t> makeJpeg(int width, int height, uint8_t r1, uint8_t g1, uint8_t b1,
                              uint8_t r2, uint8_t g2, uint8_t b2) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // Integer division gives an odd middle column to the right: width 5 has 2 left and 3
            // right columns.
            const bool left = x < width / 2;
            p[0] = left ? r1 : r2;
            p[1] = left ? g1 : g2;
            p[2] = left ? b1 : b2;
        }
    }
    tjhandle tj = tjInitCompress();
    // Null lets TurboJPEG allocate the output, which is why tjFree releases it.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> jpeg;
    // Pitch 0 means rows of width * 3 bytes. On failure the returned vector stays empty.
    if (tjCompress2(tj, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444, 90, 0) ==
        0) {
        jpeg.assign(out, out + size);
    }
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

std::string asString(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Rgb pixel(const platform::PixelBufferRef& image, int x, int y) {
    platform::PixelBuffer::ScopedLock lock(image);
    const uint8_t* p = lock.row(y) + static_cast<size_t>(x) * 4;
    // Pixels lie in memory as blue, green, red and a fourth byte, hence the reversed indexes.
    return {p[2], p[1], p[0]};
}

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

}  // namespace testimages
