#include "stitching/DualToEq2Expander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "platform/GlContext.h"
#include "renderer/GlUtils.h"
#include "renderer/ZUBMath.h"
#include "renderer/ZUBMatrix.h"
#include "stitching/DualToEq2Matrices.h"
#include "stitching/SphereViewMath.h"

namespace stitching {

namespace {

using renderer::BaseExpander;
using renderer::ZUBMath;
using renderer::ZUBMatrix;

// The flat strip: the stitched picture twice, side by side (x from -1 to 3), as two quads joined
// by two repeated vertices. v = 1 on the top edge, so that the texture matrix's flip puts the
// picture's first row at the top.
constexpr float kTwicePositions[30] = {
    -1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0, 1, -1, 0, 1, 1, 0, 1, 1, 0, 1, -1, 0, 3, 1, 0, 3, -1, 0,
};
constexpr float kTwiceUv[30] = {
    0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0,
};
constexpr int kTwiceCount = 10;

// Output projection of this expander: y runs downwards, so the top of the stitched picture
// (latitude +90, the 155 lens) lands on the first row of the work texture.
void stitchProjection(float* m) {
    ZUBMatrix::setIdentityM(m, 0);
    float ortho[16];
    ZUBMatrix::orthoM(ortho, 0, -1, 1, 1, -1, 4, -4);
    ZUBMatrix::multiplyMM(m, 0, m, 0, ortho, 0);
}

}  // namespace

DualToEq2Expander::DualToEq2Expander(renderer::BufferControl* buffers,
                                     renderer::ExpanderParam* param, renderer::CGPoint centre,
                                     float aspect)
    : BaseExpander(buffers, param, centre, aspect) {
    // Also set by changeSize; the stitch must not depend on a resize having happened first.
    stitchProjection(outputProjection_);
    createVertices(param);
}

DualToEq2Expander::~DualToEq2Expander() = default;

void DualToEq2Expander::createVertices(renderer::ExpanderParam* param) {
    vbo().forget(renderer::VERTEX_MAIN);
    vbo().forget(renderer::VERTEX_EXTRA);
    mesh_ = std::make_unique<DualToEq2Primitive>(meshColumns_, meshRows_, param);
    vertexCount_ = mesh_->getPrimitiveNum();
    ++meshVersion_;
}

// ---- render entry

renderer::BaseExpander::FrameSetup DualToEq2Expander::frameSetup(bool) const {
    FrameSetup setup;
    setup.outputTarget = true;
    setup.viewportMode = 12;
    return setup;
}

// Every index draws from the first input buffer: the frame holds both lenses.
void DualToEq2Expander::drawInput(unsigned char*, void* readback) {
    unsigned char* input = nullptr;
    GetPixelBuffer(0, &input);
    frameStep(input, readback);
}

// The shown first frame's one-time work, one step a call after a first that only says there is
// some (so a paint can hand all of it to later turns): the work picture's storage, the frame's
// upload (the input's storage with it), the stitch pass's first draw, the view pass's. A software
// driver compiles each program at its first draw, tens of milliseconds each.
bool DualToEq2Expander::prepareStep(int step) {
    unsigned char* input = nullptr;
    GetPixelBuffer(0, &input);
    if (input == nullptr || param_->outputWidth() <= 0 || param_->outputHeight() <= 0 ||
        GetInputWidth() <= 0 || GetInputHeight() <= 0 || buffers_->getViewFlg()) {
        return false;
    }
    switch (step) {
        case 0:
            return true;
        case 1:
            prepareWorkTexture();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            return true;
        case 2:
            return buffers_->getRGBTexture(input, GetInputWidth(), GetInputHeight());
        case 3:
            // One lens is enough: both draw through the same program. The set-up uploads the
            // frame again, a copy only now that step 2 took the storage, so the pass's state is
            // the real frame's.
            stitchSetup(input, false);
            drawLens(DualToEq2Matrices::kSide235, "prepare");
            stitchTeardown();
            return true;
        case 4:
            setStabilizeMattrix();
            displayFrame(buffers_->workTexture(), false);
            return true;
        default:
            return false;
    }
}

void DualToEq2Expander::frameStep(const uint8_t* input, void* output) {
    if (param_->outputWidth() <= 0 || param_->outputHeight() <= 0) {
        return;  // no size to stitch into
    }
    if (!param_->opticalFlowStitch() || !stitchFrameWithOpticalFlow(input)) {
        stitchFrame(input, output);
    }
    setStabilizeMattrix();
    const bool shown = !buffers_->getViewFlg();
    if (output == nullptr) {
        if (shown) {
            displayFrame(buffers_->workTexture(), false);
        }
        return;
    }
    const uint32_t picture = outputFrame(output);
    if (shown) {
        displayFrame(picture, true);
    }
}

bool DualToEq2Expander::outputIsStitchedPicture(bool turned) {
    if (!directReadBack_ || param_->effectMode() != 3 || roundInversed_ || viewScale_ != 1.0f ||
        flatOffsetX_ != 0.0f || flatOffsetY_ != 0.0f || (!turned && !stabilizeIdentity_)) {
        return false;
    }
    // The flat strip fills the output exactly when the viewport is the whole target.
    param_->SetUsingFBO(true);
    SetViewPort(11, 0, 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return viewport[0] == 0 && viewport[1] == 0 && viewport[2] == param_->outputWidth() &&
           viewport[3] == param_->outputHeight();
}

// ---- stitching

void DualToEq2Expander::prepareWorkTexture() {
    const int w = param_->outputWidth();
    const int h = param_->outputHeight();
    // A size change the store did not flag still needs new storage.
    const bool rebuild = param_->GetImageSizeUpdate() || w != workWidth_ || h != workHeight_;
    buffers_->setOutputTexture(2, w, h, false, rebuild);
    workWidth_ = w;
    workHeight_ = h;
}

void DualToEq2Expander::stitchSetup(const uint8_t* input, bool measureColours) {
    prepareWorkTexture();
    buffers_->getRGBTexture(input, GetInputWidth(), GetInputHeight());
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    stitchUniforms(input, measureColours);
    checkGlError("stitch uniforms");
    transferArray(0, false, frontModeAspect_);
}

void DualToEq2Expander::stitchTeardown() {
    setAngleEnable2GLSL(0);
    setFilterEnable2GLSL(0);
    setWbCoefEnable2GLSL(0);
    setCalcPosInShader2GLSL(false);
    glDisable(GL_BLEND);
    setFactoryCalib2GLSL(0);
    setCropSide2GLSL(0);
}

void DualToEq2Expander::drawLens(int side, const char* step) {
    setCalcSide2GLSL(side);
    float m[16];
    calcCalPosMatrices(side, m);
    const auto [first, count] = lensRows(side, m);
    if (count > 0) {
        drawArrays(GL_TRIANGLE_STRIP, first, count);
    }
    checkGlError(step);
}

// A row whose every vertex lies outside the lens circle draws nothing (alpha 0, blended away),
// so only the rows that can reach it are drawn. The angle from the lens axis to a direction is
// at least their difference in latitude; the rolling-shutter rows may turn a direction further.
std::pair<int, int> DualToEq2Expander::lensRows(int side, const float* m16) const {
    const bool is235 = side == DualToEq2Matrices::kSide235;
    const float half = DualToEq2Primitive::lensHalfAngle(
        GetCameraType(), is235 ? DualToEq2Primitive::kLens235 : DualToEq2Primitive::kLens155);
    if (!lensRowCulling_ || half <= 0.0f) {
        return {0, vertexCount_};
    }
    // The lens looks along +z (235) or -z (155) after the rotation; its axis in the sphere's
    // coordinates is the transposed rotation's third column, its latitude from y.
    const float s = is235 ? 1.0f : -1.0f;
    const double axisLatDeg =
        ZUBMath::toDegrees(std::asin(std::clamp(static_cast<double>(s * m16[6]), -1.0, 1.0)));
    const double limit = half + 0.5 + rollingShutterTurnDeg_;
    const int rows = mesh_->rows();
    const double band = 180.0 / rows;
    int firstRow = rows;
    int lastRow = -1;
    for (int j = 0; j < rows; ++j) {
        const double lat0 = -90.0 + j * band;
        const double lat1 = lat0 + band;
        const double nearest = std::max({0.0, axisLatDeg - lat1, lat0 - axisLatDeg});
        if (nearest <= limit) {
            firstRow = std::min(firstRow, j);
            lastRow = j;
        }
    }
    if (lastRow < 0) {
        return {0, 0};
    }
    // Row 0 has 2c + 3 vertices, every later row 2c + 4 (its opening copy included).
    const int perRow = 2 * mesh_->columns() + 4;
    const auto rowStart = [perRow](int j) { return j == 0 ? 0 : perRow - 1 + (j - 1) * perRow; };
    const int first = rowStart(firstRow);
    const int end = std::min(vertexCount_, perRow - 1 + lastRow * perRow);
    return {first, end - first};
}

void DualToEq2Expander::stitchFrame(const uint8_t* input, const void* output) {
    const SphereViewFootprint* part = viewFootprintFor(output);
    const SphereViewFootprint::Rect whole{0, 0, param_->outputWidth(), param_->outputHeight()};
    const SphereViewFootprint::Rect* rects = part != nullptr ? part->rects().data() : &whole;
    const size_t parts = part != nullptr ? part->rects().size() : 1;
    if (part != nullptr) {
        // The set-up's clear then clears only the first part too.
        glEnable(GL_SCISSOR_TEST);
        glScissor(rects[0].x, rects[0].y, rects[0].width, rects[0].height);
    }
    stitchSetup(input);
    for (size_t i = 0; i < parts; ++i) {
        if (i > 0) {
            glScissor(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        // The 155 lens is blended over the 235 lens; the shader's alpha makes the seam.
        drawLens(DualToEq2Matrices::kSide235, "glDrawArrays 235");
        drawLens(DualToEq2Matrices::kSide155, "glDrawArrays 155");
    }
    glDisable(GL_SCISSOR_TEST);
    lastStitchedPixels_ =
        part != nullptr ? part->pixels() : static_cast<int64_t>(whole.width) * whole.height;
    stitchTeardown();
}

// Only the perspective view samples the picture through the sphere mesh, once per frame: the
// read-back's flipped pass at the output's proportions, or else the shown pass at the view's.
const SphereViewFootprint* DualToEq2Expander::viewFootprintFor(const void* output) {
    const bool shown = !buffers_->getViewFlg();
    if (!viewFootprint_ || param_->effectMode() != 0 || (output == nullptr && !shown)) {
        return nullptr;
    }
    const bool flip = output != nullptr;
    const int w = param_->outputWidth();
    const int h = param_->outputHeight();
    const float aspect = flip ? static_cast<float>(w) / static_cast<float>(h) : frontModeAspect_;
    float stabilize[16];
    DualToEq2Matrices::stabilizeMatrix(param_->GetExpandMode(), param_->viewMode(),
                                       param_->stabilizeData(), stabilize);
    float clip[16];
    SphereViewFootprint::sphereViewClip(fieldOfView_, aspect, tilt_, pan_, stabilize, flip, clip);
    float st[16];
    ZUBMatrix::setIdentityMST(st, 0);
    const int n = vertexCount_;
    footprint_.compute(clip, st, mesh_->getPolygonVerticesSphere(),
                       mesh_->getUVVerticesSphere() + (flip ? 3 * n : 0), n, w, h);
    return footprint_.whole() ? nullptr : &footprint_;
}

bool DualToEq2Expander::stitchFrameWithOpticalFlow(const uint8_t* input) {
    const int w = param_->outputWidth();
    const int h = param_->outputHeight();
    if (!seam_.begin(w, h)) {
        return false;
    }
    stitchSetup(input);
    setCropSide2GLSL(1);
    drawLens(DualToEq2Matrices::kSide155, "glDrawArrays OpticalFlow 155");
    seam_.readBack(OpticalFlowSeam::Lens::k155);

    glBindTexture(GL_TEXTURE_2D, buffers_->inputTexture());
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    if (seam_.bandOnly()) {
        // The 155 lens's picture stays above the band; the 235 lens's goes below its top.
        const int top = seam_.firstRow();
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, top, w, h - top);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setCropSide2GLSL(2);
    drawLens(DualToEq2Matrices::kSide235, "glDrawArrays OpticalFlow 235");
    glDisable(GL_SCISSOR_TEST);
    seam_.readBack(OpticalFlowSeam::Lens::k235);
    checkGlError("glReadPixels OpticalFlow");
    stitchTeardown();

    if (!seam_.join()) {
        return false;
    }
    seam_.upload(buffers_->workTexture());
    checkGlError("glTexSubImage2D stitch");
    return true;
}

void DualToEq2Expander::colorMatchingGetCMValue(bool measure) {
    setWbCoefEnable2GLSL(1);
    renderer::CColorMatching::RGB_f* gains = gains_;
    if (measure) {
        colorMatching_->GetCMValue(param_->colorMatchingReset(), &gains[0], &gains[1], 1);
    }
    if (location(fWbCoef) >= 0) {
        const float values[6] = {gains[0].r, gains[0].g, gains[0].b,
                                 gains[1].r, gains[1].g, gains[1].b};
        setFloats(fWbCoef, 6, values);
        checkGlError("glUniform1fv");
    }
}

// ---- matrices

void DualToEq2Expander::calcRollingShutterCompensation() {
    const ocvr_vector3* samples = nullptr;
    param_->GetRollingShutterData(&samples);
    DualToEq2Matrices::rollingShutterTable(samples, rsTable_);
    bool identity = true;
    for (int row = 0; row < DualToEq2Matrices::kRollingShutterRows && identity; ++row) {
        const float* m = rsTable_ + 16 * row;
        for (int i = 0; i < 16; ++i) {
            identity = identity && m[i] == ((i % 5) == 0 ? 1.0f : 0.0f);
        }
    }
    setRollingShutterIdentity(identity);
    float turn = 0.0f;
    for (int row = 0; row < DualToEq2Matrices::kRollingShutterRows; ++row) {
        const float* m = rsTable_ + 16 * row;
        const float c = std::clamp((m[0] + m[5] + m[10] - 1.0f) * 0.5f, -1.0f, 1.0f);
        turn = std::max(turn, static_cast<float>(ZUBMath::toDegrees(std::acos(c))));
    }
    rollingShutterTurnDeg_ = identity ? 0.0f : turn;
    if (location(RSCompLUT) >= 0) {
        setMatrix(RSCompLUT, DualToEq2Matrices::kRollingShutterRows, rsTable_);
    }
}

void DualToEq2Expander::calcCalPosMatrices(int side, float* m16) {
    float radians[3];
    mesh_->getFactoryParam(radians);
    float local[16];
    float* m = m16 != nullptr ? m16 : local;
    DualToEq2Matrices::lensRotation(side, static_cast<float>(ZUBMath::toDegrees(radians[0])),
                                    static_cast<float>(ZUBMath::toDegrees(radians[1])),
                                    static_cast<float>(ZUBMath::toDegrees(-radians[2])), m);
    if (location(calcPosMat1) >= 0) {
        setMatrix(calcPosMat1, 1, m);
    }
}

void DualToEq2Expander::setStabilizeMattrix() {
    float m[16];
    DualToEq2Matrices::stabilizeMatrix(param_->GetExpandMode(), param_->viewMode(),
                                       param_->stabilizeData(), m);
    float identity[16];
    ZUBMatrix::setIdentityM(identity, 0);
    stabilizeIdentity_ = std::equal(m, m + 16, identity);
    std::copy(m, m + 16, stabilize_);
    if (location(mEqRotateMat) >= 0) {
        setMatrix(mEqRotateMat, 1, m);
    }
}

// The flipped sphere pass takes its texture upside down (the mirrored coordinates, y to -y in
// the sphere's frame), so the rotation it is turned by must be mirrored the same way, S M S with
// S = diag(1, -1, 1): otherwise a turn about any axis but y and z comes out reversed.
void DualToEq2Expander::uploadStabilizeMatrix(bool mirrored) {
    if (location(mEqRotateMat) < 0) {
        return;
    }
    if (!mirrored) {
        setMatrix(mEqRotateMat, 1, stabilize_);
        return;
    }
    float m[16];
    std::copy(stabilize_, stabilize_ + 16, m);
    for (int i : {1, 4, 6, 7, 9, 13}) {
        m[i] = -m[i];
    }
    setMatrix(mEqRotateMat, 1, m);
}

// ---- view side

float DualToEq2Expander::littlePlanetFactor(float fieldOfView, float aspect) {
    return SphereViewMath::littlePlanetFactor(fieldOfView, aspect);
}

void DualToEq2Expander::transferArray(int kind, bool flip, float aspect) {
    const int n = vertexCount_;
    switch (kind) {
        case 0:
            useMeshSlot(renderer::VERTEX_MAIN, static_cast<uint32_t>(n),
                        mesh_->getPolygonVertices(), mesh_->getUVVertices());
            ZUBMatrix::setIdentityM(outputModelView_, 0);
            if (flip) {
                ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 1, 0, 0);
            }
            setMatrices(outputProjection_, outputModelView_, outputTextureMatrix_);
            break;
        case 1: {
            const float* uv = mesh_->getUVVerticesSphere() + (flip ? 3 * n : 0);
            useMeshSlot(renderer::VERTEX_EXTRA, static_cast<uint32_t>(n),
                        mesh_->getPolygonVerticesSphere(), uv);
            float projection[16];
            ZUBMatrix::setIdentityM(projection, 0);
            const int effect = param_->effectMode();
            if (effect == 1 || effect == 2) {
                setEffectModeParam2GLSL(aspect, littlePlanetFactor(fieldOfView_, aspect));
                setEffectMode2GLSL(effect);
                tilt_ = -tilt_;
                pan_ += 180.0f;
            } else if (effect == 0) {
                SphereViewMath::gluPerspective(projection, fieldOfView_, aspect, 0.01f, 20000.0f,
                                               false);
            }
            if (flip) {
                tilt_ = -tilt_;
            }
            ZUBMatrix::rotateM(projection, 0, tilt_, 1, 0, 0);
            ZUBMatrix::rotateM(projection, 0, pan_, 0, 1, 0);
            float modelView[16];
            ZUBMatrix::setIdentityM(modelView, 0);
            gluLookAt(modelView, 0, 0, 0, -100, 0, 0, 0, -1, 0);
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            float st[16];
            ZUBMatrix::setIdentityMST(st, 0);
            setMatrices(projection, modelView, st);
            lastSphereAspect_ = aspect;
            break;
        }
        case 2:
            // The quad has one set of texture coordinates; the display pass never flips it.
            useSlot(renderer::VERTEX_THROUGH, 4, mPolygonVerticesAryThrough, mUvVerticesAryThrough);
            ZUBMatrix::setIdentityM(displayModelView_, 0);
            setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
            break;
        case 3:
            useSlot(renderer::VERTEX_THROUGH, kTwiceCount, kTwicePositions, kTwiceUv);
            ZUBMatrix::setIdentityM(displayModelView_, 0);
            if (flip) {
                ZUBMatrix::rotateM(displayModelView_, 0, 180.0f, 1, 0, 0);
            }
            ZUBMatrix::translateM(displayModelView_, 0, flatOffsetX_ * viewScale_, flatOffsetY_, 0);
            ZUBMatrix::scaleM(displayModelView_, 0, viewScale_, viewScale_, 0);
            setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
            break;
        default:
            break;
    }
}

void DualToEq2Expander::viewPass(bool flip, float aspect) {
    program_.use();
    const int effect = param_->effectMode();
    setEqrectRotateEnableGLSL(1);
    if (effect == 3) {
        SetViewPort(11, 0, 0);
        transferArray(3, flip, aspect);
        // A turned flat picture turns its lookups (the shader's effect 3); the strip stays flat.
        const bool turned = !stabilizeIdentity_;
        if (turned) {
            setEffectMode2GLSL(3);
        }
        drawArrays(GL_TRIANGLE_STRIP, 0, kTwiceCount);
        checkGlError("glDrawArrays");
        if (turned) {
            setEffectMode2GLSL(0);
        }
    } else {
        SetViewPort(21, 0, 0);
        transferArray(1, flip, aspect);
        const bool mirrored = flip && !stabilizeIdentity_;
        if (mirrored) {
            uploadStabilizeMatrix(true);
        }
        drawArrays(GL_TRIANGLE_STRIP, 0, vertexCount_);
        checkGlError("glDrawArrays");
        if (mirrored) {
            uploadStabilizeMatrix(false);
        }
        if (effect != 0) {
            setEffectMode2GLSL(0);
        }
    }
    glDisable(GL_CULL_FACE);
    setEqrectRotateEnableGLSL(0);
}

uint32_t DualToEq2Expander::outputFrame(void* output) {
    const int w = param_->outputWidth();
    const int h = param_->outputHeight();
    // An unmoved flat strip is the stitched picture itself: no second pass over it.
    lastReadBackDirect_ = outputIsStitchedPicture();
    if (lastReadBackDirect_) {
        // The work texture took the new size; the output texture checks its own size when used.
        param_->SetImageSizeUpdate(false);
        // Through the framebuffer it is attached to: the driver's texture read is much slower.
        glBindFramebuffer(GL_FRAMEBUFFER, buffers_->workFramebuffer());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, output);
        checkGlError("glReadPixels");
        return buffers_->workTexture();
    }
    const bool rebuild = param_->GetImageSizeUpdate() || w != outputWidth_ || h != outputHeight_;
    buffers_->setOutputTexture(1, w, h, true, rebuild);
    if (rebuild) {
        param_->SetImageSizeUpdate(false);
        outputWidth_ = w;
        outputHeight_ = h;
    }
    glBindTexture(GL_TEXTURE_2D, buffers_->workTexture());
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The exported picture has the output's proportions, whatever the view's are.
    viewPass(true, static_cast<float>(w) / static_cast<float>(h));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, output);
    checkGlError("glReadPixels");
    return buffers_->outputTexture();
}

void DualToEq2Expander::displayFrame(uint32_t texture, bool flat) {
    renderer::BufferControl::bindDefaultFramebuffer();
    glBindTexture(GL_TEXTURE_2D, texture);
    param_->SetUsingFBO(false);
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!flat) {
        viewPass(false, frontModeAspect_);
    } else {
        program_.use();
        SetViewPort(11, 0, 0);
        transferArray(2, false, frontModeAspect_);
        drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        checkGlError("glDrawArrays display");
    }
    drawFrameOSD();
    buffers_->presentRenderBuffer();
}

