#include "renderer/ExpanderParam.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/YuvConversion.h"
#include "renderer/ZUBMath.h"

namespace renderer {

const LimitRow ExpanderParam::kLimitData[kModeCount] = {
    {180.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 0.0f, 0, 1.0f, 1.0f, 4.0f},        // 0
    {0.0f, 0.0f, 360.0f, 1, 20.0f, 20.0f, 90.0f, 0, 0.8f, 0.4f, 2.0f},       // 1
    {90.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 90.0f, 0, 1.0f, 1.0f, 6.0f},        // 2
    {270.0f, 0.0f, 360.0f, 1, 0.0f, -180.0f, 180.0f, 0, 1.0f, 1.0f, 8.0f},   // 3
    {0.0f, 0.0f, 360.0f, 1, 20.0f, 20.0f, 90.0f, 0, 1.5f, 0.6f, 3.0f},       // 4
    {0.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0, 1.0f, 0.01f, 4.0f},           // 5
    {0.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0, 1.0f, 0.0f, 0.0f},            // 6
    {90.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 0.23f, 0.005f, 1.3f},    // 7
    {0.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 0.6f, 0.1f, 2.2f},        // 8
    {270.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 0.0f, 0, 1.0f, 1.0f, 6.0f},        // 9
    {270.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 0.0f, 0, 1.0f, 1.0f, 4.0f},        // 10
    {0.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 0.0f, 0, 1.0f, 1.0f, 4.0f},          // 11
    {270.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 0.0f, 0, 1.0f, 1.0f, 1.0f},        // 12
    {270.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 0.0f, 0, 1.0f, 1.0f, 1.0f},        // 13
    {0.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 65.0f, 30.0f, 65.0f},     // 14
    {0.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 0.8f, 0.8f, 2.0f},        // 15
    {0.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 0.0f, 0, 1.0f, 1.0f, 4.0f},          // 16
    {0.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 0.23f, 0.005f, 1.3f},     // 17
    {270.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 0.0f, 0, 1.0f, 1.0f, 1.0f},        // 18
    {0.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 0.23f, 0.005f, 1.3f},     // 19
    {270.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 0.0f, 0, 1.0f, 1.0f, 1.0f},        // 20
    {0.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 0.23f, 0.005f, 1.3f},     // 21
    {0.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 0.23f, 0.005f, 1.3f},     // 22
    {0.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 0.23f, 0.005f, 1.3f},     // 23
    {0.0f, 0.0f, 360.0f, 1, 0.0f, -180.0f, 180.0f, 0, 1.0f, 1.0f, 8.0f},     // 24
    {0.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 70.0f, 10.0f, 150.0f},    // 25
    {0.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 90.0f, 10.0f, 150.0f},    // 26
    {0.0f, -360.0f, 360.0f, 0, 0.0f, -180.0f, 180.0f, 0, 1.0f, 1.0f, 8.0f},  // 27
    {0.0f, -360.0f, 360.0f, 0, 0.0f, -180.0f, 180.0f, 0, 1.0f, 1.0f, 8.0f},  // 28
    {0.0f, -360.0f, 360.0f, 0, 0.0f, -180.0f, 180.0f, 0, 1.0f, 1.0f, 8.0f},  // 29
};

const LimitRow ExpanderParam::kLimitData2[5] = {
    {180.0f, 0.0f, 360.0f, 1, 20.0f, 20.0f, 90.0f, 0, 65.0f, 30.0f, 90.0f},  // 0
    {0.0f, 0.0f, 360.0f, 1, 20.0f, 20.0f, 90.0f, 0, 65.0f, 6.0f, 150.0f},    // 1
    {180.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 65.0f, 30.0f, 65.0f},   // 2
    {0.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 90.0f, 10.0f, 150.0f},    // 3
    {180.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 65.0f, 30.0f, 90.0f},   // 4
};

const float ExpanderParam::kZoomCoefficient[kModeCount] = {
    0.1f, 0.2f, 0.1f, 0.1f, 0.2f, 0.1f, 0.2f, 0.2f, 0.1f, 0.1f, 0.1f, 0.05f, 0.1f, 0.1f, 0.2f,
    0.2f, 0.0f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f, 0.2f, 0.2f, 0.1f, 0.2f, 0.2f,  0.1f, 0.1f, 0.1f};

namespace {

bool inMode(int mode, std::initializer_list<int> modes) {
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

bool validLens(int lens) {
    return lens == 0 || lens == 1;
}

// A zoom of 0 or below (mode 6's row allows 0) would divide a drag by zero.
float divisorZoom(float zoom) {
    return zoom > 0.0f ? zoom : 1.0f;
}

// The record copies behind the Set/Get pairs: 0 when either side is null, else 1.
template <class T>
int copyIfPresent(const T* from, T* to) {
    if (from == nullptr || to == nullptr) {
        return 0;
    }
    *to = *from;
    return 1;
}

bool sizeInRange(int width, int height) {
    return width >= 0 && height >= 0 && width <= ExpanderParam::kMaxSide &&
           height <= ExpanderParam::kMaxSide;
}

}  // namespace

ExpanderParam::ExpanderParam() {
    std::memcpy(limitData_, kLimitData, sizeof limitData_);
    std::memcpy(limitData2_, kLimitData2, sizeof limitData2_);
    main_.viewWidth = 4;
    main_.viewHeight = 3;
    for (int mode = 0; mode < kModeCount; ++mode) {
        resetMode(mode, false);
    }
    for (LensCalibration& lens : lens_) {
        lens = LensCalibration{0.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    }
    factoryCalib_ = ocvr_factory_calib_t{0, 0, 0, 0, 0, 1};
}

ExpanderParam::~ExpanderParam() = default;

int ExpanderParam::SetMainContext(platform::GlContext* context) {
    main_.context = context;
    return 1;
}
int ExpanderParam::SetRingContext(platform::GlContext* context) {
    ring_.context = context;
    return 1;
}
int ExpanderParam::SetPanoContext(platform::GlContext* context) {
    pano_.context = context;
    return 1;
}

// ---- input frames

void ExpanderParam::dropKeptFrame(int index) {
    keptFrames_[index].reset();
    planarFrames_[index] = nullptr;
}

void ExpanderParam::freeInputBuffers() {
    for (int i = 0; i < kMaxInputBuffers; ++i) {
        dropKeptFrame(i);
    }
    for (auto& buffer : inputBuffers_) {
        buffer.reset();
    }
}

int ExpanderParam::SetInputBuffer(int count) {
    if (count < 0 || count > kMaxInputBuffers) {
        return 0;
    }
    freeInputBuffers();
    inputCount_ = count;
    return 1;
}

int ExpanderParam::SetInputInfo(int type, int width, int height) {
    if (!sizeInRange(width, height)) {
        return 0;
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    std::array<std::unique_ptr<uint8_t[]>, kMaxInputBuffers> fresh;
    if (inputCount_ > 0 && bytes > 0) {
        // Allocate the whole new set before giving up the old one, so a failure changes nothing.
        for (int i = 0; i < inputCount_; ++i) {
            fresh[i].reset(new (std::nothrow) uint8_t[bytes]);
            if (!fresh[i]) {
                return 0;
            }
        }
    }
    // No buffer is ever kept at a size other than the declared one.
    for (int i = 0; i < kMaxInputBuffers; ++i) {
        dropKeptFrame(i);
    }
    inputBuffers_ = std::move(fresh);
    inputType_ = type;
    inputWidth_ = width;
    inputHeight_ = height;
    return 1;
}

int ExpanderParam::GetInputInfo(int* type, int* width, int* height) const {
    if (type != nullptr) {
        *type = inputType_;
    }
    if (width != nullptr) {
        *width = inputWidth_;
    }
    if (height != nullptr) {
        *height = inputHeight_;
    }
    return 1;
}

int ExpanderParam::SetBuffer(int index, platform::PixelBuffer* frame) {
    if (frame == nullptr || index < 0 || index >= inputCount_) {
        return 0;
    }
    if (frame->pixelFormat() != platform::PixelFormat::BGRA32) {
        return 0;
    }
    dropKeptFrame(index);
    uint8_t* target = inputBuffers_[index].get();
    if (target == nullptr) {
        return 1;
    }
    const size_t rowBytes = static_cast<size_t>(inputWidth_) * 4;
    const bool sameSize = frame->width() == inputWidth_ && frame->height() == inputHeight_;
    if (sameSize && frame->bytesPerRow() == rowBytes) {
        // Packed rows are what the expanders read: keep the frame instead of copying it.
        if (platform::PixelBufferRef owner = frame->weak_from_this().lock()) {
            keptFrames_[index].emplace(owner);
            return 1;
        }
    }
    uint8_t* const base = frame->lockBaseAddress();
    if (base == nullptr) {
        frame->unlockBaseAddress();
        return 1;
    }
    if (sameSize) {
        const size_t stride = frame->bytesPerRow();
        for (int y = 0; y < inputHeight_; ++y) {
            std::memcpy(target + rowBytes * y, base + stride * y, rowBytes);
        }
    } else {
        std::memset(target, 0, rowBytes * static_cast<size_t>(inputHeight_));
    }
    frame->unlockBaseAddress();
    return 1;
}

int ExpanderParam::SetPlanarBuffer(int index, platform::PixelBuffer* frame) {
    if (frame == nullptr || index < 0 || index >= inputCount_ || !frame->isPlanar()) {
        return 0;
    }
    dropKeptFrame(index);
    uint8_t* target = inputBuffers_[index].get();
    if (target == nullptr) {
        return 1;
    }
    if (frame->width() == inputWidth_ && frame->height() == inputHeight_) {
        if (platform::PixelBufferRef owner = frame->weak_from_this().lock()) {
            keptFrames_[index].emplace(owner);
            planarFrames_[index] = frame;
            return 1;
        }
    }
    std::memset(target, 0,
                static_cast<size_t>(inputWidth_) * 4 * static_cast<size_t>(inputHeight_));
    return 1;
}

const platform::PixelBuffer* ExpanderParam::planarFrame(const uint8_t* bytes) const {
    if (bytes == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < kMaxInputBuffers; ++i) {
        if (planarFrames_[i] != nullptr && keptFrames_[i] && keptFrames_[i]->data() == bytes) {
            return planarFrames_[i];
        }
    }
    return nullptr;
}

int ExpanderParam::GetBuffer(int index, uint8_t** out) {
    if (out == nullptr || index < 0 || index >= kMaxInputBuffers) {
        return 0;
    }
    if (keptFrames_[index] && inputBuffers_[index]) {
        const size_t rowBytes = static_cast<size_t>(inputWidth_) * 4;
        if (planarFrames_[index] != nullptr) {
            (void)platform::YuvConversion::toBgra(*planarFrames_[index], inputBuffers_[index].get(),
                                                  rowBytes);
        } else {
            std::memcpy(inputBuffers_[index].get(), keptFrames_[index]->data(),
                        rowBytes * static_cast<size_t>(inputHeight_));
        }
    }
    dropKeptFrame(index);
    *out = inputBuffers_[index].get();
    return 1;
}

uint8_t* ExpanderParam::inputBuffer(int index) const {
    if (index < 0 || index >= kMaxInputBuffers) {
        return nullptr;
    }
    return keptFrames_[index] ? keptFrames_[index]->data() : inputBuffers_[index].get();
}

// ---- render targets

int ExpanderParam::SetViewInfo(int width, int height) {
    if (!sizeInRange(width, height)) {
        return 0;
    }
    main_.viewWidth = width;
    main_.viewHeight = height;
    return 1;
}

int ExpanderParam::GetViewInfo(int* width, int* height) const {
    if (width != nullptr) {
        *width = main_.viewWidth;
    }
    if (height != nullptr) {
        *height = main_.viewHeight;
    }
    return 1;
}

int ExpanderParam::SetOutputInfo(int width, int height) {
    if (!sizeInRange(width, height)) {
        return 0;
    }
    if (width != main_.outputWidth || height != main_.outputHeight) {
        main_.outputSizeChanged = true;
    }
    main_.outputWidth = width;
    main_.outputHeight = height;
    return 1;
}

int ExpanderParam::GetOutputInfo(int* width, int* height) const {
    if (width != nullptr) {
        *width = main_.outputWidth;
    }
    if (height != nullptr) {
        *height = main_.outputHeight;
    }
    return 1;
}

bool ExpanderParam::SetOutputEnable(bool enable) {
    const bool previous = main_.outputEnable;
    main_.outputEnable = enable;
    return previous;
}

int ExpanderParam::SetUsingStencil(bool stencil) {
    main_.stencil = stencil;
    ring_.stencil = stencil;
    return 1;
}

bool ExpanderParam::SetRingInfo(bool enable, int size) {
    const bool previous = ring_.outputEnable;
    ring_.outputEnable = enable;
    if (size > 0 && size <= kMaxSide) {
        ring_.viewWidth = ring_.viewHeight = size;
        ring_.outputWidth = ring_.outputHeight = size;
    }
    return previous;
}

bool ExpanderParam::SetRingEnable(bool enable) {
    const bool previous = ring_.outputEnable;
    ring_.outputEnable = enable;
    return previous;
}

int ExpanderParam::GetRingInfo(int* size) const {
    if (size == nullptr) {
        return 0;
    }
    *size = ring_.viewWidth;
    return 1;
}

bool ExpanderParam::SetPanoInfo(bool enable, int width, int height) {
    const bool previous = pano_.outputEnable;
    pano_.outputEnable = enable;
    if (sizeInRange(width, height)) {
        pano_.viewWidth = pano_.outputWidth = width;
        pano_.viewHeight = pano_.outputHeight = height;
    }
    return previous;
}

bool ExpanderParam::SetPanoEnable(bool enable) {
    const bool previous = pano_.outputEnable;
    pano_.outputEnable = enable;
    return previous;
}

int ExpanderParam::GetPanoInfo(int* width, int* height) const {
    if (width == nullptr && height == nullptr) {
        return 0;
    }
    if (width != nullptr) {
        *width = pano_.viewWidth;
    }
    if (height != nullptr) {
        *height = pano_.viewHeight;
    }
    return 1;
}

// ---- mode and records

int ExpanderParam::SetExpandMode(int mode) {
    if (mode < 0 || mode >= kModeCount) {
        return 0;
    }
    expandMode_ = mode;
    return 1;
}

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
    if (wrapped < 0.0f) {
        wrapped += range;
    }
    wrapped += min;
    return wrapped >= max ? min : wrapped;
}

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

float ExpanderParam::CalcZoomCoeff(float delta) const {
    const int mode = selectedMode();
    const double c = (mode >= 0 && mode < kModeCount) ? kZoomCoefficient[mode] : 0.0;
    return static_cast<float>(std::pow(1.5, -(c * static_cast<double>(delta))));
}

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
    row.panDefault = std::min(std::max(row.panDefault, row.panMin), row.panMax);
}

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
        const float t = 2.0f * z;
        const float b = t > 2.0f ? (t - 2.0f) / t : 0.0f;
        min = -b;
        max = b;
    } else if (inMode(mode, {3, 10, 12, 13, 18, 20})) {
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
        const float range = row.zoomMax - row.zoomMin;
        if (!(range > 0.0f)) {
            return;
        }
        if (w >= h) {
            min = 0.5f * z - 11.0f - 3.0f * (z - row.zoomMin) / range;
            max = 90.0f;
        } else {
            const float t = 0.5f * z - 12.0f + (row.zoomMax - z) / range;
            if ((viewMode_ & 3) == 0) {
                min = t;
                max = 90.0f;
            } else {
                min = -90.0f;
                max = -t;
            }
        }
    }
    if (std::isnan(min) || std::isnan(max)) {
        min = max = 0.0f;
    }
    row.tiltMin = min;
    row.tiltMax = max;
    row.tiltDefault = std::min(std::max(row.tiltDefault, row.tiltMin), row.tiltMax);
}

