#include "renderer/PanoramaExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/GlContext.h"
#include "renderer/GlUtils.h"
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
    glDisable(GL_CULL_FACE);
    ZUBMatrix::setIdentityM(outputProjection_, 0);
    ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, 1, -1, 4, -4);
    updateModelViewMatrix();
}

void PanoramaExpander::drawFrame(int index, void* readback, void* ring, void* pano) {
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
            SetViewPort(3, 2, 0);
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

void PanoramaExpander::drawFrame(unsigned char* input, void* readback) {
    const int outW = param_->outputWidth();
    const int outH = param_->outputHeight();
    if (readback != nullptr) {
        const bool rebuild = param_->GetImageSizeUpdate();
        buffers_->setOutputTexture(outW, outH, rebuild);
        if (rebuild) {
            param_->SetImageSizeUpdate(false);
        }
        ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, -1, 1, 4, -4);
    } else {
        BufferControl::bindDefaultFramebuffer();
        param_->SetUsingFBO(false);
        ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, 1, -1, 4, -4);
    }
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
    if (readback != nullptr) {
        // The output texture is the target's colour attachment and already holds the picture.
        readBackAndShowOutput(readback, outW, outH, [this] { drawOutputFlat(); });
        return;
    }
    drawFrameOSD();
    buffers_->presentRenderBuffer();
}

}  // namespace renderer
