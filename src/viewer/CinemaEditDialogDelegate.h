#pragma once
// What the cinematic-edit dialog asks of the viewer page: the dialog's codes (0 closed by the
// user, 1 tracking runs, 2 tracking is paused or lost), markers on the seek slider for a new key
// point or span (the slider owns them), the range tracked so far (0, 0 takes it away), and
// tracking mode on or off. Main thread only; empty defaults (no marker).

class QWidget;

namespace viewer {

class CinemaEditDialog;

class CinemaEditDialogDelegate {
public:
    virtual ~CinemaEditDialogDelegate() = default;
    virtual void CinemaEditDialogOnBtnParam(CinemaEditDialog* /*sender*/, int /*code*/,
                                            int /*param*/) {}
    virtual QWidget* CinemaEditDialog_AddPointTime(CinemaEditDialog* /*sender*/,
                                                   double /*seconds*/) {
        return nullptr;
    }
    virtual QWidget* CinemaEditDialog_AddTrackTimeStartTimeEnd(CinemaEditDialog* /*sender*/,
                                                               double /*startSeconds*/,
                                                               double /*endSeconds*/) {
        return nullptr;
    }
    virtual void CinemaEditDialog_TrackingTimeStartTimeEnd(CinemaEditDialog* /*sender*/,
                                                           double /*startSeconds*/,
                                                           double /*endSeconds*/) {}
    virtual void CinemaEditDialog_TrackingTracking(CinemaEditDialog* /*sender*/,
                                                   bool /*tracking*/) {}
};

}  // namespace viewer
