// The CPU stitch of DualToEq2Expander: where the output is the flat picture filling the output
// (turned or not, with or without the rolling-shutter rows), a planar frame is stitched on the
// CPU into planar output (no upload, no fragment work, no read-back).
// Its map comes from this view's own stitch pass, drawn with the fragment stage writing where it
// samples and how much shows (iCoordsOut) into a float target, so the CPU picture is the pass's;
// it is drawn again whenever what it depends on changes. The colours are CpuStitch's, from a
// snapshot of the pass's uniforms.

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <new>

#include "platform/GlObjects.h"
#include "platform/Log.h"
#include "platform/PixelBuffer.h"
#include "stitching/DualToEq2Expander.h"
#include "stitching/DualToEq2Matrices.h"

namespace stitching {

namespace {

// Rows of the float map drawn and read back at a time: the target holds one band, so the map
// costs a few megabytes of the driver's memory, not a picture's worth of floats.
constexpr int kMapBandRows = 128;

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
    stitchUniforms(input, true);
    const int w = param_->outputWidth();
    const int h = param_->outputHeight();
    bool done = false;
    try {
        if (!cpu_) {
            cpu_ = std::make_unique<CpuStitch>(
                CpuStitch::workerBudget(platform::SliceRunner::availableCores()));
        }
        remapKey(keyScratch_);
        if (!cpu_->mapFits(keyScratch_)) {
            cpu_->dropMap();
            if (buildRemap(w, h, *frame)) {
                cpu_->setMapKey(keyScratch_);
            }
        }
        cpuMotion(motion_);
        done = cpu_->map().ready() && cpu_->stitch(*frame, target, cpuSettings(), motion_);
    } catch (const std::bad_alloc&) {
        // The passes draw this frame; the next one tries again with whatever memory there is.
        platform::Log::format("%s : no memory for the CPU stitch at %d x %d", TAG, w, h);
        cpu_.reset();
        done = false;
    }
    stitchTeardown();
    return done;
}

// Everything that would make the passes' picture differ from the CPU stitch's: a view that moves
// the picture, the sharpening kernel, one lens alone, the optical-flow seam, sizes the planes do
// not fit. The frame's turn and rolling-shutter rows the CPU stitch follows. Sets no state the
// shader stitch does not set itself.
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
    if (!outputIsStitchedPicture(true)) {
        return false;
    }
    setFilterEnable2GLSL(1);
    setFilter2GLSL();
    setCalcPosInShader2GLSL(true);
    calcRollingShutterCompensation();
    const unsigned features = passFeatures();
    const bool applies = (features & kFeatureSharpen) == 0 && program_.intValue(iCropSide) == 0;
    if (!applies) {
        stitchTeardown();
    }
    return applies;
}

// The stitch's program and uniform state for this frame (stitchSetup's, and all the CPU stitch
// needs of it): no texture, no clear, no draw.
void DualToEq2Expander::stitchUniforms(const uint8_t* input, bool measureColours) {
    // The frame holds both lenses; each lens's statistics map reads its own circle.
    if (measureColours) {
        colorMatchingSetFrames(input, input);
    }
    program_.use();
    setAngleEnable2GLSL(1);
    setFilterEnable2GLSL(1);
    setFilter2GLSL();
    setCalcPosInShader2GLSL(true);
    colorMatchingGetCMValue(measureColours);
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
    StitchRemap& remap = cpu_->map();
    if (!cpu_->resetMap(width, height, frame.width(), frame.height())) {
        return false;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLint viewport[4] = {};
    // Whatever ends the build (a refusal, an allocation that fails), the pass's own state is
    // back as it was: its target, viewport and texture, the coordinates switch off.
    struct Restore {
        DualToEq2Expander& self;
        GLint framebuffer;
        const GLint* viewport;
        bool viewportSet = false;
        ~Restore() {
            self.setInt(iCoordsOut, 0);
            if (viewportSet) {
                glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
            }
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
            glBindTexture(GL_TEXTURE_2D, self.buffers_->inputTexture());
        }
    } restore{*this, previous, viewport};
    platform::GlTexture texture = platform::GlTexture::create();
    glBindTexture(GL_TEXTURE_2D, texture.get());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const int bandRows = std::min(kMapBandRows, height);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, bandRows, 0, GL_RGBA, GL_FLOAT, nullptr);
    platform::GlFramebuffer framebuffer = platform::GlFramebuffer::create();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.get(), 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        platform::Log::format("%s : no float target for the CPU stitch's map", TAG);
        remap.clear();
        return false;
    }
    // The viewport of the stitch pass itself.
    param_->SetUsingFBO(true);
    SetViewPort(12, 0, 0);
    glGetIntegerv(GL_VIEWPORT, viewport);
    restore.viewportSet = true;
    if (viewport[0] != 0 || viewport[1] != 0 || viewport[2] != width || viewport[3] != height) {
        remap.clear();
        return false;
    }
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    transferArray(0, false, frontModeAspect_);
    std::vector<float> band(static_cast<size_t>(width) * bandRows * 4);
    setInt(iCoordsOut, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    const int sides[StitchRemap::kLenses] = {DualToEq2Matrices::kSide235,
                                             DualToEq2Matrices::kSide155};
    try {
        for (int lens = 0; lens < StitchRemap::kLenses; ++lens) {
            for (int row = 0; row < height; row += bandRows) {
                // The whole picture's viewport, moved down so that this band lands in the target.
                glViewport(0, -row, width, height);
                glClear(GL_COLOR_BUFFER_BIT);
                drawLens(sides[lens], "glDrawArrays map");
                const int rows = std::min(bandRows, height - row);
                glReadPixels(0, 0, width, rows, GL_RGBA, GL_FLOAT, band.data());
                remap.setRows(lens, row, rows, band.data());
            }
        }
        checkGlError("CPU stitch map");
        remap.finish();
    } catch (...) {
        remap.clear();
        throw;
    }
    return true;
}

