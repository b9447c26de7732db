#pragma once
// The parameter store of one renderer: input frames and their copies, render-target sizes, one
// view record per expand mode with the limit rows that keep pan, tilt and zoom in range, the
// gesture arithmetic, lens calibration, motion data, picture settings, crop and overlay data.
// Expanders read it at every draw. Angles are degrees. Setters answer 1 (kept) or 0 (refused;
// the old value stays). Makes no GL calls.
// Thread rule: one thread at a time (the renderer's host lock); each store owns its tables.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "platform/PixelBuffer.h"
#include "renderer/ocvr.h"

namespace platform {
class GlContext;
}

namespace renderer {

// One row of view limits: pan and tilt {default, minimum, maximum, wraps}, zoom {default, min,
// max}.
struct LimitRow {
    float panDefault;
    float panMin;
    float panMax;
    int32_t panWraps;
    float tiltDefault;
    float tiltMin;
    float tiltMax;
    int32_t tiltWraps;
    float zoomDefault;
    float zoomMin;
    float zoomMax;
};

// Per overlay box: the six values the host's status call animates.
struct EXP_OSD_ANIMEATION_STATE {
    int32_t cellColumn;
    int32_t cellRow;
    int32_t shiftX;
    int32_t shiftY;
    int32_t widthOverride;
    int32_t heightOverride;
};

struct LensCalibration {
    float pan;
    float tilt;
    float zoom;
    float roll;
    float customRadius;
};

class ExpanderParam {
public:
    static constexpr int kModeCount = 30;
    static constexpr int kMaxInputBuffers = 4;
    static constexpr int kMaxSide = 32767;  // sizes are 16-bit at the interface
    static constexpr int kBitmapSlots = 4;
    static constexpr int kMaxOsdBoxes = 4096;

    static const LimitRow kLimitData[kModeCount];
    static const LimitRow kLimitData2[5];
    static const float kZoomCoefficient[kModeCount];

    ExpanderParam();
    ~ExpanderParam();
    ExpanderParam(const ExpanderParam&) = delete;
    ExpanderParam& operator=(const ExpanderParam&) = delete;

    // Contexts of the render targets (not owned).
    int SetMainContext(platform::GlContext* context);
    int SetRingContext(platform::GlContext* context);
    int SetPanoContext(platform::GlContext* context);
    platform::GlContext* GetMainContext() const { return main_.context; }
    platform::GlContext* GetRingContext() const { return ring_.context; }
    platform::GlContext* GetPanoContext() const { return pano_.context; }

    // Input frames. Counts above kMaxInputBuffers and sides above kMaxSide are refused.
    int SetInputBuffer(int count);
    int GetInputBufferCount() const { return inputCount_; }
    int SetInputInfo(int type, int width, int height);
    int GetInputInfo(int* type, int* width, int* height) const;
    // Takes a 32-bit BGRA frame of the input size. A frame with packed rows is kept (referenced
    // and locked, so its pool does not reuse it) until the next frame or size for that input,
    // and drawn from in place; one with padded rows is copied row by row; a frame of another
    // size clears the buffer (black).
    int SetBuffer(int index, platform::PixelBuffer* frame);
    int SetBuffer(int index, const platform::PixelBufferRef& frame) {
        return SetBuffer(index, frame.get());
    }
    // Takes a planar YUV 4:2:0 frame of the input size and keeps it (referenced and locked) like
    // a packed BGRA frame: its planes are uploaded as they are and turned into colours where the
    // frame is sampled. A frame of another size clears the buffer (black); one that is not planar
    // is refused.
    int SetPlanarBuffer(int index, platform::PixelBuffer* frame);
    // The store's own buffer, for a host that writes the frame itself: a kept frame is copied
    // (a planar one converted) into it first and let go.
    int GetBuffer(int index, uint8_t** out);
    // The bytes the expanders draw from: the kept frame's, else the store's own buffer. For a
    // kept planar frame these are its first plane's, which planarFrame() recognises.
    uint8_t* inputBuffer(int index) const;
    // The kept planar frame whose bytes inputBuffer() answered as these, else null.
    const platform::PixelBuffer* planarFrame(const uint8_t* bytes) const;

    // Render-target sizes and flags.
    int SetViewInfo(int width, int height);
    int GetViewInfo(int* width, int* height) const;
    int SetOutputInfo(int width, int height);
    int GetOutputInfo(int* width, int* height) const;
    bool SetOutputEnable(bool enable);
    void SetImageSizeUpdate(bool changed) { main_.outputSizeChanged = changed; }
    bool GetImageSizeUpdate() const { return main_.outputSizeChanged; }
    void SetUsingFBO(bool using_) { main_.usingFbo = using_; }
    bool GetUsingFBO() const { return main_.usingFbo; }
    int SetUsingStencil(bool stencil);
    bool GetUsingStencil() const { return main_.stencil; }
    bool SetRingInfo(bool enable, int size);
    bool SetRingEnable(bool enable);
    bool GetRingEnable() const { return ring_.outputEnable; }
    int GetRingInfo(int* size) const;
    bool SetPanoInfo(bool enable, int width, int height);
    bool SetPanoEnable(bool enable);
    bool GetPanoEnable() const { return pano_.outputEnable; }
    int GetPanoInfo(int* width, int* height) const;

