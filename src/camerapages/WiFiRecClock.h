#pragma once
// The camera page's recording clock. It has its own one-second timer, so a toast cannot stop
// it, and it counts from the time it was (re)started rather than by adding up ticks, so a late
// or missed tick never shifts the time shown. The time source is injectable for tests.
// Main thread only.

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>

namespace camerapages {

class WiFiRecClock : public QObject {
public:
    using TimeSource = std::function<std::chrono::steady_clock::time_point()>;
    using Display = std::function<void(int64_t seconds)>;

    explicit WiFiRecClock(QObject* parent);

    void setTimeSource(TimeSource now) { now_ = std::move(now); }
    // Called with the seconds to show on every start and tick.
    void setDisplay(Display display) { display_ = std::move(display); }

    // Shows `seconds` now and counts on from there.
    void startAt(int64_t seconds);
    // Keeps the count and makes sure the timer runs (a later report of the same recording).
    void keepRunning();
    void stop();
    bool isRunning() const { return timer_.isActive(); }
    int64_t seconds() const;
    // Shows the current count (the timer's tick; tests call it after moving the time source).
    void tick();

    // "●  hh:mm:ss"; a negative count shows as 0.
    static QString text(int64_t seconds);

private:
    TimeSource now_;
    Display display_;
    QTimer timer_;
    int64_t baseSeconds_ = 0;
    std::chrono::steady_clock::time_point startedAt_{};
};

}  // namespace camerapages
