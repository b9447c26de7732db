#pragma once
// Records the pages hand to StitchView by value: the effect settings (setParam), one lens's
// calibration (setCalib) and the camera's optical axis (setOpticalAxis); and the view states a
// view path records.
// Thread rule: value types.

#include <cstdint>
#include <optional>

#include "media/DvFileInfo.h"
#include "renderer/ocvr.h"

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

// One recorded view state of a view path, for the movie frame at timeSeconds.
struct rec_param {
    double timeSeconds = 0.0;
    ocvr_parameter_all_t view{};
    int expandMode = 0;
    int effectMode = 0;
    int viewMode = 0;
    int cropKind = 0;  // 1 Front 4:3, 2 Front 16:9, 0 none
    int stabilizer = 0;
};

// Six {numerator, denominator} rationals: yaw, roll, pitch, x, y, radius.
using _OpticalAxis_t = media::dv_optical_axis;

}  // namespace viewer
