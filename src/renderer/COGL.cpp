/*
 * Owns the buffer set, the parameter store and the one active expander, and passes the renderer's
 * calls on to that expander. SetExpMode is the hub: it builds the expander for a mode number,
 * brings it up, swaps it in, then gives it the orientation and any settings kept while there was
 * no expander. Initialize has to come first, since it creates the GL buffers and hands the context
 * to the store before the first expander is built.
 */
#include "renderer/COGL.h"

#include <GL/gl.h>

#include "platform/GlContext.h"
#include "platform/Log.h"
#include "renderer/AdjustExpander.h"
#include "renderer/DomeExpander.h"
#include "renderer/Eq2Expander.h"
#include "renderer/EqExpander.h"
#include "renderer/ExpanderRegistry.h"
#include "renderer/ExtractExpander.h"
#include "renderer/FrontExpander.h"
#include "renderer/InDomeExpander.h"
#include "renderer/NoExpander.h"
#include "renderer/PanelExpander.h"
#include "renderer/PanoramaExpander.h"
#include "renderer/QuadExpander.h"
#include "renderer/RingExpander.h"
#include "renderer/ThrowOutExpander.h"
#include "renderer/VR3DExpander.h"
#include "renderer/VRGlobalExpander.h"
#include "renderer/VRPreviewExpander.h"
#include "renderer/YTPreviewExpander.h"

