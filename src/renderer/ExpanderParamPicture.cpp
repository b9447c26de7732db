// The parameter store's overlay bitmaps and states and its picture settings.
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
using paramcheck::getFlag;
using paramcheck::getValue;
using paramcheck::setFlag;
using paramcheck::setUnit;
using paramcheck::sizeInRange;

// ---- overlay

int ExpanderParam::SetBitmap(int slot, int width, int height, const uint8_t* rgba) {
    if (slot < 0 || slot >= kBitmapSlots) {
        return 0;
    }
    // The version goes up for every call with a valid slot, a clear or a refused size included,
    // because the slot's content is dropped in each of those cases.
    ++bitmapVersions_[slot];
    Bitmap& bitmap = bitmaps_[slot];
    // The slot is emptied before the new picture is checked, so a failed call leaves it empty and
    // not with the old picture. For the same reason rgba must not point into this slot's own
    // pixels.
    bitmap = Bitmap{};
    // Null pixels mean "clear the slot" and succeed whatever the width and height are.
    if (rgba == nullptr) {
        return 1;
    }
    if (width <= 0 || height <= 0 || !sizeInRange(width, height)) {
        return 0;
    }
    // Both sides are widened to size_t before the multiplication so that it is not done in int. A
    // 1920 x 1080 picture takes 1920 * 1080 * 4 = 8294400 bytes, and rgba must hold that many.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    try {
        bitmap.pixels.assign(rgba, rgba + bytes);
    } catch (const std::bad_alloc&) {
        bitmap = Bitmap{};
        return 0;
    }
    // The size is written only once the pixels are in place, so a slot never reports a size
    // without pixels behind it.
    bitmap.width = width;
    bitmap.height = height;
    return 1;
}

// Each out pointer is optional. An empty or out-of-range slot gives 0, 0 and null along with the
// return value 0. The pixel pointer is borrowed from the slot and ends with the next SetBitmap on
// it.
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
    // The record is kept as a flat run of 32-bit words: one for the count, then nine for each box.
    // Two boxes take 1 + 2 * 9 = 19 words, and the caller's record must be that long.
    osdInformation_.assign(words, words + 1 + static_cast<size_t>(count) * 9);
    // One zeroed state per box, so osdStates_ has the same length as the box list that
    // SetOSDStatus walks. New information therefore drops the earlier states.
    osdStates_.assign(static_cast<size_t>(count), EXP_OSD_ANIMEATION_STATE{});
    return 1;
}

// The pointer looks into osdInformation_, so it must not be kept across a SetOSDInfo call, which
// may move the words.
const ocvr_osd_information_t* ExpanderParam::GetOSDInfo() const {
    if (osdInformation_.empty()) {
        return nullptr;
    }
    return reinterpret_cast<const ocvr_osd_information_t*>(osdInformation_.data());
}

// Until SetOSDInfo has supplied boxes the call succeeds but stores nothing, neither the status nor
// the transparency.
int ExpanderParam::SetOSDStatus(int status, const int32_t* values, float transparency) {
    if (osdInformation_.empty()) {
        return 1;
    }
    osdStatus_ = status;
    osdTransparency_ = transparency;
    const ocvr_osd_information_t* info = GetOSDInfo();
    // The index runs on across all boxes, because values is one packed list with no gaps for unset
    // flags. It needs one entry for each of the low six flag bits set in any box.
    size_t next = 0;
    for (int box = 0; box < info->count; ++box) {
        int32_t taken[6] = {};
        const int32_t flags = info->boxes[box].flags;
        for (int bit = 0; bit < 6; ++bit) {
            if ((flags & (1 << bit)) != 0) {
                // With flags 5 (bits 0 and 2) a first box takes values[0] into taken[0] and
                // values[1] into taken[2], and the next box starts at values[2]. Null values give
                // zeros.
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
    // The states are lent, not copied: SetOSDStatus rewrites them in place and SetOSDInfo may move
    // them.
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
    // Only a call that asks for nothing fails; any single out pointer is enough.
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

// setUnit takes 0 to 1 with both ends included. Anything else, NaN too, returns 0 and keeps the
// earlier value.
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

// Each channel is judged alone, and the result is 1 if at least one was stored. SetColor(1.2, 2.0,
// 1.0) writes red and blue, leaves green as it was and returns 1.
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

// Any nonzero selector counts as on, so a stored -1 reads back as 1. The other flag pairs below
// work the same way.
int ExpanderParam::SetBlend(int selector) {
    return setFlag(selector, blend_);
}
int ExpanderParam::GetBlend(int* selector) const {
    return getFlag(blend_, selector);
}
int ExpanderParam::SetBlendExt(int flag) {
    return setFlag(flag, blendExt_);
}
int ExpanderParam::GetBlendExt(int* flag) const {
    return getFlag(blendExt_, flag);
}
int ExpanderParam::SetReverse(int flag) {
    return setFlag(flag, reverse_);
}
int ExpanderParam::GetReverse(int* flag) const {
    return getFlag(reverse_, flag);
}

// Any number is stored. Here it is more than a picture setting: with expand mode 21 to 23, the
// values 1, 2 and 3 make selectedMode() pick another view record.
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

// The negated range test also refuses NaN, and a refused value leaves the earlier offset in place.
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
    return setFlag(reset, colorMatchingReset_);
}
int ExpanderParam::GetColorMatching(int* reset) const {
    return getFlag(colorMatchingReset_, reset);
}
int ExpanderParam::SetOpticalFlowStitch(int flag) {
    return setFlag(flag, opticalFlowStitch_);
}
int ExpanderParam::GetOpticalFlowStitch(int* flag) const {
    return getFlag(opticalFlowStitch_, flag);
}

}  // namespace renderer
