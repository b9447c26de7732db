#pragma once
// One tracked frame of a cinematic path: its movie time and the view the tracker turned to for
// it. restart marks the first measured sample after tracking was started or resumed. A value.

namespace viewer {

struct TrackingData {
    double frameTime = 0.0;  // seconds on the movie's timeline
    float angleX = 0.0f;
    float angleY = 0.0f;
    float zoom = 0.0f;
    bool restart = false;
};

}  // namespace viewer
