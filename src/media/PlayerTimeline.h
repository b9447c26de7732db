#pragma once
// The common timeline of the two slots (seconds on the common timeline) and the output settings
// kept beside it.
// Thread rule: main thread; the export reads it on its own thread.

#include <cstdint>

namespace media {

struct PlayerTotal_t {
    double currentTime = 0.0;
    int64_t currentPos = 0;  // frame index on the common timeline
    double duration = 0.0;
    double trimingStart = 0.0;
    double trimingEnd = 0.0;
    // Output settings.
    int indexStillSize = 0;
    int outputAspect = 0;  // 21 for 2:1, 169 for 16:9, 43 for 4:3
    int outputCodec = 0;
    bool OpticalFlowStitch = false;
};

}  // namespace media
