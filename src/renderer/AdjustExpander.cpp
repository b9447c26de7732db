/*
 * Draws the raw fisheye frame shifted against the stored lens offset, with a circle of the stored
 * lens scale over it, so that the two can be matched by eye. BaseExpander::drawFrame calls
 * setViewPosition, which loads the calibration and rebuilds the matrix, and then drawInput, which
 * lifts the crop for the pass, draws picture and circle, and puts the crop back. The circle stays
 * centred while the picture moves.
 */
#include "renderer/AdjustExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "renderer/ZUBMath.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

// Shrinks the quad along the view's longer side to keep the picture's proportions. A square frame
// (aspect 1) in a 1920x1080 view gives m = 1.778 and k = 0.5625, so x runs to 0.5625, which is
// 1080 pixels wide. The vertices are scaled in place, so a second call on them would scale again.
void AdjustExpander::fitQuad(float aspect) {
    const float m = static_cast<float>(viewWidth_) / static_cast<float>(viewHeight_);
    const float k = aspect / m;
    for (size_t i = 0; i < polygonVertices_.size(); i += 3) {
        if (m >= 1.0f) {
            polygonVertices_[i] *= k;
        } else {
            polygonVertices_[i + 1] /= k;
        }
    }
}

// The offset is a fraction of the view's shorter side, and clip space is 2 wide, hence the factor
// 2. At 1920x1080 an x offset of 0.1 becomes 0.1125, which is 108 pixels or a tenth of 1080.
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

// The arguments are ignored: position and scale come from the calibration, read again on each
// call.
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

// The raw frame: neutral picture values, no crop, never read back, no side views.
BaseExpander::FrameSetup AdjustExpander::frameSetup(bool) const {
    FrameSetup setup;
    setup.picture = false;
    return setup;
}

void AdjustExpander::drawInput(unsigned char* input, void*) {
    float saved[4];
    // Copied, not just pointed at, because setCropForPass replaces the values that crop() gives.
    std::copy(param_->crop(), param_->crop() + 4, saved);
    const float plain[4] = {1, 1, 0, 0};
    param_->setCropForPass(plain);
    SetViewPort(11, 0, 0);
    drawAdjusted(input);
    param_->setCropForPass(saved);
}

void AdjustExpander::drawAdjusted(unsigned char* input) {
    uploadInput(input);
    // background_ holds alpha first, while OpenGL takes it last.
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    checkGlError("glClear");
    if (!polygonVertices_.empty()) {
        program_.use();
        checkGlError("glUseProgram");
        setFilter2GLSL();
        const bool ready = useSlot(VERTEX_MAIN, 4, polygonVertices_.data(), mUvVerticesAryThrough);
        drawSource(ready, 4, outputModelView_);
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
    // Leaves one pixel free at top and bottom at scale 1, so the line is not cut off: at height
    // 1080 the factor is 1078/1080.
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
    // 63 steps make the full turn. The first point lies at 5.71 degrees and the 64th at 365.71,
    // the same place, so the circle closes.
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
