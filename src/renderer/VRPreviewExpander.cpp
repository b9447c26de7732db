/*
 * Shows one panorama on a sphere, as a little planet or as a scrolling flat strip, depending on
 * the effect mode. setViewPosition loads the angles and zoom, or the strip's offsets, from the
 * current record; drawView then passes them to sphereMatrices or flatMatrices and draws. For the
 * little planets sphereMatrices writes the turned angles back into pitch_ and yaw_, so a fresh
 * setViewPosition is needed before the next frame, and getViewAngle reverses the turn for callers.
 */
#include "renderer/VRPreviewExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "renderer/ZUBMatrix.h"

namespace renderer {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Two quads side by side, joined by repeated vertices: the strip scrolls round by one width.
constexpr float kTwicePositions[30] = {
    -1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0, 1, 1, 0, 1, -1, 0, 1, -1, 0, 3, -1, 0, 1, 1, 0, 3, 1, 0,
};
// Ten vertices for each set: the first 30 floats are upright, the last 30 have v turned over for
// the read-back. Both quads show the whole frame.
constexpr float kTwiceUv[60] = {
    0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0,
    0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0,
};
constexpr int kTwiceCount = 10;

}  // namespace

VRPreviewExpander::VRPreviewExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                                     float aspect)
    : SphereExpander(buffers, param, centre, aspect) {
    createVertices();
}

VRPreviewExpander::~VRPreviewExpander() = default;

void VRPreviewExpander::createVertices() {
    takeMesh(std::make_unique<VRPreviewPrimitive>(centre_, meshAspect_, GetCalibX(), GetCalibY(),
                                              GetCalibScale()));
}

float VRPreviewExpander::littlePlanetFactor(float fieldOfViewDeg, float aspect) {
    // A field that is not finite counts as 150, the largest allowed, where t reaches 0. The factor
    // grows as the field narrows: at aspect 1 it is about 0.087 for 150 degrees and 0.22 for 100.
    double fov = std::isfinite(fieldOfViewDeg) ? fieldOfViewDeg : 150.0;
    fov = std::min(fov, 150.0);
    const double t = (200.0 - fov) / 100.0 - 0.5;
    const float q = static_cast<float>(std::pow(t, 2.5) / 2.7556759606310752 + 0.983);
    const double g = kPi * 0.9444444179534912 / q;
    // The aspect must stay above -1 to keep the square root positive; other values count as 1.
    const double a = std::isfinite(aspect) && aspect > -1.0f ? aspect : 1.0;
    return static_cast<float>(std::sqrt(1.0 + a) / std::tan(0.5 * g));
}

BaseExpander::FrameSetup VRPreviewExpander::frameSetup(bool readback) const {
    FrameSetup setup = SphereExpander::frameSetup(readback);
    setup.viewportMode = 21;
    return setup;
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
        // The shader does the planet's projection itself, so the projection matrix stays the
        // identity in this branch.
        setEffectModeParam2GLSL(aspect, littlePlanetFactor(fieldOfView_, aspect));
        setEffectMode2GLSL(effect);
        pitch = -pitch;
        yaw += 180.0f;
    } else {
        multiplyPerspective(projection, aspect);
    }
    // What this frame's view uses (the record's angles come back with the next frame), so
    // getViewAngle can undo the little planet's turn.
    pitch_ = pitch;
    yaw_ = yaw;
    uploadSphereMatrices(projection, output ? -pitch : pitch, yaw, -100, 0, output);
    lastAspect_ = aspect;
}

void VRPreviewExpander::flatMatrices(bool output) {
    useSlot(VERTEX_THROUGH, kTwiceCount, kTwicePositions, kTwiceUv + (output ? 30 : 0));
    ZUBMatrix::setIdentityM(displayModelView_, 0);
    if (roundInversed_) {
        ZUBMatrix::rotateM(displayModelView_, 0, 180.0f, 0, 0, 1);
    }
    // The offset is scaled with the picture, so a given pan shows the same part of the strip at
    // every magnification. At flatX_ -2 the second quad stands exactly where the first stood at 0,
    // which hides the wrap.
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
            // Puts the shader back to the plain projection, so that a later draw with the same
            // program is not bent into a planet.
            setEffectMode2GLSL(0);
        }
    }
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
        // Maps a pan of 0 to 360 onto the range. Upright, the range is 0 to 2 and a pan of 90
        // gives 2 - 0.75 * 2 = 0.5, so flatX_ is -0.5; inversed, the range is -2 to 0 and both
        // become -1.5.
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
    // The whole record is read first and written back at the end, so the fields not set here keep
    // their values.
    param_->GetCameraParamAll(&record);
    if (param_->effectMode() == 3) {
        // The strip takes only the pan; tilt and zoom stay as they were. fmod keeps the sign,
        // hence the added turn: -90 becomes 270, and 450 becomes 90.
        float pan = std::isfinite(y) ? std::fmod(y, 360.0f) : 0.0f;
        if (pan < 0.0f) {
            pan += 360.0f;
        }
        record.pan = pan;
    } else {
        // The first argument is the tilt and the second the pan, matching the order getViewAngle
        // returns.
        record.pan = y;
        record.tilt = x;
        record.zoom = zoom;
    }
    param_->SetCameraParamAll(&record);
}

void VRPreviewExpander::getViewAngle(float* x, float* y) {
    const int effect = param_ != nullptr ? param_->effectMode() : 0;
    // After a planet draw the fields hold the turned angles: a record with tilt 10 and pan 30 is
    // stored as -10 and 210, and comes back as 10 and 30.
    const bool planet = effect == 1 || effect == 2;
    if (x != nullptr) {
        *x = planet ? -pitch_ : pitch_;
    }
    if (y != nullptr) {
        *y = planet ? yaw_ - 180.0f : yaw_;
    }
}

}  // namespace renderer
