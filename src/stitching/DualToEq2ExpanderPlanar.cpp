// The CPU stitch of DualToEq2Expander: where the output is the unmoved flat picture, a planar
// frame is stitched on the CPU into planar output (no upload, no fragment work, no read-back,
// no colour conversion on either side). Its map comes from this view's own stitch pass, drawn
// with the fragment stage writing where it samples and how much shows (iCoordsOut) into a float
// target, so the CPU picture is the pass's; it is drawn again whenever what it depends on
// changes. Colour (source matrix and range, picture settings, colour-matching gains) becomes one
// affine map of (Y, U, V) per lens.

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "platform/GlObjects.h"
#include "platform/Log.h"
#include "platform/PixelBuffer.h"
#include "platform/YuvConversion.h"
#include "stitching/DualToEq2Expander.h"
#include "stitching/DualToEq2Matrices.h"

namespace stitching {

namespace {

using platform::YuvConversion;

// Rows of the float map drawn and read back at a time: the target holds one band, so the map
// costs a few megabytes of the driver's memory, not a picture's worth of floats.
constexpr int kMapBandRows = 128;

YuvConversion::Matrix diagonal(float r, float g, float b) {
    YuvConversion::Matrix m{};
    m.m[0] = r;
    m.m[5] = g;
    m.m[10] = b;
    m.m[15] = 1.0f;
    return m;
}

// rgb + offset each channel.
YuvConversion::Matrix offsetBy(float offset) {
    YuvConversion::Matrix m = diagonal(1.0f, 1.0f, 1.0f);
    m.m[12] = m.m[13] = m.m[14] = offset;
    return m;
}

// The picture settings of the fragment stage as one affine map of rgb: brightness as an offset
// (0.5 neutral), contrast about mid-grey, saturation about the grey of the same weights, then
// the colour gains.
YuvConversion::Matrix pictureSettings(float brightness, float contrast, float saturation, float red,
                                      float green, float blue) {
    YuvConversion::Matrix m = offsetBy(brightness - 0.5f);
    YuvConversion::Matrix c = diagonal(contrast, contrast, contrast);
    c.m[12] = c.m[13] = c.m[14] = 0.5f * (1.0f - contrast);
    m = YuvConversion::multiply(c, m);
    const float weights[3] = {0.299f, 0.587f, 0.114f};
    YuvConversion::Matrix s{};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            s.m[column * 4 + row] =
                (column == row ? saturation : 0.0f) + (1.0f - saturation) * weights[column];
        }
    }
    s.m[15] = 1.0f;
    m = YuvConversion::multiply(s, m);
    return YuvConversion::multiply(diagonal(red, green, blue), m);
}

}  // namespace

bool DualToEq2Expander::renderPlanarOutput(platform::PixelBuffer& target) {
    bool done = false;
    const bool ran = withMainContext([&](platform::GlContext*) {
        // As the frame runner sets up a read-back frame.
        pictureFlag_ = frameSetup(true).picture;
        setViewPosition(0, 0);
        done = planarStep(target);
    });
    return ran && done;
}

bool DualToEq2Expander::planarStep(platform::PixelBuffer& target) {
    unsigned char* input = nullptr;
    GetPixelBuffer(0, &input);
    const platform::PixelBuffer* frame = param_->planarFrame(input);
    if (frame == nullptr || frame->baseAddress() == nullptr || !planarApplies(*frame, target)) {
        return false;
    }
    stitchUniforms(input);
    const int w = param_->outputWidth();
    const int h = param_->outputHeight();
    remapKey(keyScratch_);
    if (!remap_.ready() || keyScratch_ != remapKey_) {
        remapKey_.clear();
        if (!buildRemap(w, h, *frame)) {
            remap_.clear();
            stitchTeardown();
            return false;
        }
        remapKey_ = keyScratch_;
    }
    const StitchRemap::LensColour colours[StitchRemap::kLenses] = {
        lensColour(DualToEq2Matrices::kSide235, *frame),
        lensColour(DualToEq2Matrices::kSide155, *frame)};
    const YuvConversion::Matrix toYuv =
        YuvConversion::fromRgb(platform::YuvMatrix::BT709, platform::YuvRange::Limited);
    uint8_t background[3];
    for (int row = 0; row < 3; ++row) {
        const float v = toYuv.m[row] * background_[1] + toYuv.m[4 + row] * background_[2] +
                        toYuv.m[8 + row] * background_[3] + toYuv.m[12 + row];
        background[row] = static_cast<uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
    }
    if (!workers_) {
        workers_ = std::make_unique<platform::SliceRunner>(platform::SliceRunner::availableCores());
    }
    target.setYuvColor(platform::YuvMatrix::BT709, platform::YuvRange::Limited);
    const bool applied = remap_.apply(*frame, target, colours, background, *workers_);
    stitchTeardown();
    return applied;
}

// Everything that would make the pass's picture differ from the map's: a view that moves or
// turns the picture, per-row motion, the sharpening kernel, one lens alone, the optical-flow
// seam, sizes the planes do not fit. Sets no state the shader stitch does not set itself.
bool DualToEq2Expander::planarApplies(const platform::PixelBuffer& frame,
                                      const platform::PixelBuffer& target) {
    const int w = param_->outputWidth();
    const int h = param_->outputHeight();
    if (w <= 0 || h <= 0 || (w & 1) != 0 || (h & 1) != 0 || !target.isPlanar() ||
        target.width() != w || target.height() != h || target.baseAddress() == nullptr ||
        frame.width() != GetInputWidth() || frame.height() != GetInputHeight() ||
        param_->effectMode() != 3 || param_->opticalFlowStitch()) {
        return false;
    }
    setStabilizeMattrix();
    if (!outputIsStitchedPicture()) {
        return false;
    }
    setFilterEnable2GLSL(1);
    setFilter2GLSL();
    setCalcPosInShader2GLSL(true);
    calcRollingShutterCompensation();
    const unsigned features = passFeatures();
    const bool applies = (features & (kFeatureSharpen | kFeatureRollingShutter)) == 0 &&
                         program_.intValue(iCropSide) == 0;
    if (!applies) {
        stitchTeardown();
    }
    return applies;
}

