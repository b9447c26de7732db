#pragma once
// Records the pages hand to StitchView by value: the effect settings (setParam), one lens's
// calibration (setCalib) and the camera's optical axis (setOpticalAxis).
// Thread rule: value types.

#include <cstdint>
#include <optional>

#include "media/DvFileInfo.h"

namespace viewer {

struct _adset_param {
    char sharpnessFlag = 0;
    int sharpnessLevel = 0;
    float contrast = 0.5f;
    float brightness = 0.5f;
    float saturation = 0.5f;
    char blendingFlag = 0;
    // Only a sender holding a project's seam offset gives one; without it the view keeps the
    // offset it has (the lens calibration's).
    std::optional<float> stitchPositionDeg;
};

struct _calibset_param {
    int lens = 0;  // 0 or 1
    float panDeg = 0.0f;
    float tiltDeg = 0.0f;
    float rollDeg = 0.0f;
    float distance = 0.0f;
};

// Six {numerator, denominator} rationals: yaw, roll, pitch, x, y, radius.
using _OpticalAxis_t = media::dv_optical_axis;

}  // namespace viewer