    // Expand mode and view records.
    int SetExpandMode(int mode);
    int GetExpandMode() const { return expandMode_; }
    // The mode whose record and row are in use (21..23 follow the effect mode).
    int selectedMode() const;
    ocvr_parameter_all_t& currentRecord() { return records_[selectedMode()]; }
    const ocvr_parameter_all_t& record(int mode) const { return records_[mode]; }
    const LimitRow& limitRow(int mode) const { return limitData_[mode]; }
    int GetCapture(ptzr_params_t** out) const;
    int UpdateCapture(const ptzr_params_t* capture);
    static int ReleaseCapture(ptzr_params_t* capture);
    int SetZoomDelta(ptzr_params_t* capture, float delta);
    int SetPtrDelta(ptzr_params_t* capture, float dx, float dy, float droll);
    int SetViewDelta(ptzr_params_t* capture, int dx, int dy, float dzoom);
    int SetPositionDelta(ptzr_params_t* capture, int dx, int dy) const;
    float CalcZoomCoeff(float delta) const;
    void limitPan(int mode, const ocvr_parameter_all_t* record);
    void limitTilt(int mode, const ocvr_parameter_all_t* record);
    int SetCameraParamAll(const ocvr_parameter_all_t* record);
    int GetCameraParamAll(ocvr_parameter_all_t* record) const;
    int GetView(float* pan, float* tilt, float* zoom) const;
    int SetDefault();
    int SetZoomDefault();
    int SetDefaultAll();
    int GetCalibrationParam(float* x, float* y, float* scale) const;

    // Lens and motion data.
    int SetFactoryCalib(const ocvr_factory_calib_t* calib);
    int GetFactoryCalib(ocvr_factory_calib_t* calib) const;
    int SetStabilizeData(const ocvr_stabilize_data_t* data);
    int GetStabilizeData(ocvr_stabilize_data_t* data) const;
    int SetRollingShutterData(const ocvr_vector3* samples);
    int GetRollingShutterData(const ocvr_vector3** samples) const;
    int SetCameraType(int type);
    int GetCameraType(int* type) const;
    int cameraType() const { return cameraType_; }
    int SetPan(float value, int lens);
    int SetTilt(float value, int lens);
    int SetZoom(float value, int lens);
    int SetRoll(float value, int lens);
    // A radius at or below 0 is refused: the shader divides by it.
    int SetCustomRadius(float value, int lens);
    int GetPan(float* value, int lens) const;
    int GetTilt(float* value, int lens) const;
    int GetZoom(float* value, int lens) const;
    int GetRoll(float* value, int lens) const;
    int GetCustomRadius(float* value, int lens) const;
    const LensCalibration& lensCalibration(int lens) const { return lens_[lens == 1 ? 1 : 0]; }

    // View mode, aspects, crop.
    int SetViewMode(int code);
    int GetViewMode(int* code) const;
    int viewMode() const { return viewMode_; }
    int SetImageAspect(float aspect);
    int SetViewAspect(float aspect);
    int GetViewAspect(float* aspect) const;
    float viewAspect() const { return main_.viewAspect; }
    int SetCrop(float widthScale, float heightScale, float x, float y);
    int GetCrop(float* widthScale, float* heightScale, float* x, float* y) const;

    // Overlay.
    int SetBitmap(int slot, int width, int height, const uint8_t* rgba);
    int GetBitmap(int slot, int* width, int* height, const uint8_t** rgba) const;
    // Counts the SetBitmap calls of a slot, so a texture made from it knows when it is stale.
    uint64_t bitmapVersion(int slot) const {
        return slot >= 0 && slot < kBitmapSlots ? bitmapVersions_[slot] : 0;
    }
    int SetOSDInfo(const ocvr_osd_information_t* information);
    const ocvr_osd_information_t* GetOSDInfo() const;
    int SetOSDStatus(int status, const int32_t* values, float transparency);
    int GetOSDState(int* status, const EXP_OSD_ANIMEATION_STATE** states,
                    float* transparency) const;
    int GetOSDEnable() const { return osdStatus_; }

    // Picture settings.
    int SetTransparency(float a, float b, float c);
    int GetTransparency(float* a, float* b, float* c) const;
    int SetFilter(int level);
    int GetFilter(int* level) const;
    int SetContrast(float value);
    int SetBrightness(float value);
    int SetSaturation(float value);
    int GetContrast(float* value) const;
    int GetBrightness(float* value) const;
    int GetSaturation(float* value) const;
    int SetColor(float red, float green, float blue);
    int GetColor(float* red, float* green, float* blue) const;
    int SetBlend(int selector);
    int GetBlend(int* selector) const;
    int SetBlendExt(int flag);
    int GetBlendExt(int* flag) const;
    int SetReverse(int flag);
    int GetReverse(int* flag) const;
    int SetEffectMode(int mode);
    int GetEffectMode(int* mode) const;
    int effectMode() const { return effectMode_; }
    int SetStitchingOffset(float degrees);
    int GetStitchingOffset(float* degrees) const;
    int SetColorMatching(int reset);
    int GetColorMatching(int* reset) const;
    int SetOpticalFlowStitch(int flag);
    int GetOpticalFlowStitch(int* flag) const;

