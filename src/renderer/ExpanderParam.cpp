/*
 * Holds the input frames and target sizes that the expanders read, starting from built-in limit
 * tables. Each input has an own buffer and may also have a kept frame, which takes precedence when
 * drawing; every new frame or size first lets the kept one go. SetInputBuffer must come before
 * SetInputInfo, since the count decides how many buffers are allocated, and both before the
 * frames. The bool setters answer the previous flag, not success.
 */
#include "renderer/ExpanderParam.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/YuvConversion.h"
#include "renderer/ExpanderParamChecks.h"
#include "renderer/ZUBMath.h"

namespace renderer {

using paramcheck::sizeInRange;

// The row index is the expand mode, so rows must not be reordered. Row 3, for example, starts at
// pan 270 and wraps it within 0 to 360, clamps tilt to -180 to 180 and allows zoom 1 to 8.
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

// Same column layout as kLimitData, but its five rows are not indexed by expand mode.
const LimitRow ExpanderParam::kLimitData2[5] = {
    {180.0f, 0.0f, 360.0f, 1, 20.0f, 20.0f, 90.0f, 0, 65.0f, 30.0f, 90.0f},  // 0
    {0.0f, 0.0f, 360.0f, 1, 20.0f, 20.0f, 90.0f, 0, 65.0f, 6.0f, 150.0f},    // 1
    {180.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 65.0f, 30.0f, 65.0f},   // 2
    {0.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 90.0f, 10.0f, 150.0f},    // 3
    {180.0f, 0.0f, 360.0f, 1, 0.0f, 0.0f, 360.0f, 1, 65.0f, 30.0f, 90.0f},   // 4
};

// One entry per expand mode, in order. A forgotten last entry would compile and silently become 0,
// the value mode 16 has on purpose in this table.
const float ExpanderParam::kZoomCoefficient[kModeCount] = {
    0.1f, 0.2f, 0.1f, 0.1f, 0.2f, 0.1f, 0.2f, 0.2f, 0.1f, 0.1f, 0.1f, 0.05f, 0.1f, 0.1f, 0.2f,
    0.2f, 0.0f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f, 0.2f, 0.2f, 0.1f, 0.2f, 0.2f,  0.1f, 0.1f, 0.1f};

ExpanderParam::ExpanderParam() {
    // Each store works on its own copy, so changing a limit leaves the shared tables and other
    // stores alone.
    std::memcpy(limitData_, kLimitData, sizeof limitData_);
    std::memcpy(limitData2_, kLimitData2, sizeof limitData2_);
    main_.viewWidth = 4;
    main_.viewHeight = 3;
    for (int mode = 0; mode < kModeCount; ++mode) {
        resetMode(mode, false);
    }
    for (LensCalibration& lens : lens_) {
        // The members start zeroed, so zoom and radius need their neutral 1 here; the radius is a
        // divisor in the shader.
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
    // Both entries go together: planarFrames_ only borrows the frame that keptFrames_ holds, and
    // would dangle if left set.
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
    // The buffers are freed even when the count stays the same, and the declared size is not used
    // to make new ones. Until the next SetInputInfo, frames are accepted but not stored.
    freeInputBuffers();
    inputCount_ = count;
    return 1;
}

int ExpanderParam::SetInputInfo(int type, int width, int height) {
    if (!sizeInRange(width, height)) {
        return 0;
    }
    // Widened before multiplying: 32767 * 32767 * 4 is 4294705156, which overflows a 32-bit int.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    std::array<InputBytes, kMaxInputBuffers> fresh;
    if (inputCount_ > 0 && bytes > 0) {
        // Allocate the whole new set before giving up the old one, so a failure changes nothing.
        // Cleared: an input drawn before its first frame arrives shows black, not old memory.
        // calloc, not a fill: a frame-sized block is mapped on its own (platform::HeapPolicy) and
        // comes zeroed, so declaring a movie's size touches none of its pages (a fill of four
        // 4K blocks held the main loop for a fifth of a second).
        for (int i = 0; i < inputCount_; ++i) {
            fresh[i].reset(static_cast<uint8_t*>(std::calloc(bytes, 1)));
            if (!fresh[i]) {
                // Blocks already allocated are freed with fresh, and the old buffers, size and
                // kept frames are untouched.
                return 0;
            }
        }
    }
    // No buffer is ever kept at a size other than the declared one.
    for (int i = 0; i < kMaxInputBuffers; ++i) {
        dropKeptFrame(i);
    }
    // The move frees the old blocks. Slots from inputCount_ up become null, as do all slots when
    // the count or the byte size is zero.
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
        // Without a buffer there is nowhere to put the frame, yet the answer is still 1.
        return 1;
    }
    const size_t rowBytes = static_cast<size_t>(inputWidth_) * 4;
    const bool sameSize = frame->width() == inputWidth_ && frame->height() == inputHeight_;
    if (sameSize && frame->bytesPerRow() == rowBytes) {
        // Packed rows are what the expanders read: keep the frame instead of copying it.
        if (platform::PixelBufferRef owner = frame->weak_from_this().lock()) {
            // The lock object holds both the reference and the base address lock. weak_from_this
            // gives an owner only for a frame held by a shared pointer; any other frame falls
            // through to the copy.
            keptFrames_[index].emplace(owner);
            return 1;
        }
    }
    uint8_t* const base = frame->lockBaseAddress();
    if (base == nullptr) {
        frame->unlockBaseAddress();
        // Nothing was copied, so the own buffer keeps its previous content and is drawn from now
        // on.
        return 1;
    }
    if (sameSize) {
        const size_t stride = frame->bytesPerRow();
        for (int y = 0; y < inputHeight_; ++y) {
            // Source and target advance by different strides: at width 1000 with a 4096-byte
            // stride, 4000 bytes are copied and 96 skipped per row.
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
    // Row padding does not matter here, unlike in SetBuffer, because the planes are not read as
    // one packed BGRA block.
    if (frame->width() == inputWidth_ && frame->height() == inputHeight_) {
        if (platform::PixelBufferRef owner = frame->weak_from_this().lock()) {
            keptFrames_[index].emplace(owner);
            planarFrames_[index] = frame;
            return 1;
        }
    }
    // Reached for a frame of another size and also for one no shared pointer owns; there is no
    // copy path for planar data.
    std::memset(target, 0,
                static_cast<size_t>(inputWidth_) * 4 * static_cast<size_t>(inputHeight_));
    return 1;
}

const platform::PixelBuffer* ExpanderParam::planarFrame(const uint8_t* bytes) const {
    if (bytes == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < kMaxInputBuffers; ++i) {
        // The match is by address alone, so the pointer must come from inputBuffer() and be used
        // before that input's next frame or size.
        if (planarFrames_[i] != nullptr && keptFrames_[i] && keptFrames_[i]->data() == bytes) {
            return planarFrames_[i];
        }
    }
    return nullptr;
}

int ExpanderParam::GetBuffer(int index, uint8_t** out) {
    // Checked against the fixed maximum, not inputCount_, so an unused slot answers 1 with a null
    // pointer.
    if (out == nullptr || index < 0 || index >= kMaxInputBuffers) {
        return 0;
    }
    if (keptFrames_[index] && inputBuffers_[index]) {
        const size_t rowBytes = static_cast<size_t>(inputWidth_) * 4;
        if (planarFrames_[index] != nullptr) {
            (void)platform::YuvConversion::toBgra(*planarFrames_[index], inputBuffers_[index].get(),
                                                  rowBytes);
        } else {
            // One block copy is enough because SetBuffer keeps only BGRA frames with packed rows.
            std::memcpy(inputBuffers_[index].get(), keptFrames_[index]->data(),
                        rowBytes * static_cast<size_t>(inputHeight_));
        }
    }
    // Must follow the copy, which reads the kept frame's memory. From here inputBuffer() answers
    // the own buffer, so what the host writes is what gets drawn.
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
    // Compared before the new size is stored. The flag is only raised here and stays up until
    // SetImageSizeUpdate(false), even if the size changes back in between.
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
    // Applies to the main and ring targets; the panorama target's flag is left as it is.
    main_.stencil = stencil;
    ring_.stencil = stencil;
    return 1;
}

bool ExpanderParam::SetRingInfo(bool enable, int size) {
    const bool previous = ring_.outputEnable;
    ring_.outputEnable = enable;
    // An out-of-range size is ignored while the enable flag still changes, so passing 0 keeps the
    // old size. The ring is square, and its view and output sizes are kept equal.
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
    // A null pointer is refused here, while GetViewInfo and GetOutputInfo skip null arguments and
    // answer 1.
    if (size == nullptr) {
        return 0;
    }
    *size = ring_.viewWidth;
    return 1;
}

bool ExpanderParam::SetPanoInfo(bool enable, int width, int height) {
    const bool previous = pano_.outputEnable;
    pano_.outputEnable = enable;
    // As with the ring, the flag has already changed when a bad size is dropped; width and height
    // are then both kept, never just one.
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
    // Either pointer may be null to ask for one side only; the call is refused when both are.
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

}  // namespace renderer
