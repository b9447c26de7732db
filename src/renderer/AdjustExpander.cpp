#include "renderer/AdjustExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "platform/GlContext.h"
#include "renderer/GlUtils.h"
#include "renderer/ZUBMath.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

const float AdjustExpander::mPolygonVerticesAry[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
const float AdjustExpander::mUvVerticesAry[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};

void AdjustExpander::createPolygonVertices(float aspect) {
    polygonVertices_.assign(std::begin(mPolygonVerticesAry), std::end(mPolygonVerticesAry));
    const float m = static_cast<float>(viewWidth_) / static_cast<float>(viewHeight_);
    const float k = aspect / m;
    float minX = 0.0f;
    float maxX = 0.0f;
    float minY = 0.0f;
    float maxY = 0.0f;
    for (size_t i = 0; i < polygonVertices_.size(); i += 3) {
        if (m >= 1.0f) {
            polygonVertices_[i] *= k;
        } else {
            polygonVertices_[i + 1] /= k;
        }
        minX = std::min(minX, polygonVertices_[i]);
        maxX = std::max(maxX, polygonVertices_[i]);
        minY = std::min(minY, polygonVertices_[i + 1]);
        maxY = std::max(maxY, polygonVertices_[i + 1]);
    }
    extentWidth_ = maxX - minX;
    extentHeight_ = maxY - minY;
}

void AdjustExpander::createPolygons() {
    if (viewWidth_ != 0 && viewHeight_ != 0 && frontAspect_ != 0.0f) {
        createPolygonVertices(frontAspect_);
    }
}

void AdjustExpander::udpateModelViewMatrix() {
    const float w = static_cast<float>(param_->viewWidthPixels());
    const float h = static_cast<float>(param_->viewHeightPixels());
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    if (w > h) {
        ZUBMatrix::translateM(outputModelView_, 0, 2.0f * positionX_ * h / w, 2.0f * positionY_,
                              0.0f);
    } else {
        ZUBMatrix::translateM(outputModelView_, 0, 2.0f * positionX_,
                              h > 0.0f ? 2.0f * positionY_ * w / h : 0.0f, 0.0f);
    }
}

void AdjustExpander::setFrontModeAspect(float aspect) {
    frontAspect_ = aspect;
    createPolygons();
    udpateModelViewMatrix();
}

void AdjustExpander::setRotate(ROTATE_MODE mode) {
    adjustRotate_ = mode;
    createPolygons();
    udpateModelViewMatrix();
}

void AdjustExpander::setScale(float scale) {
    viewScale_ = scale;
    setViewPosition(positionX_, -positionY_);
    udpateModelViewMatrix();
}

void AdjustExpander::getLimitedPosition(LimitPos* x, LimitPos* y) {
    if (x != nullptr) {
        *x = overhangLimits(viewScale_ * extentWidth_);
    }
    if (y != nullptr) {
        *y = overhangLimits(viewScale_ * extentHeight_);
    }
}

void AdjustExpander::setViewPosition(float, float) {
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
    (void)param_->GetCalibrationParam(&x, &y, &scale);
    viewScale_ = scale;
    positionX_ = -x;
    positionY_ = -y;
    udpateModelViewMatrix();
}

void AdjustExpander::changeSize(int width, int height) {
    viewWidth_ = width;
    viewHeight_ = height;
    glViewport(0, 0, static_cast<GLsizei>(buffers_->getWidth() * 0.25),
               static_cast<GLsizei>(buffers_->getHeight() * 0.25));
    polygonVertices_.clear();
    glEnable(GL_CULL_FACE);
    checkGlError("glEnable(GL_CULL_FACE)");
    glCullFace(GL_BACK);
    checkGlError("glCullFace(GL_BACK)");
    glDisable(GL_CULL_FACE);
    checkGlError("glDisable(GL_CULL_FACE)");
    ZUBMatrix::setIdentityM(outputProjection_, 0);
    ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, -1, 1, 4, -4);
    createPolygons();
    udpateModelViewMatrix();
}

void AdjustExpander::drawFrame(int index, void*, void*, void*) {
    withMainContext([&](platform::GlContext* context) {
        if (index == -1) {
            drawFrameClear(context);
        } else if (index >= 0) {
            // The raw frame: neutral picture values, no crop.
            pictureFlag_ = false;
            float saved[4];
            std::copy(param_->crop(), param_->crop() + 4, saved);
            const float plain[4] = {1, 1, 0, 0};
            param_->setCropForPass(plain);
            setViewPosition(0, 0);
            SetViewPort(11, 0, 0);
            unsigned char* input = nullptr;
            GetPixelBuffer(index, &input);
            drawFrame(input, nullptr);
            param_->setCropForPass(saved);
            if (!buffers_->getViewFlg()) {
                context->present();
            }
        }
    });
}

void AdjustExpander::drawFrame(unsigned char* input, void*) {
    buffers_->getRGBTexture(input, GetInputWidth(), GetInputHeight());
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    checkGlError("glClear");
    if (!polygonVertices_.empty() && uvVertices_ != nullptr) {
        program_.use();
        checkGlError("glUseProgram");
        setFilter2GLSL();
        const bool ready = useSlot(VERTEX_MAIN, 4, polygonVertices_.data(), uvVertices_);
        setMatrices(outputProjection_, outputModelView_, outputTextureMatrix_);
        glActiveTexture(GL_TEXTURE0);
        buffers_->bindSourceTexture();
        if (ready) {
            drawArrays(GL_TRIANGLE_STRIP, 0, 4);
            checkGlError("glDrawArrays");
        }
        drawLine();
    }
    buffers_->presentRenderBuffer();
}

void AdjustExpander::drawLine() {
    const float s = viewScale_;
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    glDisable(GL_DEPTH_TEST);
    SetViewPort(5, 0, 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int w = param_->viewWidthPixels();
    const int h = param_->viewHeightPixels();
    glViewport(0, 0, w, h);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const float l = fh > 0.0f ? (fh - 2.0f) / fh : 1.0f;
    float sx = s;
    float sy = s;
    if (w > h) {
        sx = fh / fw * s;
    } else if (w < h) {
        sy = fw / fh * s;
    }
    float points[64 * 3];
    float uvs[64 * 3];
    const float step = 360.0f / 63.0f;
    float angle = 0.0f;
    for (int i = 0; i < 64; ++i) {
        angle += step;
        const double radians = ZUBMath::toRadians(angle);
        points[3 * i] = static_cast<float>(std::cos(radians)) * l * sx;
        points[3 * i + 1] = static_cast<float>(std::sin(radians)) * l * sy;
        points[3 * i + 2] = 0.0f;
        uvs[3 * i] = uvs[3 * i + 1] = 0.5f;
        uvs[3 * i + 2] = 0.0f;
    }
    drawLine(64, uvs, points);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

}  // namespace renderer
