#pragma once
// The item time of a playing movie as a function of the host's steady clock: a rate (0 paused,
// 1 normal speed, negative backwards) and an anchor pairing one host instant with one item time.
// Setting the rate or the time re-anchors at that instant, so the time never jumps on a rate
// change. Times never go below 0: a backward run ends there, and the clock then reads as
// stopped (rate 0) at 0.
// Thread rule: thread-safe (the display link, the decoding threads and the controller read it).

#include <chrono>
#include <mutex>

namespace platform::media {

class PlaybackClock {
public:
    using Clock = std::chrono::steady_clock;

    // Item time in seconds at a host instant.
    double timeAt(Clock::time_point host) const;
    double now() const { return timeAt(Clock::now()); }
    // 0 once a backward run has reached the start.
    double rate() const { return rateAt(Clock::now()); }
    double rateAt(Clock::time_point host) const;

    void setRate(double rate, Clock::time_point host = Clock::now());
    // Negative times are taken as 0.
    void setTime(double seconds, Clock::time_point host = Clock::now());
    // Stops at a time: rate 0, time fixed.
    void stopAt(double seconds);

private:
    // The unclamped time of the anchor's line at a host instant; callers hold mutex_.
    double lineAt(Clock::time_point host) const;

    mutable std::mutex mutex_;  // guards the three fields below
    Clock::time_point anchorHost_{};
    double anchorSeconds_ = 0;
    double rate_ = 0;
};

}  // namespace platform::media
