/*
 * Shows the band as a flat strip whose pan, tilt and zoom live in one model-view matrix. The
 * constructor builds the mesh and takes its arrays. After that, setViewPosition, setRoundInversed
 * and changeSize change fields and call updateModelViewMatrix, which starts again from the
 * identity, so no turn or shift adds up over frames.
 */
#include "renderer/PanoramaExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "renderer/ZUBMatrix.h"

namespace renderer {

PanoramaExpander::PanoramaExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                                   float aspect)
    : BaseExpander(buffers, param, centre, aspect) {
    viewPositionX_ = 0.0f;
    createVertices();
}

PanoramaExpander::~PanoramaExpander() = default;

void PanoramaExpander::createVertices() {
    mesh_ = std::make_unique<PanoramaPrimitive>(nullptr, meshAspect_, depression_, trimAngle_,
                                                GetCalibX(), GetCalibY(), GetCalibScale());
    vertices_ = mesh_->getPolygonVertices();
    uvs_ = mesh_->getUVVertices();
    vertexCount_ = mesh_->getPrimitiveNum();
    // Has to be set before updateModelViewMatrix runs, because the vertical shift there is derived
    // from the mesh height.
    meshHeight_ = mesh_->getPolygonHeight();
    polygonHeight_ = meshHeight_;
    updateModelViewMatrix();
}

void PanoramaExpander::updateModelViewMatrix() {
    const float s = viewScale_;
    const float ys = verticalStretch_ * s;
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    if (roundInversed_) {
        ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 0, 0, 1);
    }
    // Upside down the position and offset change sign and the half turn undoes it, so the
    // translation is the same both ways.
    const float ty = (2.0f - meshHeight_) * 0.5f * ys + tilt_ - 0.05f;
    // One turn of the circle is two mesh units: at zoom 1 a pan of 90 shifts by -0.5 and a pan of
    // 360 by -2, where the picture repeats.
    const float tx = -s * pan_ / 180.0f;
    ZUBMatrix::translateM(outputModelView_, 0, tx, ty, 0.0f);
    ZUBMatrix::scaleM(outputModelView_, 0, s, ys, 0.0f);
}

void PanoramaExpander::getLimitedPosition(LimitPos* x, LimitPos* y) {
    if (x != nullptr) {
        *x = LimitPos{0.0f, 2.0f};
    }
    if (y != nullptr) {
        *y = overhangLimits(getImgHeight());
    }
}

// The arguments are ignored and the view comes from the current parameter record. Without
// parameters the previous view stays.
void PanoramaExpander::setViewPosition(float, float) {
    if (param_ == nullptr) {
        return;
    }
    const ocvr_parameter_all_t& record = param_->currentRecord();
    viewScale_ = record.zoom;
    LimitPos limitX{0, 0};
    getLimitedPosition(&limitX, nullptr);
    pan_ = record.pan;
    tilt_ = record.tilt;
    // With limits 0 and 2 this comes to -pan / 180: for pan 90, -(2 - 0.75 * 2) = -0.5.
    viewPositionX_ = -(limitX.max - (360.0f - pan_) / 360.0f * (limitX.max - limitX.min));
    verticalOffset_ = tilt_;
    if (roundInversed_) {
        viewPositionX_ = -viewPositionX_;
        verticalOffset_ = -tilt_;
    }
    updateModelViewMatrix();
}

void PanoramaExpander::setRoundInversed(bool inversed) {
    BaseExpander::setRoundInversed(inversed);
    updateModelViewMatrix();
}

void PanoramaExpander::changeSize(int width, int height) {
    drawableWidth_ = width;
    drawableHeight_ = height;
    // Turning the strip over in y reverses the winding of its triangles, so culling has to be off.
    glDisable(GL_CULL_FACE);
    ZUBMatrix::setIdentityM(outputProjection_, 0);
    ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, -1, 1, 4, -4);  // the drawable's, see bindOutput
    updateModelViewMatrix();
}

BaseExpander::FrameSetup PanoramaExpander::frameSetup(bool readback) const {
    FrameSetup setup;
    setup.outputTarget = readback;
    setup.viewportMode = 3;
    setup.viewportSub = 2;
    setup.flush = true;
    setup.sideViews = true;
    return setup;
}

}  // namespace renderer
