#include "renderer/EqExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "platform/GlContext.h"
#include "renderer/EqPrimitive.h"
#include "renderer/GlUtils.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

EqExpander::EqExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre, float aspect)
    : BaseExpander(buffers, param, centre, aspect) {
    createVertices();
}

EqExpander::EqExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre, float aspect,
                       NoMesh)
    : BaseExpander(buffers, param, centre, aspect) {}

EqExpander::~EqExpander() = default;

void EqExpander::createVertices() {
    mesh_ = std::make_unique<EqPrimitive>(nullptr, meshAspect_, depression_, trimAngle_,
                                          GetCalibX(), GetCalibY(), GetCalibScale());
    vertices_ = mesh_->getPolygonVertices();
    uvs_ = mesh_->getUVVertices();
    vertexCount_ = mesh_->getPrimitiveNum();
    meshHeight_ = mesh_->getPolygonHeight();
    updateModelViewMatrix();
}

void EqExpander::updateModelViewMatrix() {
    const float s = viewScale_;
    const float h = heightFactor_ * s;
    const float e = (2.0f - meshHeight_) * 0.5f * h;
    const double lift = (2.0 - static_cast<double>(e)) * 0.5 + e + 0.048;
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    if (!roundInversed_) {
        ZUBMatrix::translateM(outputModelView_, 0, bandX_ * s, static_cast<float>(bandY_ + lift),
                              0.0f);
    } else {
        ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 1, 0, 0);
        ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 0, 1, 0);
        ZUBMatrix::translateM(outputModelView_, 0, -1.0f - bandX_ * s,
                              static_cast<float>(lift - bandY_), 0.0f);
    }
    ZUBMatrix::scaleM(outputModelView_, 0, s, h, 0.0f);
}

void EqExpander::getLimitedPosition(LimitPos* x, LimitPos* y) {
    if (x != nullptr) {
        *x = roundInversed_ ? LimitPos{-2.0f, 0.0f} : LimitPos{0.0f, 2.0f};
    }
    if (y != nullptr) {
        const float r = viewScale_ * heightFactor_ * meshHeight_;
        *y = r < 2.0f ? LimitPos{0, 0} : LimitPos{-(r - 2.0f) / 2.0f, (r - 2.0f) / 2.0f};
    }
}

void EqExpander::setViewPosition(float, float) {
    if (param_ == nullptr) {
        return;
    }
    LimitPos range{0, 0};
    getLimitedPosition(&range, nullptr);
    const ocvr_parameter_all_t& record = param_->currentRecord();
    viewScale_ = std::max(1.0f, record.zoom);
    bandX_ = -(range.max - (360.0f - record.pan) / 360.0f * (range.max - range.min));
    bandY_ = record.tilt;
    updateModelViewMatrix();
}

void EqExpander::setScale(float scale) {
    viewScale_ = scale;
    setViewPosition(-bandX_, bandY_);
    updateModelViewMatrix();
}

void EqExpander::setRoundInversed(bool inversed) {
    BaseExpander::setRoundInversed(inversed);
    updateModelViewMatrix();
}

void EqExpander::changeSize(int, int) {
    glDisable(GL_CULL_FACE);
    ZUBMatrix::setIdentityM(outputProjection_, 0);
    ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, 1, -1, 4, -4);
    updateModelViewMatrix();
}

void EqExpander::drawFrame(int index, void* readback, void* ring, void* pano) {
    unsigned char* input = nullptr;
    withMainContext([&](platform::GlContext* context) {
        if (index == -1) {
            drawFrameClear(context);
        } else if (index >= 0) {
            pictureFlag_ = true;
            setViewPosition(0, 0);
            param_->SetUsingFBO(true);
            SetViewPort(viewportMode(), 0, 0);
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

void EqExpander::bindTarget() {
    const int outW = param_->outputWidth();
    const int outH = param_->outputHeight();
    // Also built when this view has not built it at this size yet (the first frame).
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

void EqExpander::drawFrame(unsigned char* input, void* readback) {
    const int outW = param_->outputWidth();
    const int outH = param_->outputHeight();
    bindTarget();
    buffers_->getRGBTexture(input, GetInputWidth(), GetInputHeight());
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    program_.use();
    checkGlError("glUseProgram");
    beforeMesh();
    setFilterEnable2GLSL(1);
    setFilter2GLSL();
    const bool ready = vertexCount_ > 2 && useSlot(VERTEX_MAIN, static_cast<uint32_t>(vertexCount_),
                                                   vertices_.data(), uvs_.data());
    setMatrices(outputProjection_, outputModelView_, outputTextureMatrix_);
    glActiveTexture(GL_TEXTURE0);
    buffers_->bindSourceTexture();
    if (ready) {
        drawArrays(GL_TRIANGLE_STRIP, 0, vertexCount_);
        checkGlError("glDrawArrays");
    }
    afterMesh();
    setFilterEnable2GLSL(0);
    // The output texture is the target's colour attachment and already holds the picture.
    readBackAndShowOutput(readback, outW, outH, [this] { drawOutputFlat(); });
}

}  // namespace renderer