// ---- view operations

void DualToEq2Expander::setViewPosition(float, float) {
    if (param_ == nullptr) {
        return;
    }
    const ocvr_parameter_all_t& record = param_->currentRecord();
    if (param_->effectMode() == 3) {
        viewScale_ = record.zoom;
        renderer::LimitPos range{0, 0};
        getLimitedPosition(&range, nullptr);
        const float v = range.max - (360.0f - record.pan) / 360.0f * (range.max - range.min);
        flatOffsetX_ = -v;
        flatOffsetY_ = record.tilt;
        if (roundInversed_) {
            flatOffsetX_ = v;
            flatOffsetY_ = -record.tilt;
        }
        return;
    }
    const int vw = param_->viewWidthPixels();
    const int vh = param_->viewHeightPixels();
    if (vw > 0 && vh > 0) {
        frontModeAspect_ = static_cast<float>(vw) / static_cast<float>(vh);
    }
    tilt_ = roundInversed_ ? -record.tilt : record.tilt;
    pan_ = roundInversed_ ? -record.pan : record.pan;
    fieldOfView_ = record.zoom;
}

void DualToEq2Expander::setScale(float scale) {
    fieldOfView_ = scale;
    setViewPosition(-flatOffsetX_, flatOffsetY_);
}

void DualToEq2Expander::changeSize(int width, int height) {
    glViewport(0, 0, width, height);
    stitchProjection(outputProjection_);
}

