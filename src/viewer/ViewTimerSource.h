#pragma once
// Where a view's repeating timers come from (key repeat, dome fade, automatic rotation): Qt's
// timers in the application, a clock the test drives in tests.
// Thread rule: main thread only; ticks run on the main thread.

#include <chrono>
#include <functional>
#include <memory>

namespace viewer {

class ViewTimerSource {
public:
    using Interval = std::chrono::microseconds;

    // A running timer; destroying it stops it, also from inside its own tick.
    class Timer {
    public:
        virtual ~Timer() = default;
    };

    virtual ~ViewTimerSource() = default;
    // Calls tick every interval until the answered timer is destroyed.
    [[nodiscard]] virtual std::unique_ptr<Timer> startRepeating(Interval interval,
                                                                std::function<void()> tick) = 0;
};

}  // namespace viewer
