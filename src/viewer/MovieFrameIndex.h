#pragma once
// The index of the movie frame shown at a time: floor(t / (duration / scale)) in exact integer
// arithmetic, so a frame's own time never falls into the frame before it (single precision does
// for most frames at 1/30 and 1/60). Players without frame timing (scale or duration 0), invalid
// and negative times give 0. Stateless, any thread.

#include <cstdint>

#include "platform/media/MediaTime.h"

namespace viewer {

int64_t movieFrameIndex(platform::media::MediaTime time, uint64_t timeScale, uint64_t timeDuration);

}  // namespace viewer
