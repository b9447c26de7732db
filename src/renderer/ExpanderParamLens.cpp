// The parameter store's lens data: the factory and per-lens calibration, stabilisation and
// rolling-shutter samples, the camera type.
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
using paramcheck::readLens;
using paramcheck::writeLens;

// ---- lens and motion data

int ExpanderParam::SetFactoryCalib(const ocvr_factory_calib_t* calib) {
    // The struct is copied by value, so the caller's own record may change or go away after the
    // call without touching the store.
    return copyIfPresent(calib, &factoryCalib_);
}

int ExpanderParam::GetFactoryCalib(ocvr_factory_calib_t* calib) const {
    return copyIfPresent(&factoryCalib_, calib);
}

int ExpanderParam::SetStabilizeData(const ocvr_stabilize_data_t* data) {
    return copyIfPresent(data, &stabilize_);
}

int ExpanderParam::GetStabilizeData(ocvr_stabilize_data_t* data) const {
    return copyIfPresent(&stabilize_, data);
}

// Only the pointer is kept here, unlike the calibration and stabilisation records, which are
// copied. The caller's array has to stay alive for as long as anything may read it through the
// store.
int ExpanderParam::SetRollingShutterData(const ocvr_vector3* samples) {
    if (samples == nullptr) {
        return 0;
    }
    rollingShutter_ = samples;
    return 1;
}

// Hands back the stored pointer itself, not the samples. The member's address is never null, so
// the call fails only when the out pointer is null.
int ExpanderParam::GetRollingShutterData(const ocvr_vector3** samples) const {
    return copyIfPresent(&rollingShutter_, samples);
}

int ExpanderParam::SetCameraType(int type) {
    cameraType_ = type;
    return 1;
}

int ExpanderParam::GetCameraType(int* type) const {
    return copyIfPresent(&cameraType_, type);
}

int ExpanderParam::SetPan(float value, int lens) {
    return writeLens(lens_, lens, &LensCalibration::pan, value);
}
int ExpanderParam::SetTilt(float value, int lens) {
    return writeLens(lens_, lens, &LensCalibration::tilt, value);
}
int ExpanderParam::SetZoom(float value, int lens) {
    return writeLens(lens_, lens, &LensCalibration::zoom, value);
}
int ExpanderParam::SetRoll(float value, int lens) {
    return writeLens(lens_, lens, &LensCalibration::roll, value);
}
// The value is checked before the lens: 0, a negative radius, NaN and infinity all return 0,
// whichever lens is named. The negated comparison is what catches NaN, since NaN > 0 is false.
int ExpanderParam::SetCustomRadius(float value, int lens) {
    if (!(value > 0.0f) || std::isinf(value)) {
        return 0;
    }
    return writeLens(lens_, lens, &LensCalibration::customRadius, value);
}

// The getters are stricter than the setters: a lens other than 0 or 1 returns 0 here and leaves
// *value unwritten, while SetPan with the same lens returns 1.
int ExpanderParam::GetPan(float* value, int lens) const {
    return readLens(lens_, lens, &LensCalibration::pan, value);
}
int ExpanderParam::GetTilt(float* value, int lens) const {
    return readLens(lens_, lens, &LensCalibration::tilt, value);
}
int ExpanderParam::GetZoom(float* value, int lens) const {
    return readLens(lens_, lens, &LensCalibration::zoom, value);
}
int ExpanderParam::GetRoll(float* value, int lens) const {
    return readLens(lens_, lens, &LensCalibration::roll, value);
}
int ExpanderParam::GetCustomRadius(float* value, int lens) const {
    return readLens(lens_, lens, &LensCalibration::customRadius, value);
}

}  // namespace renderer
