#include "renderer/FrontExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cfloat>

#include "platform/GlContext.h"
#include "renderer/GlUtils.h"
#include "renderer/ZUBMath.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

const float FrontExpander::mPolygonVerticesAry[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
const float FrontExpander::mUvVerticesAry[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};

FrontExpander::FrontExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre)
    : BaseExpander(buffers, param, centre) {}

void FrontExpander::createPolygonVertices(float aspect) {
    polygonVertices_.assign(std::begin(mPolygonVerticesAry), std::end(mPolygonVerticesAry));
    float minX = 0.0f;
    float maxX = 0.0f;
    float minY = 0.0f;
    float maxY = 0.0f;
    for (size_t i = 0; i < polygonVertices_.size(); i += 3) {
        polygonVertices_[i] *= aspect;
        minX = std::min(minX, polygonVertices_[i]);
        maxX = std::max(maxX, polygonVertices_[i]);
        minY = std::min(minY, polygonVertices_[i + 1]);
        maxY = std::max(maxY, polygonVertices_[i + 1]);
    }
    extentWidth_ = maxX - minX;
    extentHeight_ = maxY - minY;
}

void FrontExpander::createPolygons() {
    if (viewWidth_ != 0 && viewHeight_ != 0 && frontAspect_ != 0.0f) {
        createPolygonVertices(frontAspect_);
    }
}

void FrontExpander::udpateModelViewMatrix() {
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    ZUBMatrix::translateM(outputModelView_, 0, positionX_, positionY_, 0.0f);
    ZUBMatrix::scaleM(outputModelView_, 0, viewScale_, viewScale_, 1.0f);
}

void FrontExpander::setFrontModeAspect(float aspect) {
    frontAspect_ = aspect;
    createPolygons();
    udpateModelViewMatrix();
}

void FrontExpander::setRotate(ROTATE_MODE mode) {
    frontRotate_ = mode;
    createPolygons();
    udpateModelViewMatrix();
}

void FrontExpander::setScale(float scale) {
    viewScale_ = scale;
    setViewPosition(positionX_, -positionY_);
    udpateModelViewMatrix();
}

void FrontExpander::getLimitedPosition(LimitPos* x, LimitPos* y) {
    if (x != nullptr) {
        *x = overhangLimits(viewScale_ * extentWidth_);
    }
    if (y != nullptr) {
        *y = overhangLimits(viewScale_ * extentHeight_);
    }
}

void FrontExpander::setViewPosition(float x, float y) {
    LimitPos limitX{-FLT_MAX, FLT_MAX};
    LimitPos limitY{-FLT_MAX, FLT_MAX};
    getLimitedPosition(&limitX, &limitY);
    if (param_ != nullptr) {
        viewScale_ = -ZUBMath::max(1.0f, param_->currentRecord().zoom);
    }
    positionX_ = std::clamp(x, limitX.min, limitX.max);
    positionY_ = -std::clamp(y, limitY.min, limitY.max);
    udpateModelViewMatrix();
}

void FrontExpander::changeSize(int width, int height) {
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
    ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, 1, -1, 4, -4);
    createPolygons();
    udpateModelViewMatrix();
}

void FrontExpander::drawFrame(int index, void* readback, void* ring, void* pano) {
    unsigned char* input = nullptr;
    withMainContext([&](platform::GlContext* context) {
        uvVertices_ = mUvVerticesAry;
        if (index == -1) {
            drawFrameClear(context);
        } else if (index >= 0) {
            pictureFlag_ = true;
            setViewPosition(0, 0);
            if (readback != nullptr) {
                param_->SetUsingFBO(true);
            }
            SetViewPort(11, 0, 0);
            GetPixelBuffer(index, &input);
            drawFrame(input, readback);
            if (!buffers_->getViewFlg()) {
                context->present();
            }
        }
    });
    drawSideViews(input, ring, pano);
}

void FrontExpander::uploadInput(unsigned char* input) {
    buffers_->getRGBTexture(input, GetInputWidth(), GetInputHeight());
}

void FrontExpander::drawFrame(unsigned char* input, void* readback) {
    const int outW = param_->outputWidth();
    const int outH = param_->outputHeight();
    if (readback != nullptr) {
        const bool rebuild = param_->GetImageSizeUpdate();
        buffers_->setOutputTexture(outW, outH, rebuild);
        if (rebuild) {
            param_->SetImageSizeUpdate(false);
        }
        ZUBMatrix::orthoM(outputProjection_, 0, 1, -1, -1, 1, 4, -4);
    } else {
        // Straight onto the drawable: whatever target an earlier read-back left bound is not it.
        BufferControl::bindDefaultFramebuffer();
        param_->SetUsingFBO(false);
        ZUBMatrix::orthoM(outputProjection_, 0, 1, -1, 1, -1, 4, -4);
    }
    uploadInput(input);
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!polygonVertices_.empty() && uvVertices_ != nullptr) {
        program_.use();
        checkGlError("glUseProgram");
        if (param_->GetUsingStencil()) {
            makeStencilCircle(1.26f, true, false);
            setStencilEnable(true);
        } else {
            setStencilEnable(false);
        }
        setFilterEnable2GLSL(1);
        setFilter2GLSL();
        const bool ready = useSlot(VERTEX_MAIN, 4, polygonVertices_.data(), uvVertices_);
        setMatrices(outputProjection_, outputModelView_, outputTextureMatrix_);
        glActiveTexture(GL_TEXTURE0);
        buffers_->bindSourceTexture();
        if (ready) {
            drawArrays(GL_TRIANGLE_STRIP, 0, 4);
            checkGlError("glDrawArrays");
        }
        setFilterEnable2GLSL(0);
        // Later passes (display, overlay) must not be clipped by the picture's circle.
        setStencilEnable(false);
    }
    if (readback != nullptr) {
        // The output texture is the target's colour attachment and already holds the picture.
        readBackAndShowOutput(readback, outW, outH, [this] { displayPass(true); });
        return;
    }
    drawFrameOSD();
    buffers_->presentRenderBuffer();
}

void FrontExpander::drawLine() {
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    glDisable(GL_DEPTH_TEST);
    SetViewPortRing();
    const float q = 0.999f / (viewScale_ != 0.0f ? viewScale_ : 1.0f);
    const float points[15] = {-q, q, 0, -q, -q, 0, q, -q, 0, q, q, 0, -q, q, 0};
    const float uvs[15] = {0.5f, 0.5f, 0,    0.5f, 0.5f, 0,    0.5f, 0.5f,
                           0,    0.5f, 0.5f, 0,    0.5f, 0.5f, 0};
    drawLine(5, uvs, points);
}

}  // namespace renderer
