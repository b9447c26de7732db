#pragma once
// What the shell reads of the live-view page's current size-table row to steer the camera: the
// camera code, capture mode (200 photo, 201 movie), lens mode (300, 301, 302), frame format
// (0 to 4) and the camera's size code. A row never sent compares as capture mode 0, format 0
// and size code 0. A value type.

#include <cstdint>

namespace shell {

struct LiveViewRow {
    int64_t camName = 0;
    int32_t capMode = 0;
    int32_t camMode = 0;
    int32_t format = 0;
    int64_t modeSendToCam = 0;
};

}  // namespace shell
