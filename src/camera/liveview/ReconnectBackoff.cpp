/*
 * Turns the timing settings into waits: first 500 and longest 3000 give 500, 1000, 2000, 3000,
 * 3000.
 */
#include "camera/liveview/ReconnectBackoff.h"

#include <algorithm>

namespace camera {

long ReconnectBackoff::nextWaitMs() {
    const long longest = std::max(1L, timing_.longestRetryMs);
    const long wait = std::min(longest, nextMs_ > 0 ? nextMs_ : std::max(1L, timing_.firstRetryMs));
    nextMs_ = std::min(longest, wait * 2);
    return wait;
}

}  // namespace camera
