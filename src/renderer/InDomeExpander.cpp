#include "renderer/InDomeExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "platform/GlContext.h"
#include "renderer/DomePrimitive.h"
#include "renderer/GlUtils.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

InDomeExpander::InDomeExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                               float aspect)
    : BaseExpander(buffers, param, centre, aspect) {
    createVertices();
}

void InDomeExpander::createVertices() {
    DomePrimitive mesh(&centre_, meshAspect_, depression_, trimAngle_, GetCalibX(), GetCalibY(),
                       GetCalibScale(), param_);
    vertices_ = mesh.getPolygonVertices();
    uvs_ = mesh.getUVVertices();
    vertexCount_ = DomePrimitive::getPrimitiveNum();
}

void InDomeExpander::gluPerspective(float* m, float fovy, float aspect, float near, float far,
                                    bool mirror) {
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

void InDomeExpander::drawFrame(int index, void* readback, void* ring, void* pano) {
    unsigned char* input = nullptr;
    withMainContext([&](platform::GlContext* context) {
        if (index == -1) {
            drawFrameClear(context);
        } else if (index >= 0) {
            pictureFlag_ = true;
            setViewPosition(0, 0);
            if (readback != nullptr || throughTarget()) {
                param_->SetUsingFBO(true);
            }
            SetViewPort(viewportMode(), 0, 0);
            GetPixelBuffer(index, &input);
            drawFrame(input, readback);
            glFlush();
            if (!buffers_->getViewFlg()) {
                context->present();
            }
        }
    });
    if (input != nullptr && runsSideViews()) {
        drawSideViews(input, ring, pano);
    }
}

void InDomeExpander::bindTarget() {
    const int outW = param_->outputWidth();
    const int outH = param_->outputHeight();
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

void InDomeExpander::drawStrip() {
    drawArrays(GL_TRIANGLE_STRIP, 0, vertexCount_);
    checkGlError("glDrawArrays");
}

void InDomeExpander::drawMesh(bool withBuffer) {
    computeCamera(withBuffer);
    setMatrices(outputProjection_, outputModelView_, outputTextureMatrix_);
    drawStrip();
}

void InDomeExpander::drawFrame(unsigned char* input, void* readback) {
    const bool withBuffer = readback != nullptr;
    const bool target = withBuffer || throughTarget();
    if (target) {
        bindTarget();
    } else {
        BufferControl::bindDefaultFramebuffer();
        param_->SetUsingFBO(false);
    }
    buffers_->getRGBTexture(input, GetInputWidth(), GetInputHeight());
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    program_.use();
    checkGlError("glUseProgram");
    setFilterEnable2GLSL(1);
    setFilter2GLSL();
    glActiveTexture(GL_TEXTURE0);
    buffers_->bindSourceTexture();
    if (vertexCount_ > 0 &&
        useSlot(VERTEX_MAIN, static_cast<uint32_t>(vertexCount_), vertices_.data(), uvs_.data())) {
        drawMesh(withBuffer);
    }
    setFilterEnable2GLSL(0);
    if (target) {
        readBackAndDisplay(readback);
        if (buffers_->getViewFlg()) {
            return;
        }
    }
    drawFrameOSD();
    buffers_->presentRenderBuffer();
}

void InDomeExpander::readBackAndDisplay(void* readback) {
    const int outW = param_->outputWidth();
    const int outH = param_->outputHeight();
    // The output texture is the target's colour attachment and already holds the picture.
    glBindTexture(GL_TEXTURE_2D, buffers_->outputTexture());
    if (readback != nullptr && outW > 0 && outH > 0) {
        readBoundTexture(readback);
    }
    if (buffers_->getViewFlg()) {
        return;
    }
    drawOutputFlat();
}

}  // namespace renderer
