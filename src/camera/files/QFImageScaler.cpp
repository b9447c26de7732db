/*
 * Resizes a picture in one pass over the target rows. Each target row adds up the source rows it
 * covers into per-column totals, then divides them by the covered area. Both buffers stay locked
 * until the return, and the target takes the source's pixel format, with four 8-bit channels
 * averaged separately.
 */
#include "camera/files/QFImageScaler.h"

#include <algorithm>
#include <cstdint>
#include <vector>

platform::PixelBufferRef QFImageScaler::scaled(const platform::PixelBufferRef& source, int width,
                                               int height) {
    if (!source || width <= 0 || height <= 0) {
        return nullptr;
    }
    platform::PixelBufferRef target =
        platform::PixelBuffer::create(width, height, source->pixelFormat());
    if (!target) {
        return nullptr;
    }
    const int sw = source->width();
    const int sh = source->height();
    platform::PixelBuffer::ScopedLock in(source);
    platform::PixelBuffer::ScopedLock out(target);

    // Column spans once, rows as they come; spans use 64-bit products so huge sizes cannot wrap.
    std::vector<int> x0(static_cast<size_t>(width));
    std::vector<int> x1(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        x0[x] = static_cast<int>(static_cast<int64_t>(x) * sw / width);
        // Spans are half-open and meet without gaps: 10 columns to 4 gives 0-2, 2-5, 5-7 and 7-10.
        // When enlarging, a span can come out empty (2 to 4: x = 0 gives 0-0), so it is widened to
        // one column, which also keeps the area below from being zero.
        x1[x] = std::max(x0[x] + 1, static_cast<int>(static_cast<int64_t>(x + 1) * sw / width));
    }
    std::vector<uint64_t> sums(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        const int y0 = static_cast<int>(static_cast<int64_t>(y) * sh / height);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(y + 1) * sh / height));
        // The totals are reused for every target row and must start from zero.
        std::fill(sums.begin(), sums.end(), 0);
        for (int sy = y0; sy < y1; ++sy) {
            const uint8_t* row = in.row(sy);
            for (int x = 0; x < width; ++x) {
                uint64_t* s = &sums[static_cast<size_t>(x) * 4];
                for (int sx = x0[x]; sx < x1[x]; ++sx) {
                    const uint8_t* p = row + static_cast<size_t>(sx) * 4;
                    s[0] += p[0];
                    s[1] += p[1];
                    s[2] += p[2];
                    s[3] += p[3];
                }
            }
        }
        uint8_t* dst = out.row(y);
        for (int x = 0; x < width; ++x) {
            const uint64_t area = static_cast<uint64_t>(x1[x] - x0[x]) * (y1 - y0);
            const uint64_t* s = &sums[static_cast<size_t>(x) * 4];
            for (int c = 0; c < 4; ++c) {
                // Half the area is added to round to nearest: a sum of 7 over 2 pixels gives 4,
                // not 3. The mean cannot pass 255, so the cast loses nothing.
                dst[static_cast<size_t>(x) * 4 + c] = static_cast<uint8_t>((s[c] + area / 2) / area);
            }
        }
    }
    return target;
}
