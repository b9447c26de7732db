/*
 * Sends one page record to the renderer as a chain of settings calls. apply compares the old
 * expand mode with the new projection, resets the crop, sets the camera type, lets the branch for
 * the source kind choose the modes, and sets the output size last. Small tables turn direction
 * tags into engine numbers. The renderer holds most of the state, so the current modes are read
 * back from it; only the calibration flag and the effect mode live in ViewState.
 */
#include "viewer/UnfoldModeMapping.h"

namespace viewer {

namespace {

constexpr int kRingTag = 8;
constexpr int kRingMode = 8;

bool isSphereTag(int tag) {
    return tag >= 12 && tag <= 15;
}

// Effect mode by projection tag 12 to 15: flat, perspective, and the two little planets.
int sphereEffectMode(int tag) {
    switch (tag) {
        case 12:
            return 3;
        case 13:
            return 0;
        case 14:
            return 2;
        // Tag 15 lands here; both callers pass only tags that isSphereTag accepts.
        default:
            return 1;
    }
}

struct DualDirection {
    int dir;
    int panoramaView;  // kind 1: engine view mode
    int dualMode;      // kind 2: expand mode
    int dualView;      // kind 2: engine view mode
};

constexpr DualDirection kDualDirections[] = {
    {100, 24, 22, 0}, {101, 27, 22, 7},  {102, 0, 23, 0},
    {103, 11, 23, 7}, {104, 20, 23, 20}, {105, 23, 23, 23},
};
constexpr DualDirection kDualOther{0, 0, 23, 0};

const DualDirection& dualDirection(int dir) {
    for (const DualDirection& d : kDualDirections) {
        if (d.dir == dir) {
            return d;
        }
    }
    // A direction outside 100 to 105, such as a record's default 0, gets the same numbers as 102.
    return kDualOther;
}

struct SquareDirection {
    int dir;
    int equirectView;
    int equirectMode;
    int domeView;   // tags 9 and 10
    int otherView;  // every other tag; -1 keeps the view mode
};

constexpr SquareDirection kSquareDirections[] = {
    {106, 0, 12, 0, 0},   {107, 3, 12, 3, 3},    {108, 0, 13, 16, -1},
    {109, 3, 13, 19, -1}, {110, 35, 13, 51, -1}, {111, 32, 13, 48, -1},
};

const SquareDirection* squareDirection(int dir) {
    for (const SquareDirection& d : kSquareDirections) {
        if (d.dir == dir) {
            return &d;
        }
    }
    return nullptr;
}

}  // namespace

int UnfoldModeMapping::expandMode() const {
    // A call that writes nothing leaves 0, so the answer then reads as mode 0.
    int32_t mode = 0;
    (void)api_.get_mode(handle_, &mode);
    return mode;
}

int UnfoldModeMapping::viewMode() const {
    int32_t code = 0;
    (void)api_.get_viewmode(handle_, &code);
    return code;
}

void UnfoldModeMapping::apply(const UnfoldData& record, ViewState& state) const {
    // This must run before any set_mode call, since it tells entering from leaving the ring by the
    // expand mode still in force.
    flipRingBit(record);
    (void)api_.reset_crop(handle_);
    (void)api_.set_camera_type(handle_, static_cast<int32_t>(record.lensType));
    switch (record.fileMode) {
        case 0:
            applySquare(record, state);
            break;
        case 1:
            applyPanorama(record, state);
            break;
        case 2:
            applyDualFisheye(record, state);
            break;
        case 3:
        case 4:
            state.calibSingleGlobal = false;
            (void)api_.set_mode(handle_, 11, 1);
            break;
        default:
            break;
    }
    applyOutputSize(record.viewAspect);
}

// Entering or leaving the ring turns the picture over once; re-applying the ring must not turn
// it again (the page re-applies its record on every resize).
void UnfoldModeMapping::flipRingBit(const UnfoldData& record) const {
    // The two sides differ just when the ring is entered or left. Going from mode 0 to tag 8 turns
    // a view mode of 2 into 3, and going back to tag 0 turns 3 into 2 again; with mode 8 and tag 8
    // nothing flips.
    if ((expandMode() == kRingMode) != (record.unfold == kRingTag)) {
        (void)api_.set_viewmode(handle_, viewMode() ^ 1);
    }
}

void UnfoldModeMapping::applyPanorama(const UnfoldData& record, ViewState& state) const {
    state.calibSingleGlobal = false;
    if (!isSphereTag(record.unfold)) {
        return;
    }
    (void)api_.set_mode(handle_, 21, 1);
    state.effectMode = sphereEffectMode(record.unfold);
    (void)api_.set_effectmode(handle_, state.effectMode);
    (void)api_.set_viewmode(handle_, dualDirection(record.dir).panoramaView);
}

void UnfoldModeMapping::applyDualFisheye(const UnfoldData& record, ViewState& state) const {
    state.calibSingleGlobal = false;
    (void)api_.set_blending(handle_, 0);
    (void)api_.set_stitching_offset(handle_, static_cast<float>(record.lensStitchPos));
    (void)api_.set_custom_radius(handle_, 0, static_cast<float>(record.lensRadiusA));
    (void)api_.set_custom_radius(handle_, 1, static_cast<float>(record.lensRadiusB));
    (void)api_.set_optical_flow_stitch(handle_, record.opticalFlowStitch ? 1 : 0);
    // The seam settings above are sent for any projection tag; only the modes below need one from
    // 12 to 15.
    if (!isSphereTag(record.unfold)) {
        return;
    }
    // Direction 101, for example, gives view mode 7 and expand mode 22, while applyPanorama reads
    // 27 for it and keeps to mode 21.
    const DualDirection& d = dualDirection(record.dir);
    (void)api_.set_viewmode(handle_, d.dualView);
    (void)api_.set_mode(handle_, d.dualMode, 1);
    state.effectMode = sphereEffectMode(record.unfold);
    (void)api_.set_effectmode(handle_, state.effectMode);
}

void UnfoldModeMapping::applySquareEquirectangular(int dir) const {
    // Here the direction picks the expand mode too: 110 gives view mode 35 and mode 13, and an
    // unknown direction changes neither.
    if (const SquareDirection* d = squareDirection(dir)) {
        (void)api_.set_viewmode(handle_, d->equirectView);
        (void)api_.set_mode(handle_, d->equirectMode, 1);
    }
}

void UnfoldModeMapping::applySquare(const UnfoldData& record, const ViewState& state) const {
    // Both are read before the calls below can change them, for the comparison under tag 10.
    const int rememberedMode = expandMode();
    const int rememberedView = viewMode();
    // While the flag is set, no view or expand mode is sent from here, though apply still sets the
    // output size. Source kinds 1 to 4 clear the flag.
    if (state.calibSingleGlobal) {
        return;
    }
    const int tag = record.unfold;
    if (tag == 11) {
        applySquareEquirectangular(record.dir);
        return;
    }
    if (const SquareDirection* d = squareDirection(record.dir)) {
        // Direction 108 gives view mode 16 for tags 9 and 10; for tag 3 it gives -1, so the view
        // mode stays as flipRingBit left it.
        const int view = (tag == 9 || tag == 10) ? d->domeView : d->otherView;
        if (view >= 0) {
            (void)api_.set_viewmode(handle_, view);
        }
    }
    switch (tag) {
        case 0:
            (void)api_.set_mode(handle_, 0, 1);
            break;
        // 0.8 to 0.6 is 4:3, and the crop of tag 2 comes to 16:9. Neither needs undoing when the
        // projection changes, because apply resets the crop first.
        case 1:
            (void)api_.set_mode(handle_, 0, 1);
            (void)api_.set_crop(handle_, 0.8f, 0.6f, 0.0f, 0.0f);
            break;
        case 2:
            (void)api_.set_mode(handle_, 0, 1);
            (void)api_.set_crop(handle_, 0.8716f, 0.4903f, 0.0f, 0.0f);
            break;
        case 3:
            (void)api_.set_mode(handle_, 2, 1);
            break;
        case 4:
            (void)api_.set_mode(handle_, 4, 1);
            break;
        case 5:
            (void)api_.set_mode(handle_, 3, 1);
            break;
        case 6:
            (void)api_.set_mode(handle_, 10, 1);
            break;
        case 7:
            (void)api_.set_mode(handle_, 9, 1);
            break;
        case kRingTag:
            (void)api_.set_mode(handle_, kRingMode, 1);
            (void)api_.set_transparency(handle_, 1.0f, 1.0f, 0.8f);
            break;
        case 9:
            (void)api_.set_mode(handle_, 7, 1);
            break;
        case 10:
            // Re-applying the same mode and direction keeps the user's view of mode 1.
            (void)api_.set_mode(handle_, 1, 1);
            if (expandMode() != rememberedMode || viewMode() != rememberedView) {
                (void)api_.set_default(handle_);
            }
            break;
        default:
            break;
    }
}

void UnfoldModeMapping::applyOutputSize(int viewAspect) const {
    switch (viewAspect) {
        case 0:
            (void)api_.set_output(handle_, 0, 1440, 720);
            break;
        case 1:
            (void)api_.set_output(handle_, 0, 1920, 1080);
            break;
        case 2:
            (void)api_.set_output(handle_, 0, 1440, 1080);
            break;
        // Fill (3) and unknown values keep the output size set before.
        default:
            break;
    }
}

}  // namespace viewer
