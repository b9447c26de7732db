#pragma once
// The argument checks and small copies the parameter store's sources share (ExpanderParam*.cpp):
// an internal header, included by those sources only. Thread rule: pure functions.

#include <algorithm>
#include <initializer_list>

#include "renderer/ExpanderParam.h"

namespace renderer::paramcheck {

inline bool inMode(int mode, std::initializer_list<int> modes) {
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

inline bool validLens(int lens) {
    return lens == 0 || lens == 1;
}

// A zoom of 0 or below (mode 6's row allows 0) would divide a drag by zero.
inline float divisorZoom(float zoom) {
    return zoom > 0.0f ? zoom : 1.0f;
}

// The record copies behind the Set/Get pairs: 0 when either side is null, else 1.
template <class T>
inline int copyIfPresent(const T* from, T* to) {
    if (from == nullptr || to == nullptr) {
        return 0;
    }
    *to = *from;
    return 1;
}

inline bool sizeInRange(int width, int height) {
    return width >= 0 && height >= 0 && width <= ExpanderParam::kMaxSide &&
           height <= ExpanderParam::kMaxSide;
}

// A lens that is neither 0 nor 1 leaves the calibration as it is; the call still succeeds.
inline int writeLens(LensCalibration* lenses, int lens, float LensCalibration::*field, float value) {
    if (validLens(lens)) {
        lenses[lens].*field = value;
    }
    return 1;
}

inline int readLens(const LensCalibration* lenses, int lens, float LensCalibration::*field, float* out) {
    if (out == nullptr || !validLens(lens)) {
        return 0;
    }
    *out = lenses[lens].*field;
    return 1;
}

inline int setUnit(float value, float& field) {
    if (!(value >= 0.0f && value <= 1.0f)) {
        return 0;
    }
    field = value;
    return 1;
}
inline int getValue(float field, float* out) {
    return copyIfPresent(&field, out);
}
inline int getFlag(bool field, int* out) {
    if (out == nullptr) {
        return 0;
    }
    *out = field ? 1 : 0;
    return 1;
}

inline int setFlag(int value, bool& field) {
    field = value != 0;
    return 1;
}

}  // namespace renderer::paramcheck
