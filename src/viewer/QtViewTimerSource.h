#pragma once
// View timers on Qt's event loop (precise timers, whole milliseconds).
// Thread rule: main thread only.

#include "viewer/ViewTimerSource.h"

namespace viewer {

class QtViewTimerSource : public ViewTimerSource {
public:
    // The one the views use unless they are given another.
    static QtViewTimerSource& shared();
    std::unique_ptr<Timer> startRepeating(Interval interval, std::function<void()> tick) override;
};

}  // namespace viewer
