// The parameter store's view records: the expand mode, the gesture deltas and their limits, the
// defaults, the view mode, aspects and crop.
#include "renderer/ExpanderParam.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/YuvConversion.h"
#include "renderer/ExpanderParamChecks.h"
#include "renderer/ZUBMath.h"

namespace renderer {

using paramcheck::copyIfPresent;
using paramcheck::divisorZoom;
using paramcheck::inMode;

// ---- mode and records

int ExpanderParam::SetExpandMode(int mode) {
    // The mode indexes records_ and limitData_ through selectedMode(), so nothing outside 0 to
    // kModeCount - 1 may be stored.
    if (mode < 0 || mode >= kModeCount) {
        return 0;
    }
    expandMode_ = mode;
    return 1;
}

// Turns the expand mode into the index of the record and limit row in use. Modes 21 to 23 share
// record 25 under effect mode 1 or 2 and record 24 under effect mode 3. With expand mode 22 and
// effect mode 3 the result is 24; with expand mode 5 the effect mode has no say.
int ExpanderParam::selectedMode() const {
    if (expandMode_ >= 21 && expandMode_ <= 23) {
        if (effectMode_ == 1 || effectMode_ == 2) {
            return 25;
        }
        if (effectMode_ == 3) {
            return 24;
        }
    }
    return expandMode_;
}

// Gives the caller a heap copy of the selected record, to be handed back to ReleaseCapture.
// Changes to the copy reach the store only through UpdateCapture. *out is set to null first, so a
// failed allocation leaves no stale pointer there.
int ExpanderParam::GetCapture(ptzr_params_t** out) const {
    if (out == nullptr) {
        return 0;
    }
    *out = nullptr;
    auto* copy = new (std::nothrow) ptzr_params_t(records_[selectedMode()]);
    if (copy == nullptr) {
        return 0;
    }
    *out = copy;
    return 1;
}

// The target is the mode selected now, not the one GetCapture copied from. A mode or effect change
// between the two calls sends the values to a different record.
int ExpanderParam::UpdateCapture(const ptzr_params_t* capture) {
    return copyIfPresent(capture, &records_[selectedMode()]);
}

int ExpanderParam::ReleaseCapture(ptzr_params_t* capture) {
    if (capture == nullptr) {
        return 0;
    }
    delete capture;
    return 1;
}

// Brings an angle into the half-open range [min, max). With -180 and 180, a value of 540 gives
// fmod(720, 360) = 0 and so -180. NaN and infinity become min, and a range without width falls
// back to clamp.
float ExpanderParam::wrap(float value, float min, float max) {
    if (std::isnan(value) || std::isinf(value)) {
        return min;
    }
    const float range = max - min;
    if (!(range > 0.0f)) {
        return clamp(value, min, max);
    }
    if (value >= min && value < max) {
        return value;
    }
    // Any number of turns lands in [min, max), not only a single step.
    float wrapped = std::fmod(value - min, range);
    // fmod keeps the sign of its first operand, so a value below min leaves a negative remainder
    // that needs one more range added.
    if (wrapped < 0.0f) {
        wrapped += range;
    }
    wrapped += min;
    // Rounding in the addition can land exactly on max, which the half-open range excludes.
    return wrapped >= max ? min : wrapped;
}

// NaN becomes min, since it would pass both comparisons below and be stored as it is.
float ExpanderParam::clamp(float value, float min, float max) {
    if (std::isnan(value)) {
        return min;
    }
    if (value < min) {
        return min;
    }
    if (value >= max) {
        return max;
    }
    return value;
}

// The factor is 1.5 to the power -(c * delta), so equal and opposite deltas cancel out. A product
// of 1 gives about 0.667, a product of -1 gives 1.5, and 0 leaves the zoom alone.
float ExpanderParam::CalcZoomCoeff(float delta) const {
    const int mode = selectedMode();
    const double c = (mode >= 0 && mode < kModeCount) ? kZoomCoefficient[mode] : 0.0;
    return static_cast<float>(std::pow(1.5, -(c * static_cast<double>(delta))));
}

// Rewrites the mode's pan limits in the shared limitData_ row to suit the record's zoom. At zoom
// 4, mode 28 gets (4 - 2) * 0.5 = 1 and so -1 to 1; at zoom 3, mode 27 gets -2 to 2. Other modes
// get 0 to 0, which pins the pan, so callers here come only when panWraps is false.
void ExpanderParam::limitPan(int mode, const ocvr_parameter_all_t* record) {
    if (mode < 0 || mode >= kModeCount || record == nullptr) {
        return;
    }
    const float z = record->zoom;
    float b = 0.0f;
    if (mode == 28 || mode == 29) {
        b = z > 2.0f ? (z - 2.0f) * 0.5f : 0.0f;
    } else if (mode == 27) {
        b = z > 1.0f ? z - 1.0f : 0.0f;
    }
    LimitRow& row = limitData_[mode];
    row.panMin = -b;
    row.panMax = b;
    // The default is pulled inside the new limits, so a later reset cannot start outside them.
    row.panDefault = std::min(std::max(row.panDefault, row.panMin), row.panMax);
}

// The tilt counterpart of limitPan: it works out limits from the zoom and view size and writes
// them to the shared row. Modes named in no branch keep 0 to 0, while an early return leaves the
// row as it was.
void ExpanderParam::limitTilt(int mode, const ocvr_parameter_all_t* record) {
    if (mode < 0 || mode >= kModeCount || record == nullptr) {
        return;
    }
    LimitRow& row = limitData_[mode];
    const float z = record->zoom;
    const float w = viewWidth();
    const float h = viewHeight();
    float min = 0.0f;
    float max = 0.0f;
    if (inMode(mode, {2, 9, 24, 27, 28, 29})) {
        // At zoom 2, t is 4 and the limits are -0.5 to 0.5. At zoom 1 or below there is nothing to
        // move over and both are 0.
        const float t = 2.0f * z;
        const float b = t > 2.0f ? (t - 2.0f) / t : 0.0f;
        min = -b;
        max = b;
    } else if (inMode(mode, {3, 10, 12, 13, 18, 20})) {
        // The zoom is scaled by the view's shape here. With a view twice as wide as high and zoom
        // 4, e is 8 * 1.6 / pi, about 4.07, which gives limits of about -1.04 to 1.04.
        float e = h > 0.0f ? z * w / h : 0.0f;
        e = static_cast<float>(static_cast<double>(e) * 1.6 / ZUBMath::PI);
        const float b = e > 2.0f ? (e - 2.0f) * 0.5f : 0.0f;
        min = -b;
        max = b;
    } else if (inMode(mode, {14, 15, 17, 19, 21, 22, 23, 25, 26})) {
        return;
    } else if (mode == 1 || mode == 4) {
        if ((viewMode_ & 16) != 0) {
            return;
        }
        // The range is a divisor in both formulas below, so a row without a real zoom range keeps
        // its present tilt limits.
        const float range = row.zoomMax - row.zoomMin;
        if (!(range > 0.0f)) {
            return;
        }
        if (w >= h) {
            // The lower limit slides with the zoom: 0.5 * z - 11 at zoomMin and 0.5 * z - 14 at
            // zoomMax.
            min = 0.5f * z - 11.0f - 3.0f * (z - row.zoomMin) / range;
            max = 90.0f;
        } else {
            const float t = 0.5f * z - 12.0f + (row.zoomMax - z) / range;
            if ((viewMode_ & 3) == 0) {
                min = t;
                max = 90.0f;
            } else {
                // With either of the two low view-mode bits set the range is mirrored: t to 90
                // becomes -90 to -t.
                min = -90.0f;
                max = -t;
            }
        }
    }
    // A NaN zoom can get this far in modes 1 and 4. Stored limits must be real numbers, because
    // clamp compares against them and every comparison with NaN is false.
    if (std::isnan(min) || std::isnan(max)) {
        min = max = 0.0f;
    }
    row.tiltMin = min;
    row.tiltMax = max;
    row.tiltDefault = std::min(std::max(row.tiltDefault, row.tiltMin), row.tiltMax);
}

// Scales the capture's zoom, then refits pan and tilt. The zoom has to come first because limitPan
// and limitTilt read it from the capture. A null capture counts as success here, unlike in the pan
// and tilt calls.
int ExpanderParam::SetZoomDelta(ptzr_params_t* capture, float delta) {
    if (capture == nullptr) {
        return 1;
    }
    const int mode = selectedMode();
    // The sign of s decides which way a gesture zooms. Most branches only choose between delta and
    // -delta; 0 makes the factor 1 and holds the zoom.
    float s = -delta;
    if (expandMode_ >= 21 && expandMode_ <= 23 && mode == 25) {
        s = delta;
    } else if (expandMode_ >= 21 && expandMode_ <= 23 && mode == 24) {
        s = -delta;
    } else if (inMode(mode, {1, 4, 8, 14, 15, 17, 19, 21, 22, 23, 25, 26})) {
        s = delta;
    } else if (inMode(mode, {12, 13, 18, 20})) {
        s = 0.0f;
    } else if (mode == 0) {
        // In mode 0 the zoom moves only when the crop's width and height scales multiply to
        // something other than 1.
        s = (crop_[0] * crop_[1] == 1.0f) ? 0.0f : -delta;
    }
    const LimitRow& row = limitData_[mode];
    capture->zoom = clamp(capture->zoom * CalcZoomCoeff(s), row.zoomMin, row.zoomMax);
    if (!row.panWraps) {
        limitPan(mode, capture);
        capture->pan = clamp(capture->pan, row.panMin, row.panMax);
    }
    keepTiltInRange(mode, capture);
    return 1;
}

// Tilt wraps where the view turns all the way round; elsewhere it stays inside what the view
// can show at its zoom, then inside the mode's range.
void ExpanderParam::keepTiltInRange(int mode, ptzr_params_t* capture) {
    // This must stay a reference: limitTilt rewrites the same row, and the clamp after it needs
    // the new limits.
    const LimitRow& row = limitData_[mode];
    if (row.tiltWraps) {
        capture->tilt = wrap(capture->tilt, row.tiltMin, row.tiltMax);
    } else {
        limitTilt(mode, capture);
        capture->tilt = clamp(capture->tilt, row.tiltMin, row.tiltMax);
    }
}

// Applies a drag to the capture in three steps: scale it for the mode, add it, then bring pan and
// tilt back into range. Either of the two low view-mode bits turns both axes round; the roll is
// added as given.
int ExpanderParam::SetPtrDelta(ptzr_params_t* capture, float dx, float dy, float droll) {
    if ((viewMode_ & 3) != 0) {
        dx = -dx;
        dy = -dy;
    }
    if (capture == nullptr) {
        return 0;
    }
    const int mode = selectedMode();
    const float w = viewWidth();
    const float h = viewHeight();
    const float z = divisorZoom(capture->zoom);
    // The pan step before the mode's own factor: a drag of 100 across a view 1000 wide is 36 at
    // zoom 1 and 18 at zoom 2.
    const float a = (w > 0.0f ? dx / (w * z) : 0.0f) * 360.0f;
    const float hz = h > 0.0f ? h : 1.0f;
    float panStep = 0.0f;
    float tiltStep = 0.0f;
    if (inMode(mode, {0, 11, 16})) {
        panStep = a;
        tiltStep = dy;
    } else if (inMode(mode, {1, 14, 15, 17, 19, 21, 22, 23, 25, 26})) {
        // Multiplying by z cancels the division by z inside a, so the pan speed here does not
        // depend on the zoom. The drag of 100 over 1000 gives -9 at any zoom.
        panStep = -0.25f * z * a;
        tiltStep = -0.25f * dy;
    } else if (mode == 4) {
        panStep = -z * a;
        tiltStep = -0.25f * dy;
    } else if (inMode(mode, {27, 28, 29})) {
        panStep = -0.0625f * z * a;
        tiltStep = -0.25f * dy;
    } else if (mode == 2 || mode == 9) {
        panStep = a;
        tiltStep = -2.0f * dy / hz / z;
    } else if (mode == 7 || mode == 8) {
        panStep = -a;
        tiltStep = dy;
    } else if (inMode(mode, {12, 13, 18, 20})) {
        panStep = 0.0f;
        tiltStep = 0.0f;
    } else {
        // A drag of 50 in a view 500 high at zoom 1 tilts by -2 * 50 / 250 = -0.4, twice the step
        // of modes 2 and 9.
        panStep = -a;
        tiltStep = -2.0f * dy / (0.5f * hz) / z;
    }
    capture->pan += panStep;
    capture->tilt += tiltStep;
    capture->roll += droll;
    const LimitRow& row = limitData_[mode];
    if (row.panWraps) {
        capture->pan = wrap(capture->pan, row.panMin, row.panMax);
    } else {
        limitPan(mode, capture);
        capture->pan = clamp(capture->pan, row.panMin, row.panMax);
    }
    keepTiltInRange(mode, capture);
    return 1;
}

// The pixel version of the drag, with an optional zoom in the same call. Each group of modes has
// its own scale, and some ignore dzoom or the vertical part.
int ExpanderParam::SetViewDelta(ptzr_params_t* capture, int dxPixels, int dyPixels, float dzoom) {
    float dx = static_cast<float>(dxPixels);
    float dy = static_cast<float>(dyPixels);
    if ((viewMode_ & 3) != 0) {
        dx = -dx;
        dy = -dy;
    }
    if (capture == nullptr) {
        return 0;
    }
    const int mode = selectedMode();
    const float w = viewWidth() > 0.0f ? viewWidth() : 1.0f;
    const float h = viewHeight() > 0.0f ? viewHeight() : 1.0f;
    if (inMode(mode, {1, 4, 14, 15, 17, 19, 21, 26})) {
        // The zoom is changed before the drag is scaled, so the tilt step is divided by the new
        // zoom. At zoom 2 and height 1000, 10 pixels tilt by 2 * 10 / 1000 / 2 * 360 = 3.6.
        capture->zoom *= CalcZoomCoeff(dzoom);
        const float z = divisorZoom(capture->zoom);
        capture->tilt += 2.0f * dy / h / z * 360.0f;
        capture->pan += dx / (0.5f * w) * 360.0f;
    } else if (mode == 7) {
        capture->zoom *= CalcZoomCoeff(dzoom);
        const float z = divisorZoom(capture->zoom);
        capture->tilt += dy / (-0.5f * h / z) * 360.0f;
        capture->pan -= dx / w * 360.0f;
    } else if (mode == 8) {
        capture->zoom *= CalcZoomCoeff(-dzoom);
        // Both axes divide by twice the width, so a pixel turns the view equally far either way:
        // 10 pixels at width 1000 give 1.8.
        capture->tilt += dy / (2.0f * w) * 360.0f;
        capture->pan -= dx / (2.0f * w) * 360.0f;
    } else if (inMode(mode, {0, 11, 16})) {
        capture->pan += dx / w * 360.0f;
    } else if (inMode(mode, {12, 13, 18, 20})) {
        // These views do not move.
    } else {
        capture->pan -= dx / (w * divisorZoom(capture->zoom)) * 360.0f;
    }
    const LimitRow& row = limitData_[mode];
    capture->pan = row.panWraps ? wrap(capture->pan, row.panMin, row.panMax)
                                : clamp(capture->pan, row.panMin, row.panMax);
    // The zoom is clamped before the tilt because the tilt limits are worked out from it.
    capture->zoom = clamp(capture->zoom, row.zoomMin, row.zoomMax);
    keepTiltInRange(mode, capture);
    return 1;
}

// Moves the position by a fraction of the view, so 50 pixels at width 1000 add 0.05. The result is
// not limited, and an unset view size divides by 1.
int ExpanderParam::SetPositionDelta(ptzr_params_t* capture, int dx, int dy) const {
    if (capture == nullptr) {
        return 0;
    }
    capture->posx += static_cast<float>(dx) / (viewWidth() > 0.0f ? viewWidth() : 1.0f);
    capture->posy += static_cast<float>(dy) / (viewHeight() > 0.0f ? viewHeight() : 1.0f);
    return 1;
}

int ExpanderParam::SetCameraParamAll(const ocvr_parameter_all_t* record) {
    return copyIfPresent(record, &records_[selectedMode()]);
}

int ExpanderParam::GetCameraParamAll(ocvr_parameter_all_t* record) const {
    return copyIfPresent(&records_[selectedMode()], record);
}

int ExpanderParam::GetView(float* pan, float* tilt, float* zoom) const {
    if (pan == nullptr && tilt == nullptr && zoom == nullptr) {
        return 0;
    }
    const ocvr_parameter_all_t& r = records_[selectedMode()];
    if (pan != nullptr) {
        *pan = r.pan;
    }
    if (tilt != nullptr) {
        *tilt = r.tilt;
    }
    if (zoom != nullptr) {
        *zoom = r.zoom;
    }
    return 1;
}

// Puts one mode back to its defaults. Modes with a template in limitData2_ reload their row first,
// since limitTilt may have narrowed the row, its default included. The reload happens for a
// zoom-only reset too.
void ExpanderParam::resetMode(int mode, bool zoomOnly) {
    if (mode < 0 || mode >= kModeCount) {
        return;
    }
    if (inMode(mode, {17, 19, 21, 22, 23})) {
        limitData_[mode] = limitData2_[3];
    } else if (mode == 14 || mode == 15) {
        limitData_[mode] = limitData2_[2];
    } else if (mode == 4) {
        limitData_[mode] = limitData2_[1];
    } else if (mode == 1) {
        // View-mode bit 16 selects a different template for mode 1. The bit is read only here, so
        // a changed view mode takes effect on the row at the next reset.
        limitData_[mode] = limitData2_[(viewMode_ & 16) != 0 ? 4 : 0];
    }
    const LimitRow& row = limitData_[mode];
    ocvr_parameter_all_t& record = records_[mode];
    record.zoom = row.zoomDefault;
    if (mode == 10) {
        // About 2.209. At this zoom a 16:9 view makes e in limitTilt come out at about 2, the
        // point where the tilt range begins to open.
        record.zoom = static_cast<float>(2.0 / ((1.6 / ZUBMath::PI) * 16.0 / 9.0));
    }
    if (zoomOnly) {
        return;
    }
    record.pan = row.panDefault;
    record.tilt = row.tiltDefault;
    if ((mode == 1 && (viewMode_ & 16) == 0) || inMode(mode, {4, 14, 15, 18, 20})) {
        // limitTilt needs the zoom set above and may move the row's default, so the tilt is read
        // again from the row afterwards.
        limitTilt(mode, &record);
        record.tilt = limitData_[mode].tiltDefault;
    }
    record.posx = 0.0f;
    record.posy = 0.0f;
}

int ExpanderParam::SetDefault() {
    resetMode(selectedMode(), false);
    return 1;
}

int ExpanderParam::SetZoomDefault() {
    resetMode(selectedMode(), true);
    return 1;
}

int ExpanderParam::SetDefaultAll() {
    for (int mode = 0; mode < kModeCount; ++mode) {
        resetMode(mode, false);
    }
    return 1;
}

// Reads record 5 whatever mode is selected. Only an input with equal sides uses it, with the
// position's signs turned; other inputs get the neutral 0, 0 and 1.
int ExpanderParam::GetCalibrationParam(float* x, float* y, float* scale) const {
    const bool square = inputWidth_ == inputHeight_;
    const ocvr_parameter_all_t& r = records_[5];
    if (x != nullptr) {
        *x = square ? -r.posx : 0.0f;
    }
    if (y != nullptr) {
        *y = square ? -r.posy : 0.0f;
    }
    if (scale != nullptr) {
        *scale = square ? r.zoom : 1.0f;
    }
    return 1;
}

// ---- view mode, aspects, crop

int ExpanderParam::SetViewMode(int code) {
    if (code > 128) {
        return 0;
    }
    // The code is kept as a set of bits: the low two turn drags round and mirror a tilt range, and
    // 16 changes how mode 1 gets its limits.
    viewMode_ = code;
    return 1;
}

int ExpanderParam::GetViewMode(int* code) const {
    return copyIfPresent(&viewMode_, code);
}

int ExpanderParam::SetImageAspect(float aspect) {
    // Accepts values above 0 up to and including 1; the negated test refuses NaN as well.
    if (!(aspect > 0.0f && aspect <= 1.0f)) {
        return 0;
    }
    main_.imageAspect = aspect;
    return 1;
}

int ExpanderParam::SetViewAspect(float aspect) {
    main_.viewAspect = aspect;
    return 1;
}

int ExpanderParam::GetViewAspect(float* aspect) const {
    if (aspect == nullptr) {
        return 0;
    }
    *aspect = main_.viewAspect;
    return 1;
}

int ExpanderParam::SetCrop(float widthScale, float heightScale, float x, float y) {
    const auto within = [](float v, float lo, float hi) { return v >= lo && v <= hi; };
    // All four values are checked before any is written, so a refused call leaves the old crop
    // whole. The scales run from 0 to 1, the offsets from -1 to 1.
    if (!within(widthScale, 0, 1) || !within(heightScale, 0, 1) || !within(x, -1, 1) ||
        !within(y, -1, 1)) {
        return 0;
    }
    crop_[0] = widthScale;
    crop_[1] = heightScale;
    crop_[2] = x;
    crop_[3] = y;
    return 1;
}

int ExpanderParam::GetCrop(float* widthScale, float* heightScale, float* x, float* y) const {
    float* outs[4] = {widthScale, heightScale, x, y};
    for (int i = 0; i < 4; ++i) {
        if (outs[i] != nullptr) {
            *outs[i] = crop_[i];
        }
    }
    // Succeeds even when every out pointer is null, unlike GetView.
    return 1;
}

}  // namespace renderer
