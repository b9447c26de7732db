#pragma once
// How long the live-view receiver waits before its next stream start: the first wait after a
// failure, doubling with each failure in a row up to the longest; a good part starts it over.
// Thread rule: one thread (the receiver's).

#include "camera/liveview/LiveViewTiming.h"

namespace camera {

class ReconnectBackoff {
public:
    explicit ReconnectBackoff(const LiveViewTiming& timing) : timing_(timing) {}

    // The wait before the next try after a failed start; the one after it is twice as long.
    long nextWaitMs();
    // A part arrived: the next failure waits the first wait again.
    void reset() { nextMs_ = 0; }

private:
    const LiveViewTiming timing_;
    long nextMs_ = 0;  // the next wait; 0: the first
};

}  // namespace camera
