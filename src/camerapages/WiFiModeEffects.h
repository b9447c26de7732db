#pragma once
// What the camera page does when its mode rules ask for it: close the control panel, hand the
// view the lens calibration, rebuild the view's display record, refill the resolution list and
// refresh the control panel's calibration button. Empty defaults. Main thread only.

namespace camerapages {

class WiFiModeEffects {
public:
    virtual ~WiFiModeEffects() = default;
    virtual void closeControlPanel() {}
    virtual void applyOpticalAxis() {}
    // `makeUnfoldData`: the view takes the mode state's display record.
    virtual void displayRecordChanged() {}
    // `updateSizePopup` recomputed the rows and the current row.
    virtual void sizeListChanged() {}
    // After a lens-mode change: an open panel's calibration button follows the format.
    virtual void lensModeApplied() {}
};

}  // namespace camerapages
