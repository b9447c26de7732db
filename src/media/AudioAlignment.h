#pragma once
// Finds how far apart two clips of one scene were started, from their sound: loudness curves of
// 1/30 s blocks of 16-bit stereo at 44.1 kHz, a normalised match curve per lag in both
// directions, and the stronger peak. Offsets come out in blocks, applied as frames.
// Thread rule: stateless; any thread.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace media {

class AudioAlignment {
public:
    static constexpr size_t kBlockFrames = 1470;  // 1/30 s at 44.1 kHz

    // Sum of |left| + |right| over each whole block of interleaved stereo sample frames.
    static std::vector<int64_t> subsamplingInputSize(size_t sampleFrames, const int16_t* samples);

    // For each lag i < lags: sum X[k]·Y[i+k] over k < window, over the product of the means.
    // Empty when Y is too short for the window and lags.
    static std::vector<double> compareMaxIn1In2(size_t window, size_t lags,
                                                const std::vector<int64_t>& x,
                                                const std::vector<int64_t>& y);

    // The lag of the stronger peak: positive when slot 0 should start later (q's peak wins),
    // negative (minus r's peak) otherwise; ties go to r.
    static int64_t searchIn1In2(size_t count, const std::vector<double>& r,
                                const std::vector<double>& q);

    // The start offsets of slot 0 and slot 1 in frames, at most one of them non-zero.
    static std::pair<int64_t, int64_t> align(size_t framesA, const int16_t* a, size_t framesB,
                                             const int16_t* b);
};

}  // namespace media
