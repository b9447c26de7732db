/*
 * Finds how far one stereo recording lags behind another by comparing their loudness curves. align
 * reduces each input to one sum per block, slides the start of each curve along the other, and
 * lets the stronger peak decide which recording has the extra lead-in. Offsets are therefore in
 * blocks, not sample frames, and at most one of the returned pair is nonzero.
 */
#include "media/AudioAlignment.h"

#include <algorithm>
#include <cstdlib>

namespace media {

std::vector<int64_t> AudioAlignment::subsamplingInputSize(size_t sampleFrames,
                                                          const int16_t* samples) {
    // Integer division drops an incomplete last block, so an input shorter than one block gives an
    // empty curve.
    const size_t blocks = sampleFrames / kBlockFrames;
    std::vector<int64_t> curve;
    if (samples == nullptr) {
        return curve;
    }
    curve.reserve(blocks);
    const int16_t* p = samples;
    for (size_t block = 0; block < blocks; ++block) {
        int64_t sum = 0;
        // Samples are interleaved in pairs, so the pointer moves by two per frame.
        for (size_t i = 0; i < kBlockFrames; ++i, p += 2) {
            sum += std::abs(static_cast<int>(p[0])) + std::abs(static_cast<int>(p[1]));
        }
        curve.push_back(sum);
    }
    return curve;
}

std::vector<double> AudioAlignment::compareMaxIn1In2(size_t window, size_t lags,
                                                     const std::vector<int64_t>& x,
                                                     const std::vector<int64_t>& y) {
    std::vector<double> match;
    // The last lag reads y up to index window + lags - 2; a window of 4 with 4 lags needs 7
    // values.
    if (window == 0 || lags == 0 || x.size() < window || y.size() < window + lags - 1) {
        return match;
    }
    int64_t sx = 0;
    for (size_t k = 0; k < window; ++k) {
        sx += x[k];
    }
    const double meanX = static_cast<double>(sx) / static_cast<double>(window);
    match.resize(lags);
    for (size_t i = 0; i < lags; ++i) {
        int64_t sy = 0;
        double product = 0.0;
        for (size_t k = 0; k < window; ++k) {
            sy += y[i + k];
            product += static_cast<double>(x[k]) * static_cast<double>(y[i + k]);
        }
        const double meanY = static_cast<double>(sy) / static_cast<double>(window);
        // Dividing by both means stops a loud passage from winning on level alone. The floor of
        // 0.1 avoids division by zero on silence.
        match[i] = product / std::max(0.1, meanX * meanY);
    }
    return match;
}

int64_t AudioAlignment::searchIn1In2(size_t count, const std::vector<double>& r,
                                     const std::vector<double>& q) {
    if (r.empty() || q.empty()) {
        return 0;
    }
    auto peak = [count](const std::vector<double>& curve) {
        double best = 0.0;
        size_t index = 0;
        for (size_t i = 0; i < std::min(count, curve.size()); ++i) {
            // The strict comparison keeps the earliest of equal peaks, and an all-zero curve
            // yields index 0.
            if (curve[i] > best) {
                best = curve[i];
                index = i;
            }
        }
        return std::make_pair(best, index);
    };
    const auto [rBest, rIndex] = peak(r);
    const auto [qBest, qIndex] = peak(q);
    // The sign tells which curve won: positive for q, negative or zero for r, which also wins
    // ties.
    if (rBest < qBest) {
        return static_cast<int64_t>(qIndex);
    }
    return -static_cast<int64_t>(rIndex);
}

std::pair<int64_t, int64_t> AudioAlignment::align(size_t framesA, const int16_t* a,
                                                  size_t framesB, const int16_t* b) {
    if (framesA == 0 || framesB == 0) {
        return {0, 0};
    }
    const auto curveA = subsamplingInputSize(framesA, a);
    const auto curveB = subsamplingInputSize(framesB, b);
    if (curveA.empty() || curveB.empty()) {
        return {0, 0};
    }
    // Half the shorter curve leaves room for every lag: 100 and 81 blocks give 40, which needs 79
    // values.
    const size_t window = std::min(curveA.size(), curveB.size()) / 2;
    const auto r = compareMaxIn1In2(window, window, curveA, curveB);
    const auto q = compareMaxIn1In2(window, window, curveB, curveA);
    if (r.empty() || q.empty()) {
        return {0, 0};
    }
    const int64_t c = searchIn1In2(window, r, q);
    // If the start of a matches b from block 5 on, r wins, c is -5 and the result is {0, 5}.
    if (c < 0) {
        return {0, -c};
    }
    return {c, 0};
}

}  // namespace media
