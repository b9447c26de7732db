#include "renderer/VR3DExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "platform/GlContext.h"
#include "platform/Log.h"
#include "renderer/GlUtils.h"
#include "renderer/VRPreviewExpander.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

const float VR3DExpander::mPolygonVerticesAryThroughHalf[12] = {
    -0.5f, -1, 0, 0.5f, -1, 0, -0.5f, 1, 0, 0.5f, 1, 0,
};
const float VR3DExpander::mUvVerticesAryThroughSplit[48] = {
    0,    0, 0, 0.5f, 0, 0, 0,    1, 0, 0.5f, 1, 0,  // left half
    0,    1, 0, 0.5f, 1, 0, 0,    0, 0, 0.5f, 0, 0,  // left half, v turned over
    0.5f, 0, 0, 1,    0, 0, 0.5f, 1, 0, 1,    1, 0,  // right half
    0.5f, 1, 0, 1,    1, 0, 0.5f, 0, 0, 1,    0, 0,  // right half, v turned over
};

VR3DExpander::VR3DExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                           float aspect)
    : BaseExpander(buffers, param, centre, aspect), flatX_(static_cast<float>(kPi / 2.0)) {
    createVertices();
}

VR3DExpander::~VR3DExpander() = default;

void VR3DExpander::createVertices() {
    mesh_ = std::make_unique<VR3DPrimitive>(centre_, meshAspect_, GetCalibX(), GetCalibY(),
                                            GetCalibScale());
    vertexCount_ = mesh_->getPrimitiveNum();
    vertices_ = mesh_->takeVertices();
    uvs_ = mesh_->takeUVVertices();
}

// ---- render entry

void VR3DExpander::drawFrame(int index, void* readback, void*, void*) {
    withMainContext([&](platform::GlContext* context) {
        if (index == -1) {
            drawFrameClear(context);
        } else if (index >= 0) {
            pictureFlag_ = true;
            setViewPosition(0, 0);
            if (readback != nullptr) {
                param_->SetUsingFBO(true);
            }
            unsigned char* input = nullptr;
            GetPixelBuffer(0, &input);
            frame(input, readback);
            if (!buffers_->getViewFlg()) {
                context->present();
            }
        }
    });
}

void VR3DExpander::frame(const uint8_t* input, void* readback) {
    program_.use();
    uploadStabilizeMatrix();
    if (readback != nullptr) {
        outputPass(input, readback);
        displayPass(input, true);
    } else {
        displayPass(input, false);
    }
}

void VR3DExpander::uploadStabilizeMatrix() {
    float m[16];
    VRPreviewExpander::stabilizeMatrix(param_->stabilizeData(), m);
    if (location(mEqRotateMat) >= 0) {
        setMatrix(mEqRotateMat, 1, m);
    }
}

// ---- matrices

void VR3DExpander::sphereMatrices(bool output, float aspect) {
    const size_t set = (eye_ == 2 ? 1 : 0) + (output ? 2 : 0);
    useSlot(VERTEX_MAIN, static_cast<uint32_t>(vertexCount_), vertices_.data(),
            uvs_.data() + set * 3 * static_cast<size_t>(vertexCount_));
    float projection[16];
    ZUBMatrix::setIdentityM(projection, 0);
    const float nearPlane = 0.01f;
    const float top = static_cast<float>(std::tan(fieldOfView_ * kPi / 360.0)) * nearPlane;
    const float right = top * aspect;
    float frustum[16];
    ZUBMatrix::frustumM(frustum, 0, -right, right, -top, top, nearPlane, 20000.0f);
    ZUBMatrix::multiplyMM(projection, 0, projection, 0, frustum, 0);
    const float pitch = output ? -pitch_ : pitch_;
    ZUBMatrix::rotateM(projection, 0, pitch, 1, 0, 0);
    ZUBMatrix::rotateM(projection, 0, yaw_, 0, 1, 0);
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    gluLookAt(outputModelView_, 0, 0, 0, 0, 0, -100, 0, -1, 0);
    switch (param_->viewMode()) {
        case 11:
            ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 1, 0, 0);
            break;
        case 20:
            ZUBMatrix::rotateM(projection, 0, output ? 270.0f : 90.0f, 0, 0, 1);
            break;
        case 23:
            ZUBMatrix::rotateM(projection, 0, output ? 90.0f : 270.0f, 0, 0, 1);
            break;
        case 24:
            ZUBMatrix::rotateM(projection, 0, output ? 270.0f : 90.0f, 1, 0, 0);
            break;
        case 27:
            ZUBMatrix::rotateM(projection, 0, output ? 270.0f : 90.0f, 1, 0, 0);
            ZUBMatrix::rotateM(projection, 0, 180.0f, 0, 1, 0);
            break;
        default:
            break;
    }
    std::copy(projection, projection + 16, outputProjection_);
    setMatrices(outputProjection_, outputModelView_, outputTextureMatrix_);
}

