/*
 * Keeps the arrays of a ring mesh and turns them with a matrix rebuilt from yaw, pitch, zoom and
 * the inversed flag. Each setter that changes one of these ends in updateModelViewMatrix. Frames
 * go through the output target on screen as well as for a read-back.
 */
#include "renderer/RingExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "renderer/GlUtils.h"
#include "renderer/RingPrimitive.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

RingExpander::RingExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                           float aspect)
    : BaseExpander(buffers, param, centre, aspect) {
    createVertices();
    // These are GL calls, so a context must be current on the thread that constructs the object.
    // Depth testing is needed because the near and far walls of the ring cover each other.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
}

void RingExpander::createVertices() {
    // The mesh is a local; only its arrays and vertex count outlive this call.
    RingPrimitive mesh(&centre_, meshAspect_, depression_, trimAngle_, GetCalibX(), GetCalibY(),
                       GetCalibScale());
    vertices_ = mesh.getPolygonVertices();
    uvs_ = mesh.getUVVertices();
    vertexCount_ = mesh.getPrimitiveNum();
    updateModelViewMatrix();
}

void RingExpander::updateModelViewMatrix() {
    const float s = viewScale_;
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    ZUBMatrix::rotateM(outputModelView_, 0, pitch_, 1, 0, 0);
    ZUBMatrix::rotateM(outputModelView_, 0, yaw_, 0, 1, 0);
    ZUBMatrix::scaleM(outputModelView_, 0, 1.5f * s, 0.9f * s, 1.5f * s);
    // The half turns about x and y together equal one half turn about z, so the ring is turned
    // upside down without being mirrored.
    if (roundInversed_) {
        ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 1, 0, 0);
        ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 0, 1, 0);
    }
}

void RingExpander::setScale(float scale) {
    viewScale_ = scale;
    updateModelViewMatrix();
}

void RingExpander::setViewPosition(float, float) {
    if (param_ == nullptr) {
        return;
    }
    const ocvr_parameter_all_t& record = param_->currentRecord();
    // The floor keeps a zoom of 0 from shrinking the ring to a point. setScale rebuilds the matrix
    // with the old angles, so it is rebuilt once more below.
    setScale(record.zoom < 0.1f ? 0.1f : record.zoom);
    yaw_ = roundInversed_ ? record.pan : -record.pan;
    pitch_ = roundInversed_ ? record.tilt : -record.tilt;
    updateModelViewMatrix();
}

void RingExpander::setRoundInversed(bool inversed) {
    BaseExpander::setRoundInversed(inversed);
    updateModelViewMatrix();
}

void RingExpander::changeSize(int width, int height) {
    drawableWidth_ = width;
    drawableHeight_ = height;
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    ZUBMatrix::setIdentityM(outputProjection_, 0);
    // Near 4 and far -4 give a depth of z / 4, so the wall with the smaller z wins the depth test.
    ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, -1, 1, 4, -4);
    updateModelViewMatrix();
}

BaseExpander::FrameSetup RingExpander::frameSetup(bool readback) const {
    FrameSetup setup;
    setup.outputTarget = readback;
    setup.viewportMode = 8;
    setup.flush = true;
    setup.sideViews = true;
    return setup;
}

// Always through the output target; drawing on screen rebuilds it only when its size changed.
bool RingExpander::bindOutput(void* readback) {
    // frameSetup asks for the output target only for a read-back, so the screen path switches to
    // it here before the target is bound.
    if (readback == nullptr) {
        param_->SetUsingFBO(true);
        SetViewPort(8, 0, 0);
    }
    bindSizedOutputTarget();
    ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, -1, 1, 4, -4);
    return true;
}

}  // namespace renderer