void DualToEq2Expander::cpuMotion(CpuStitch::Motion& motion) {
    motion.turned = !stabilizeIdentity_;
    std::copy(stabilize_, stabilize_ + 16, motion.turn);
    motion.rows = (passFeatures() & kFeatureRollingShutter) != 0;
    if (!motion.rows) {
        return;
    }
    RollingShutterLookups::Settings& s = motion.rowSettings;
    s.cameraType = program_.intValue(iType);
    s.calibrated = program_.intValue(iCalibEnable) == 1;
    s.pan = program_.floatValue(fPan);
    s.tilt = program_.floatValue(fTilt);
    s.zoom = program_.floatValue(fZoom);
    s.stitchPosDeg = program_.floatValue(fStitchPos);
    s.tranceAngleDeg = program_.floatValue(fTranceAngle);
    s.alpha = program_.floatValue(fAlpha);
    const int sides[RollingShutterLookups::kLenses] = {DualToEq2Matrices::kSide235,
                                                       DualToEq2Matrices::kSide155};
    // The mesh rows the pass draws for each lens, from the strip's vertex range.
    const int perRow = 2 * mesh_->columns() + 4;
    for (int lens = 0; lens < RollingShutterLookups::kLenses; ++lens) {
        calcCalPosMatrices(sides[lens], s.rotation[lens]);
        const auto [first, count] = lensRows(sides[lens], s.rotation[lens]);
        if (count <= 0) {
            s.firstRow[lens] = s.endRow[lens] = 0;
            continue;
        }
        s.firstRow[lens] = first == 0 ? 0 : (first - (perRow - 1)) / perRow + 1;
        s.endRow[lens] = (first + count - (perRow - 1)) / perRow + 1;
    }
    s.table = rsTable_;
    s.columns = mesh_->columns();
    s.rows = mesh_->rows();
    s.positions = mesh_->getPolygonVertices();
    s.sensorRows = mesh_->getUVVertices();
}

CpuStitch::Settings DualToEq2Expander::cpuSettings() const {
    CpuStitch::Settings s;
    const auto value = [this](Location which, int index = 0) {
        return program_.floatValue(which, index);
    };
    s.picture = program_.intValue(iFilterEnable) == 1;
    s.brightness = value(fBrightness);
    s.contrast = value(fContrast);
    s.saturation = value(fSaturation);
    s.colour[0] = value(fColorR);
    s.colour[1] = value(fColorG);
    s.colour[2] = value(fColorB);
    s.gains = program_.intValue(iWbCoefEnable) == 1;
    for (int lens = 0; lens < 2; ++lens) {
        for (int i = 0; i < 3; ++i) {
            s.lensGains[lens][i] = value(fWbCoef, 3 * lens + i);
        }
    }
    for (int i = 0; i < 3; ++i) {
        s.background[i] = background_[1 + i];
    }
    return s;
}

}  // namespace stitching
