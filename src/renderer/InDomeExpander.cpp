/*
 * Draws a dome mesh, built once at construction, through a perspective camera that is recomputed
 * for each drawMesh call. setViewPosition turns the current record into two angles and a field of
 * view, and it and changeSize both set the aspect, so the later call wins. drawPicture binds the
 * source texture and loads the mesh, then drawMesh computes the camera, hands over the matrices
 * and issues the strip. Whether a read-back buffer is present decides the target, the mirroring
 * and the up vector.
 */
#include "renderer/InDomeExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "renderer/DomePrimitive.h"
#include "renderer/GlUtils.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

InDomeExpander::InDomeExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                               float aspect)
    : BaseExpander(buffers, param, centre, aspect) {
    createVertices();
}

// The mesh object is local; its arrays live on in the members. Calibration, centre and depression
// are read here only, so a later change to them needs another call.
void InDomeExpander::createVertices() {
    DomePrimitive mesh(&centre_, meshAspect_, depression_, trimAngle_, GetCalibX(), GetCalibY(),
                       GetCalibScale(), param_);
    vertices_ = mesh.getPolygonVertices();
    uvs_ = mesh.getUVVertices();
    vertexCount_ = DomePrimitive::getPrimitiveNum();
}

void InDomeExpander::gluPerspective(float* m, float fovy, float aspect, float near, float far,
                                    bool mirror) {
    // Dividing by 360 halves the angle and converts it to radians: fovy 90 with near 0.01 gives
    // top 0.01, and aspect 2 then gives right 0.02.
    const float top = static_cast<float>(std::tan(M_PI * fovy / 360.0)) * near;
    const float right = aspect * top;
    float frustum[16];
    if (mirror) {
        ZUBMatrix::frustumM(frustum, 0, right, -right, -top, top, near, far);
    } else {
        ZUBMatrix::frustumM(frustum, 0, -right, right, -top, top, near, far);
    }
    ZUBMatrix::multiplyMM(m, 0, m, 0, frustum, 0);
}

void InDomeExpander::setViewPosition(float, float) {
    if (param_ == nullptr) {
        return;
    }
    const ocvr_parameter_all_t& record = param_->currentRecord();
    const bool bit4 = (param_->viewMode() & 16) != 0;
    // Bit 16 of the view mode exchanges the roles of pan and tilt. With it clear, pan 30 and tilt
    // 20 give -30 and 20, or 30 and -20 when roundInversed_ is set.
    if (!bit4) {
        angleA_ = roundInversed_ ? record.pan : -record.pan;
        angleB_ = roundInversed_ ? -record.tilt : record.tilt;
    } else {
        angleA_ = record.tilt;
        angleB_ = -record.pan;
    }
    fov_ = record.zoom;
    const int h = param_->viewHeightPixels();
    if (h > 0) {
        viewAspect_ = static_cast<float>(param_->viewWidthPixels()) / static_cast<float>(h);
    }
}

void InDomeExpander::changeSize(int width, int height) {
    drawableWidth_ = width;
    drawableHeight_ = height;
    if (height > 0) {
        viewAspect_ = static_cast<float>(width) / static_cast<float>(height);
    }
}

void InDomeExpander::computeCamera(bool withBuffer) {
    const float c = roundInversed_ ? 1.0f : -1.0f;
    ZUBMatrix::setIdentityM(outputProjection_, 0);
    gluPerspective(outputProjection_, fov_, viewAspect_, 0.01f, 2000.0f, !withBuffer);
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    if ((param_->viewMode() & 16) == 0) {
        gluLookAt(outputModelView_, 0, c, 0, -10, c, 0, 0, withBuffer ? -1.0f : 1.0f, 0);
        const double a = angleA_ * M_PI / 180.0;
        ZUBMatrix::rotateM(outputModelView_, 0, angleA_, 0, 1, 0);
        // The tilt axis stays horizontal and turns with angleA_: 0 degrees gives (0, 0, 1), 90
        // degrees gives (-1, 0, 0). With a fixed axis, tilting a panned view would roll it.
        ZUBMatrix::rotateM(outputModelView_, 0, angleB_, static_cast<float>(-std::sin(a)), 0,
                           static_cast<float>(std::cos(a)));
        if (roundInversed_) {
            ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 1, 0, 0);
        }
    } else {
        gluLookAt(outputModelView_, 0, 0, 0, 0, -1, 0, 0, 0, withBuffer ? -c : c);
        ZUBMatrix::rotateM(outputModelView_, 0, -angleA_, 1, 0, 0);
        ZUBMatrix::rotateM(outputModelView_, 0, -angleB_, 0, 0, 1);
    }
}

BaseExpander::FrameSetup InDomeExpander::frameSetup(bool readback) const {
    FrameSetup setup;
    // Must stay the same condition as in bindOutput, or the setup would announce a different
    // target from the one bound.
    setup.outputTarget = readback || throughTarget();
    setup.viewportMode = viewportMode();
    setup.flush = true;
    setup.sideViews = runsSideViews();
    return setup;
}

// A target drawn into on every frame is rebuilt only when its size changes.
bool InDomeExpander::bindOutput(void* readback) {
    if (readback != nullptr || throughTarget()) {
        bindSizedOutputTarget();
        return true;
    }
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    return false;
}

void InDomeExpander::drawStrip() {
    drawArrays(GL_TRIANGLE_STRIP, 0, vertexCount_);
    checkGlError("glDrawArrays");
}

void InDomeExpander::drawMesh(bool withBuffer) {
    computeCamera(withBuffer);
    setMatrices(outputProjection_, outputModelView_, outputTextureMatrix_);
    drawStrip();
}

void InDomeExpander::drawPicture(void* readback) {
    setFilterEnable2GLSL(1);
    setFilter2GLSL();
    glActiveTexture(GL_TEXTURE0);
    buffers_->bindSourceTexture();
    if (vertexCount_ > 0 &&
        useSlot(VERTEX_MAIN, static_cast<uint32_t>(vertexCount_), vertices_.data(), uvs_.data())) {
        drawMesh(readback != nullptr);
    }
    // Runs even when nothing was drawn, so the filter switch does not stay on for later passes.
    setFilterEnable2GLSL(0);
}

}  // namespace renderer
