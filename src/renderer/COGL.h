#pragma once
// The engine facade behind one renderer handle: it owns the buffer set, the parameter store and
// exactly one current expander, and builds the expander class of each expand mode (the factory).
// Everything else it forwards: settings to the store, view operations to the expander.
// Thread rule: one thread at a time (the host's lock); GL work runs with the main context current
// and locked.

#include <memory>
#include <optional>

#include "renderer/BaseExpander.h"
#include "renderer/BufferControl.h"
#include "renderer/ExpanderParam.h"

namespace platform {
class GlContext;
}

namespace renderer {

class COGL {
public:
    COGL();
    ~COGL();
    COGL(const COGL&) = delete;
    COGL& operator=(const COGL&) = delete;

    // Creates the GL objects on the context and the default front view (mode 11).
    // Throws ExpanderException when the shader program cannot be built.
    bool Initialize(platform::GlContext* context, int inputBufferCount);
    // The factory. A mode outside the table gives the pass-through expander while the store keeps
    // its mode. When the new expander cannot be initialised the previous one stays current and
    // the exception is passed on. A two-lens mode (17 to 20, 22, 23) whose expander no library has
    // registered is refused with one log line (false), leaving the current expander and mode.
    bool SetExpMode(int mode, bool force);
    int GetExpMode() const { return param_->GetExpandMode(); }
    // False for a read-back render that met a GL error or an incomplete target.
    bool Render(int index, void* readback, void* ring, void* pano, bool show);
    // The next step of the current expander's first-frame work (BaseExpander::prepare): true
    // when a step was done; false once none is left or a render has done them all at once.
    bool Prepare();
    // Whether Prepare may still have a step (needs no context).
    bool Preparing() const { return current_ != nullptr && !prepared_; }
    // The output into a planar target on the CPU, where the current view can (see
    // BaseExpander::renderPlanarOutput); false when it cannot.
    bool RenderPlanar(platform::PixelBuffer& target);
    void ReleasePlanar();
    bool SetViewSize(int width, int height);
    bool SetViewMode(int code);
    bool SetReverse(bool flag);
    bool SetOsdStatus(int status, const int32_t* values, float transparency);

    void setViewPosition(CGPoint position);
    void changeSize(int width, int height);
    void setScale(double scale);
    void setFrontModeAspect(float aspect);
    void setRotate(ROTATE_MODE mode);
    void setRoundInversed(bool inversed);
    void setBGColor(int alpha, int red, int green, int blue);
    void getLimitedPosition(LimitPos* x, LimitPos* y);
    bool SetViewAngle(float x, float y, float zoom);
    bool getViewAngle(float* x, float* y);
    bool SetScale(float) { return false; }
    bool GetScale(float*) { return false; }
    bool SetAlpha(signed char) { return false; }

    ExpanderParam& store() { return *param_; }
    BufferControl& buffers() { return *buffers_; }
    BaseExpander* current() { return current_.get(); }
    int requestedMode() const { return currentMode_; }

    // The expander built for a mode, for the factory's table and its tests.
    std::unique_ptr<BaseExpander> build(int mode);

private:
    int currentMode_ = 0;
    int prepareStep_ = 0;
    bool prepared_ = true;
    std::unique_ptr<BufferControl> buffers_;
    std::unique_ptr<ExpanderParam> param_;
    std::unique_ptr<BaseExpander> current_;
    std::optional<std::pair<int, int>> pendingSize_;
    std::optional<CGPoint> pendingPosition_;
    double pendingScale_ = 0.0;
    int pendingRotate_ = -1;
    double pendingFrontAspect_ = 0.0;
    CGPoint centre_{0.5, 0.5};
    float meshAspect_ = 1.0f;
    bool upsideDown_ = false;
};

}  // namespace renderer
