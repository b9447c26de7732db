#pragma once
// Helpers of the cinematic path tests: key points and spans built from plain numbers.

#include <vector>

#include "viewer/CinemaEditTableController.h"

namespace cinematest {

inline void addPoint(viewer::CinemaEditTableController& path, double time, float angleY,
                     float angleX = 0.0f, float zoom = 1.0f, QWidget* marker = nullptr) {
    path.addItemTimeDataAutoMoveDataTrackingSlider(viewer::CinemaEditData::kTypePoint, time,
                                                   viewer::AutoMoveData{angleX, angleY, zoom},
                                                   nullptr, marker);
}

// Samples every step seconds from start to end (inclusive), angle Y rising by perStep.
inline std::vector<viewer::TrackingData> samples(double start, double end, double step,
                                                 float angleY = 0.0f, float perStep = 0.0f) {
    std::vector<viewer::TrackingData> out;
    const int n = static_cast<int>((end - start) / step + 0.5);
    for (int i = 0; i <= n; ++i) {
        out.push_back(viewer::TrackingData{start + i * step, 0.0f,
                                           angleY + perStep * static_cast<float>(i), 1.0f, i == 1});
    }
    return out;
}

inline void addSpan(viewer::CinemaEditTableController& path,
                    const std::vector<viewer::TrackingData>& s, QWidget* marker = nullptr) {
    path.addItemTimeDataAutoMoveDataTrackingSlider(viewer::CinemaEditData::kTypeTracking, 0.0,
                                                   std::nullopt, &s, marker);
}

}  // namespace cinematest
