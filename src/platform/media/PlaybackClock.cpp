#include "platform/media/PlaybackClock.h"

namespace platform::media {

double PlaybackClock::timeAt(Clock::time_point host) const {
    std::lock_guard lock(mutex_);
    if (rate_ == 0) {
        return anchorSeconds_;
    }
    return anchorSeconds_ + rate_ * std::chrono::duration<double>(host - anchorHost_).count();
}

double PlaybackClock::rate() const {
    std::lock_guard lock(mutex_);
    return rate_;
}

void PlaybackClock::setRate(double rate, Clock::time_point host) {
    std::lock_guard lock(mutex_);
    if (rate_ != 0) {
        anchorSeconds_ += rate_ * std::chrono::duration<double>(host - anchorHost_).count();
    }
    anchorHost_ = host;
    rate_ = rate;
}

void PlaybackClock::setTime(double seconds, Clock::time_point host) {
    std::lock_guard lock(mutex_);
    anchorHost_ = host;
    anchorSeconds_ = seconds;
}

void PlaybackClock::stopAt(double seconds) {
    std::lock_guard lock(mutex_);
    anchorHost_ = Clock::now();
    anchorSeconds_ = seconds;
    rate_ = 0;
}

}  // namespace platform::media
