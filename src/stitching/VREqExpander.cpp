/*
 * Joins two fisheye frames into one panorama by drawing the same band mesh twice, each time with
 * its own model-view matrix, and then hands out or displays the result. drawLenses runs the passes
 * in order: stitchFrame fills the output texture, outputFrame copies it to the caller's buffer,
 * displayFrame draws it on screen. The later passes read the texture the first one wrote, so the
 * order is fixed. The matrices come from bandModelViews and are refreshed by updateModelViews when
 * the mesh or the scale changes.
 */
#include "stitching/VREqExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "renderer/ZUBMatrix.h"

namespace stitching {

using renderer::ZUBMatrix;

VREqExpander::VREqExpander(renderer::BufferControl* buffers, renderer::ExpanderParam* param,
                           renderer::CGPoint centre, float aspect)
    : RigExpander(buffers, param, centre, aspect, 12) {
    ZUBMatrix::setIdentityM(secondModelView_, 0);
    createVertices();
}

VREqExpander::~VREqExpander() = default;

// The mesh depends on depression, trim angle and calibration, so a change to one of them needs a
// new call. The model-views are refreshed too, because the depression also sets the band's height.
void VREqExpander::createVertices() {
    mesh_ = std::make_unique<VREqPrimitive>(meshAspect_, depression_, trimAngle_, GetCalibX(),
                                            GetCalibY(), GetCalibScale());
    vertexCount_ = mesh_->getPrimitiveNum();
    updateModelViews();
}

void VREqExpander::bandModelViews(float depressionDeg, bool reverse, float s, float bx, float by,
                                  float* m1, float* m2) {
    // k is the share of the panorama's 180 degrees of latitude that one lens covers, and t0 = 1 -
    // k lifts the band to the top edge. With depression 10, scale 1 and no band offset, k = 0.556
    // and t0 = 0.444, so y from -1 to 1 becomes -0.111 to 1: the rim lies 10 degrees past the
    // equator.
    const float k = (depressionDeg + 90.0f) / 180.0f;
    const float t0 = (2.0f - 2.0f * k) * 0.5f;
    ZUBMatrix::setIdentityM(m1, 0);
    ZUBMatrix::setIdentityM(m2, 0);
    ZUBMatrix::rotateM(m2, 0, 180.0f, 0, 0, 1);
    // One unit of x is 180 degrees at scale 1. The two branches swap which lens gets the half-turn
    // shift; because the band is two turns wide, it still covers x from -1 to 1 after it.
    if (!reverse) {
        ZUBMatrix::translateM(m1, 0, bx * s, s * (by + t0), 0);
        ZUBMatrix::translateM(m2, 0, (bx - 1.0f) * s, (t0 + by) * s, 0);
    } else {
        ZUBMatrix::translateM(m1, 0, -1.0f - bx * s, s * (by + t0), 0);
        ZUBMatrix::translateM(m2, 0, -1.0f - (bx - 1.0f) * s, (t0 + by) * s, 0);
    }
    // Scaling comes last in the calls and so acts first on a vertex; the shifts above are
    // therefore in panorama units and not multiplied by k.
    ZUBMatrix::scaleM(m1, 0, s, k * s, 0);
    ZUBMatrix::scaleM(m2, 0, s, k * s, 0);
}

void VREqExpander::updateModelViews() {
    const bool reverse = param_ != nullptr && param_->reverse();
    bandModelViews(depression_, reverse, viewScale_, bandX_, bandY_, outputModelView_,
                   secondModelView_);
}

// ---- render entry

void VREqExpander::drawLenses(const uint8_t* lens0, const uint8_t* lens1, void* readback) {
    if (GetInputWidth() != GetInputHeight() || param_->outputWidth() <= 0 ||
        param_->outputHeight() <= 0) {
        return;  // the rig's frames are square; others are not drawn
    }
    stitchFrame(lens0, lens1);
    outputFrame(readback);
    // With the view flag set the frame is stitched and read back but not displayed.
    if (!buffers_->getViewFlg()) {
        displayFrame(readback);
    }
}

void VREqExpander::stitchFrame(const uint8_t* lens0, const uint8_t* lens1) {
    const int w = param_->outputWidth();
    const int h = param_->outputHeight();
    buffers_->setOutputTexture(w, h, takeOutputResize(w, h));
    colorMatchingSetFrames(lens0, lens1);
    buffers_->getRGBTexture(lens0, GetInputWidth(), GetInputHeight());
    // background_ holds alpha first, then red, green and blue, hence the shifted indices.
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    program_.use();
    checkGlError("glUseProgram");
    setAngleEnable2GLSL(0);
    setFilterEnable2GLSL(1);
    setFilter2GLSL();
    setWbCoefEnable2GLSL(1);
    renderer::CColorMatching::RGB_f gains[2] = {};
    // Both gains are fetched once, after colorMatchingSetFrames has received this frame pair, and
    // applied one per draw.
    colorMatching_->GetCMValue(false, &gains[0], &gains[1], 0);
    setCalib2GLSL(0);
    setCalibEnable2GLSL(1);
    setWbCoef2GLSL(gains[0]);
    useSlot(renderer::VERTEX_MAIN, static_cast<uint32_t>(vertexCount_),
            mesh_->getPolygonVertices(), mesh_->getUVVertices());
    setMatrices(outputProjection_, outputModelView_, outputTextureMatrix_);
    // Both bands lie in the same plane, so drawing order and not depth must decide which lens is
    // on top.
    glDisable(GL_DEPTH_TEST);
    drawArrays(GL_TRIANGLE_STRIP, 0, vertexCount_);
    checkGlError("glDrawArrays");

    // Lens 1 over lens 0: the blend is set here, not inherited from whatever ran before.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    setAngleEnable2GLSL(1);
    setCalib2GLSL(1);
    buffers_->getRGBTexture(lens1, GetInputWidth(), GetInputHeight());
    setWbCoef2GLSL(gains[1]);
    // Only the model-view changes for lens 1; the vertex arrays, projection and texture matrix set
    // for lens 0 still apply.
    if (location(modelViewMat) >= 0) {
        setMatrix(modelViewMat, 1, secondModelView_);
    }
    glDisable(GL_DEPTH_TEST);
    drawArrays(GL_TRIANGLE_STRIP, 0, vertexCount_);
    checkGlError("glDrawArrays");
    // Uniform values persist in the program, so the switches are turned off to keep later draws
    // with it from inheriting them.
    setFilterEnable2GLSL(0);
    setAngleEnable2GLSL(0);
    setCalibEnable2GLSL(0);
    glDisable(GL_BLEND);
}

void VREqExpander::outputFrame(void* readback) {
    if (readback == nullptr) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, buffers_->outputTexture());
    readBoundTexture(readback);
}

