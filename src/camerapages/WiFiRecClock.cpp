/*
 * Counts recording time from a steady clock: the seconds shown are a base plus the whole seconds
 * passed since startAt, and the timer only prompts a redraw through the display callback.
 */
#include "camerapages/WiFiRecClock.h"

#include <algorithm>

namespace camerapages {

WiFiRecClock::WiFiRecClock(QObject* parent)
    : QObject(parent), now_([] { return std::chrono::steady_clock::now(); }) {
    timer_.setInterval(1000);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void WiFiRecClock::startAt(int64_t seconds) {
    baseSeconds_ = seconds;
    startedAt_ = now_();
    timer_.start();
    tick();
}

// The base and the start time stay as they were, so time that passed after stop() is counted too.
void WiFiRecClock::keepRunning() {
    if (!timer_.isActive()) {
        timer_.start();
    }
    tick();
}

void WiFiRecClock::stop() {
    timer_.stop();
}

int64_t WiFiRecClock::seconds() const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now_() - startedAt_);
    return baseSeconds_ + elapsed.count();
}

void WiFiRecClock::tick() {
    if (display_) {
        display_(seconds());
    }
}

// Hours are not wrapped: 3725 gives 01:02:05 and 360000 gives 100:00:00.
QString WiFiRecClock::text(int64_t seconds) {
    const int64_t t = std::max<int64_t>(seconds, 0);
    return QString::asprintf("\u25CF  %02lld:%02lld:%02lld", static_cast<long long>(t / 3600),
                             static_cast<long long>((t % 3600) / 60),
                             static_cast<long long>(t % 60));
}

}  // namespace camerapages