namespace renderer {

COGL::COGL()
    : buffers_(std::make_unique<BufferControl>()), param_(std::make_unique<ExpanderParam>()) {}

// The buffer set, then the store, then the expander, as they were made; the caller has the main
// context current.
COGL::~COGL() {
    buffers_.reset();
    current_.reset();
    param_.reset();
}

bool COGL::Initialize(platform::GlContext* context, int inputBufferCount) {
    buffers_->createBuffer(context);
    param_->SetMainContext(context);
    (void)param_->SetInputBuffer(inputBufferCount);
    centre_ = CGPoint{0.5, 0.5};
    meshAspect_ = 1.0f;
    currentMode_ = 11;
    // Forced, so that a repeated Initialize builds a new expander even when mode 11 is already
    // active.
    return SetExpMode(11, true);
}

// Modes whose views are not built yet show the pass-through picture.
std::unique_ptr<BaseExpander> COGL::build(int mode) {
    // The expanders get plain pointers to the buffer set and the store, which COGL goes on owning,
    // so one expander after another works on the same textures and parameters.
    switch (mode) {
        case 1:
            return std::make_unique<InDomeExpander>(buffers_.get(), param_.get(), centre_,
                                                    meshAspect_);
        case 4:
            return std::make_unique<QuadExpander>(buffers_.get(), param_.get(), centre_,
                                                  meshAspect_);
        case 7:
            return std::make_unique<DomeExpander>(buffers_.get(), param_.get(), centre_,
                                                  meshAspect_);
        case 12:
            return std::make_unique<EqExpander>(buffers_.get(), param_.get(), centre_, meshAspect_);
        case 13:
            return std::make_unique<Eq2Expander>(buffers_.get(), param_.get(), centre_,
                                                 meshAspect_);
        case 14:
        case 15:
            return std::make_unique<YTPreviewExpander>(buffers_.get(), param_.get(), centre_,
                                                       meshAspect_, mode == 15);
        case 2:
            return std::make_unique<PanelExpander>(buffers_.get(), param_.get(), centre_,
                                                   meshAspect_);
        case 8:
            return std::make_unique<RingExpander>(buffers_.get(), param_.get(), centre_,
                                                  meshAspect_);
        case 9:
            return std::make_unique<ThrowOutExpander>(buffers_.get(), param_.get(), centre_,
                                                      meshAspect_);
        case 3:
            return std::make_unique<PanoramaExpander>(buffers_.get(), param_.get(), centre_,
                                                      meshAspect_);
        case 10:
            return std::make_unique<ExtractExpander>(buffers_.get(), param_.get(), centre_,
                                                     meshAspect_);
        case 5:
            return std::make_unique<AdjustExpander>(buffers_.get(), param_.get(), centre_);
        case 11:
            return std::make_unique<FrontExpander>(buffers_.get(), param_.get(), centre_);
        case 16:
            return std::make_unique<VRGlobalExpander>(buffers_.get(), param_.get(), centre_,
                                                      meshAspect_, true);
        case 21:
            return std::make_unique<VRPreviewExpander>(buffers_.get(), param_.get(), centre_,
                                                       meshAspect_);
        case 26:
        case 27:
        case 28:
        case 29:
            return std::make_unique<VR3DExpander>(buffers_.get(), param_.get(), centre_,
                                                  meshAspect_);
        // Only modes without a case above get as far as the registry; a builder registered for
        // mode 4, say, is not asked here.
        default:
            break;
    }
    // Modes built by libraries above the renderer (the stitching expanders) come from the
    // registry; a mode nobody built gets the pass-through picture.
    if (auto registered = ExpanderRegistry::shared().build(mode, buffers_.get(), param_.get(),
                                                           centre_, meshAspect_)) {
        return registered;
    }
    return std::make_unique<NoExpander>(buffers_.get(), param_.get(), centre_);
}

// Refuses, builds or swaps, in that order. False means the mode was refused before anything
// changed; a failed build comes out as an exception, after the modes have been put back.
bool COGL::SetExpMode(int mode, bool force) {
    if (!force && mode == currentMode_ && current_ != nullptr) {
        return true;
    }
    // Without the stitching library these modes would quietly show the unstitched frame.
    const bool twoLens = (mode >= 17 && mode <= 20) || mode == 22 || mode == 23;
    if (twoLens && !ExpanderRegistry::shared().contains(mode)) {
        platform::Log::format(
            "COGL : expand mode %d needs the stitching expanders, none registered", mode);
        return false;
    }
    // The store and this class each keep a mode of their own, so both are saved for the way back.
    const int previousStoreMode = param_->GetExpandMode();
    const int previousMode = currentMode_;
    (void)param_->SetExpandMode(mode);
    currentMode_ = mode;
    // The new expander is brought up before the old one goes, so a failure leaves a working one.
    std::unique_ptr<BaseExpander> next;
    try {
        // The store already holds the new mode at this point, so an expander that reads it while
        // being built or initialized finds its own mode.
        next = build(mode);
        next->initialize(GL_TEXTURE_2D);
    } catch (...) {
        // The half-made expander goes before the modes are restored. current_ has not been
        // touched, so the earlier view can go on drawing.
        next.reset();
        (void)param_->SetExpandMode(previousStoreMode);
        currentMode_ = previousMode;
        throw;
    }
    // The old expander is destroyed here, which means both exist for a while and hold their
    // resources side by side.
    current_ = std::move(next);
    // Preparation progress belongs to one expander, so Prepare has to start again from step 0.
    prepareStep_ = 0;
    prepared_ = false;
    // The orientation outlives the expanders, and each new one has to be told it.
    current_->setRoundInversed(upsideDown_);
    // Each kept value is applied once and then cleared; otherwise the next mode change would put
    // an old setting over newer ones.
    if (pendingPosition_) {
        current_->setViewPosition(static_cast<float>(pendingPosition_->x),
                                  static_cast<float>(pendingPosition_->y));
        pendingPosition_.reset();
    }
    // Zero stands for nothing kept, so a scale of 0 set before the first expander is not passed
    // on.
    if (pendingScale_ != 0.0) {
        current_->setScale(static_cast<float>(pendingScale_));
        pendingScale_ = 0.0;
    }
    if (pendingSize_) {
        current_->changeSize(pendingSize_->first, pendingSize_->second);
        pendingSize_.reset();
    }
    if (pendingRotate_ != -1) {
        current_->setRotate(static_cast<ROTATE_MODE>(pendingRotate_));
        pendingRotate_ = -1;
    }
    if (pendingFrontAspect_ != 0.0) {
        current_->setFrontModeAspect(static_cast<float>(pendingFrontAspect_));
        pendingFrontAspect_ = 0.0;
    }
    int width = 0;
    int height = 0;
    (void)param_->GetViewInfo(&width, &height);
    // Comes after the kept size, so the view size in the store has the last word.
    current_->changeSize(width, height);
    return true;
}

bool COGL::Render(int index, void* readback, void* ring, void* pano, bool show) {
    if (current_ == nullptr) {
        return true;
    }
    // Set before the draw, because the flag decides whether this frame may reach the drawable. It
    // then stays as it is until the next Render.
    if (show) {
        buffers_->startView();
    } else {
        buffers_->stopView();
    }
    current_->drawFrame(index, readback, ring, pano);
    // A draw with an index of 0 or more ends the stepwise preparation until the next mode change;
    // a negative index lets it go on.
    if (index >= 0) {
        prepared_ = true;
    }
    // Success is judged only when the caller asked for pixels; without a readback buffer the
    // answer is true.
    return readback == nullptr || current_->lastRenderOk();
}

// Runs one preparation step per call and answers true while more remain, so a caller can spread
// the work over idle moments. If the expander's prepare gives true, true, false, the caller gets
// the same three answers, and later calls return false without reaching the expander.
bool COGL::Prepare() {
    if (current_ == nullptr || prepared_) {
        return false;
    }
    prepared_ = !current_->prepare(prepareStep_++);
    return !prepared_;
}

bool COGL::RenderPlanar(platform::PixelBuffer& target) {
    return current_ != nullptr && current_->renderPlanarOutput(target);
}

void COGL::ReleasePlanar() {
    if (current_ != nullptr) {
        current_->releasePlanarOutput();
    }
}

bool COGL::SetViewSize(int width, int height) {
    // The store decides first: a size it refuses by returning 0 does not reach the expander, so
    // the two do not drift apart.
    if (param_->SetViewInfo(width, height) == 0) {
        return false;
    }
    if (current_ != nullptr) {
        current_->changeSize(width, height);
    }
    return true;
}

bool COGL::SetViewMode(int code) {
    // The bit of value 2 turns the picture over: codes 2 and 3 set it, 0 and 1 clear it. The
    // result is kept for expanders built later.
    upsideDown_ = (code & 2) != 0;
    if (current_ != nullptr) {
        current_->setRoundInversed(upsideDown_);
    }
    return param_->SetViewMode(code) != 0;
}

bool COGL::SetReverse(bool flag) {
    (void)param_->SetReverse(flag ? 1 : 0);
    if (current_ != nullptr) {
        current_->setRoundInversed(false);
    }
    return true;
}

bool COGL::SetOsdStatus(int status, const int32_t* values, float transparency) {
    (void)param_->SetOSDStatus(status, values, transparency);
    if (current_ != nullptr) {
        // Draws at once so the new status takes effect without waiting for the next frame. Going
        // straight to the expander leaves the view flag and the preparation state as the last
        // Render set them.
        current_->drawFrame(0, nullptr, nullptr, nullptr);
    }
    return true;
}

void COGL::setViewPosition(CGPoint position) {
    if (current_ != nullptr) {
        current_->setViewPosition(static_cast<float>(position.x), static_cast<float>(position.y));
    } else {
        // Only the latest position is kept, for SetExpMode to hand to the first expander it
        // builds.
        pendingPosition_ = position;
    }
}

void COGL::changeSize(int width, int height) {
    if (current_ != nullptr) {
        current_->changeSize(width, height);
    } else {
        pendingSize_ = std::make_pair(width, height);
    }
}

void COGL::setScale(double scale) {
    if (current_ != nullptr) {
        current_->setScale(static_cast<float>(scale));
    } else {
        pendingScale_ = scale;
    }
}

void COGL::setFrontModeAspect(float aspect) {
    if (current_ != nullptr) {
        current_->setFrontModeAspect(aspect);
    } else {
        pendingFrontAspect_ = aspect;
    }
}

void COGL::setRotate(ROTATE_MODE mode) {
    if (current_ != nullptr) {
        current_->setRotate(mode);
    }
}

void COGL::setRoundInversed(bool inversed) {
    // Shares its field with SetViewMode, so whichever of the two was called last decides the
    // orientation of the next expander.
    upsideDown_ = inversed;
    if (current_ != nullptr) {
        current_->setRoundInversed(inversed);
    }
}

void COGL::setBGColor(int alpha, int red, int green, int blue) {
    if (current_ != nullptr) {
        current_->setBGColor(alpha, red, green, blue);
    }
}

// Without an expander both results stay as the caller passed them, so they need starting values.
void COGL::getLimitedPosition(LimitPos* x, LimitPos* y) {
    if (current_ != nullptr) {
        current_->getLimitedPosition(x, y);
    }
}

bool COGL::SetViewAngle(float x, float y, float zoom) {
    if (current_ != nullptr) {
        current_->setViewAngle(x, y, zoom);
    }
    return true;
}

bool COGL::getViewAngle(float* x, float* y) {
    if (current_ != nullptr) {
        current_->getViewAngle(x, y);
    }
    // True does not prove that x and y were written: with no expander they keep their old
    // contents.
    return true;
}

}  // namespace renderer