void VREqExpander::displayFrame(void* readback) {
    // The gains are already in the stitched pixels; leaving the switch on would let them act a
    // second time.
    setWbCoefEnable2GLSL(0);
    glBindTexture(GL_TEXTURE_2D, buffers_->outputTexture());
    // vertexCount_ fits the sphere as well as the band, since the mesh builds both on one grid.
    presentFlatOrSphere(readback, vertexCount_, [this] {
        float st[16];
        ZUBMatrix::setIdentityMST(st, 0);
        sphereTransfer(mesh_->getPolygonVerticesSphere(), mesh_->getUVVerticesSphere(),
                       fieldOfView_, st);
    });
}

// ---- view operations

void VREqExpander::setViewPosition(float, float) {
    const ocvr_parameter_all_t* record = viewRecord();
    if (record == nullptr) {
        return;
    }
    xRotation_ = roundInversed_ ? record->pan : -record->pan;
    yRotation_ = roundInversed_ ? -record->tilt : record->tilt;
    fieldOfView_ = record->zoom;
}

void VREqExpander::setScale(float scale) {
    // This value lasts only when there is no view record; otherwise setViewPosition replaces it
    // with the record's zoom.
    fieldOfView_ = scale;
    setViewPosition(-bandX_, bandY_);
    updateModelViews();
}

}  // namespace stitching
