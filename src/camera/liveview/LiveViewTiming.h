#pragma once
// The live-view client's waits between stream starts in one place. A start that fails (no
// connection, a refused status, a stream that ends before its first part) waits before the next
// try, from the first wait doubling up to the longest; a delivered part starts over from the
// first. Tests shrink every wait by one factor (scaled), which keeps their proportions.
// Value type.

struct LiveViewTiming {
    long firstRetryMs = 100;
    long longestRetryMs = 2000;

    // Every duration multiplied by factor (at least 1 ms each).
    static LiveViewTiming scaled(double factor) {
        LiveViewTiming t;
        auto scale = [factor](long ms) {
            const long v = static_cast<long>(static_cast<double>(ms) * factor);
            return v < 1 ? 1L : v;
        };
        t.firstRetryMs = scale(t.firstRetryMs);
        t.longestRetryMs = scale(t.longestRetryMs);
        return t;
    }
};
