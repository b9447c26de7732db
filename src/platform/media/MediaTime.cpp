/*
 * Does the arithmetic of rational media times: conversion between timescales, sums, differences
 * and ordering. Sums bring both operands to a common scale through convertedTo, and an invalid
 * operand makes the result invalid instead of counting as zero.
 */
#include "platform/media/MediaTime.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace platform::media {

// Rounds to the nearest tick, halves away from zero. NaN and infinity are turned away because
// llround has no defined result for them.
MediaTime MediaTime::fromSeconds(double seconds, int32_t timescale) {
    if (timescale <= 0 || !std::isfinite(seconds)) {
        return invalid();
    }
    return {static_cast<int64_t>(std::llround(seconds * timescale)), timescale};
}

MediaTime MediaTime::convertedTo(int32_t newTimescale) const {
    if (!isValid() || newTimescale <= 0) {
        return invalid();
    }
    if (newTimescale == timescale) {
        return *this;
    }
    // 1001/30000 in timescale 600 is 20.02 ticks and becomes 20. The pass flag keeps the extreme
    // int64 values unscaled.
    return {av_rescale_rnd(value, newTimescale, timescale,
                           static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX)),
            newTimescale};
}

namespace {
// The least common multiple keeps sums exact; when it does not fit, the finer scale rounds.
int32_t commonScale(int32_t a, int32_t b) {
    // Dividing first keeps the product small: 30000 and 48000 share 6000, so 5 * 48000 = 240000.
    const int64_t lcm = static_cast<int64_t>(a) / std::gcd(a, b) * b;
    if (lcm <= std::numeric_limits<int32_t>::max()) {
        return static_cast<int32_t>(lcm);
    }
    return a >= b ? a : b;
}
}  // namespace

MediaTime operator+(MediaTime a, MediaTime b) {
    if (!a.isValid() || !b.isValid()) {
        return MediaTime::invalid();
    }
    if (a.timescale == b.timescale) {
        return {a.value + b.value, a.timescale};
    }
    const int32_t s = commonScale(a.timescale, b.timescale);
    return {a.convertedTo(s).value + b.convertedTo(s).value, s};
}

MediaTime operator-(MediaTime a, MediaTime b) {
    if (!b.isValid()) {
        return MediaTime::invalid();
    }
    return a + MediaTime{-b.value, b.timescale};
}

int compare(MediaTime a, MediaTime b) {
    if (!a.isValid() || !b.isValid()) {
        // Two invalid times compare equal; one invalid time sorts below any valid one, negative
        // values included.
        return (a.isValid() ? 1 : 0) - (b.isValid() ? 1 : 0);
    }
    return av_compare_ts(a.value, AVRational{1, a.timescale}, b.value, AVRational{1, b.timescale});
}

}  // namespace platform::media
