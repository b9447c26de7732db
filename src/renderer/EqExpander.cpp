/*
 * Turns the view record of the parameter store into one model matrix that slides and enlarges a
 * fixed band mesh. Construction builds the mesh once; later calls only change viewScale_, bandX_
 * and bandY_ and then rebuild the matrix, which drawPicture hands to the draw. A change of any of
 * these values therefore shows only after updateModelViewMatrix has run.
 */
#include "renderer/EqExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "renderer/EqPrimitive.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

EqExpander::EqExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre, float aspect)
    : BaseExpander(buffers, param, centre, aspect) {
    // During construction this reaches EqExpander's own updateModelViewMatrix, never an override,
    // so a derived view must refresh its matrix itself.
    createVertices();
}

EqExpander::EqExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre, float aspect,
                       NoMesh)
    : BaseExpander(buffers, param, centre, aspect) {}

// Defined here because the header only forward-declares EqPrimitive, and unique_ptr needs the full
// type to delete it.
EqExpander::~EqExpander() = default;

void EqExpander::createVertices() {
    mesh_ = std::make_unique<EqPrimitive>(nullptr, meshAspect_, depression_, trimAngle_,
                                          GetCalibX(), GetCalibY(), GetCalibScale());
    // The getters move the arrays out, so each mesh can be read only once.
    vertices_ = mesh_->getPolygonVertices();
    uvs_ = mesh_->getUVVertices();
    vertexCount_ = mesh_->getPrimitiveNum();
    meshHeight_ = mesh_->getPolygonHeight();
    updateModelViewMatrix();
}

void EqExpander::updateModelViewMatrix() {
    const float s = viewScale_;
    const float h = heightFactor_ * s;
    const float e = (2.0f - meshHeight_) * 0.5f * h;
    const double lift = (2.0 - static_cast<double>(e)) * 0.5 + e + 0.048;
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    if (!roundInversed_) {
        ZUBMatrix::translateM(outputModelView_, 0, bandX_ * s, static_cast<float>(bandY_ + lift),
                              0.0f);
    } else {
        // Two half turns about x and y equal one about z, so the band is turned upside down
        // without being mirrored.
        ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 1, 0, 0);
        ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 0, 1, 0);
        ZUBMatrix::translateM(outputModelView_, 0, -1.0f - bandX_ * s,
                              static_cast<float>(lift - bandY_), 0.0f);
    }
    ZUBMatrix::scaleM(outputModelView_, 0, s, h, 0.0f);
}

void EqExpander::getLimitedPosition(LimitPos* x, LimitPos* y) {
    if (x != nullptr) {
        *x = roundInversed_ ? LimitPos{-2.0f, 0.0f} : LimitPos{0.0f, 2.0f};
    }
    if (y != nullptr) {
        // Only the part taller than the two-unit view can be moved: mesh height 0.6366 at scale 2
        // gives r = 2.671 and limits of about ±0.336.
        const float r = viewScale_ * heightFactor_ * meshHeight_;
        *y = r < 2.0f ? LimitPos{0, 0} : LimitPos{-(r - 2.0f) / 2.0f, (r - 2.0f) / 2.0f};
    }
}

void EqExpander::setViewPosition(float, float) {
    if (param_ == nullptr) {
        return;
    }
    LimitPos range{0, 0};
    getLimitedPosition(&range, nullptr);
    const ocvr_parameter_all_t& record = param_->currentRecord();
    viewScale_ = std::max(1.0f, record.zoom);
    // Pan 270 gives -(2 - 0.25 * 2) = -1.5 upright and 0.5 when inversed.
    bandX_ = -(range.max - (360.0f - record.pan) / 360.0f * (range.max - range.min));
    bandY_ = record.tilt;
    updateModelViewMatrix();
}

void EqExpander::setScale(float scale) {
    // This value lasts only while param_ is null; otherwise setViewPosition replaces it with the
    // record's zoom.
    viewScale_ = scale;
    setViewPosition(-bandX_, bandY_);
    updateModelViewMatrix();
}

void EqExpander::setRoundInversed(bool inversed) {
    BaseExpander::setRoundInversed(inversed);
    updateModelViewMatrix();
}

void EqExpander::changeSize(int, int) {
    glDisable(GL_CULL_FACE);
    ZUBMatrix::setIdentityM(outputProjection_, 0);
    // Bottom and top are swapped, which mirrors y and reverses the triangle winding; culling is
    // off so the band is drawn either way.
    ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, 1, -1, 4, -4);
    updateModelViewMatrix();
}

BaseExpander::FrameSetup EqExpander::frameSetup(bool) const {
    FrameSetup setup;
    setup.outputTarget = true;
    setup.viewportMode = viewportMode();
    setup.flush = true;
    setup.sideViews = true;
    return setup;
}

void EqExpander::drawPicture(void*) {
    beforeMesh();
    drawPictureMesh(vertices_, uvs_, vertexCount_, 2, outputModelView_);
    afterMesh();
}

}  // namespace renderer
