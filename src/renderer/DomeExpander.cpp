/*
 * Shows the hemisphere from outside, with the camera set from the store's current record.
 * setViewPosition keeps pan, tilt and zoom as two angles and a distance, computeCamera builds the
 * matrices from them, and drawMesh runs computeCamera before it uploads those matrices. Bit 16 of
 * the view mode swaps the angles and moves the camera, so both methods must test it alike.
 */
#include "renderer/DomeExpander.h"

#include <GL/gl.h>

#include <cmath>

#include "renderer/ZUBMatrix.h"

namespace renderer {

void DomeExpander::setViewPosition(float, float) {
    if (param_ == nullptr) {
        return;
    }
    const ocvr_parameter_all_t& record = param_->currentRecord();
    const bool bit4 = (param_->viewMode() & 16) != 0;
    angleA_ = bit4 ? record.tilt : -record.pan;
    angleB_ = bit4 ? -record.pan : record.tilt;
    if (roundInversed_) {
        angleA_ = -angleA_;
        angleB_ = -angleB_;
    }
    // A zoom of 0.5 gives distance 50; anything below 0.01 gives 1, which is also the value at
    // 0.01, so the distance does not jump there.
    setScale(record.zoom < 0.01f ? 1.0f : 100.0f * record.zoom);
}

void DomeExpander::computeCamera(bool) {
    ZUBMatrix::setIdentityM(outputProjection_, 0);
    gluPerspective(outputProjection_, 45.0f, viewAspect_, 0.01f, 500.0f, false);
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    if ((param_->viewMode() & 16) == 0) {
        gluLookAt(outputModelView_, distance_, 0, 0, -10, 0, 0, 0, -1, 0);
    } else {
        gluLookAt(outputModelView_, -distance_, roundInversed_ ? 6.5f : -6.5f, 0, 10, 0, 0, 0, 0,
                  1);
    }
    ZUBMatrix::translateM(outputModelView_, 0, 0, roundInversed_ ? 2.0f : -2.0f, 0);
    const double a = angleA_ * M_PI / 180.0;
    ZUBMatrix::rotateM(outputModelView_, 0, angleA_, 0, 1, 0);
    // The axis is z turned back by angleA_ about y: (0, 0, 1) at 0 degrees, (-1, 0, 0) at 90.
    ZUBMatrix::rotateM(outputModelView_, 0, angleB_, static_cast<float>(-std::sin(a)), 0,
                       static_cast<float>(std::cos(a)));
    if (roundInversed_) {
        ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 1, 0, 0);
    }
}

void DomeExpander::drawMesh(bool withBuffer) {
    computeCamera(withBuffer);
    setMatrices(outputProjection_, outputModelView_, outputTextureMatrix_);
    glEnable(GL_CULL_FACE);
    // Culling the front faces leaves the inner far side, which must be drawn before the blended
    // pass to show through it.
    glCullFace(GL_FRONT);
    drawStrip();
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawStrip();
    glDisable(GL_BLEND);
}

}  // namespace renderer