int ExpanderParam::SetZoomDelta(ptzr_params_t* capture, float delta) {
    if (capture == nullptr) {
        return 1;
    }
    const int mode = selectedMode();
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
        s = (crop_[0] * crop_[1] == 1.0f) ? 0.0f : -delta;
    }
    const LimitRow& row = limitData_[mode];
    capture->zoom = clamp(capture->zoom * CalcZoomCoeff(s), row.zoomMin, row.zoomMax);
    if (!row.panWraps) {
        limitPan(mode, capture);
        capture->pan = clamp(capture->pan, row.panMin, row.panMax);
    }
    if (row.tiltWraps) {
        capture->tilt = wrap(capture->tilt, row.tiltMin, row.tiltMax);
    } else {
        limitTilt(mode, capture);
        capture->tilt = clamp(capture->tilt, row.tiltMin, row.tiltMax);
    }
    return 1;
}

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
    const float a = (w > 0.0f ? dx / (w * z) : 0.0f) * 360.0f;
    const float hz = h > 0.0f ? h : 1.0f;
    float panStep = 0.0f;
    float tiltStep = 0.0f;
    if (inMode(mode, {0, 11, 16})) {
        panStep = a;
        tiltStep = dy;
    } else if (inMode(mode, {1, 14, 15, 17, 19, 21, 22, 23, 25, 26})) {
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
    if (row.tiltWraps) {
        capture->tilt = wrap(capture->tilt, row.tiltMin, row.tiltMax);
    } else {
        limitTilt(mode, capture);
        capture->tilt = clamp(capture->tilt, row.tiltMin, row.tiltMax);
    }
    return 1;
}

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
    capture->zoom = clamp(capture->zoom, row.zoomMin, row.zoomMax);
    if (row.tiltWraps) {
        capture->tilt = wrap(capture->tilt, row.tiltMin, row.tiltMax);
    } else {
        limitTilt(mode, capture);
        capture->tilt = clamp(capture->tilt, row.tiltMin, row.tiltMax);
    }
    return 1;
}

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
        limitData_[mode] = limitData2_[(viewMode_ & 16) != 0 ? 4 : 0];
    }
    const LimitRow& row = limitData_[mode];
    ocvr_parameter_all_t& record = records_[mode];
    record.zoom = row.zoomDefault;
    if (mode == 10) {
        record.zoom = static_cast<float>(2.0 / ((1.6 / ZUBMath::PI) * 16.0 / 9.0));
    }
    if (zoomOnly) {
        return;
    }
    record.pan = row.panDefault;
    record.tilt = row.tiltDefault;
    if ((mode == 1 && (viewMode_ & 16) == 0) || inMode(mode, {4, 14, 15, 18, 20})) {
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

// ---- lens and motion data

int ExpanderParam::SetFactoryCalib(const ocvr_factory_calib_t* calib) {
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

int ExpanderParam::SetRollingShutterData(const ocvr_vector3* samples) {
    if (samples == nullptr) {
        return 0;
    }
    rollingShutter_ = samples;
    return 1;
}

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

namespace {
// A lens that is neither 0 nor 1 leaves the calibration as it is; the call still succeeds.
int writeLens(LensCalibration* lenses, int lens, float LensCalibration::*field, float value) {
    if (validLens(lens)) {
        lenses[lens].*field = value;
    }
    return 1;
}
}  // namespace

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
int ExpanderParam::SetCustomRadius(float value, int lens) {
    if (!(value > 0.0f) || std::isinf(value)) {
        return 0;
    }
    return writeLens(lens_, lens, &LensCalibration::customRadius, value);
}

namespace {
int readLens(const LensCalibration* lenses, int lens, float LensCalibration::*field, float* out) {
    if (out == nullptr || !validLens(lens)) {
        return 0;
    }
    *out = lenses[lens].*field;
    return 1;
}
}  // namespace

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

// ---- view mode, aspects, crop

int ExpanderParam::SetViewMode(int code) {
    if (code > 128) {
        return 0;
    }
    viewMode_ = code;
    return 1;
}

int ExpanderParam::GetViewMode(int* code) const {
    return copyIfPresent(&viewMode_, code);
}

int ExpanderParam::SetImageAspect(float aspect) {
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
    return 1;
}

// ---- overlay

int ExpanderParam::SetBitmap(int slot, int width, int height, const uint8_t* rgba) {
    if (slot < 0 || slot >= kBitmapSlots) {
        return 0;
    }
    ++bitmapVersions_[slot];
    Bitmap& bitmap = bitmaps_[slot];
    bitmap = Bitmap{};
    if (rgba == nullptr) {
        return 1;
    }
    if (width <= 0 || height <= 0 || !sizeInRange(width, height)) {
        return 0;
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    try {
        bitmap.pixels.assign(rgba, rgba + bytes);
    } catch (const std::bad_alloc&) {
        bitmap = Bitmap{};
        return 0;
    }
    bitmap.width = width;
    bitmap.height = height;
    return 1;
}

int ExpanderParam::GetBitmap(int slot, int* width, int* height, const uint8_t** rgba) const {
    const bool filled = slot >= 0 && slot < kBitmapSlots && !bitmaps_[slot].pixels.empty();
    if (width != nullptr) {
        *width = filled ? bitmaps_[slot].width : 0;
    }
    if (height != nullptr) {
        *height = filled ? bitmaps_[slot].height : 0;
    }
    if (rgba != nullptr) {
        *rgba = filled ? bitmaps_[slot].pixels.data() : nullptr;
    }
    return filled ? 1 : 0;
}

int ExpanderParam::SetOSDInfo(const ocvr_osd_information_t* information) {
    if (information == nullptr || information->count < 0 || information->count > kMaxOsdBoxes) {
        return 0;
    }
    const int count = information->count;
    const auto* words = reinterpret_cast<const int32_t*>(information);
    osdInformation_.assign(words, words + 1 + static_cast<size_t>(count) * 9);
    osdStates_.assign(static_cast<size_t>(count), EXP_OSD_ANIMEATION_STATE{});
    return 1;
}

const ocvr_osd_information_t* ExpanderParam::GetOSDInfo() const {
    if (osdInformation_.empty()) {
        return nullptr;
    }
    return reinterpret_cast<const ocvr_osd_information_t*>(osdInformation_.data());
}

int ExpanderParam::SetOSDStatus(int status, const int32_t* values, float transparency) {
    if (osdInformation_.empty()) {
        return 1;
    }
    osdStatus_ = status;
    osdTransparency_ = transparency;
    const ocvr_osd_information_t* info = GetOSDInfo();
    size_t next = 0;
    for (int box = 0; box < info->count; ++box) {
        int32_t taken[6] = {};
        const int32_t flags = info->boxes[box].flags;
        for (int bit = 0; bit < 6; ++bit) {
            if ((flags & (1 << bit)) != 0) {
                taken[bit] = values != nullptr ? values[next] : 0;
                ++next;
            }
        }
        osdStates_[box] =
            EXP_OSD_ANIMEATION_STATE{taken[0], taken[1], taken[2], taken[3], taken[4], taken[5]};
    }
    return 1;
}

int ExpanderParam::GetOSDState(int* status, const EXP_OSD_ANIMEATION_STATE** states,
                               float* transparency) const {
    if (status == nullptr && states == nullptr && transparency == nullptr) {
        return 0;
    }
    if (status != nullptr) {
        *status = osdStatus_;
    }
    if (states != nullptr) {
        *states = osdStates_.empty() ? nullptr : osdStates_.data();
    }
    if (transparency != nullptr) {
        *transparency = osdTransparency_;
    }
    return 1;
}

// ---- picture settings

int ExpanderParam::SetTransparency(float a, float b, float c) {
    transparency_[0] = a;
    transparency_[1] = b;
    transparency_[2] = c;
    return 1;
}

int ExpanderParam::GetTransparency(float* a, float* b, float* c) const {
    if (a == nullptr && b == nullptr && c == nullptr) {
        return 0;
    }
    float* outs[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        if (outs[i] != nullptr) {
            *outs[i] = transparency_[i];
        }
    }
    return 1;
}

int ExpanderParam::SetFilter(int level) {
    if (level < 0 || level > 8) {
        return 0;
    }
    filter_ = level;
    return 1;
}

int ExpanderParam::GetFilter(int* level) const {
    return copyIfPresent(&filter_, level);
}

namespace {
int setUnit(float value, float& field) {
    if (!(value >= 0.0f && value <= 1.0f)) {
        return 0;
    }
    field = value;
    return 1;
}
int getValue(float field, float* out) {
    return copyIfPresent(&field, out);
}
int getFlag(bool field, int* out) {
    if (out == nullptr) {
        return 0;
    }
    *out = field ? 1 : 0;
    return 1;
}
}  // namespace

int ExpanderParam::SetContrast(float value) {
    return setUnit(value, contrast_);
}
int ExpanderParam::SetBrightness(float value) {
    return setUnit(value, brightness_);
}
int ExpanderParam::SetSaturation(float value) {
    return setUnit(value, saturation_);
}
int ExpanderParam::GetContrast(float* value) const {
    return getValue(contrast_, value);
}
int ExpanderParam::GetBrightness(float* value) const {
    return getValue(brightness_, value);
}
int ExpanderParam::GetSaturation(float* value) const {
    return getValue(saturation_, value);
}

int ExpanderParam::SetColor(float red, float green, float blue) {
    const auto gain = [](float v) { return v >= 0.5f && v <= 1.5f; };
    int kept = 0;
    if (gain(red)) {
        colorR_ = red;
        kept = 1;
    }
    if (gain(green)) {
        colorG_ = green;
        kept = 1;
    }
    if (gain(blue)) {
        colorB_ = blue;
        kept = 1;
    }
    return kept;
}

int ExpanderParam::GetColor(float* red, float* green, float* blue) const {
    if (red == nullptr && green == nullptr && blue == nullptr) {
        return 0;
    }
    if (red != nullptr) {
        *red = colorR_;
    }
    if (green != nullptr) {
        *green = colorG_;
    }
    if (blue != nullptr) {
        *blue = colorB_;
    }
    return 1;
}

int ExpanderParam::SetBlend(int selector) {
    blend_ = selector != 0;
    return 1;
}
int ExpanderParam::GetBlend(int* selector) const {
    return getFlag(blend_, selector);
}
int ExpanderParam::SetBlendExt(int flag) {
    blendExt_ = flag != 0;
    return 1;
}
int ExpanderParam::GetBlendExt(int* flag) const {
    return getFlag(blendExt_, flag);
}
int ExpanderParam::SetReverse(int flag) {
    reverse_ = flag != 0;
    return 1;
}
int ExpanderParam::GetReverse(int* flag) const {
    return getFlag(reverse_, flag);
}

int ExpanderParam::SetEffectMode(int mode) {
    effectMode_ = mode;
    return 1;
}

int ExpanderParam::GetEffectMode(int* mode) const {
    if (mode != nullptr) {
        *mode = effectMode_;
    }
    return 1;
}

int ExpanderParam::SetStitchingOffset(float degrees) {
    if (!(degrees >= -35.0f && degrees <= 35.0f)) {
        return 0;
    }
    stitchingOffset_ = degrees;
    return 1;
}

int ExpanderParam::GetStitchingOffset(float* degrees) const {
    return getValue(stitchingOffset_, degrees);
}

int ExpanderParam::SetColorMatching(int reset) {
    colorMatchingReset_ = reset != 0;
    return 1;
}
int ExpanderParam::GetColorMatching(int* reset) const {
    return getFlag(colorMatchingReset_, reset);
}
int ExpanderParam::SetOpticalFlowStitch(int flag) {
    opticalFlowStitch_ = flag != 0;
    return 1;
}
int ExpanderParam::GetOpticalFlowStitch(int* flag) const {
    return getFlag(opticalFlowStitch_, flag);
}

}  // namespace renderer
