/*
 * Draws one frame from two square fisheye pictures through a single shared mesh. Lens 1 goes to
 * the output texture, is copied with its halves swapped into a panorama texture, and lens 0 is
 * then blended on top there; the result can be read back and is shown flat or as a sphere. The
 * order matters, since each stage takes its input from the framebuffer, texture binding or shader
 * settings the one before it left. The view setters only store angles and zoom for the sphere.
 */
#include "stitching/VREq2Expander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/Log.h"
#include "renderer/GlUtils.h"
#include "renderer/ZUBMatrix.h"

namespace stitching {

using renderer::ZUBMatrix;

VREq2Expander::VREq2Expander(renderer::BufferControl* buffers, renderer::ExpanderParam* param,
                             renderer::CGPoint centre, float aspect)
    : RigExpander(buffers, param, centre, aspect, 13) {
    // Virtual calls made during construction stop at this class, so the updateModelViews() reached
    // from here is the one below, even for a derived object.
    createVertices(param);
}

// The panorama's owner deletes it, with the renderer's context current as for every expander.
VREq2Expander::~VREq2Expander() = default;

void VREq2Expander::createVertices(renderer::ExpanderParam* param) {
    // The depression is handed over as the mesh is built, so a later change to it needs another
    // call here. vertexCount_ must be refreshed with the mesh, as both lens draws and the
    // presentation use it.
    mesh_ = std::make_unique<VREq2Primitive>(param, depression_);
    vertexCount_ = mesh_->getPrimitiveNum();
    updateModelViews();
}

void VREq2Expander::updateModelViews() {
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    // Half a turn about z takes (x, y) to (-x, -y), which turns the picture upside down without
    // mirroring it.
    if (param_ != nullptr && param_->reverse()) {
        ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 0, 0, 1);
    }
}

// ---- render entry

void VREq2Expander::preparePanorama(int width, int height) {
    if (panorama_ && width == panoramaWidth_ && height == panoramaHeight_) {
        return;
    }
    if (!panorama_) {
        panorama_ = platform::GlTexture::create();
    }
    glBindTexture(GL_TEXTURE_2D, panorama_.get());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A null pointer reserves storage with undefined contents; the two copies in drawLenses() fill
    // every column before anything is blended. A new size redefines the same texture, so its name
    // stays valid.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    panoramaWidth_ = width;
    panoramaHeight_ = height;
}

void VREq2Expander::drawLenses(const uint8_t* lens0, const uint8_t* lens1, void* readback) {
    const int w = param_->outputWidth();
    const int h = param_->outputHeight();
    if (GetInputWidth() != GetInputHeight() || w <= 0 || h <= 0) {
        return;  // the rig's frames are square; others are not drawn
    }
    buffers_->setOutputTexture(1, w, h, false, takeOutputResize(w, h));
    colorMatchingSetFrames(lens0, lens1);
    buffers_->getRGBTexture(lens1, GetInputWidth(), GetInputHeight());
    // background_ holds alpha first, so index 0 goes last here.
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    program_.use();
    checkGlError("glUseProgram");
    // The blend is set here, not inherited from whatever ran before.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    setAngleEnable2GLSL(0);
    setFilterEnable2GLSL(1);
    setFilter2GLSL();
    setWbCoefEnable2GLSL(1);
    renderer::CColorMatching::RGB_f gains[2] = {};
    // Both gains are fetched once, before either draw: gains[1] serves lens 1 and gains[0] lens 0.
    colorMatching_->GetCMValue(true, &gains[0], &gains[1], 0);
    // Both lenses share the mesh, whose circle sits where the frame's calibration puts it.
    const float centreU = mesh_->CalcUVWithCalibX(0.5f);
    const float centreV = mesh_->CalcUVWithCalibY(0.5f);
    setCalib2GLSL(1, centreU, centreV);
    setCalibEnable2GLSL(1);
    setWbCoef2GLSL(gains[1]);
    useSlot(renderer::VERTEX_MAIN, static_cast<uint32_t>(vertexCount_),
            mesh_->getPolygonVertices(), mesh_->getUVVertices());
    setMatrices(outputProjection_, outputModelView_, outputTextureMatrix_);
    drawArrays(GL_TRIANGLE_STRIP, 0, vertexCount_);
    checkGlError("glDrawArrays");

    // Lens 1's picture, turned half a turn in longitude: both halves, the odd column included.
    preparePanorama(w, h);
    glBindTexture(GL_TEXTURE_2D, panorama_.get());
    // With w = 5, left is 2 and right is 3: columns 0-1 land at 3-4 and columns 2-4 at 0-2, so
    // nothing is left unfilled. The copies read the current framebuffer, so they must come before
    // the panorama becomes its target.
    const int left = w / 2;
    const int right = w - left;
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, right, 0, 0, 0, left, h);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, left, 0, right, h);
    setAngleEnable2GLSL(1);
    setCalib2GLSL(0, centreU, centreV);
    // No clear follows, because lens 1's picture is already in this texture and lens 0 must blend
    // over it.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, panorama_.get(), 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        platform::Log::format("Failed to make complete framebuffer object %x", status);
        renderer::GlUtils::noteFailure();
    }
    buffers_->getRGBTexture(lens0, GetInputWidth(), GetInputHeight());
    setWbCoef2GLSL(gains[0]);
    // The same mesh is drawn a second time at equal depths, which a less-than depth test would
    // reject.
    glDisable(GL_DEPTH_TEST);
    drawArrays(GL_TRIANGLE_STRIP, 0, vertexCount_);
    checkGlError("glDrawArrays");
    setFilterEnable2GLSL(0);
    setAngleEnable2GLSL(0);
    glDisable(GL_BLEND);
    // Texture 1 goes back to the output framebuffer, so it never keeps the panorama as target.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           buffers_->outputTexture(), 0);

    glBindTexture(GL_TEXTURE_2D, panorama_.get());
    if (readback != nullptr) {
        readBoundTexture(readback);
    }
    setFilterEnable2GLSL(0);
    setWbCoefEnable2GLSL(0);
    setCalibEnable2GLSL(0);
    presentFlatOrSphere(readback, vertexCount_, [this] {
        sphereTransfer(mesh_->getPolygonVerticesSphere(), mesh_->getUVVerticesSphere(),
                       viewScale_, outputTextureMatrix_);
    });
}

// ---- view operations

void VREq2Expander::setViewPosition(float, float) {
    const ocvr_parameter_all_t* record = viewRecord();
    if (record == nullptr) {
        return;
    }
    // The arguments are ignored: tilt, pan and zoom come from the record, and without one the
    // earlier values stay. Inversion negates both angles but not the zoom, so tilt 10 and pan 30
    // become -10 and -30.
    xRotation_ = roundInversed_ ? -record->tilt : record->tilt;
    yRotation_ = roundInversed_ ? -record->pan : record->pan;
    viewScale_ = record->zoom;
}

void VREq2Expander::setScale(float scale) {
    viewScale_ = scale;
    setViewPosition(-xRotation_, yRotation_);
    updateModelViews();
}

}  // namespace stitching
