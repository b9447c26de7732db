/*
 * Draws the input frame on a single quad whose width follows the aspect and whose scale follows
 * the record's zoom. setViewPosition() settles scale and position and rebuilds the model-view,
 * which drawPicture() then hands to the source draw. The outline from drawLine() goes to the
 * default framebuffer instead.
 */
#include "renderer/FrontExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cfloat>

#include "renderer/ZUBMath.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

FrontExpander::FrontExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre)
    : FlatExpander(buffers, param, centre, true) {}

// Scales x and leaves y alone: with aspect 0.75 a corner at (1, 1) moves to (0.75, 1).
void FrontExpander::fitQuad(float aspect) {
    for (size_t i = 0; i < polygonVertices_.size(); i += 3) {
        polygonVertices_[i] *= aspect;
    }
}

void FrontExpander::udpateModelViewMatrix() {
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    ZUBMatrix::translateM(outputModelView_, 0, positionX_, positionY_, 0.0f);
    ZUBMatrix::scaleM(outputModelView_, 0, viewScale_, viewScale_, 1.0f);
}

void FrontExpander::setViewPosition(float x, float y) {
    LimitPos limitX{-FLT_MAX, FLT_MAX};
    LimitPos limitY{-FLT_MAX, FLT_MAX};
    getLimitedPosition(&limitX, &limitY);
    if (param_ != nullptr) {
        // Negative on purpose of the model-view, which thereby mirrors both x and y; zoom 0.5
        // gives -1 and zoom 3 gives -3.
        viewScale_ = -ZUBMath::max(1.0f, param_->currentRecord().zoom);
    }
    positionX_ = std::clamp(x, limitX.min, limitX.max);
    positionY_ = -std::clamp(y, limitY.min, limitY.max);
    udpateModelViewMatrix();
}

BaseExpander::FrameSetup FrontExpander::frameSetup(bool readback) const {
    FrameSetup setup;
    setup.outputTarget = readback;
    setup.viewportMode = 11;
    setup.sideViews = true;
    return setup;
}

bool FrontExpander::bindOutput(void* readback) {
    return bindTargetOrDrawable(readback, 1, -1);
}

void FrontExpander::drawPicture(void*) {
    if (polygonVertices_.empty()) {
        return;
    }
    if (param_->GetUsingStencil()) {
        makeStencilCircle(1.26f, true, false);
        setStencilEnable(true);
    } else {
        setStencilEnable(false);
    }
    // The filter switch is on for this draw alone and is set back to 0 right after it.
    setFilterEnable2GLSL(1);
    setFilter2GLSL();
    const bool ready = useSlot(VERTEX_MAIN, 4, polygonVertices_.data(), mUvVerticesAryThrough);
    drawSource(ready, 4, outputModelView_);
    setFilterEnable2GLSL(0);
    // Later passes (display, overlay) must not be clipped by the picture's circle.
    setStencilEnable(false);
}

void FrontExpander::drawLine() {
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    glDisable(GL_DEPTH_TEST);
    SetViewPortRing();
    // Dividing by the scale cancels the model-view's magnification: at scale -2, q is -0.4995, and
    // -2 times that is 0.999, just inside the edge. The fifth point repeats the first to close the
    // outline.
    const float q = 0.999f / (viewScale_ != 0.0f ? viewScale_ : 1.0f);
    const float points[15] = {-q, q, 0, -q, -q, 0, q, -q, 0, q, q, 0, -q, q, 0};
    const float uvs[15] = {0.5f, 0.5f, 0,    0.5f, 0.5f, 0,    0.5f, 0.5f,
                           0,    0.5f, 0.5f, 0,    0.5f, 0.5f, 0};
    drawLine(5, uvs, points);
}

}  // namespace renderer
