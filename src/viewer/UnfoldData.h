#pragma once
// What a page asks its 360 view to show: projection, view direction, source kind, aspect and,
// for two-lens sources, the lens calibration. A plain record; StitchView::setMode applies it.
// Thread rule: a value type.

#include <cstdint>

namespace viewer {

struct UnfoldData {
    int unfold = 0;        // projection tag, 0 to 15
    int dir = 0;           // view-direction tag, 100 to 111
    int fileMode = 0;      // source kind, 0 to 4
    int viewAspect = 0;    // 0 2:1, 1 16:9, 2 4:3, 3 fill
    int64_t lensType = 0;  // engine camera type
    double lensRadiusA = 0.0;
    double lensRadiusB = 0.0;
    double lensStitchPos = 0.0;  // seam offset of the lens calibration, degrees
    bool opticalFlowStitch = false;
};

}  // namespace viewer
