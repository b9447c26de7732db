#include "renderer/RingExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/GlContext.h"
#include "renderer/GlUtils.h"
#include "renderer/RingPrimitive.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

RingExpander::RingExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                           float aspect)
    : BaseExpander(buffers, param, centre, aspect) {
    createVertices();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
}

void RingExpander::createVertices() {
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
    ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, -1, 1, 4, -4);
    updateModelViewMatrix();
}

void RingExpander::drawFrame(int index, void* readback, void* ring, void* pano) {
    unsigned char* input = nullptr;
    withMainContext([&](platform::GlContext* context) {
        if (index == -1) {
            drawFrameClear(context);
        } else if (index >= 0) {
            pictureFlag_ = true;
            setViewPosition(0, 0);
            if (readback != nullptr) {
                param_->SetUsingFBO(true);
            }
            SetViewPort(8, 0, 0);
            GetPixelBuffer(index, &input);
            drawFrame(input, readback);
            glFlush();
            if (!buffers_->getViewFlg()) {
                context->present();
            }
        }
    });
    drawSideViews(input, ring, pano);
}

void RingExpander::bindTarget(bool readback) {
    const int outW = param_->outputWidth();
    const int outH = param_->outputHeight();
    if (!readback) {
        param_->SetUsingFBO(true);
        SetViewPort(8, 0, 0);
    }
    // A rebuild is needed when the store says the size changed or this view has not built the
    // target at this size yet; rebuilding on every frame would only cost time.
    bool rebuild = targetWidth_ != outW || targetHeight_ != outH;
    if (param_->GetImageSizeUpdate()) {
        rebuild = true;
        param_->SetImageSizeUpdate(false);
    }
    buffers_->setOutputTexture(outW, outH, rebuild);
    if (rebuild) {
        targetWidth_ = outW;
        targetHeight_ = outH;
    }
}

void RingExpander::drawFrame(unsigned char* input, void* readback) {
    const int outW = param_->outputWidth();
    const int outH = param_->outputHeight();
    bindTarget(readback != nullptr);
    ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, -1, 1, 4, -4);
    buffers_->getRGBTexture(input, GetInputWidth(), GetInputHeight());
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    program_.use();
    checkGlError("glUseProgram");
    setFilterEnable2GLSL(1);
    setFilter2GLSL();
    const bool ready = vertexCount_ > 0 && useSlot(VERTEX_MAIN, static_cast<uint32_t>(vertexCount_),
                                                   vertices_.data(), uvs_.data());
    setMatrices(outputProjection_, outputModelView_, outputTextureMatrix_);
    glActiveTexture(GL_TEXTURE0);
    buffers_->bindSourceTexture();
    if (ready) {
        drawArrays(GL_TRIANGLE_STRIP, 0, vertexCount_);
        checkGlError("glDrawArrays");
    }
    setFilterEnable2GLSL(0);
    // The output texture is the target's colour attachment and already holds the picture.
    readBackAndShowOutput(readback, outW, outH, [this] { drawOutputFlat(); });
}

}  // namespace renderer
