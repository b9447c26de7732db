#pragma once
// What the per-frame hook relays from object tracking to the cinematic-edit dialog: the target
// was lost, the movie's end was reached, and the range tracked so far. Main thread only; empty
// defaults.

namespace viewer {

class CinemaEditController;

class CinemaEditControllerDelegate {
public:
    virtual ~CinemaEditControllerDelegate() = default;
    virtual void CinemaEditControllerLostPoint(CinemaEditController* /*sender*/, bool /*lost*/) {}
    virtual void CinemaEditControllerFinish(CinemaEditController* /*sender*/, bool /*finished*/) {}
    virtual void CinemaEditControllerStartEnd(CinemaEditController* /*sender*/,
                                              double /*startSeconds*/, double /*endSeconds*/) {}
};

}  // namespace viewer
