#pragma once
// One entry of a cinematic path: a key point (type 0, one instant, one view) or a tracking span
// (any other type, a run of per-frame samples). The samples are shared and never changed once
// stored, so a snapshot of the path can be read on the export thread while the dialog edits it.
// The marker is the entry's view on the seek slider, which owns it.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "viewer/AutoMoveData.h"
#include "viewer/TrackingData.h"

namespace viewer {

struct CinemaEditData {
    static constexpr int kTypePoint = 0;
    static constexpr int kTypeTracking = 1;

    bool isPoint() const { return type == kTypePoint; }

    int no = 0;  // 1-based position, renewed on every reload
    int type = kTypePoint;
    double Time = 0.0;     // start, seconds
    double endTime = 0.0;  // end, seconds; Time for a key point
    std::shared_ptr<const std::vector<TrackingData>> dataTracking;  // spans only, non-empty
    std::optional<AutoMoveData> dataAutoMove;                       // key points only
    QPointer<QWidget> slider;                                       // main thread only
};

}  // namespace viewer
