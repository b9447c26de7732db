/*
 * Readers evaluate a straight line through the anchor and clamp it at 0, while writers replace the
 * anchor under the same mutex.
 */
#include "platform/media/PlaybackClock.h"

#include <algorithm>

namespace platform::media {

double PlaybackClock::lineAt(Clock::time_point host) const {
    if (rate_ == 0) {
        return anchorSeconds_;
    }
    return anchorSeconds_ + rate_ * std::chrono::duration<double>(host - anchorHost_).count();
}

double PlaybackClock::timeAt(Clock::time_point host) const {
    std::lock_guard lock(mutex_);
    return std::max(0.0, lineAt(host));
}

double PlaybackClock::rateAt(Clock::time_point host) const {
    std::lock_guard lock(mutex_);
    // The stored rate stays negative: from 2 s at rate -1, the line is at -1 three seconds later,
    // so this answers 0.
    if (rate_ < 0 && lineAt(host) <= 0) {
        return 0;
    }
    return rate_;
}

void PlaybackClock::setRate(double rate, Clock::time_point host) {
    std::lock_guard lock(mutex_);
    // Must come before the two assignments below, since lineAt still needs the old anchor and
    // rate.
    anchorSeconds_ = std::max(0.0, lineAt(host));
    anchorHost_ = host;
    rate_ = rate;
}

void PlaybackClock::setTime(double seconds, Clock::time_point host) {
    std::lock_guard lock(mutex_);
    anchorHost_ = host;
    anchorSeconds_ = std::max(0.0, seconds);
}

void PlaybackClock::stopAt(double seconds) {
    std::lock_guard lock(mutex_);
    anchorHost_ = Clock::now();
    anchorSeconds_ = std::max(0.0, seconds);
    rate_ = 0;
}

}  // namespace platform::media
