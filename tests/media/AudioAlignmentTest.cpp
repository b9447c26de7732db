/*
 * Checks how the time offset between two recordings of the same sounds is found from their
 * loudness. Whole interleaved stereo clips go through align, while other tests call the loudness
 * curve, the match score per lag and the peak choice on their own with small hand-made curves. The
 * clips are synthetic, so the expected offsets are exact numbers of 1470-frame blocks.
 */
#include "media/AudioAlignment.h"

#include <gtest/gtest.h>

#include <random>

namespace media {
namespace {

// Stereo noise with loud bursts at the given block positions, shifted by a delay in blocks.
std::vector<int16_t> burstsClip(size_t blocks, size_t delayBlocks, uint32_t seed) {
    std::vector<int16_t> samples(blocks * AudioAlignment::kBlockFrames * 2);
    std::mt19937 noise(seed);
    std::uniform_int_distribution<int> quiet(-200, 200);
    for (auto& s : samples) {
        s = static_cast<int16_t>(quiet(noise));
    }
    // An irregular pattern of bursts, identical in both clips apart from the delay.
    const size_t bursts[] = {40, 95, 170, 260, 300, 410, 520, 600, 777, 850, 990, 1110};
    for (size_t at : bursts) {
        // A burst pushed past the end of the clip is dropped by the block < blocks test. With 1200
        // blocks and a delay of 45 the last one lands on block 1155 and still fits.
        const size_t block = at + delayBlocks;
        for (size_t i = 0; i < AudioAlignment::kBlockFrames * 2 && block < blocks; ++i) {
            // The channels get opposite signs, so a signed sum over the block would cancel to
            // zero. Summed as absolute values the block gives 2940 * 20000, against at most 2940 *
            // 200 for the noise.
            samples[block * AudioAlignment::kBlockFrames * 2 + i] = (i % 2 ? 20000 : -20000);
        }
    }
    return samples;
}

TEST(AudioAlignment, LoudnessCurveCountsWholeBlocksOnly) {
    std::vector<int16_t> samples(44100 * 2, -3);
    samples[0] = -32768;  // |INT16_MIN| must not overflow
    // 44099 is 29 * 1470 + 1469, one frame short of a thirtieth block, and the partial block is
    // dropped.
    EXPECT_EQ(AudioAlignment::subsamplingInputSize(44099, samples.data()).size(), 29u);
    const auto curve = AudioAlignment::subsamplingInputSize(44100, samples.data());
    ASSERT_EQ(curve.size(), 30u);
    EXPECT_EQ(curve[0], 32768 + 3 * (2 * 1470 - 1));
    EXPECT_EQ(curve[1], 3 * 2 * 1470);
    EXPECT_TRUE(AudioAlignment::subsamplingInputSize(1469, samples.data()).empty());
}

TEST(AudioAlignment, PeakChoiceAndTies) {
    const struct {
        const char* name;
        std::vector<double> r, q;
        // A peak in q gives its lag as it is and a peak in r gives it negated. 0 is also the
        // answer when no peak can be used.
        int64_t expected;
    } kCases[] = {
        {"q stronger at lag 60", std::vector<double>(100, 1.0), [] {
             std::vector<double> q(100, 0.5);
             q[60] = 9.0;
             return q;
         }(), 60},
        {"r stronger at lag 7", [] {
             std::vector<double> r(100, 0.5);
             r[7] = 3.0;
             return r;
         }(), std::vector<double>(100, 1.0), -7},
        {"tie goes to r", [] {
             std::vector<double> r(10, 0.0);
             r[4] = 2.0;
             return r;
         }(), [] {
             std::vector<double> q(10, 0.0);
             q[6] = 2.0;
             return q;
         }(), -4},
        {"nothing above zero", std::vector<double>(10, 0.0), std::vector<double>(10, -1.0), 0},
        {"missing curve", {}, std::vector<double>(10, 1.0), 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AudioAlignment::searchIn1In2(c.r.size(), c.r, c.q), c.expected);
    }
}

TEST(AudioAlignment, MatchCurveNeedsEnoughOfTheSecondCurve) {
    const std::vector<int64_t> x = {1, 2, 3, 4};
    // Four values at two lags reach index 3 + 1 = 4 of the second curve, so four entries are too
    // few and five just suffice.
    EXPECT_TRUE(AudioAlignment::compareMaxIn1In2(4, 2, x, x).empty());
    const std::vector<int64_t> y = {1, 2, 3, 4, 5};
    const auto match = AudioAlignment::compareMaxIn1In2(4, 2, x, y);
    ASSERT_EQ(match.size(), 2u);
    // lag 0: (1+4+9+16) / (2.5 * 2.5)
    EXPECT_DOUBLE_EQ(match[0], 30.0 / 6.25);
    // A silent pair divides by the floor of 0.1, not by zero.
    const std::vector<int64_t> silent(9, 0);
    EXPECT_DOUBLE_EQ(AudioAlignment::compareMaxIn1In2(4, 4, silent, silent)[3], 0.0);
}

TEST(AudioAlignment, FindsTheDelayOfEitherClip) {
    const size_t blocks = 1200;  // 40 s
    const struct {
        size_t delayA, delayB;
        std::pair<int64_t, int64_t> expected;
    } kCases[] = {{0, 45, {0, 45}}, {30, 0, {30, 0}}, {0, 0, {0, 0}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.delayA) + "/" + std::to_string(c.delayB));
        // Slot 0 hears the bursts delayA blocks late; slot 1 delayB blocks late. The clip that
        // started earlier needs the start offset.
        const auto a = burstsClip(blocks, c.delayA, 1);
        // Different seeds keep the noise of the two clips unrelated, so the shared burst pattern
        // alone carries the delay.
        const auto b = burstsClip(blocks, c.delayB, 2);
        const auto result = AudioAlignment::align(a.size() / 2, a.data(), b.size() / 2, b.data());
        EXPECT_EQ(result, c.expected);
    }
}

TEST(AudioAlignment, NoSoundGivesNoOffsets) {
    const std::vector<int16_t> some(1470 * 2 * 10, 100);
    EXPECT_EQ(AudioAlignment::align(0, nullptr, some.size() / 2, some.data()),
              (std::pair<int64_t, int64_t>{0, 0}));
    // 1000 frames do not fill one 1470-frame block, so this clip has an empty curve and ends like
    // the absent one above.
    EXPECT_EQ(AudioAlignment::align(1000, some.data(), some.size() / 2, some.data()),
              (std::pair<int64_t, int64_t>{0, 0}));
}

}  // namespace
}  // namespace media
