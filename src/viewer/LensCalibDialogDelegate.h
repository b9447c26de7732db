#pragma once
// What the lens-calibration panel tells its owning page: every change after it reached the
// player (the page rebuilds its view record from the player), and the end through OK or the
// close button (the page closes the panel, not from inside the call). Main thread only.

#include <cstdint>

namespace viewer {

class LensCalibDialog;

class LensCalibDialogDelegate {
public:
    virtual ~LensCalibDialogDelegate() = default;
    virtual void LensCalibDialogOnBtnClose(LensCalibDialog* /*sender*/, bool /*close*/) {}
    virtual void LensCalibDialogChangePresetRadiusARadiusBStitchPos(LensCalibDialog* /*sender*/,
                                                                    int64_t /*preset*/,
                                                                    double /*radiusA*/,
                                                                    double /*radiusB*/,
                                                                    double /*stitchPos*/) {}
};

}  // namespace viewer
