#pragma once
// Receives the floating control panel's button codes (0 centre, 1 up, 2 left, 3 right, 4 down,
// 5 calibration, 6 zoom in, 7 zoom out, 8 close) and its panning speed (an even number from -100
// to 100). The owner of the view carries them out and closes the panel. Main thread only.

namespace kit {

class ControlDialog;

class ControlDialogDelegate {
public:
    virtual ~ControlDialogDelegate() = default;
    virtual void ControlDialogOnBtn(ControlDialog* sender, int code) {
        (void)sender;
        (void)code;
    }
    virtual void ControlDialogOnSlider(ControlDialog* sender, int speed) {
        (void)sender;
        (void)speed;
    }
};

}  // namespace kit
