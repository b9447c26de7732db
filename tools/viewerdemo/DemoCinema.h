#pragma once
// The demo's cinematic-edit side: shows the dialog beside the view and stands in for the viewer
// page as its delegate, logging the markers the overlay's seek slider would show; and grabs the
// dialog in its three states. Main thread only.

#include <QObject>
#include <QRect>
#include <QString>

#include <memory>

#include "viewer/CinemaEditDialogDelegate.h"

namespace media {
class MyAVPlayer;
}

namespace viewer {
class CinemaEditDialog;
class StitchView;
}  // namespace viewer

class DemoCinema : public QObject, public viewer::CinemaEditDialogDelegate {
public:
    DemoCinema(const std::shared_ptr<media::MyAVPlayer>& player, viewer::StitchView& view,
               const QRect& ownerFrame, int unfold);

    // Saves cinema-edit-editing.png, -tracking.png and -held.png in dir; false on a failed save.
    bool grabStates(const QString& dir);

    void CinemaEditDialogOnBtnParam(viewer::CinemaEditDialog* sender, int code, int param) override;
    QWidget* CinemaEditDialog_AddPointTime(viewer::CinemaEditDialog* sender,
                                           double seconds) override;
    QWidget* CinemaEditDialog_AddTrackTimeStartTimeEnd(viewer::CinemaEditDialog* sender,
                                                       double startSeconds,
                                                       double endSeconds) override;
    void CinemaEditDialog_TrackingTimeStartTimeEnd(viewer::CinemaEditDialog* sender,
                                                   double startSeconds, double endSeconds) override;
    void CinemaEditDialog_TrackingTracking(viewer::CinemaEditDialog* sender,
                                           bool tracking) override;

private:
    viewer::CinemaEditDialog& dialog_;
};
