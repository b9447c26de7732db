#pragma once
// Turns an UnfoldData record into the renderer's settings: expand mode, engine view mode, effect
// mode, camera type, crop, seam settings and off-screen output size. The view owns one and
// calls it under its lock.
// Thread rule: the caller holds the view's lock.

#include "viewer/OcvrApi.h"
#include "viewer/UnfoldData.h"

namespace viewer {

class UnfoldModeMapping {
public:
    // The view's own fields that a mode change reads and writes.
    struct ViewState {
        bool calibSingleGlobal = false;
        int effectMode = 0;
    };

    UnfoldModeMapping(const OcvrApi& api, ocvr_handle_t* handle) : api_(api), handle_(handle) {}

    void apply(const UnfoldData& record, ViewState& state) const;

private:
    void flipRingBit(const UnfoldData& record) const;
    void applyPanorama(const UnfoldData& record, ViewState& state) const;
    void applyDualFisheye(const UnfoldData& record, ViewState& state) const;
    void applySquare(const UnfoldData& record, const ViewState& state) const;
    void applySquareEquirectangular(int dir) const;
    void applyOutputSize(int viewAspect) const;
    int expandMode() const;
    int viewMode() const;

    const OcvrApi& api_;
    ocvr_handle_t* const handle_;
};

}  // namespace viewer