void DualToEq2Expander::setRoundInversed(bool inversed) {
    BaseExpander::setRoundInversed(inversed);
}

void DualToEq2Expander::getLimitedPosition(renderer::LimitPos* x, renderer::LimitPos* y) {
    if (x != nullptr) {
        *x = roundInversed_ ? renderer::LimitPos{-2.0f, 0.0f} : renderer::LimitPos{0.0f, 2.0f};
    }
    if (y != nullptr) {
        const float e = viewScale_ * imageHeightFactor_ * 2.0f;
        *y = e < 2.0f ? renderer::LimitPos{0.0f, 0.0f}
                      : renderer::LimitPos{-(e - 2.0f) / 2.0f, (e - 2.0f) / 2.0f};
    }
}

void DualToEq2Expander::setViewAngle(float tilt, float pan, float zoom) {
    if (param_ == nullptr) {
        return;
    }
    ocvr_parameter_all_t record{};
    param_->GetCameraParamAll(&record);
    if (param_->effectMode() == 3) {
        if (!std::isfinite(pan)) {
            return;
        }
        float wrapped = std::fmod(pan, 360.0f);
        if (wrapped < 0.0f) {
            wrapped += 360.0f;
        }
        record.pan = wrapped >= 360.0f ? 0.0f : wrapped;
    } else {
        record.pan = pan;
        record.tilt = tilt;
        record.zoom = zoom;
    }
    param_->SetCameraParamAll(&record);
}

void DualToEq2Expander::getViewAngle(float* tilt, float* pan) {
    const int effect = param_ != nullptr ? param_->effectMode() : 0;
    const bool planet = effect == 1 || effect == 2;
    if (tilt != nullptr) {
        *tilt = planet ? -tilt_ : tilt_;
    }
    if (pan != nullptr) {
        *pan = planet ? pan_ - 180.0f : pan_;
    }
}

}  // namespace stitching
