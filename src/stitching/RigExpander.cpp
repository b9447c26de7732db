/*
 * Supplies the steps that two-lens views share: fetching both frames, following the view's shape,
 * noticing output size changes and setting up the sphere camera. Derived classes do the drawing in
 * drawLenses and rebuild their matrices in updateModelViews, which is called here whenever the
 * projection or the turn changes. viewRecord should come before takeOutputResize and
 * sphereTransfer, since it checks param_ for null and refreshes the aspect they work with or
 * beside.
 */
#include "stitching/RigExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "renderer/ZUBMatrix.h"
#include "stitching/SphereViewMath.h"

namespace stitching {

using renderer::ZUBMatrix;

renderer::BaseExpander::FrameSetup RigExpander::frameSetup(bool) const {
    FrameSetup setup;
    setup.outputTarget = true;
    setup.viewportMode = viewportMode_;
    setup.clearsRing = true;
    setup.presentAlways = true;
    return setup;
}

void RigExpander::drawInput(unsigned char*, void* readback) {
    // Starting from null means a pointer that GetPixelBuffer leaves unset reaches drawLenses as
    // null, not as an indeterminate value.
    unsigned char* lens0 = nullptr;
    unsigned char* lens1 = nullptr;
    GetPixelBuffer(0, &lens0);
    GetPixelBuffer(1, &lens1);
    drawLenses(lens0, lens1, readback);
}

const ocvr_parameter_all_t* RigExpander::viewRecord() {
    if (param_ == nullptr) {
        return nullptr;
    }
    const int vw = param_->viewWidthPixels();
    const int vh = param_->viewHeightPixels();
    // A view without a size yet keeps the previous aspect, which also avoids dividing by zero.
    if (vw > 0 && vh > 0) {
        frontModeAspect_ = static_cast<float>(vw) / static_cast<float>(vh);
    }
    return &param_->currentRecord();
}

bool RigExpander::takeOutputResize(int w, int h) {
    // param_ must not be null here. A change is reported once, because the new size is remembered
    // and the flag cleared, so the caller has to act on true at once.
    const bool rebuild = param_->GetImageSizeUpdate() || w != outputWidth_ || h != outputHeight_;
    if (rebuild) {
        param_->SetImageSizeUpdate(false);
        outputWidth_ = w;
        outputHeight_ = h;
    }
    return rebuild;
}

void RigExpander::sphereTransfer(const float* vertices, const float* uvs, float fieldOfView,
                                 const float* st) {
    useSlot(renderer::VERTEX_EXTRA, static_cast<uint32_t>(vertexCount_), vertices, uvs);
    const float aspect = frontModeAspect_;
    const int effect = param_->effectMode();
    if (effect != 0) {
        setEffectModeParam2GLSL(aspect, SphereViewMath::littlePlanetFactor(fieldOfView, aspect));
        setEffectMode2GLSL(effect);
    }
    float projection[16];
    float view[16];
    SphereViewMath::sphereView(projection, view, fieldOfView, aspect, effect != 0, &xRotation_,
                               &yRotation_);
    // Culling is still on when this method returns; changeSize is where this class turns it off.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    setMatrices(projection, view, st);
}

void RigExpander::changeSize(int, int) {
    glDisable(GL_CULL_FACE);
    ZUBMatrix::setIdentityM(outputProjection_, 0);
    float ortho[16];
    ZUBMatrix::orthoM(ortho, 0, -1, 1, 1, -1, 4, -4);
    ZUBMatrix::multiplyMM(outputProjection_, 0, outputProjection_, 0, ortho, 0);
    updateModelViews();
}

void RigExpander::setRoundInversed(bool inversed) {
    // The base class takes the new flag first, so the model-views are rebuilt from the current
    // state.
    BaseExpander::setRoundInversed(inversed);
    updateModelViews();
}

void RigExpander::getLimitedPosition(renderer::LimitPos* x, renderer::LimitPos* y) {
    if (x != nullptr) {
        *x = roundInversed_ ? renderer::LimitPos{-2.0f, 0.0f} : renderer::LimitPos{0.0f, 2.0f};
    }
    if (y != nullptr) {
        // Half of what exceeds a height of 2 may be moved each way. With viewScale_ 1 and
        // heightFactor_ 2.0979452, r is about 4.196 and the limits are about -1.098 and 1.098.
        const float r = viewScale_ * heightFactor_ * 2.0f;
        *y = r < 2.0f ? renderer::LimitPos{0.0f, 0.0f}
                      : renderer::LimitPos{-(r - 2.0f) / 2.0f, (r - 2.0f) / 2.0f};
    }
}

}  // namespace stitching
