#pragma once
// The camera's eleven settings as last read, in the order of the camera's setting types.
// Thread rule: a value record; WiFiInterface writes it only on its serial queue.

#include <cstdint>

struct WiFiParameter {
    uint32_t stillMode = 0;
    uint32_t stillSize = 0;
    uint32_t stillWhiteBalance = 0;
    uint32_t movieMode = 0;
    uint32_t movieSize = 0;
    uint32_t movieWhiteBalance = 0;
    uint32_t movieTimelaps = 0;
    uint32_t movieLoopRec = 0;
    uint32_t movieMotionDetect = 0;
    uint32_t viewMode = 0;
    uint32_t EVComp = 0;
};
