#include "renderer/VRPreviewExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "platform/GlContext.h"
#include "renderer/GlUtils.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Two quads side by side, joined by repeated vertices: the strip scrolls round by one width.
constexpr float kTwicePositions[30] = {
    -1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0, 1, 1, 0, 1, -1, 0, 1, -1, 0, 3, -1, 0, 1, 1, 0, 3, 1, 0,
};
constexpr float kTwiceUv[60] = {
    0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0,
    0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0,
};
constexpr int kTwiceCount = 10;

}  // namespace

VRPreviewExpander::VRPreviewExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                                     float aspect)
    : BaseExpander(buffers, param, centre, aspect), flatX_(static_cast<float>(kPi / 2.0)) {
    createVertices();
}

VRPreviewExpander::~VRPreviewExpander() = default;

void VRPreviewExpander::createVertices() {
    mesh_ = std::make_unique<VRPreviewPrimitive>(centre_, meshAspect_, GetCalibX(), GetCalibY(),
                                                 GetCalibScale());
    vertexCount_ = mesh_->getPrimitiveNum();
    vertices_ = mesh_->takeVertices();
    uvs_ = mesh_->takeUVVertices();
}

float VRPreviewExpander::littlePlanetFactor(float fieldOfViewDeg, float aspect) {
    double fov = std::isfinite(fieldOfViewDeg) ? fieldOfViewDeg : 150.0;
    fov = std::min(fov, 150.0);
    const double t = (200.0 - fov) / 100.0 - 0.5;
    const float q = static_cast<float>(std::pow(t, 2.5) / 2.7556759606310752 + 0.983);
    const double g = kPi * 0.9444444179534912 / q;
    const double a = std::isfinite(aspect) && aspect > -1.0f ? aspect : 1.0;
    return static_cast<float>(std::sqrt(1.0 + a) / std::tan(0.5 * g));
}

void VRPreviewExpander::stabilizeMatrix(const ocvr_stabilize_data_t& data, float* m) {
    double x = data.qx;
    double y = data.qy;
    double z = data.qz;
    double w = data.qw;
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    if (!(length > 0.0) || !std::isfinite(length)) {
        x = y = z = 0.0;
        w = 1.0;
    } else {
        x /= length;
        y /= length;
        z /= length;
        w /= length;
    }
    const double values[16] = {
        1 - 2 * y * y - 2 * z * z,
        2 * x * y + 2 * z * w,
        2 * x * z - 2 * y * w,
        0,
        2 * x * y - 2 * z * w,
        1 - 2 * x * x - 2 * z * z,
        2 * y * z + 2 * x * w,
        0,
        2 * x * z + 2 * y * w,
        2 * y * z - 2 * x * w,
        1 - 2 * x * x - 2 * y * y,
        0,
        data.sx,
        data.sy,
        data.sz,
        1,
    };
    for (int i = 0; i < 16; ++i) {
        m[i] = static_cast<float>(values[i]);
    }
}

// ---- render entry

void VRPreviewExpander::drawFrame(int index, void* readback, void*, void*) {
    withMainContext([&](platform::GlContext* context) {
        if (index == -1) {
            drawFrameClear(context);
        } else if (index >= 0) {
            pictureFlag_ = true;
            setViewPosition(0, 0);
            if (readback != nullptr) {
                param_->SetUsingFBO(true);
            }
            SetViewPort(21, 0, 0);
            unsigned char* input = nullptr;
            GetPixelBuffer(0, &input);
            frame(input, readback);
            if (!buffers_->getViewFlg()) {
                context->present();
            }
        }
    });
}

void VRPreviewExpander::frame(const uint8_t* input, void* readback) {
    program_.use();
    uploadStabilizeMatrix();
    if (readback != nullptr) {
        outputPass(input, readback);
        displayPass(input, true);
    } else {
        displayPass(input, false);
    }
}

void VRPreviewExpander::uploadStabilizeMatrix() {
    float m[16];
    stabilizeMatrix(param_->stabilizeData(), m);
    if (location(mEqRotateMat) >= 0) {
        setMatrix(mEqRotateMat, 1, m);
    }
}

// ---- matrices

void VRPreviewExpander::sphereMatrices(bool output, float aspect) {
    useSlot(VERTEX_MAIN, static_cast<uint32_t>(vertexCount_), vertices_.data(),
            uvs_.data() + (output ? 3 * static_cast<size_t>(vertexCount_) : 0));
    float projection[16];
    ZUBMatrix::setIdentityM(projection, 0);
    const int effect = param_->effectMode();
    float pitch = pitch_;
    float yaw = yaw_;
    if (effect == 1 || effect == 2) {
        setEffectModeParam2GLSL(aspect, littlePlanetFactor(fieldOfView_, aspect));
        setEffectMode2GLSL(effect);
        pitch = -pitch;
        yaw += 180.0f;
    } else {
        const float nearPlane = 0.01f;
        const float top = static_cast<float>(std::tan(fieldOfView_ * kPi / 360.0)) * nearPlane;
        const float right = top * aspect;
        float frustum[16];
        ZUBMatrix::frustumM(frustum, 0, -right, right, -top, top, nearPlane, 20000.0f);
        ZUBMatrix::multiplyMM(projection, 0, projection, 0, frustum, 0);
    }
    // What this frame's view uses (the record's angles come back with the next frame), so
    // getViewAngle can undo the little planet's turn.
    pitch_ = pitch;
    yaw_ = yaw;
    if (output) {
        pitch = -pitch;
    }
    ZUBMatrix::rotateM(projection, 0, pitch, 1, 0, 0);
    ZUBMatrix::rotateM(projection, 0, yaw, 0, 1, 0);
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    gluLookAt(outputModelView_, 0, 0, 0, -100, 0, 0, 0, -1, 0);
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
    lastAspect_ = aspect;
}