// The stitch's program and uniform state for this frame (stitchSetup's, and all the CPU stitch
// needs of it): no texture, no clear, no draw.
void DualToEq2Expander::stitchUniforms(const uint8_t* input) {
    // The frame holds both lenses; each lens's statistics map reads its own circle.
    colorMatchingSetFrames(input, input);
    program_.use();
    setAngleEnable2GLSL(1);
    setFilterEnable2GLSL(1);
    setFilter2GLSL();
    setCalcPosInShader2GLSL(true);
    colorMatchingGetCMValue();
    setFactoryCalib2GLSL(1);
    calcRollingShutterCompensation();
}

void DualToEq2Expander::remapKey(std::vector<float>& key) {
    key.clear();
    key.push_back(static_cast<float>(param_->outputWidth()));
    key.push_back(static_cast<float>(param_->outputHeight()));
    key.push_back(static_cast<float>(GetInputWidth()));
    key.push_back(static_cast<float>(GetInputHeight()));
    key.push_back(static_cast<float>(GetCameraType()));
    key.push_back(static_cast<float>(meshVersion_));
    key.push_back(lensRowCulling_ ? 1.0f : 0.0f);
    for (const int side : {DualToEq2Matrices::kSide235, DualToEq2Matrices::kSide155}) {
        float m[16];
        calcCalPosMatrices(side, m);
        key.insert(key.end(), m, m + 16);
    }
    for (const Location which : {fPan, fTilt, fZoom, fRoll, fStitchPos, fTranceAngle, fAlpha}) {
        key.push_back(program_.floatValue(which));
    }
    for (const Location which : {iCalibEnable, iType, iAngleEnable}) {
        key.push_back(static_cast<float>(program_.intValue(which)));
    }
    key.insert(key.end(), outputProjection_, outputProjection_ + 16);
}

bool DualToEq2Expander::buildRemap(int width, int height, const platform::PixelBuffer& frame) {
    if (!remap_.reset(width, height, frame.width(), frame.height(), frame.bytesPerRowOfPlane(0),
                      frame.bytesPerRowOfPlane(1))) {
        return false;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    platform::GlTexture texture = platform::GlTexture::create();
    glBindTexture(GL_TEXTURE_2D, texture.get());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const int bandRows = std::min(kMapBandRows, height);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, bandRows, 0, GL_RGBA, GL_FLOAT, nullptr);
    platform::GlFramebuffer framebuffer = platform::GlFramebuffer::create();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.get(), 0);
    const auto restore = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        glBindTexture(GL_TEXTURE_2D, buffers_->inputTexture());
    };
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        platform::Log::format("%s : no float target for the CPU stitch's map", TAG);
        restore();
        return false;
    }
    // The viewport of the stitch pass itself.
    param_->SetUsingFBO(true);
    SetViewPort(12, 0, 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[0] != 0 || viewport[1] != 0 || viewport[2] != width || viewport[3] != height) {
        restore();
        return false;
    }
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    transferArray(0, false, frontModeAspect_);
    setInt(iCoordsOut, 1);
    remapBand_.resize(static_cast<size_t>(width) * bandRows * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    const int sides[StitchRemap::kLenses] = {DualToEq2Matrices::kSide235,
                                             DualToEq2Matrices::kSide155};
    for (int lens = 0; lens < StitchRemap::kLenses; ++lens) {
        for (int row = 0; row < height; row += bandRows) {
            // The whole picture's viewport, moved down so that this band lands in the target.
            glViewport(0, -row, width, height);
            glClear(GL_COLOR_BUFFER_BIT);
            drawLens(sides[lens], "glDrawArrays map");
            const int rows = std::min(bandRows, height - row);
            glReadPixels(0, 0, width, rows, GL_RGBA, GL_FLOAT, remapBand_.data());
            remap_.setRows(lens, row, rows, remapBand_.data());
        }
    }
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    setInt(iCoordsOut, 0);
    remapBand_ = {};
    checkGlError("CPU stitch map");
    restore();
    remap_.finish();
    return true;
}

StitchRemap::LensColour DualToEq2Expander::lensColour(int side,
                                                      const platform::PixelBuffer& frame) const {
    YuvConversion::Matrix rgb = diagonal(1.0f, 1.0f, 1.0f);
    const auto value = [this](Location which, int index = 0) {
        return program_.floatValue(which, index);
    };
    if (program_.intValue(iFilterEnable) == 1) {
        rgb = pictureSettings(value(fBrightness), value(fContrast), value(fSaturation),
                              value(fColorR), value(fColorG), value(fColorB));
    }
    if (program_.intValue(iWbCoefEnable) == 1) {
        const int first = side == DualToEq2Matrices::kSide235 ? 3 : 0;
        rgb = YuvConversion::multiply(
            diagonal(value(fWbCoef, first), value(fWbCoef, first + 1), value(fWbCoef, first + 2)),
            rgb);
    }
    const YuvConversion::Matrix m = YuvConversion::multiply(
        YuvConversion::fromRgb(platform::YuvMatrix::BT709, platform::YuvRange::Limited),
        YuvConversion::multiply(rgb, YuvConversion::toRgb(frame.yuvMatrix(), frame.yuvRange())));
    return StitchRemap::colourFor(m);
}

}  // namespace stitching
