#pragma once
// Receives the target-tracking panel's buttons as codes: 1 start, 2 pause, 3 stop (each with the
// slider's value), 4 delete and 5 close (with 0). The delegate does the tracking work and closes
// the panel. Main thread only.

namespace viewer {

class TargetTrackDialog;

class TargetTrackDialogDelegate {
public:
    virtual ~TargetTrackDialogDelegate() = default;
    virtual void TargetTrackDialogOnBtn(TargetTrackDialog* sender, int code, int param) = 0;
};

}  // namespace viewer