void VR3DExpander::flatMatrices(bool output) {
    const int mode = param_->GetExpandMode();
    const float* positions =
        mode == 27 ? mPolygonVerticesAryThrough : mPolygonVerticesAryThroughHalf;
    const bool right = mode == 27 ? eye_ == 2 : mode == 29;
    const float* uv = mUvVerticesAryThroughSplit + (right ? 24 : 0) + (output ? 12 : 0);
    useSlot(VERTEX_THROUGH, 4, positions, uv);
    ZUBMatrix::setIdentityM(displayModelView_, 0);
    ZUBMatrix::translateM(displayModelView_, 0, flatX_, flatY_, 0);
    ZUBMatrix::scaleM(displayModelView_, 0, viewScale_, viewScale_, 0);
    setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
}

// ---- passes

void VR3DExpander::drawEyes(bool output, float aspect) {
    const int mode = param_->GetExpandMode();
    if (mode == 26 || mode == 27) {
        for (int eye = 1; eye <= 2; ++eye) {
            eye_ = eye;
            SetViewPort(21, 0, eye);
            setFilter2GLSL();
            if (mode == 26) {
                sphereMatrices(output, aspect);
                drawArrays(GL_TRIANGLE_STRIP, 0, vertexCount_);
                lastDrawCount_ = vertexCount_;
            } else {
                flatMatrices(output);
                drawArrays(GL_TRIANGLE_STRIP, 0, 4);
                lastDrawCount_ = 4;
            }
        }
    } else {
        SetViewPort(21, 0, 0);
        setFilter2GLSL();
        flatMatrices(output);
        drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        lastDrawCount_ = 4;
    }
}

void VR3DExpander::outputPass(const uint8_t* input, void* readback) {
    const int w = param_->outputWidth();
    const int h = param_->outputHeight();
    if (w <= 0 || h <= 0) {
        return;
    }
    const bool rebuild = param_->GetImageSizeUpdate() || w != outputWidth_ || h != outputHeight_;
    buffers_->setOutputTexture(1, w, h, false, rebuild);
    if (rebuild) {
        param_->SetImageSizeUpdate(false);
        outputWidth_ = w;
        outputHeight_ = h;
    }
    buffers_->getRGBTexture(input, GetInputWidth(), GetInputHeight());
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    program_.use();
    checkGlError("glUseProgram");
    setFilterEnable2GLSL(0);
    setEqrectRotateEnableGLSL(1);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Each eye gets half the exported picture, in the output's proportions.
    drawEyes(true, static_cast<float>(w / 2) / static_cast<float>(h));
    glDisable(GL_CULL_FACE);
    checkGlError("glDrawArrays");
    setFilterEnable2GLSL(1);
    setEqrectRotateEnableGLSL(0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, readback);
    checkGlError("glReadPixels");
}

void VR3DExpander::displayPass(const uint8_t* input, bool afterOutput) {
    sphereDisplayPass(input, afterOutput, [this] { drawEyes(false, viewAspect_); });
}

// ---- view operations

void VR3DExpander::setViewPosition(float, float) {
    if (param_ == nullptr) {
        return;
    }
    const ocvr_parameter_all_t& record = param_->currentRecord();
    if (param_->GetExpandMode() == 26) {
        const int vw = param_->viewWidthPixels();
        const int vh = param_->viewHeightPixels();
        if (vw > 0 && vh > 0) {
            viewAspect_ = static_cast<float>(vw / 2) / static_cast<float>(vh);
        }
        pitch_ = roundInversed_ ? -record.tilt : record.tilt;
        yaw_ = roundInversed_ ? -record.pan : record.pan;
        fieldOfView_ = record.zoom;
        return;
    }
    viewScale_ = record.zoom;
    flatX_ = roundInversed_ ? record.pan : -record.pan;
    flatY_ = roundInversed_ ? -record.tilt : record.tilt;
}

void VR3DExpander::setScale(float scale) {
    platform::Log::format("%s (%f)", "setScale", static_cast<double>(scale));
    fieldOfView_ = std::isfinite(scale) ? std::clamp(scale, MIN_ANGLE, MAX_ANGLE) : MAX_ANGLE;
}

void VR3DExpander::changeSize(int width, int height) {
    width_ = width;
    height_ = height;
    glViewport(0, 0, width, height);
    if (width > 0 && height > 0) {
        viewAspect_ = static_cast<float>(width) / static_cast<float>(height);
    }
}

void VR3DExpander::getLimitedPosition(LimitPos* x, LimitPos* y) {
    BaseExpander::getLimitedPosition(nullptr, y);
    if (x != nullptr) {
        *x = LimitPos{0.0f, 0.0f};
    }
}

}  // namespace renderer
