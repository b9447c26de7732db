#pragma once
// The frames a trim range keeps, by the one rule that the copied picture, its motion samples and
// its sound all follow: from the frame nearest the range's start, as many frames as the range
// lasts, each rounded to the nearest whole frame (halves away from zero).
// Thread rule: a value type.

#include <cstdint>

namespace media {

struct TrimFrames {
    int64_t first = 0;
    int64_t count = 0;

    // Times in seconds; none (0, 0) without a finite positive rate and finite times.
    static TrimFrames ofRange(double start, double end, double fps);
};

}  // namespace media
