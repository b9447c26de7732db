/*
 * Draws the dome strip once per quadrant. The panes share one pair of output matrices, so drawMesh
 * has to compute, upload and draw a pane before it goes on to the next.
 */
#include "renderer/QuadExpander.h"

#include <cmath>

#include "renderer/ZUBMatrix.h"

namespace renderer {

void QuadExpander::setViewPosition(float x, float y) {
    InDomeExpander::setViewPosition(x, y);
    if (param_ == nullptr) {
        return;
    }
    // The panes ignore the view mode's axis bit.
    const ocvr_parameter_all_t& record = param_->currentRecord();
    // Set after the base call, so that these values are the ones computePane uses.
    angleA_ = roundInversed_ ? record.pan : -record.pan;
    angleB_ = roundInversed_ ? -record.tilt : record.tilt;
}

void QuadExpander::computePane(int pane, bool withBuffer) {
    const float c = roundInversed_ ? 1.0f : -1.0f;
    ZUBMatrix::setIdentityM(outputProjection_, 0);
    gluPerspective(outputProjection_, fov_, viewAspect_, 0.01f, 2000.0f, !withBuffer);
    const float yaw = 90.0f * static_cast<float>(pane) + angleA_;
    const double a = yaw * M_PI / 180.0;
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    gluLookAt(outputModelView_, 0, c, 0, -10, c, 0, 0, withBuffer ? -1.0f : 1.0f, 0);
    ZUBMatrix::rotateM(outputModelView_, 0, yaw, 0, 1, 0);
    // The tilt axis is turned back by the yaw, so every pane tips about the same axis across the
    // line of sight. At yaw 90 it is (-1, 0, 0), which the yaw carries to (0, 0, 1).
    ZUBMatrix::rotateM(outputModelView_, 0, angleB_, static_cast<float>(-std::sin(a)), 0,
                       static_cast<float>(std::cos(a)));
    if (roundInversed_) {
        ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 1, 0, 0);
    }
}

void QuadExpander::drawMesh(bool withBuffer) {
    static constexpr int kScreenPane[4] = {2, 3, 0, 1};
    for (int pane = 0; pane < 4; ++pane) {
        SetViewPort(4, withBuffer ? pane : kScreenPane[pane], 0);
        computePane(pane, withBuffer);
        setMatrices(outputProjection_, outputModelView_, outputTextureMatrix_);
        drawStrip();
    }
}

}  // namespace renderer