void VRPreviewExpander::flatMatrices(bool output) {
    useSlot(VERTEX_THROUGH, kTwiceCount, kTwicePositions, kTwiceUv + (output ? 30 : 0));
    ZUBMatrix::setIdentityM(displayModelView_, 0);
    if (roundInversed_) {
        ZUBMatrix::rotateM(displayModelView_, 0, 180.0f, 0, 0, 1);
    }
    ZUBMatrix::translateM(displayModelView_, 0, flatX_ * viewScale_, flatY_, 0);
    ZUBMatrix::scaleM(displayModelView_, 0, viewScale_, viewScale_, 0);
    setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
}

// ---- passes

void VRPreviewExpander::drawView(bool output, float aspect) {
    setFilter2GLSL();
    const int effect = param_->effectMode();
    if (effect == 3) {
        flatMatrices(output);
        drawArrays(GL_TRIANGLE_STRIP, 0, kTwiceCount);
    } else {
        sphereMatrices(output, aspect);
        drawArrays(GL_TRIANGLE_STRIP, 0, vertexCount_);
        if (effect != 0) {
            setEffectMode2GLSL(0);
        }
    }
}

void VRPreviewExpander::outputPass(const uint8_t* input, void* readback) {
    const int w = param_->outputWidth();
    const int h = param_->outputHeight();
    if (w <= 0 || h <= 0) {
        return;
    }
    // A size change the store did not flag still needs new storage.
    const bool rebuild = param_->GetImageSizeUpdate() || w != outputWidth_ || h != outputHeight_;
    buffers_->setOutputTexture(1, w, h, false, rebuild);
    if (rebuild) {
        param_->SetImageSizeUpdate(false);
        outputWidth_ = w;
        outputHeight_ = h;
    }
    glViewport(0, 0, w, h);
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
    // The exported picture keeps the output's proportions, whatever the view's are.
    drawView(true, static_cast<float>(w) / static_cast<float>(h));
    glDisable(GL_CULL_FACE);
    checkGlError("glDrawArrays");
    setFilterEnable2GLSL(1);
    setEqrectRotateEnableGLSL(0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, readback);
    checkGlError("glReadPixels");
}

void VRPreviewExpander::displayPass(const uint8_t* input, bool afterOutput) {
    sphereDisplayPass(input, afterOutput, [this] {
        SetViewPort(21, 0, 0);
        drawView(false, viewAspect_);
    });
}

// ---- view operations

void VRPreviewExpander::setViewPosition(float, float) {
    if (param_ == nullptr) {
        return;
    }
    const ocvr_parameter_all_t& record = param_->currentRecord();
    if (param_->effectMode() == 3) {
        viewScale_ = record.zoom;
        LimitPos range{0, 0};
        getLimitedPosition(&range, nullptr);
        const float v = range.max - (360.0f - record.pan) / 360.0f * (range.max - range.min);
        flatX_ = roundInversed_ ? v : -v;
        flatY_ = roundInversed_ ? -record.tilt : record.tilt;
        return;
    }
    const int vw = param_->viewWidthPixels();
    const int vh = param_->viewHeightPixels();
    if (vw > 0 && vh > 0) {
        viewAspect_ = static_cast<float>(vw) / static_cast<float>(vh);
    }
    pitch_ = roundInversed_ ? -record.tilt : record.tilt;
    yaw_ = roundInversed_ ? -record.pan : record.pan;
    fieldOfView_ = record.zoom;
}

void VRPreviewExpander::setScale(float scale) {
    fieldOfView_ = std::isfinite(scale) ? std::clamp(scale, MIN_ANGLE, MAX_ANGLE) : MAX_ANGLE;
}

void VRPreviewExpander::changeSize(int width, int height) {
    width_ = width;
    height_ = height;
    glViewport(0, 0, width, height);
    if (width > 0 && height > 0) {
        viewAspect_ = static_cast<float>(width) / static_cast<float>(height);
    }
}

void VRPreviewExpander::getLimitedPosition(LimitPos* x, LimitPos* y) {
    BaseExpander::getLimitedPosition(nullptr, y);
    if (x != nullptr) {
        *x = roundInversed_ ? LimitPos{-2.0f, 0.0f} : LimitPos{0.0f, 2.0f};
    }
}

void VRPreviewExpander::setViewAngle(float x, float y, float zoom) {
    if (param_ == nullptr) {
        return;
    }
    ocvr_parameter_all_t record{};
    param_->GetCameraParamAll(&record);
    if (param_->effectMode() == 3) {
        float pan = std::isfinite(y) ? std::fmod(y, 360.0f) : 0.0f;
        if (pan < 0.0f) {
            pan += 360.0f;
        }
        record.pan = pan;
    } else {
        record.pan = y;
        record.tilt = x;
        record.zoom = zoom;
    }
    param_->SetCameraParamAll(&record);
}

void VRPreviewExpander::getViewAngle(float* x, float* y) {
    const int effect = param_ != nullptr ? param_->effectMode() : 0;
    const bool planet = effect == 1 || effect == 2;
    if (x != nullptr) {
        *x = planet ? -pitch_ : pitch_;
    }
    if (y != nullptr) {
        *y = planet ? yaw_ - 180.0f : yaw_;
    }
}

}  // namespace renderer