    // Plain reads for the expanders' draws.
    const float* crop() const { return crop_; }
    void setCropForPass(const float crop[4]) { std::copy(crop, crop + 4, crop_); }
    const float* transparency() const { return transparency_; }
    int filter() const { return filter_; }
    float brightness() const { return brightness_; }
    float contrast() const { return contrast_; }
    float saturation() const { return saturation_; }
    float colorR() const { return colorR_; }
    float colorG() const { return colorG_; }
    float colorB() const { return colorB_; }
    bool blend() const { return blend_; }
    bool blendExt() const { return blendExt_; }
    bool reverse() const { return reverse_; }
    float stitchingOffset() const { return stitchingOffset_; }
    bool colorMatchingReset() const { return colorMatchingReset_; }
    bool opticalFlowStitch() const { return opticalFlowStitch_; }
    const ocvr_factory_calib_t& factoryCalib() const { return factoryCalib_; }
    const ocvr_stabilize_data_t& stabilizeData() const { return stabilize_; }
    int inputWidth() const { return inputWidth_; }
    int inputHeight() const { return inputHeight_; }
    int viewWidthPixels() const { return main_.viewWidth; }
    int viewHeightPixels() const { return main_.viewHeight; }
    int outputWidth() const { return main_.outputWidth; }
    int outputHeight() const { return main_.outputHeight; }
    int ringSize() const { return ring_.viewWidth; }
    bool ringStencil() const { return ring_.stencil; }
    int panoWidth() const { return pano_.viewWidth; }
    int panoHeight() const { return pano_.viewHeight; }

private:
    void keepTiltInRange(int mode, ptzr_params_t* capture);
    struct RenderTarget {
        platform::GlContext* context = nullptr;
        int32_t viewWidth = 0;
        int32_t viewHeight = 0;
        float viewAspect = 0.0f;
        bool outputEnable = false;
        bool outputSizeChanged = false;
        int32_t outputWidth = 0;
        int32_t outputHeight = 0;
        float imageAspect = 0.0f;
        bool usingFbo = false;
        bool stencil = false;
    };
    struct Bitmap {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> pixels;
    };

    void resetMode(int mode, bool zoomOnly);
    void freeInputBuffers();
    void dropKeptFrame(int index);
    // Applying a row: wrap into [min, max), clamp into [min, max]; both keep a NaN out.
    static float wrap(float value, float min, float max);
    static float clamp(float value, float min, float max);
    float viewWidth() const { return static_cast<float>(main_.viewWidth); }
    float viewHeight() const { return static_cast<float>(main_.viewHeight); }

    int expandMode_ = 0;
    int inputCount_ = 0;
    int inputType_ = 0;
    int inputWidth_ = 0;
    int inputHeight_ = 0;
    struct FreeBytes {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    using InputBytes = std::unique_ptr<uint8_t[], FreeBytes>;
    std::array<InputBytes, kMaxInputBuffers> inputBuffers_;
    std::array<std::optional<platform::PixelBuffer::ScopedLock>, kMaxInputBuffers> keptFrames_;
    // The kept frame of each input when it is planar (owned through keptFrames_).
    std::array<const platform::PixelBuffer*, kMaxInputBuffers> planarFrames_{};
    int cameraType_ = 0;
    ocvr_stabilize_data_t stabilize_{};
    const ocvr_vector3* rollingShutter_ = nullptr;
    RenderTarget main_;
    RenderTarget ring_;
    RenderTarget pano_;
    RenderTarget offscreen_;
    ocvr_parameter_all_t records_[kModeCount]{};
    ocvr_factory_calib_t factoryCalib_{};
    Bitmap bitmaps_[kBitmapSlots];
    uint64_t bitmapVersions_[kBitmapSlots] = {};
    int osdStatus_ = 0;
    std::vector<int32_t> osdInformation_;  // count, then nine integers per box
    std::vector<EXP_OSD_ANIMEATION_STATE> osdStates_;
    float osdTransparency_ = 0.0f;
    int filter_ = 0;
    float contrast_ = 0.5f;
    float brightness_ = 0.5f;
    float saturation_ = 0.5f;
    float colorR_ = 1.0f;
    float colorG_ = 1.0f;
    float colorB_ = 1.0f;
    bool blend_ = false;
    bool blendExt_ = false;
    bool reverse_ = false;
    int effectMode_ = 0;
    float stitchingOffset_ = 0.0f;
    bool colorMatchingReset_ = true;
    bool opticalFlowStitch_ = false;
    LensCalibration lens_[2]{};
    float transparency_[3] = {1.0f, 1.0f, 1.0f};
    int viewMode_ = 0;
    float crop_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    LimitRow limitData_[kModeCount];
    LimitRow limitData2_[5];
};

}  // namespace renderer
