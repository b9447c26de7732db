#pragma once
// The view of one key point of a cinematic path: angle X (vertical) and angle Y (horizontal) in
// degrees and the view's zoom, as the 360 view reports and takes them. A plain value.

namespace viewer {

struct AutoMoveData {
    float angleX = 0.0f;
    float angleY = 0.0f;
    float zoom = 0.0f;
};

}  // namespace viewer
