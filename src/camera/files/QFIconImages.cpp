/*
 * Builds each picture from solid rectangles in a four-byte-per-pixel buffer. The name is checked
 * before a buffer is made, so an unknown name allocates nothing. Shapes are painted back to front
 * with no blending, so a later rectangle replaces what lies under it.
 */
#include "camera/files/QFIconImages.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kSide = 128;

struct Colour {
    // The member order is the byte order in the buffer, so {40, 40, 220, 255} is an opaque red.
    uint8_t b, g, r, a;
};

// x1 and y1 are exclusive. Nothing is clipped, so callers must keep all four bounds within 0 to
// kSide.
void fillRect(const platform::PixelBuffer::ScopedLock& lock, int x0, int y0, int x1, int y1,
              Colour c) {
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = lock.row(y);
        for (int x = x0; x < x1; ++x) {
            uint8_t* p = row + static_cast<size_t>(x) * 4;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            p[3] = c.a;
        }
    }
}

}  // namespace

platform::PixelBufferRef QFIconImages::named(std::string_view name) {
    const bool folder = name == "GenericFolderIcon.icns";
    const bool document = name == "GenericDocumentIcon.icns";
    const bool problem = name == "ProblemReport.icns";
    if (!folder && !document && !problem) {
        return nullptr;
    }
    platform::PixelBufferRef image = platform::PixelBuffer::create(kSide, kSide);
    if (!image) {
        return nullptr;
    }
    platform::PixelBuffer::ScopedLock lock(image);
    // Must come first: the margins around the shapes are never painted again and stay transparent.
    fillRect(lock, 0, 0, kSide, kSide, {0, 0, 0, 0});
    if (folder) {
        fillRect(lock, 12, 28, 56, 40, {214, 168, 92, 255});
        fillRect(lock, 12, 38, 116, 104, {230, 186, 110, 255});
    } else {
        fillRect(lock, 28, 12, 100, 116, {250, 250, 250, 255});
        fillRect(lock, 28, 12, 100, 14, {160, 160, 160, 255});
        for (int line = 0; line < 6; ++line) {
            // The sixth line covers rows 94 to 97, still above the page's end at 116.
            fillRect(lock, 40, 34 + line * 12, 88, 38 + line * 12, {200, 200, 200, 255});
        }
        if (problem) {
            // A red cross over the page: the picture could not be made.
            for (int i = 0; i < 64; ++i) {
                // At i = 63 this square starts at 95, 95 and the other stroke's at 29, 95, so both
                // strokes stay on the page.
                fillRect(lock, 32 + i, 32 + i, 36 + i, 36 + i, {40, 40, 220, 255});
                fillRect(lock, 92 - i, 32 + i, 96 - i, 36 + i, {40, 40, 220, 255});
            }
        }
    }
    return image;
}
