/*
 * Runs the frame for the sphere views: drawInput fetches input 0, uploads the stabilising matrix,
 * fills the read-back if one is wanted and then shows the frame. The derived class draws through
 * drawView, for which multiplyPerspective and uploadSphereMatrices prepare the camera. The field
 * of view and drawable proportions set by setScale and changeSize are kept between frames.
 */
#include "renderer/SphereExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "renderer/ZUBMatrix.h"

namespace renderer {

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

SphereExpander::SphereExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                               float aspect)
    : BaseExpander(buffers, param, centre, aspect), flatX_(static_cast<float>(kPi / 2.0)) {}

void SphereExpander::stabilizeMatrix(const ocvr_stabilize_data_t& data, float* m) {
    double x = data.qx;
    double y = data.qy;
    double z = data.qz;
    double w = data.qw;
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    // Written as a negated comparison so that a NaN length lands here too, along with zero and
    // infinity.
    if (!(length > 0.0) || !std::isfinite(length)) {
        x = y = z = 0.0;
        w = 1.0;
    } else {
        // The matrix below is a rotation only for a unit quaternion.
        x /= length;
        y /= length;
        z /= length;
        w /= length;
    }
    // Listed column by column, with the shift as the last column. A quarter turn about z (z = w =
    // 0.7071) gives m[0] = 0 and m[1] = 1, so the x axis goes to y.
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

// The count and both arrays have to come from the same mesh, or a draw could run past the end of
// the arrays.
void SphereExpander::takeMesh(std::unique_ptr<SpherePrimitive> mesh) {
    mesh_ = std::move(mesh);
    vertexCount_ = mesh_->getPrimitiveNum();
    vertices_ = mesh_->takeVertices();
    uvs_ = mesh_->takeUVVertices();
}

// ---- frame

BaseExpander::FrameSetup SphereExpander::frameSetup(bool readback) const {
    FrameSetup setup;
    setup.outputTarget = readback;
    return setup;
}

void SphereExpander::drawInput(unsigned char*, void* readback) {
    unsigned char* input = nullptr;
    GetPixelBuffer(0, &input);
    // A uniform is set on the program in use, so this comes before the stabilising matrix is
    // uploaded.
    program_.use();
    uploadStabilizeMatrix();
    // Done before the display pass, which may show the picture this pass has drawn.
    if (readback != nullptr) {
        outputPass(input, readback);
    }
    sphereDisplayPass(input, readback != nullptr, [this] {
        SetViewPort(21, 0, 0);
        drawView(false, viewAspect_);
    });
}

void SphereExpander::uploadStabilizeMatrix() {
    float m[16];
    stabilizeMatrix(param_->stabilizeData(), m);
    // A negative location means that the program has no such uniform.
    if (location(mEqRotateMat) >= 0) {
        setMatrix(mEqRotateMat, 1, m);
    }
}

void SphereExpander::outputPass(const uint8_t* input, void* readback) {
    const int w = param_->outputWidth();
    const int h = param_->outputHeight();
    // Without an output size the caller's buffer is left untouched.
    if (w <= 0 || h <= 0) {
        return;
    }
    // A size change the store did not flag still needs new storage.
    const bool rebuild = param_->GetImageSizeUpdate() || w != outputWidth_ || h != outputHeight_;
    buffers_->setOutputTexture(1, w, h, false, rebuild);
    if (rebuild) {
        param_->SetImageSizeUpdate(false);
        // Remembered so that the next frame can tell whether the size has changed.
        outputWidth_ = w;
        outputHeight_ = h;
    }
    glViewport(0, 0, w, h);
    buffers_->getRGBTexture(input, GetInputWidth(), GetInputHeight());
    // The background is stored with alpha first, while GL takes it last.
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
    drawView(true, outputAspect(w, h));
    glDisable(GL_CULL_FACE);
    checkGlError("glDrawArrays");
    // Puts both shader switches back before the display pass, which shares this program.
    setFilterEnable2GLSL(1);
    setEqrectRotateEnableGLSL(0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The buffer must hold w * h * 4 bytes, 8294400 for 1920 x 1080. Rows arrive bottom first and,
    // at four bytes a pixel, have no padding.
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, readback);
    checkGlError("glReadPixels");
}

// ---- matrices

void SphereExpander::multiplyPerspective(float* projection, float aspect) const {
    const float nearPlane = 0.01f;
    // Dividing by 360 halves the angle as it turns into radians: a field of view of 90 gives tan
    // 45 = 1, so top is 0.01, and right is 0.015 at aspect 1.5.
    const float top = static_cast<float>(std::tan(fieldOfView_ * kPi / 360.0)) * nearPlane;
    const float right = top * aspect;
    float frustum[16];
    ZUBMatrix::frustumM(frustum, 0, -right, right, -top, top, nearPlane, 20000.0f);
    ZUBMatrix::multiplyMM(projection, 0, projection, 0, frustum, 0);
}

// Changes the caller's projection in place, so it has to be a fresh one for each draw. lookX and
// lookZ must not both be zero, as the camera would then have no direction.
void SphereExpander::uploadSphereMatrices(float* projection, float pitch, float yaw, float lookX,
                                          float lookZ, bool output) {
    ZUBMatrix::rotateM(projection, 0, pitch, 1, 0, 0);
    ZUBMatrix::rotateM(projection, 0, yaw, 0, 1, 0);
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    gluLookAt(outputModelView_, 0, 0, 0, lookX, 0, lookZ, 0, -1, 0);
    // In modes 20 to 27 the quarter turn is 90 degrees one way on screen and 270, the opposite
    // way, for the read-back. Mode 11 turns the model view alike in both passes.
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

// ---- view operations

void SphereExpander::setScale(float scale) {
    // A scale of 3 becomes 5.8 and one of 250 becomes 200. NaN is caught first because clamp would
    // let it through.
    fieldOfView_ = std::isfinite(scale) ? std::clamp(scale, MIN_ANGLE, MAX_ANGLE) : MAX_ANGLE;
}

void SphereExpander::changeSize(int width, int height) {
    width_ = width;
    height_ = height;
    glViewport(0, 0, width, height);
    // An empty drawable keeps the last proportions, which avoids a division by zero.
    if (width > 0 && height > 0) {
        viewAspect_ = static_cast<float>(width) / static_cast<float>(height);
    }
}

}  // namespace renderer
