/*
 * Runs the drawing of a frame for the expanders and holds the shader uniforms, quad geometry and
 * calibration they share. After the constructor, initialize builds the program and finds its
 * uniforms; then drawFrame makes the main context current, refreshes the view from the current
 * record, sets the target, and hands the input frame to drawInput. Passes set uniforms through the
 * setters here and end in drawArrays, which picks a shader variant from the values then in force.
 * Subclasses change the course through frameSetup, drawInput and the geometry methods. Rendering
 * success is judged by the count of GL failures before and after.
 */
#include "renderer/BaseExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/GlContext.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "renderer/BasePrimitive.h"
#include "renderer/ExpanderException.h"
#include "renderer/GammaTable.h"
#include "renderer/GlUtils.h"
#include "renderer/ZUBMath.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

// Quads of four vertices with x, y, z each, in triangle strip order. The first polygon starts at
// the top left and the Through one at the bottom left, while both texture tables are equal. The
// same texture row therefore lands at the top in one and at the bottom in the other, which turns
// the picture upside down between them.
const float BaseExpander::mPolygonVerticesAry[12] = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0};
const float BaseExpander::mUvVerticesAry[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
const float BaseExpander::mPolygonVerticesAryThrough[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
const float BaseExpander::mUvVerticesAryThrough[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};

// Falloff tables of 25 steps, each starting at 100. setShadinglut2GLSL picks the rows by camera
// type: row 0 for type 1, row 1 for type 2, rows 4 and 5 for the two lenses of type 4, rows 2 and
// 3 for the rest. Several rows repeat their last value to fill the 25 places that are uploaded.
const float BaseExpander::shading_lut[6][25] = {
    {100,    99.88f, 99.55f, 99.01f, 98.24f, 97.27f, 96.08f, 94.69f, 93.09f,
     91.31f, 89.34f, 87.22f, 84.98f, 82.66f, 80.31f, 78.01f, 75.86f, 73.94f,
     72.28f, 70.79f, 68.98f, 65.1f,  65.1f,  65.1f,  65.1f},
    {100,    99.6f,  99.19f, 98.71f, 97.49f, 96.2f,  94.67f, 92.87f, 91.07f,
     89.47f, 87.87f, 86.56f, 85.24f, 83.81f, 82.36f, 80.16f, 77.97f, 74.98f,
     71.94f, 69.12f, 66.36f, 64.21f, 62.48f, 61.07f, 61.07f},
    {100,    99.79f, 99.39f, 98.78f, 97.8f,  96.65f, 95.32f, 93.7f,  91.96f,
     90.06f, 87.93f, 85.68f, 83.26f, 80.65f, 77.95f, 74.99f, 73.64f, 73.64f,
     73.64f, 73.64f, 73.64f, 73.64f, 73.64f, 73.64f, 73.64f},
    {100,    99.83f, 99.65f, 99.12f, 98.59f, 97.7f,  96.8f,  95.53f, 94.26f,
     92.6f,  90.95f, 88.91f, 86.88f, 84.57f, 82.24f, 79.82f, 77.39f, 75.08f,
     72.91f, 70.91f, 69.53f, 68.71f, 68,     67.41f, 67.15f},
    {100,    99.8f,  99.41f, 98.81f, 97.88f, 96.79f, 95.5f, 93.98f, 92.35f,
     90.53f, 88.56f, 86.52f, 84.26f, 81.95f, 79.52f, 77,    74.45f, 73.68f,
     73.68f, 73.68f, 73.68f, 73.68f, 73.68f, 73.68f, 73.68f},
    {100,    99.83f, 99.66f, 99.15f, 98.64f, 97.79f, 96.92f, 95.72f, 94.49f,
     92.94f, 91.34f, 89.48f, 87.53f, 85.44f, 83.22f, 81.01f, 78.68f, 76.44f,
     74.31f, 72.3f,  70.43f, 69.3f,  68.51f, 67.81f, 67.22f},
};

// Indexed by Location, so the order here and in that enumeration must stay the same. A name moved
// in one place only would send values to the wrong uniform.
const char* const BaseExpander::kLocationNames[kLocationCount] = {"aPosition",
                                                                  "aTextureCoord",
                                                                  "projectionMat",
                                                                  "modelViewMat",
                                                                  "uSTMatrix",
                                                                  "fPan",
                                                                  "fTilt",
                                                                  "fZoom",
                                                                  "fMag1",
                                                                  "fMag2",
                                                                  "fRoll",
                                                                  "iCalibEnable",
                                                                  "iEffectMode",
                                                                  "fLittlePlanetAspectRatio",
                                                                  "fLittlePlanet2f",
                                                                  "iCalcPosInShader",
                                                                  "iCalcSide",
                                                                  "calcPosMat1",
                                                                  "calcPosMat2",
                                                                  "RSCompLUT",
                                                                  "fSharpness",
                                                                  "fContrast",
                                                                  "fBrightness",
                                                                  "fSaturation",
                                                                  "fColorR",
                                                                  "fColorG",
                                                                  "fColorB",
                                                                  "fAlpha",
                                                                  "iFlagLine",
                                                                  "vColor",
                                                                  "fTranceAngle",
                                                                  "fStitchPos",
                                                                  "iAngleEnable",
                                                                  "iWbCoefEnable",
                                                                  "iEqrectRotateEnable",
                                                                  "mEqRotateMat",
                                                                  "fWbCoef",
                                                                  "fGammalut",
                                                                  "fDegammalut",
                                                                  "fOffset",
                                                                  "iFilterEnable",
                                                                  "fShadinglut",
                                                                  "fShadinglut2",
                                                                  "iType",
                                                                  "iCropSide",
                                                                  "vCalibCentre",
                                                                  "iYuvEnable",
                                                                  "sTextureU",
                                                                  "sTextureV",
                                                                  "mYuvToRgb",
                                                                  "iCoordsOut"};

const char* const BaseExpander::kFeatureNames[kFeatureCount] = {
    "ZSS_LINE",  "ZSS_FILTER",        "ZSS_SHARPEN",   "ZSS_GAINS",           "ZSS_DUAL_LENS",
    "ZSS_ANGLE", "ZSS_LITTLE_PLANET", "ZSS_EQ_ROTATE", "ZSS_ROLLING_SHUTTER", "ZSS_FLAT_TURN",
    "ZSS_YUV",   "ZSS_COORDS"};

namespace {

constexpr const char* kInitializeName = "BaseExpander::initialize";

// Reads the whole file unchanged, binary mode leaving line ends alone. False means that the file
// could not be opened, and then *text is untouched; an empty file gives an empty text and true.
bool readText(const std::filesystem::path& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return true;
}

}  // namespace

BaseExpander::BaseExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                           float aspect)
    : buffers_(buffers), param_(param), centre_(centre), meshAspect_(aspect) {
    // -1 marks a name the program does not have, so setters that test their location do nothing
    // before initialize has run.
    std::fill(std::begin(locations_), std::end(locations_), -1);
    if (buffers_ != nullptr) {
        buffers_->setFrameSource(param_);
    }
    osd_ = std::make_unique<OSDControl>(param_);
    vbo_ = std::make_unique<VBOControl>();
    colorMatching_ = std::make_unique<CColorMatching>();
    ZUBMatrix::setIdentityM(outputProjection_, 0);
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    ZUBMatrix::setIdentityMST(outputTextureMatrix_, 0);
    ZUBMatrix::setIdentityM(displayProjection_, 0);
    ZUBMatrix::setIdentityM(displayModelView_, 0);
    ZUBMatrix::setIdentityMST(displayTextureMatrix_, 0);
    const int type = GetCameraType();
    // The angle by which the lens sees past 90 degrees. correctDistortion compares it with exactly
    // 17 to choose its curve, so a changed value for type 1 would switch that camera to the other
    // polynomial.
    depression_ = type == 1 ? 17.0f : type == 4 ? 30.0f : BasePrimitive::DEFAULT_DEPRESSION;
    if (buffers_ != nullptr) {
        buffers_->cleanUpTextures();
        buffers_->startView();
    }
    createVertices();
}

BaseExpander::~BaseExpander() = default;

void BaseExpander::checkGlError(const char* step) const {
    GlUtils::checkGlError(tag(), step);
}

// Builds the program in the main context and gives it the values that do not change from pass to
// pass. A missing source, context, program or required name throws ExpanderException. The argument
// is not used.
void BaseExpander::initialize(int) {
    std::string vertexSource;
    std::string fragmentSource;
    const auto directory = platform::Paths::resourceDirectory() / "shaders";
    if (!readText(directory / "Expander.vsh", &vertexSource) ||
        !readText(directory / "Expander.fsh", &fragmentSource)) {
        platform::Log::format("%s : shader sources not found in %s", tag(),
                              directory.string().c_str());
        throw ExpanderException(kInitializeName, "Could not create program");
    }
    platform::GlContext* context = param_ != nullptr ? param_->GetMainContext() : nullptr;
    if (context == nullptr) {
        throw ExpanderException(kInitializeName, "Could not create program");
    }
    // The scope restores the caller's context on every way out, the exception included.
    platform::GlContext::Scope scope(*context);
    if (!scope.ok()) {
        throw ExpanderException(kInitializeName, "Could not create program");
    }
    if (!program_.build(vertexSource, fragmentSource, tag())) {
        checkGlError("program is invalid.");
        throw ExpanderException(kInitializeName, "Could not create program");
    }
    // OpenGL sets uniforms on the program in use, so this must come before the setters further
    // down.
    program_.use();
    for (int i = 0; i < kLocationCount; ++i) {
        locations_[i] = program_.location(i);
    }
    checkGlError("glGetUniformLocation");
    // Drawing cannot work without these six. The other names may be absent from the program, and
    // their locations then stay at -1.
    for (Location required :
         {aPosition, aTextureCoord, projectionMat, modelViewMat, uSTMatrix, mEqRotateMat}) {
        if (locations_[required] == -1) {
            glUseProgram(0);
            throw ExpanderException(
                kInitializeName,
                std::string("Could not get attrib location for ") + kLocationNames[required]);
        }
    }
    // These tables and the type depend on the camera and are sent once here, not per pass. If the
    // camera type changes later, they have to be sent again.
    setGammalut2GLSL();
    setShadinglut2GLSL();
    setCameraType2GLSL();
    setInt(iCropSide, 0);
    // The chroma samplers are tied to fixed texture units here, and planar input starts switched
    // off; drawArrays decides on it anew for each draw.
    setInt(sTextureU, BufferControl::kChromaUnitU);
    setInt(sTextureV, BufferControl::kChromaUnitV);
    setInt(iYuvEnable, 0);
}

// ---- uniforms

void BaseExpander::setInt(Location which, int value) {
    // The setters go through program_ and not straight to OpenGL, because passFeatures reads the
    // values back from it to choose the variant. A uniform set behind its back would not be seen
    // there.
    program_.setInt(which, value);
}

void BaseExpander::setFloat(Location which, float value) {
    program_.setFloat(which, value);
}

void BaseExpander::setFloats(Location which, int count, const float* values) {
    program_.setFloats(which, count, values);
}

void BaseExpander::setMatrix(Location which, int count, const float* values) {
    program_.setMatrices(which, count, values);
}

void BaseExpander::setLineColour(float red, float green, float blue, float alpha) {
    program_.setVec4(vColor, red, green, blue, alpha);
}

// The smallest program that gives what the whole one would with the uniforms as they stand.
unsigned BaseExpander::passFeatures() const {
    unsigned features = 0;
    // A flag counts as on only at exactly 1; any other value leaves its feature out.
    const auto on = [this](Location which) { return program_.intValue(which) == 1; };
    if (on(iFlagLine)) {
        features |= kFeatureLine;
    }
    if (on(iFilterEnable)) {
        const auto value = [this](Location which) { return program_.floatValue(which); };
        // Looking at the centre weight and one corner is enough, since setFilter2GLSL gives the
        // eight outer weights the same value. Centre 1 and corner 0 is the kernel that changes
        // nothing.
        const bool sharpen = program_.floatValue(fSharpness, 4) != 1.0f ||
                             program_.floatValue(fSharpness, 0) != 0.0f;
        // Neutral picture values give the sampled colour back.
        const bool neutral = value(fBrightness) == 0.5f && value(fContrast) == 1.0f &&
                             value(fSaturation) == 1.0f && value(fColorR) == 1.0f &&
                             value(fColorG) == 1.0f && value(fColorB) == 1.0f;
        // Sharpening takes the filter bit along even when the picture values are neutral.
        if (sharpen) {
            features |= kFeatureFilter | kFeatureSharpen;
        } else if (!neutral) {
            features |= kFeatureFilter;
        }
    }
    if (on(iWbCoefEnable)) {
        // Gains of 1 change nothing; the array holds red, green, blue of each lens.
        for (int i = 0; i < 6; ++i) {
            if (program_.floatValue(fWbCoef, i) != 1.0f) {
                features |= kFeatureGains;
                break;
            }
        }
    }
    if (on(iCalcPosInShader)) {
        features |= kFeatureDualLens;
        // Looked at only inside the dual lens case, so the rolling shutter part is not chosen on
        // its own; an identity correction is left out to keep the program smaller.
        if (!rollingShutterIdentity_) {
            features |= kFeatureRollingShutter;
        }
    }
    if (on(iAngleEnable)) {
        features |= kFeatureAngle;
    }
    const int effect = program_.intValue(iEffectMode);
    if (effect == 1 || effect == 2) {
        features |= kFeatureLittlePlanet;
    }
    if (on(iEqrectRotateEnable)) {
        // Effect 3 turns the flat picture's lookups, not the strip's vertices.
        features |= effect == 3 ? kFeatureFlatTurn : kFeatureEqRotate;
    }
    if (on(iYuvEnable)) {
        features |= kFeatureYuv;
    }
    if (on(iCoordsOut)) {
        features |= kFeatureCoords;
    }
    // Forced features can add to the choice but not take anything away.
    return features | forcedFeatures_;
}

void BaseExpander::drawArrays(unsigned mode, int first, int count) {
    // Whether this pass samples the planar input is known only here, where every pass draws:
    // the texture on unit 0 says it.
    const bool planes = buffers_ != nullptr && buffers_->bindPlanesIfSampled();
    // Must be set before passFeatures is called below, which reads this flag to add the YUV part.
    // The colour matrix is sent only when planes are sampled.
    setInt(iYuvEnable, planes ? 1 : 0);
    if (planes) {
        setMatrix(mYuvToRgb, 1, buffers_->yuvToRgb());
    }
    program_.draw(passFeatures(), mode, first, count);
}

void BaseExpander::setMatrices(const float* projection, const float* modelView,
                               const float* texture) {
    setMatrix(projectionMat, 1, projection);
    setMatrix(modelViewMat, 1, modelView);
    setMatrix(uSTMatrix, 1, texture);
}

// Sends the picture settings, blend width, seam and lens magnifications for the next draw. With
// pictureFlag_ off, the defaults below stand: a kernel that keeps the pixel, and neutral colour
// values. That is how a raw view such as AdjustExpander's avoids the user's picture settings.
void BaseExpander::setFilter2GLSL() {
    float brightness = 0.5f;
    float contrast = 0.5f;
    float saturation = 0.5f;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;
    float kernel[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    if (pictureFlag_ && param_ != nullptr) {
        const int level = param_->filter();
        if (level != 0) {
            // A higher level gives a smaller f and so a weaker effect, while level 0 skips the
            // kernel altogether. Level 1 gives f = 10: the outer weights are -1.111 and the centre
            // is 9.889. The nine weights add up to 1, so even areas keep their brightness.
            const float f = static_cast<float>(level * -1.7143 + 11.7143);
            std::fill(std::begin(kernel), std::end(kernel), f / -9.0f);
            kernel[4] = f * 8.0f / 9.0f + 1.0f;
        }
        brightness = param_->brightness();
        contrast = param_->contrast();
        saturation = param_->saturation();
        alpha = param_->transparency()[0];
        red = param_->colorR();
        green = param_->colorG();
        blue = param_->colorB();
    }
    // One step of the sampling grid, as a fraction of the viewport's width: 0.001 at 1000 pixels.
    // A width of 0 gives step 0, which avoids the division and puts all nine samples on the same
    // point.
    const float h = viewportWidth_ > 0 ? 1.0f / static_cast<float>(viewportWidth_) : 0.0f;
    // Pairs of x and y in the same row order as the kernel, so pair 4 in the middle (0, 0) belongs
    // to kernel[4]. Reordering one means reordering the other.
    const float offsets[18] = {-h, -h, 0, -h, h, -h, -h, 0, 0, 0, h, 0, -h, h, 0, h, h, h};
    float blendWidth = 1.0f;
    // The extended blend is tested first, so it wins when both are switched on: width 12 against
    // 4, and 1 with neither.
    if (param_ != nullptr && param_->blendExt()) {
        blendWidth = 12.0f;
    } else if (param_ != nullptr && param_->blend()) {
        blendWidth = 4.0f;
    }
    setFloats(fSharpness, 9, kernel);
    setFloat(fBrightness, brightness);
    // Contrast and saturation are stored with 0.5 as their neutral value and sent doubled, so
    // neutral arrives as 1. Brightness is sent as it is and stays neutral at 0.5. passFeatures
    // tests for these sent values, so a change of scale here must be made there too.
    setFloat(fContrast, 2.0f * contrast);
    setFloat(fSaturation, 2.0f * saturation);
    setFloat(fColorR, red);
    setFloat(fColorG, green);
    setFloat(fColorB, blue);
    setFloat(fAlpha, alpha);
    setFloat(fTranceAngle, blendWidth);
    // The seam angle depends on the camera type, and the user's stitching offset is added to it:
    // type 5 with an offset of 0.5 gives 70. Nothing is worked out when the program lacks the
    // name.
    if (locations_[fStitchPos] != -1) {
        const int type = GetCameraType();
        float seam = 73.0f;
        if (type == 1 || type == 2) {
            seam = 90.0f;
        } else if (type == 5) {
            seam = 69.5f;
        }
        setFloat(fStitchPos, seam + (param_ != nullptr ? param_->stitchingOffset() : 0.0f));
    }
    setFloats(fOffset, 18, offsets);
    if (param_ != nullptr) {
        // The shader gets reciprocals of the radii, so customRadius must not be 0. The first
        // lens's radius is also reduced by 1 percent: a radius of 0.5 sends 2.02 for lens 0 and 2
        // for lens 1.
        setFloat(fMag1, 1.0f / (0.99f * param_->lensCalibration(0).customRadius));
        setFloat(fMag2, 1.0f / param_->lensCalibration(1).customRadius);
    }
}

// Sends one lens's calibration, with roll turned from degrees to radians and the rest as stored.
// setFactoryCalib2GLSL writes the same fPan, fTilt, fZoom and fRoll, so whichever runs last before
// the draw counts. iCalibEnable is left as it was.
void BaseExpander::setCalib2GLSL(int lens, float centreU, float centreV) {
    if (param_ == nullptr) {
        return;
    }
    const LensCalibration& calib = param_->lensCalibration(lens);
    program_.setVec4(vCalibCentre, centreU, centreV, 0.0f, 0.0f);
    setFloat(fPan, calib.pan);
    setFloat(fTilt, calib.tilt);
    setFloat(fZoom, calib.zoom);
    setFloat(fRoll, static_cast<float>(ZUBMath::toRadians(calib.roll)));
}

void BaseExpander::setFactoryCalib2GLSL(int flag) {
    // Only flag 1 loads the factory values; any other flag is still sent below but leaves pan,
    // tilt, zoom and roll alone. Offsets x = 0.1 and y = 0.1 become -0.025 and 0.05, and a radius
    // of 0.5 becomes zoom 2. Radius 0 counts as no scaling, which keeps the division away from
    // zero.
    if (flag == 1 && param_ != nullptr) {
        const ocvr_factory_calib_t& calib = param_->factoryCalib();
        setFloat(fPan, -0.25f * calib.x);
        setFloat(fTilt, 0.5f * calib.y);
        setFloat(fZoom, calib.radius != 0.0f ? 1.0f / calib.radius : 1.0f);
        setFloat(fRoll, 0.0f);
    }
    setInt(iCalibEnable, flag);
}

void BaseExpander::setEffectModeParam2GLSL(float a, float b) {
    setFloat(fLittlePlanetAspectRatio, a);
    setFloat(fLittlePlanet2f, b);
}

// Each table is computed only when the program has a place for it, and one local array serves
// both, the first being sent before the second is filled.
void BaseExpander::setGammalut2GLSL() {
    float table[GammaTable::kShaderSize];
    if (locations_[fGammalut] != -1) {
        getGammaLut(table);
        setFloats(fGammalut, GammaTable::kShaderSize, table);
    }
    if (locations_[fDegammalut] != -1) {
        getDegammaLut(table);
        setFloats(fDegammalut, GammaTable::kShaderSize, table);
    }
}

void BaseExpander::setShadinglut2GLSL() {
    const int type = GetCameraType();
    int first = 2;
    int second = 3;
    bool single = false;
    // Types 1 and 2 use a single table, row type - 1, and fShadinglut2 then keeps what it had.
    if (type == 1 || type == 2) {
        first = type - 1;
        single = true;
    } else if (type == 4) {
        first = 4;
        second = 5;
    }
    if (locations_[fShadinglut] != -1) {
        setFloats(fShadinglut, 25, shading_lut[first]);
    }
    if (!single && locations_[fShadinglut2] != -1) {
        setFloats(fShadinglut2, 25, shading_lut[second]);
    }
}

void BaseExpander::setCameraType2GLSL() {
    setInt(iType, GetCameraType());
}

// ---- services

float BaseExpander::GetCalibX() const {
    float x = 0.0f;
    if (param_ != nullptr) {
        (void)param_->GetCalibrationParam(&x, nullptr, nullptr);
    }
    return x;
}

float BaseExpander::GetCalibY() const {
    float y = 0.0f;
    if (param_ != nullptr) {
        (void)param_->GetCalibrationParam(nullptr, &y, nullptr);
    }
    return y;
}

float BaseExpander::GetCalibScale() const {
    float scale = 0.0f;
    if (param_ != nullptr) {
        (void)param_->GetCalibrationParam(nullptr, nullptr, &scale);
    }
    return scale;
}

// Leaves *out as it was when there is no parameter object, so the caller should set it to null
// beforehand, as drawFrame does.
void BaseExpander::GetPixelBuffer(int index, unsigned char** out) const {
    if (out != nullptr && param_ != nullptr) {
        *out = param_->inputBuffer(index);
    }
}

// Sets up the colour matching for both lenses and then hands it their frames. With an input size
// of 0 the earlier settings are kept. A null lens is skipped and the other still goes through.
void BaseExpander::colorMatchingSetFrames(const uint8_t* lens0, const uint8_t* lens1) {
    const int w = GetInputWidth();
    const int h = GetInputHeight();
    if (w != 0 && h != 0) {
        for (int lens = 0; lens < 2; ++lens) {
            int model = 2;
            getLensModelforCM(&model, GetCameraType(), lens);
            colorMatching_->Setting(lens, w, model, 30.0f);
        }
    }
    // Packed frames have 4 bytes per pixel and no padding between the rows, so a width of 1000
    // gives 4000 bytes.
    const size_t stride = static_cast<size_t>(w) * 4;
    const uint8_t* lenses[2] = {lens0, lens1};
    for (int lens = 0; lens < 2; ++lens) {
        if (lenses[lens] == nullptr) {
            continue;
        }
        // The frame's address is the key for finding its planar form, so callers must pass the
        // pointer unchanged; a copy would be taken for packed pixels.
        if (const platform::PixelBuffer* planar = param_->planarFrame(lenses[lens])) {
            colorMatching_->SetPlanarFrame(lens, *planar);
        } else {
            colorMatching_->SetFrame(lens, lenses[lens], stride, h);
        }
    }
}

void BaseExpander::setWbCoef2GLSL(const CColorMatching::RGB_f& gains) {
    if (locations_[fWbCoef] >= 0) {
        const float values[3] = {gains.r, gains.g, gains.b};
        setFloats(fWbCoef, 3, values);
    }
}

// Gives the colour matching's model number. Types 3 to 6 have two each, the odd one for the first
// lens and the next for the second: type 4 gives 5 and 6. Type 1 has one model for both lenses,
// and types not listed share model 2. Any lens number other than 1 counts as the first.
void BaseExpander::getLensModelforCM(int* model, int cameraType, int lens) {
    if (model == nullptr) {
        return;
    }
    const bool second = lens == 1;
    switch (cameraType) {
        case 1:
            *model = 1;
            break;
        case 3:
            *model = second ? 4 : 3;
            break;
        case 4:
            *model = second ? 6 : 5;
            break;
        case 5:
            *model = second ? 8 : 7;
            break;
        case 6:
            *model = second ? 10 : 9;
            break;
        default:
            *model = 2;
            break;
    }
}

// Turns x, a fraction of the angle from the lens axis to its edge, into a distance from the centre
// of the image circle. The angle in radians goes into a polynomial fitted to the lens. With a
// depression of 17, x = 1 is 107 degrees or 1.8675 radians and gives about 0.999, just inside the
// rim, while x = 0 gives 0.
float BaseExpander::correctDistortion(float x, float depressionDeg) {
    const double d = depressionDeg;
    const double t = ZUBMath::toRadians(x * (d + 90.0));
    double r = 0.0;
    if (d == 17.0) {
        r = 0.379304210704049 * t + 0.0126343541596725 * t * t -
            0.00163057541794842 * std::pow(t, 3) + 0.0739231778879912 * std::pow(t, 4) -
            0.0282768400561508 * std::pow(t, 5);
    } else {
        r = 0.37676829844 * t - 0.004885705144 * t * t + 0.306492652948 * std::pow(t, 3) -
            0.319517577533 * std::pow(t, 4) + 0.14192666141 * std::pow(t, 5) -
            0.025442705099 * std::pow(t, 6);
    }
    // The polynomials are not bounded by themselves, so the clamp keeps the result within the
    // circle.
    return static_cast<float>(std::clamp(r, 0.0, 1.0));
}

// Multiplies the view onto what m already holds, so m must contain a valid matrix, the identity
// for a plain view.
void BaseExpander::gluLookAt(float* m, float eyeX, float eyeY, float eyeZ, float centerX,
                             float centerY, float centerZ, float upX, float upY, float upZ) {
    float look[16];
    ZUBMatrix::setLookAtM(look, 0, eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
    ZUBMatrix::multiplyMM(m, 0, m, 0, look, 0);
}

// ---- geometry

// Both the quad here and the meshes (BasePrimitive) offset by the calibration in texture units:
// the offset is what the adjustment view measures with the picture unscaled.
void BaseExpander::createVertices() {
    // Starting from the table again keeps repeated calls from applying the calibration twice.
    texCoords_.assign(std::begin(mUvVerticesAry), std::end(mUvVerticesAry));
    // Calibration applies to square input only; other frames keep the plain corners.
    if (param_ == nullptr || param_->inputWidth() != param_->inputHeight()) {
        return;
    }
    const float cx = GetCalibX();
    const float cy = GetCalibY();
    const float s = GetCalibScale();
    for (size_t i = 0; i < texCoords_.size(); i += 3) {
        // Scales about the middle of the texture and then shifts. With s = 0.9 and cx = 0.02, u =
        // 1 becomes 0.45 + 0.02 + 0.5 = 0.97 and u = 0 becomes 0.07.
        texCoords_[i] = (texCoords_[i] - 0.5f) * s + cx + 0.5f;
        texCoords_[i + 1] = (texCoords_[i + 1] - 0.5f) * s + cy + 0.5f;
    }
}

// Does nothing until both the drawable size and the aspect are non-zero, since they arrive through
// separate calls in either order. Polygons built earlier stay as they are.
void BaseExpander::createPolygons() {
    if (drawableWidth_ == 0 || drawableHeight_ == 0 || frontModeAspect_ == 0.0f) {
        return;
    }
    polygon_.assign(std::begin(mPolygonVerticesAry), std::end(mPolygonVerticesAry));
    // The extent of the quad from -1 to 1, which getLimitedPosition multiplies by the scale.
    polygonWidth_ = 2.0f;
    polygonHeight_ = 2.0f;
    polygonThrough_.assign(std::begin(mPolygonVerticesAryThrough),
                           std::end(mPolygonVerticesAryThrough));
}

// Rebuilt from the identity each time, so turns do not pile up. The scale is the same in x and y,
// so swapping it with the turn about z would give the same matrix.
void BaseExpander::updateModelViewMatrix() {
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    ZUBMatrix::scaleM(outputModelView_, 0, viewScale_, viewScale_, 1.0f);
    ZUBMatrix::rotateM(outputModelView_, 0, viewPositionX_, 0.0f, 0.0f, 1.0f);
}

void BaseExpander::setFrontModeAspect(float aspect) {
    frontModeAspect_ = aspect;
    createVertices();
    createPolygons();
    updateModelViewMatrix();
}

void BaseExpander::setRotate(ROTATE_MODE mode) {
    rotateMode_ = mode;
    createVertices();
    createPolygons();
    updateModelViewMatrix();
}

// Takes scale and position from the current record and ignores its arguments, so moving the view
// means changing the record. drawFrame calls this for every frame it draws.
void BaseExpander::setViewPosition(float, float) {
    if (param_ == nullptr) {
        return;
    }
    const float* crop = param_->crop();
    const ocvr_parameter_all_t& record = param_->currentRecord();
    // The record's zoom counts only when the two crop factors differ.
    const float s = crop[0] == crop[1] ? 1.0f : record.zoom;
    // The zoom cannot go below 1: 0.5 gives -1 and 2 gives -2. The minus sign on both x and y
    // turns the picture by 180 degrees.
    viewScale_ = -ZUBMath::max(1.0f, s);
    viewPositionX_ = -record.pan;
    viewPositionY_ = -record.tilt;
    updateModelViewMatrix();
}

void BaseExpander::setScale(float scale) {
    viewScale_ = scale;
    setViewPosition(viewPositionX_, -viewPositionY_);
    updateModelViewMatrix();
}

// Has to run again whenever the drawable changes size, because createPolygons refuses to build
// while a side is 0. The projection maps x and y from -1 to 1 onto the whole viewport, so
// positions can be given directly in that range.
void BaseExpander::changeSize(int width, int height) {
    drawableWidth_ = width;
    drawableHeight_ = height;
    glDisable(GL_CULL_FACE);
    ZUBMatrix::setIdentityM(outputProjection_, 0);
    ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, -1, 1, 4, -4);
    createPolygons();
    updateModelViewMatrix();
}

// Takes 0 to 255 and stores 0 to 1 with alpha first. Code that passes background_ to glClearColor
// has to move alpha to the end.
void BaseExpander::setBGColor(int alpha, int red, int green, int blue) {
    background_[0] = static_cast<float>(alpha) / 255.0f;
    background_[1] = static_cast<float>(red) / 255.0f;
    background_[2] = static_cast<float>(green) / 255.0f;
    background_[3] = static_cast<float>(blue) / 255.0f;
}

// How far a picture of this extent can move before its edge comes inside the view, which is 2
// wide. An extent of 3 overhangs by 0.5 on either side and gives -0.5 to 0.5; one below 2 may not
// move at all.
LimitPos BaseExpander::overhangLimits(float extent) {
    return extent >= 2.0f ? LimitPos{-(extent - 2.0f) / 2.0f, (extent - 2.0f) / 2.0f}
                          : LimitPos{0, 0};
}

void BaseExpander::getLimitedPosition(LimitPos* x, LimitPos* y) {
    if (x != nullptr) {
        *x = overhangLimits(viewScale_ * polygonWidth_);
    }
    if (y != nullptr) {
        *y = overhangLimits(viewScale_ * polygonHeight_);
    }
}

// ---- the frame runner

BaseExpander::FrameSetup BaseExpander::frameSetup(bool readback) const {
    FrameSetup setup;
    setup.outputTarget = readback;
    setup.viewportMode = param_->GetExpandMode();
    setup.sideViews = true;
    setup.clearsRing = true;
    return setup;
}

// A setup without an output target leaves the FBO flag as it was, and a negative viewport mode
// leaves the viewport alone, so that a subclass can set both for itself.
void BaseExpander::applyTarget(const FrameSetup& setup) {
    if (setup.outputTarget) {
        param_->SetUsingFBO(true);
    }
    if (setup.viewportMode >= 0) {
        SetViewPort(setup.viewportMode, setup.viewportSub, 0);
    }
}

// Runs one preparation step under the same target and viewport as a frame without readback. The
// answer is true while more steps remain; without a usable context the step does not run and the
// answer is false, so a caller looping on it stops.
bool BaseExpander::prepare(int step) {
    bool more = false;
    (void)withMainContext([&](platform::GlContext*) {
        applyTarget(frameSetup(false));
        more = prepareStep(step);
        checkGlError("prepare");
    });
    return more;
}

// Index -1 clears the view and 0 or above draws that input buffer; lower values draw nothing. The
// setup is fetched once and governs the whole frame.
void BaseExpander::drawFrame(int index, void* readback, void* ring, void* pano) {
    const FrameSetup setup = frameSetup(readback != nullptr);
    unsigned char* input = nullptr;
    const bool drawn = withMainContext([&](platform::GlContext* context) {
        if (index == -1) {
            drawFrameClear(context);
        } else if (index >= 0) {
            // Set before drawInput, because setFilter2GLSL reads it while the passes draw.
            pictureFlag_ = setup.picture;
            // Reloads the view from the parameters first, so a change made since the last frame
            // shows in this one.
            setViewPosition(0, 0);
            applyTarget(setup);
            GetPixelBuffer(index, &input);
            drawInput(input, readback);
            if (setup.flush) {
                glFlush();
            }
            // While the view flag is set the frame is not presented here, unless the setup insists
            // on it.
            if (setup.presentAlways || !buffers_->getViewFlg()) {
                context->present();
            }
        }
        checkGlError("drawFrame");
    });
    // Without the main context there is no input pointer either, so the ring and the side views
    // are left out too.
    if (!drawn) {
        return;
    }
    // The main context's scope has ended by now, so the ring's own context is used outside it. A
    // frame is either cleared here or followed by its side views, not both.
    if (index == -1 && setup.clearsRing && param_->GetRingContext() != nullptr) {
        drawFrameClear(param_->GetRingContext());
    } else if (index >= 0 && setup.sideViews) {
        drawSideViews(input, ring, pano);
    }
}

// The pass-through view turns its quad by the pan each frame; on the drawable the other way.
void BaseExpander::drawInput(unsigned char* input, void* readback) {
    if (param_->GetExpandMode() == 0) {
        createVertices();
        createPolygons();
        if (readback == nullptr) {
            // The flip does not add up over the frames, because drawFrame has setViewPosition load
            // the pan afresh before each call.
            viewPositionX_ = -viewPositionX_;
        }
        updateModelViewMatrix();
    }
    drawFrame(input, readback);
}

// Runs draw with the main context current and restores the caller's context afterwards. True means
// that draw ran, not that it went well; lastRenderOk_ tells that. With no context, or one that
// cannot be made current, draw is not called and both are false.
bool BaseExpander::withMainContext(const std::function<void(platform::GlContext* context)>& draw) {
    platform::GlContext* context = param_ != nullptr ? param_->GetMainContext() : nullptr;
    if (context == nullptr) {
        lastRenderOk_ = false;
        return false;
    }
    // GL errors are only counted, not returned, so the count from before is compared with the one
    // after draw. One more failure in between marks the frame as bad.
    const uint64_t failuresBefore = GlUtils::failureCount();
    {
        platform::GlContext::Scope scope(*context);
        if (!scope.ok()) {
            lastRenderOk_ = false;
            return false;
        }
        draw(context);
    }
    lastRenderOk_ = GlUtils::failureCount() == failuresBefore;
    return true;
}

}  // namespace renderer
