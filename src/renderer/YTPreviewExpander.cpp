/*
 * Gives the inside dome view its own camera and culls front faces while the inherited mesh is
 * drawn.
 */
#include "renderer/YTPreviewExpander.h"

#include <GL/gl.h>

#include <cmath>

#include "renderer/ZUBMatrix.h"

namespace renderer {

YTPreviewExpander::YTPreviewExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                                     float aspect, bool tilted90)
    : InDomeExpander(buffers, param, centre, aspect), tilted90_(tilted90) {}

void YTPreviewExpander::computeCamera(bool) {
    const float c = roundInversed_ ? 1.0f : -1.0f;
    float b = angleB_;
    if (tilted90_) {
        b += roundInversed_ ? -90.0f : 90.0f;
    }
    ZUBMatrix::setIdentityM(outputProjection_, 0);
    gluPerspective(outputProjection_, fov_, viewAspect_, 0.01f, 2000.0f, false);
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    gluLookAt(outputModelView_, 0, c, 0, -10, c, 0, 0, -1, 0);
    // The pan by angleA_ carries this axis to (0, 0, 1), so the tilt keeps to the camera's side
    // axis at any pan: for a pan of 90 the axis is (-1, 0, 0).
    const double a = angleA_ * M_PI / 180.0;
    ZUBMatrix::rotateM(outputModelView_, 0, angleA_, 0, 1, 0);
    ZUBMatrix::rotateM(outputModelView_, 0, b, static_cast<float>(-std::sin(a)), 0,
                       static_cast<float>(std::cos(a)));
    if (roundInversed_) {
        ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 1, 0, 0);
    }
}

void YTPreviewExpander::drawMesh(bool withBuffer) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    InDomeExpander::drawMesh(withBuffer);
    // Culling goes off again so later draws are not culled; the cull face itself stays GL_FRONT.
    glDisable(GL_CULL_FACE);
}

}  // namespace renderer
