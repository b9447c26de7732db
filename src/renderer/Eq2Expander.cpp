/*
 * Draws the flat equirectangular frame and keeps the area outside the lens's field empty by means
 * of the stencil buffer. Construction builds the mesh and a mask for one half of the frame. At
 * draw time beforeMesh writes the mask and its mirror image as ones, the mesh passes only where
 * the stencil is zero, and afterMesh switches the test off again.
 */
#include "renderer/Eq2Expander.h"

#include <GL/gl.h>

#include "renderer/Eq2Primitive.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

Eq2Expander::Eq2Expander(BufferControl* buffers, ExpanderParam* param, CGPoint centre, float aspect)
    : EqExpander(buffers, param, centre, aspect, NoMesh{}) {
    createVertices(param);
}

// Defined here because the unique_ptr needs the complete Eq2Primitive, which the header only
// declares.
Eq2Expander::~Eq2Expander() = default;

void Eq2Expander::createVertices(ExpanderParam* param) {
    mesh2_ = std::make_unique<Eq2Primitive>(nullptr, meshAspect_, depression_, trimAngle_,
                                            GetCalibX(), GetCalibY(), GetCalibScale(), param);
    vertices_ = mesh2_->getPolygonVertices();
    uvs_ = mesh2_->getUVVertices();
    vertexCount_ = mesh2_->getPrimitiveNum();
    meshHeight_ = mesh2_->getPolygonHeight();
    updateModelViewMatrix();
    maskCount_ = mesh2_->createMask(&maskPolygon_, &maskUv_, depression_, trimAngle_);
}

void Eq2Expander::updateModelViewMatrix() {
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    if (roundInversed_) {
        // The two half turns together are one half turn in the picture plane: (1, 0.5, 0) goes to
        // (-1, -0.5, 0), and z keeps its sign.
        ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 1, 0, 0);
        ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 0, 1, 0);
    }
}

void Eq2Expander::setStencilEnable(bool enable) {
    if (enable) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, 0, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
}

void Eq2Expander::beforeMesh() {
    // The order matters: makeStencileBox ends with the stencil test disabled.
    makeStencileBox();
    setStencilEnable(true);
}

void Eq2Expander::makeStencileBox() {
    float m[16];
    ZUBMatrix::setIdentityM(m, 0);
    setInt(iFlagLine, 1);
    glEnable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    // The clear must come before glDepthMask(GL_FALSE), since glClear leaves the depth buffer
    // untouched while depth writes are off.
    glClear(GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glStencilFunc(GL_ALWAYS, 1, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    // createMask answers 2 when it found no rim, and then there is nothing to cover.
    if (maskCount_ > 2 && useSlot(VERTEX_STENCIL, static_cast<uint32_t>(maskCount_),
                                  maskPolygon_.data(), maskUv_.data())) {
        // The mask uses its own identity matrix instead of outputModelView_, so it stays in place
        // when the view is upside down.
        setMatrices(outputProjection_, m, outputTextureMatrix_);
        setInt(iFlagLine, 1);
        checkGlError("glUniform1d(mLineHandle)");
        if (location(vColor) != -1) {
            setLineColour(1, 0, 0, 1);
        }
        checkGlError("glUniform4f(mLineColorHandle)");
        drawArrays(GL_TRIANGLE_FAN, 0, maskCount_);
        checkGlError("glDrawArrays");
        // The half turn about y maps x to -x, so the fan built for positive longitudes also covers
        // the negative ones.
        ZUBMatrix::rotateM(m, 0, 180.0f, 0, 1, 0);
        setMatrices(outputProjection_, m, outputTextureMatrix_);
        drawArrays(GL_TRIANGLE_FAN, 0, maskCount_);
        checkGlError("glDrawArrays");
    }
    setInt(iFlagLine, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_STENCIL_TEST);
}

}  // namespace renderer
