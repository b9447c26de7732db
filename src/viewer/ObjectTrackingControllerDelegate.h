#pragma once
// What object tracking reports: the target was lost, the run reached the movie's end, and the
// range tracked so far after every followed frame. Main thread only; empty defaults.

namespace viewer {

class ObjectTrackingController;

class ObjectTrackingControllerDelegate {
public:
    virtual ~ObjectTrackingControllerDelegate() = default;
    virtual void ObjectTrackingControllerLostPoint(ObjectTrackingController* /*sender*/,
                                                   bool /*lost*/) {}
    virtual void ObjectTrackingControllerFinish(ObjectTrackingController* /*sender*/,
                                                bool /*finished*/) {}
    virtual void ObjectTrackingControllerStartEnd(ObjectTrackingController* /*sender*/,
                                                  double /*startSeconds*/, double /*endSeconds*/) {}
};

}  // namespace viewer
