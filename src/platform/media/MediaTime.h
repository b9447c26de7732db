#pragma once
// A point or length of media time as a rational: value ticks of 1/timescale second.
// A timescale of 0 marks an invalid time (nothing known). Sums and differences are exact in
// the least common multiple of the two timescales (rounded to the finer one only when that
// multiple exceeds 32 bits); comparisons are always exact.
// Thread rule: a value type.

#include <cstdint>

namespace platform::media {

struct MediaTime {
    int64_t value = 0;
    int32_t timescale = 0;

    static constexpr MediaTime invalid() { return {}; }
    static constexpr MediaTime zero() { return {0, 1}; }
    static MediaTime fromSeconds(double seconds, int32_t timescale = 1000000);

    constexpr bool isValid() const { return timescale > 0; }
    double seconds() const {
        return isValid() ? static_cast<double>(value) / static_cast<double>(timescale) : 0.0;
    }
    // The same time in another timescale, rounded to the nearest tick.
    MediaTime convertedTo(int32_t newTimescale) const;

    friend MediaTime operator+(MediaTime a, MediaTime b);
    friend MediaTime operator-(MediaTime a, MediaTime b);
    // Compares exactly, whatever the timescales; invalid times order before valid ones.
    friend int compare(MediaTime a, MediaTime b);
    friend bool operator==(MediaTime a, MediaTime b) { return compare(a, b) == 0; }
    friend bool operator<(MediaTime a, MediaTime b) { return compare(a, b) < 0; }
    friend bool operator<=(MediaTime a, MediaTime b) { return compare(a, b) <= 0; }
    friend bool operator>(MediaTime a, MediaTime b) { return compare(a, b) > 0; }
    friend bool operator>=(MediaTime a, MediaTime b) { return compare(a, b) >= 0; }
};

}  // namespace platform::media
