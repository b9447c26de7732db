#pragma once
// The item time of a playing movie as a function of the host's steady clock: a rate (0 paused,
// 1 normal speed) and an anchor pairing one host instant with one item time. Setting the rate
// or the time re-anchors at that instant, so the time never jumps on a rate change.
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
    double rate() const;

    void setRate(double rate, Clock::time_point host = Clock::now());
    void setTime(double seconds, Clock::time_point host = Clock::now());
    // Stops at a time: rate 0, time fixed.
    void stopAt(double seconds);

private:
    mutable std::mutex mutex_;  // guards the three fields below
    Clock::time_point anchorHost_{};
    double anchorSeconds_ = 0;
    double rate_ = 0;
};

}  // namespace platform::media
