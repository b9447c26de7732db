#pragma once
// Reading a 1920 x 960 stitch of two 960-pixel lens clips that show the fixtures' centred index
// picture: which frame of each clip went into each frame of the stitch.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/media/VideoFrameReader.h"

namespace stitchtest {

inline constexpr int kStitchWidth = 1920;
inline constexpr int kStitchHeight = 960;
// Where the centred index blocks of a 960-pixel lens land in a 1920 x 960 stitch: lens A's
// around the picture's middle, lens B's around its left and right edge; about 50 x 48 pixels
// a block (measured on the export).
inline constexpr double kBlockPitchX = 50.5;
inline constexpr double kBlockPitchY = 48.0;
inline constexpr int kLensCentreX[2] = {kStitchWidth / 2, 0};

// The 16-bit index of a lens in a stitched frame; nothing when a block is neither clearly
// black nor clearly white.
inline std::optional<int> stitchedIndex(const platform::PixelBufferRef& frame, int lens) {
    platform::PixelBuffer::ScopedLock lock(frame);
    const auto grey = [&](int x, int y) {
        const int wrapped = ((x % kStitchWidth) + kStitchWidth) % kStitchWidth;
        return lock.row(y)[4 * wrapped + 1];
    };
    int index = 0;
    for (int bit = 0; bit < 16; ++bit) {
        const int cx = kLensCentreX[lens] + static_cast<int>((bit % 8 - 3.5) * kBlockPitchX);
        const int cy = kStitchHeight / 2 + static_cast<int>((bit / 8 - 0.5) * kBlockPitchY);
        int sum = 0;
        int n = 0;
        for (int y = cy - 5; y <= cy + 5; ++y) {
            for (int x = cx - 5; x <= cx + 5; ++x) {
                sum += grey(x, y);
                ++n;
            }
        }
        const int mean = sum / n;
        if (mean > 80 && mean < 176) {
            return std::nullopt;
        }
        index |= mean >= 176 ? 1 << bit : 0;
    }
    return index;
}

// Each frame's (lens A, lens B) index, -1 where it cannot be read; empty when the file cannot
// be read or is not 1920 x 960.
inline std::vector<std::pair<int, int>> stitchedIndices(const std::string& path) {
    std::vector<std::pair<int, int>> out;
    platform::media::VideoFrameReader reader;
    if (!reader.open(path).ok()) {
        return out;
    }
    while (auto frame = reader.nextFrame()) {
        if (frame->buffer->width() != kStitchWidth || frame->buffer->height() != kStitchHeight) {
            return {};
        }
        out.emplace_back(stitchedIndex(frame->buffer, 0).value_or(-1),
                         stitchedIndex(frame->buffer, 1).value_or(-1));
    }
    return out;
}

}  // namespace stitchtest
