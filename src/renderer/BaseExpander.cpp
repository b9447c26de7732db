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

const float BaseExpander::mPolygonVerticesAry[12] = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0};
const float BaseExpander::mUvVerticesAry[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
const float BaseExpander::mPolygonVerticesAryThrough[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
const float BaseExpander::mUvVerticesAryThrough[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};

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
                                                                  "mYuvToRgb"};

const char* const BaseExpander::kFeatureNames[kFeatureCount] = {
    "ZSS_LINE",  "ZSS_FILTER",        "ZSS_SHARPEN",   "ZSS_GAINS",           "ZSS_DUAL_LENS",
    "ZSS_ANGLE", "ZSS_LITTLE_PLANET", "ZSS_EQ_ROTATE", "ZSS_ROLLING_SHUTTER", "ZSS_FLAT_TURN",
    "ZSS_YUV"};

namespace {

constexpr const char* kInitializeName = "BaseExpander::initialize";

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

// A zero crop scale (the store starts with a zero crop) counts as 1 in the viewport rule.
float cropScale(float value) {
    return value == 0.0f ? 1.0f : value;
}

// A tiny crop scale makes a huge size; converting a float beyond int's range is undefined.
int viewportInt(float value) {
    constexpr float kLimit = 1 << 28;
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

void fanCircle(float radius, float fx, float fy, std::vector<float>* vertices,
               std::vector<float>* uvs) {
    vertices->assign({0.0f, 0.0f, 0.0f});
    uvs->assign({0.5f, 0.5f, 0.0f});
    for (int i = 1; i <= 65; ++i) {
        const double angle = ZUBMath::toRadians(5.625 * i);
        vertices->insert(vertices->end(),
                         {static_cast<float>(std::cos(angle)) * radius * fx,
                          static_cast<float>(std::sin(angle)) * radius * fy, 0.0f});
        uvs->insert(uvs->end(), {0.5f, 0.5f, 0.0f});
    }
}

}  // namespace

BaseExpander::BaseExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                           float aspect)
    : buffers_(buffers), param_(param), centre_(centre), meshAspect_(aspect) {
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
    program_.use();
    for (int i = 0; i < kLocationCount; ++i) {
        locations_[i] = program_.location(i);
    }
    checkGlError("glGetUniformLocation");
    for (Location required :
         {aPosition, aTextureCoord, projectionMat, modelViewMat, uSTMatrix, mEqRotateMat}) {
        if (locations_[required] == -1) {
            glUseProgram(0);
            throw ExpanderException(
                kInitializeName,
                std::string("Could not get attrib location for ") + kLocationNames[required]);
        }
    }
    setGammalut2GLSL();
    setShadinglut2GLSL();
    setCameraType2GLSL();
    setInt(iCropSide, 0);
    setInt(sTextureU, BufferControl::kChromaUnitU);
    setInt(sTextureV, BufferControl::kChromaUnitV);
    setInt(iYuvEnable, 0);
}

// ---- uniforms

void BaseExpander::setInt(Location which, int value) {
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
    const auto on = [this](Location which) { return program_.intValue(which) == 1; };
    if (on(iFlagLine)) {
        features |= kFeatureLine;
    }
    if (on(iFilterEnable)) {
        const auto value = [this](Location which) { return program_.floatValue(which); };
        const bool sharpen = program_.floatValue(fSharpness, 4) != 1.0f ||
                             program_.floatValue(fSharpness, 0) != 0.0f;
        // Neutral picture values give the sampled colour back.
        const bool neutral = value(fBrightness) == 0.5f && value(fContrast) == 1.0f &&
                             value(fSaturation) == 1.0f && value(fColorR) == 1.0f &&
                             value(fColorG) == 1.0f && value(fColorB) == 1.0f;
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
    return features | forcedFeatures_;
}

void BaseExpander::drawArrays(unsigned mode, int first, int count) {
    // Whether this pass samples the planar input is known only here, where every pass draws:
    // the texture on unit 0 says it.
    const bool planes = buffers_ != nullptr && buffers_->bindPlanesIfSampled();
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
    const float h = viewportWidth_ > 0 ? 1.0f / static_cast<float>(viewportWidth_) : 0.0f;
    const float offsets[18] = {-h, -h, 0, -h, h, -h, -h, 0, 0, 0, h, 0, -h, h, 0, h, h, h};
    float blendWidth = 1.0f;
    if (param_ != nullptr && param_->blendExt()) {
        blendWidth = 12.0f;
    } else if (param_ != nullptr && param_->blend()) {
        blendWidth = 4.0f;
    }
    setFloats(fSharpness, 9, kernel);
    setFloat(fBrightness, brightness);
    setFloat(fContrast, 2.0f * contrast);
    setFloat(fSaturation, 2.0f * saturation);
    setFloat(fColorR, red);
    setFloat(fColorG, green);
    setFloat(fColorB, blue);
    setFloat(fAlpha, alpha);
    setFloat(fTranceAngle, blendWidth);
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
        setFloat(fMag1, 1.0f / (0.99f * param_->lensCalibration(0).customRadius));
        setFloat(fMag2, 1.0f / param_->lensCalibration(1).customRadius);
    }
}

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

void BaseExpander::GetPixelBuffer(int index, unsigned char** out) const {
    if (out != nullptr && param_ != nullptr) {
        *out = param_->inputBuffer(index);
    }
}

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
    const size_t stride = static_cast<size_t>(w) * 4;
    const uint8_t* lenses[2] = {lens0, lens1};
    for (int lens = 0; lens < 2; ++lens) {
        if (lenses[lens] == nullptr) {
            continue;
        }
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
    return static_cast<float>(std::clamp(r, 0.0, 1.0));
}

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
    texCoords_.assign(std::begin(mUvVerticesAry), std::end(mUvVerticesAry));
    if (param_ == nullptr || param_->inputWidth() != param_->inputHeight()) {
        return;
    }
    const float cx = GetCalibX();
    const float cy = GetCalibY();
    const float s = GetCalibScale();
    for (size_t i = 0; i < texCoords_.size(); i += 3) {
        texCoords_[i] = (texCoords_[i] - 0.5f) * s + cx + 0.5f;
        texCoords_[i + 1] = (texCoords_[i + 1] - 0.5f) * s + cy + 0.5f;
    }
}

void BaseExpander::createPolygons() {
    if (drawableWidth_ == 0 || drawableHeight_ == 0 || frontModeAspect_ == 0.0f) {
        return;
    }
    polygon_.assign(std::begin(mPolygonVerticesAry), std::end(mPolygonVerticesAry));
    polygonWidth_ = 2.0f;
    polygonHeight_ = 2.0f;
    polygonThrough_.assign(std::begin(mPolygonVerticesAryThrough),
                           std::end(mPolygonVerticesAryThrough));
}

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

void BaseExpander::setViewPosition(float, float) {
    if (param_ == nullptr) {
        return;
    }
    const float* crop = param_->crop();
    const ocvr_parameter_all_t& record = param_->currentRecord();
    const float s = crop[0] == crop[1] ? 1.0f : record.zoom;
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

void BaseExpander::changeSize(int width, int height) {
    drawableWidth_ = width;
    drawableHeight_ = height;
    glDisable(GL_CULL_FACE);
    ZUBMatrix::setIdentityM(outputProjection_, 0);
    ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, -1, 1, 4, -4);
    createPolygons();
    updateModelViewMatrix();
}

void BaseExpander::setBGColor(int alpha, int red, int green, int blue) {
    background_[0] = static_cast<float>(alpha) / 255.0f;
    background_[1] = static_cast<float>(red) / 255.0f;
    background_[2] = static_cast<float>(green) / 255.0f;
    background_[3] = static_cast<float>(blue) / 255.0f;
}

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

// ---- passes

bool BaseExpander::useSlot(int slot, uint32_t count, const float* positions, const float* uvs) {
    if (!vbo_->setDataPoly(slot, count, positions) || !vbo_->setDataUv(slot, count, uvs)) {
        return false;
    }
    return vbo_->useData(slot, locations_[aPosition], locations_[aTextureCoord]);
}

bool BaseExpander::useMeshSlot(int slot, uint32_t count, const float* positions, const float* uvs) {
    if (vbo_->holds(slot, count, positions, uvs)) {
        return vbo_->useData(slot, locations_[aPosition], locations_[aTextureCoord]);
    }
    return useSlot(slot, count, positions, uvs);
}

bool BaseExpander::withMainContext(const std::function<void(platform::GlContext* context)>& draw) {
    platform::GlContext* context = param_ != nullptr ? param_->GetMainContext() : nullptr;
    if (context == nullptr) {
        lastRenderOk_ = false;
        return false;
    }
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

void BaseExpander::drawSideViews(unsigned char* input, void* ring, void* pano) {
    if (input == nullptr) {
        return;
    }
    if (param_->GetRingEnable()) {
        drawFrameRing(input, ring);
    }
    if (param_->GetPanoEnable()) {
        drawFramePano(input, pano);
    }
}

void BaseExpander::drawFrame(int index, void* readback, void* ring, void* pano) {
    unsigned char* input = nullptr;
    const bool drawn = withMainContext([&](platform::GlContext* context) {
        if (index == -1) {
            drawFrameClear(context);
        } else if (index >= 0) {
            pictureFlag_ = true;
            const int mode = param_->GetExpandMode();
            setViewPosition(0, 0);
            if (mode == 0) {
                createVertices();
                createPolygons();
                if (readback == nullptr) {
                    viewPositionX_ = -viewPositionX_;
                }
                updateModelViewMatrix();
            }
            if (readback != nullptr) {
                param_->SetUsingFBO(true);
            }
            SetViewPort(mode, 0, 0);
            GetPixelBuffer(index, &input);
            drawFrame(input, readback);
            if (!buffers_->getViewFlg()) {
                context->present();
            }
        }
        checkGlError("drawFrame");
    });
    if (!drawn) {
        return;
    }
    if (index == -1 && param_->GetRingContext() != nullptr) {
        drawFrameClear(param_->GetRingContext());
    } else if (index >= 0) {
        drawSideViews(input, ring, pano);
    }
}

void BaseExpander::SetViewPort(int mode, int sub, int eye) {
    const bool fbo = param_->GetUsingFBO();
    const int w0 = fbo ? param_->outputWidth() : param_->viewWidthPixels();
    const int h0 = fbo ? param_->outputHeight() : param_->viewHeightPixels();
    const float cw = cropScale(param_->crop()[0]);
    const float ch = cropScale(param_->crop()[1]);
    const float fw = static_cast<float>(w0);
    const float fh = static_cast<float>(h0);
    int x = 0;
    int y = 0;
    int w = w0;
    int h = h0;
    if (mode == 0 || mode == 5) {
        if (cw == 1.0f) {
            if (w0 >= h0) {
                x = (w0 - h0) >> 1;
                y = 0;
                w = h = h0;
            } else {
                x = 0;
                y = (h0 - w0) >> 1;
                w = h = w0;
            }
        } else {
            w = viewportInt(fw / cw);
            h = viewportInt(fh / ch);
            x = (w0 - w) >> 1;
            y = (h0 - h) >> 1;
        }
    } else if (mode == 2 || mode == 9) {
        h = h0 >> 1;
        y = sub == 1 ? (h0 >> 1) : 0;
        if (cw == 1.0f) {
            // The base keeps a negative scale (a half turn of the quad); a width needs its size.
            const float scale = std::abs(viewScale_);
            if (fw > static_cast<float>(h0 >> 1) * scale * 2.0f) {
                w = viewportInt(static_cast<float>(h0 & ~1) * scale);
                x = (w0 - w) >> 1;
            } else {
                x = 0;
                w = w0;
            }
        } else {
            if (w0 > (h0 >> 1)) {
                w = viewportInt(cw * static_cast<float>(h0 >> 1) / ch);
                x = (w0 - w) >> 1;
            } else {
                x = 0;
                w = w0;
            }
        }
    } else if (mode == 4) {
        int band = w0;
        int x0 = 0;
        if (!(cw == 1.0f || w0 <= h0)) {
            band = viewportInt(cw * fh / ch);
            x0 = (w0 - band) >> 1;
        }
        const int q = band / 2;
        h = h0 >> 1;
        w = q;
        switch (sub) {
            case 1:
                x = x0 + q;
                y = h0 >> 1;
                break;
            case 2:
                x = x0;
                y = h0 >> 1;
                break;
            case 3:
                x = x0 + q;
                y = 0;
                break;
            default:
                x = x0;
                y = 0;
                break;
        }
    } else {
        if (!(cw == 1.0f || w0 <= h0)) {
            w = viewportInt(cw * fh / ch);
            x = (w0 - w) >> 1;
            y = 0;
            h = h0;
        }
    }
    if (eye == 1 || eye == 2) {
        w /= 2;
        if (eye == 2) {
            x += w;
        }
    }
    glViewport(x, y, w, h);
    viewportWidth_ = w;
    viewportHeight_ = h;
}

void BaseExpander::drawFrame(unsigned char* input, void* readback) {
    const int outW = param_->outputWidth();
    const int outH = param_->outputHeight();
    if (readback != nullptr) {
        const bool rebuild = param_->GetImageSizeUpdate();
        buffers_->setOutputTexture(outW, outH, rebuild);
        if (rebuild) {
            param_->SetImageSizeUpdate(false);
        }
    } else {
        param_->SetUsingFBO(true);
        SetViewPort(0, 0, 0);
        // The target keeps its storage while it has the size: no new one per shown frame. The
        // size flag is the read-back's to clear, so it cannot decide here.
        buffers_->setOutputTexture(outW, outH, !buffers_->outputTargetHasSize(outW, outH));
    }
    buffers_->getRGBTexture(input, GetInputWidth(), GetInputHeight());
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!polygon_.empty()) {
        program_.use();
        checkGlError("glUseProgram");
        makeStencilCircle(1.0f, false, false);
        setStencilEnable(true);
        setFilterEnable2GLSL(1);
        setFilter2GLSL();
        bool ready = false;
        if (readback != nullptr) {
            ready = useSlot(VERTEX_MAIN, 4, polygon_.data(), texCoords_.data());
            ZUBMatrix::rotateM(outputModelView_, 0, -2.0f * viewPositionX_, 0, 0, 1);
        } else {
            ready = useSlot(VERTEX_THROUGH, 4, polygonThrough_.data(), texCoords_.data());
            ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 1, 0, 0);
        }
        setMatrices(outputProjection_, outputModelView_, outputTextureMatrix_);
        glActiveTexture(GL_TEXTURE0);
        buffers_->bindSourceTexture();
        if (ready) {
            drawArrays(GL_TRIANGLE_STRIP, 0, 4);
            checkGlError("glDrawArrays");
        }
        setFilterEnable2GLSL(0);
        setStencilEnable(false);
    }
    // The output texture already holds what was drawn (it is the framebuffer's colour
    // attachment): copying the framebuffer into its own attachment would read and write one
    // image at once, so the read-back takes the texture directly.
    readBackAndShowOutput(readback, outW, outH, [this] { displayPass(); });
}

void BaseExpander::readBackAndShowOutput(void* readback, int outW, int outH,
                                         const std::function<void()>& display) {
    glBindTexture(GL_TEXTURE_2D, buffers_->outputTexture());
    if (readback != nullptr && outW > 0 && outH > 0) {
        readBoundTexture(readback);
    }
    if (buffers_->getViewFlg()) {
        return;
    }
    display();
    drawFrameOSD();
    buffers_->presentRenderBuffer();
}

void BaseExpander::presentFlatOrSphere(void* readback, int count,
                                       const std::function<void()>& sphere) {
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (readback != nullptr) {
        SetViewPort(11, 0, 0);
        useSlot(VERTEX_THROUGH, 4, mPolygonVerticesAryThrough, mUvVerticesAryThrough);
        setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
        drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    } else {
        SetViewPort(21, 0, 0);
        sphere();
        drawArrays(GL_TRIANGLE_STRIP, 0, count);
        if (param_->effectMode() != 0) {
            setEffectMode2GLSL(0);
        }
        glDisable(GL_CULL_FACE);
    }
    checkGlError("glDrawArrays");
    drawFrameOSD();
    buffers_->presentRenderBuffer();
}

void BaseExpander::readBoundTexture(void* into) {
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, into);
    checkGlError("glGetTexImage");
}

void BaseExpander::drawOutputFlat() {
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, buffers_->outputTexture());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetViewPort(11, 0, 0);
    program_.use();
    if (useSlot(VERTEX_THROUGH, 4, mPolygonVerticesAryThrough, mUvVerticesAryThrough)) {
        setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
        drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        checkGlError("glDrawArrays");
    }
}

void BaseExpander::displayPass(bool portraitBand) {
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, buffers_->outputTexture());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    float saved[4];
    std::copy(param_->crop(), param_->crop() + 4, saved);
    const float aspect = param_->viewAspect();
    const bool band = aspect != 0.0f && aspect != 1.0f && saved[0] == 1.0f;
    if (band) {
        const float tall[4] = {0.8f, 0.6f, 0.0f, 0.0f};
        const float wide[4] = {0.8716f, 0.4903f, 0.0f, 0.0f};
        param_->setCropForPass(portraitBand && aspect < 1.0f ? tall : wide);
    }
    SetViewPort(11, 0, 0);
    program_.use();
    if (useSlot(VERTEX_THROUGH, 4, mPolygonVerticesAryThrough, mUvVerticesAryThrough)) {
        setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
        drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        checkGlError("glDrawArrays");
    }
    if (band) {
        const float restored[4] = {1.0f, saved[1], saved[2], saved[3]};
        param_->setCropForPass(restored);
    }
}

void BaseExpander::drawFrame(unsigned char* input) {
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    buffers_->getRGBTexture(input, GetInputWidth(), GetInputHeight());
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!polygon_.empty()) {
        program_.use();
        const int mode = param_->GetExpandMode();
        const bool front = mode == 11 || mode == 16;
        if (!front) {
            makeStencilCircle(1.0f, false, false);
            setStencilEnable(true);
        } else if (param_->GetUsingStencil()) {
            makeStencilCircle(1.26f, false, true);
            setStencilEnable(true);
        } else {
            setStencilEnable(false);
        }
        setFilterEnable2GLSL(1);
        setFilter2GLSL();
        const bool ready = useSlot(VERTEX_DIRECT, 4, polygonThrough_.data(), texCoords_.data());
        setMatrices(outputProjection_, displayModelView_, outputTextureMatrix_);
        glActiveTexture(GL_TEXTURE0);
        buffers_->bindSourceTexture();
        if (ready) {
            drawArrays(GL_TRIANGLE_STRIP, 0, 4);
            checkGlError("glDrawArrays");
        }
        setFilterEnable2GLSL(0);
        // The front views' outline leaves the stencil to the caller; a later pass turns it off.
        if (!front) {
            setStencilEnable(false);
        }
        ZUBMatrix::setIdentityM(displayModelView_, 0);
    }
    buffers_->presentRenderBuffer();
}

void BaseExpander::makeStencilCircle(float radius, bool scaled, bool outline) {
    const int w = GetInputWidth();
    const int h = GetInputHeight();
    float fx = 1.0f;
    float fy = 1.0f;
    if (w < h) {
        fy = h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
    } else if (w > 0) {
        fx = static_cast<float>(h) / static_cast<float>(w);
    }
    fanCircle(radius, fx, fy, &stencilVertices_, &stencilUvs_);
    makeStencilCircle(66, stencilUvs_.data(), stencilVertices_.data(), scaled);
    if (outline) {
        const float a = 0.999f / (viewScale_ != 0.0f ? viewScale_ : 1.0f);
        const float square[15] = {-a, a, 0, -a, -a, 0, a, -a, 0, a, a, 0, -a, a, 0};
        const float squareUv[15] = {0.5f, 0.5f, 0,    0.5f, 0.5f, 0,    0.5f, 0.5f,
                                    0,    0.5f, 0.5f, 0,    0.5f, 0.5f, 0};
        drawLine(5, squareUv, square);
    }
}

void BaseExpander::makeStencilCircle(int count, const float* uv, const float* vertices,
                                     bool scaled) {
    setInt(iFlagLine, 1);
    glEnable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glStencilMask(0xff);
    glClear(GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glStencilFunc(GL_ALWAYS, 1, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    const bool ready = useSlot(VERTEX_STENCIL, static_cast<uint32_t>(count), vertices, uv);
    if (scaled) {
        ZUBMatrix::scaleM(displayModelView_, 0, viewScale_, viewScale_, 1.0f);
    }
    setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
    setInt(iFlagLine, 1);
    setLineColour(1, 0, 0, 1);
    if (ready) {
        drawArrays(GL_TRIANGLE_FAN, 0, count);
        checkGlError("glDrawArrays");
    }
    setInt(iFlagLine, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    if (scaled) {
        ZUBMatrix::setIdentityM(displayModelView_, 0);
    }
}

void BaseExpander::setStencilEnable(bool enable) {
    if (enable) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, 1, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
}

void BaseExpander::drawLine(int count, const float* uv, const float* vertices) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    setInt(iFlagLine, 1);
    checkGlError("glUniform1d(mLineHandle)");
    const bool ready = useSlot(VERTEX_LINE, static_cast<uint32_t>(count), vertices, uv);
    setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
    setLineColour(1, 0, 0, 1);
    checkGlError("glUniform4f(mLineColorHandle)");
    if (ready) {
        drawArrays(GL_LINE_STRIP, 0, count);
        checkGlError("glDrawArrays");
    }
    setInt(iFlagLine, 0);
    glDisable(GL_BLEND);
}

void BaseExpander::drawLine() {
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    glDisable(GL_DEPTH_TEST);
    const float* crop = param_->crop();
    if (!(param_->GetExpandMode() == 0 && crop[0] != crop[1] &&
          GetInputWidth() == GetInputHeight())) {
        return;
    }
    const ocvr_parameter_all_t& record = param_->currentRecord();
    viewScale_ = -ZUBMath::max(1.0f, record.zoom);
    viewPositionX_ = -record.pan;
    const double r = 1.0 / viewScale_;
    const double a = ZUBMath::toDegrees(std::atan2(crop[0], crop[1]));
    const double g = 90.0 - a;
    double phi[5];
    phi[0] = viewPositionX_ + g;
    phi[1] = phi[0] + 2 * a;
    phi[2] = phi[1] + 2 * g;
    phi[3] = phi[2] + 2 * a;
    phi[4] = phi[0];
    float points[15];
    float uvs[15];
    for (int i = 0; i < 5; ++i) {
        const double radians = ZUBMath::toRadians(phi[i]);
        points[3 * i] = static_cast<float>(r * std::cos(radians));
        points[3 * i + 1] = static_cast<float>(r * std::sin(radians));
        points[3 * i + 2] = 0.0f;
        uvs[3 * i] = uvs[3 * i + 1] = 0.5f;
        uvs[3 * i + 2] = 0.0f;
    }
    drawLine(5, uvs, points);
}

void BaseExpander::sphereDisplayPass(const uint8_t* input, bool afterOutput,
                                     const std::function<void()>& drawScene) {
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    glDisable(GL_DEPTH_TEST);
    if (afterOutput) {
        glBindTexture(GL_TEXTURE_2D, buffers_->outputTexture());
        glClearColor(background_[1], background_[2], background_[3], background_[0]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        program_.use();
        SetViewPort(11, 0, 0);
        useSlot(VERTEX_THROUGH, 4, mPolygonVerticesAryThrough, mUvVerticesAryThrough);
        ZUBMatrix::setIdentityM(displayModelView_, 0);
        setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
        drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    } else {
        buffers_->getRGBTexture(input, GetInputWidth(), GetInputHeight());
        glDisable(GL_DEPTH_TEST);
        glClearColor(background_[1], background_[2], background_[3], background_[0]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        program_.use();
        checkGlError("glUseProgram");
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        setFilterEnable2GLSL(1);
        setEqrectRotateEnableGLSL(1);
        drawScene();
        glDisable(GL_CULL_FACE);
        setEqrectRotateEnableGLSL(0);
    }
    checkGlError("glDrawArrays");
    drawFrameOSD();
    buffers_->presentRenderBuffer();
}

void BaseExpander::drawFrameOSD() {
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, param_->viewWidthPixels(), param_->viewHeightPixels());
    program_.use();
    // The arrays are members so that their storage is kept from frame to frame.
    std::vector<float>& uvs = osdUvs_;
    std::vector<float>& vertices = osdVertices_;
    for (int item = 0; item < 4; ++item) {
        int uvCount = 0;
        int vertexCount = 0;
        float alpha = 1.0f;
        int slot = VERTEX_OSD_FIXED;
        uint32_t texture = 0;
        if (item < 3) {
            osd_->CreateUVDataNormal(item, &uvCount, &uvs);
            osd_->CreatePolygonDataNormal(item, &vertexCount, &vertices);
            // Asked even with nothing to draw, so a bitmap taken away lets its texture go.
            texture = osdTextures_.texture(item, *osd_, *param_);
        } else {
            const int count = osd_->GetCount();
            std::vector<ocvr_osd_box_info_t>& boxes = osdBoxes_;
            boxes.resize(static_cast<size_t>(std::max(count, 0)));
            for (int i = 0; i < count; ++i) {
                osd_->GetOSDData(i, &boxes[static_cast<size_t>(i)]);
            }
            osd_->CreateUVData(count, boxes.data(), &uvCount, &uvs);
            osd_->CreatePolygonData(count, boxes.data(), &vertexCount, &vertices);
            texture = osdTextures_.texture(3, *osd_, *param_);
            alpha = osd_->GetTransparency();
            slot = VERTEX_OSD_BOXES;
        }
        if (!uvs.empty() && !vertices.empty() && texture != 0 && uvCount == vertexCount) {
            glBindTexture(GL_TEXTURE_2D, texture);
            setFloat(fAlpha, alpha);
            if (useSlot(slot, static_cast<uint32_t>(vertexCount), vertices.data(), uvs.data())) {
                setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
                drawArrays(GL_TRIANGLE_STRIP, 0, uvCount);
                checkGlError("glDrawArrays(OSD)");
            }
        }
        // The texture stays in the cache for the next frame.
        osd_->ReleaseOSDData(0, &vertices, &uvs);
    }
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
}

void BaseExpander::drawFrameClear(platform::GlContext* context) {
    if (context == nullptr) {
        return;
    }
    platform::GlContext::Scope scope(*context);
    // Until the host gives the drawable a size there is nothing to clear or show.
    if (!scope.ok() || context->drawableFramebuffer() == 0) {
        return;
    }
    context->bindDrawable();
    glBindTexture(GL_TEXTURE_2D, 0);
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT);
    checkGlError("glClear(drawFrameClear)");
    glFlush();
    context->present();
}

void BaseExpander::SetViewPortRing() {
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    const int r = param_->ringSize();
    const int w = GetInputWidth();
    const int h = GetInputHeight();
    if (w == h || w <= 0 || h <= 0) {
        glViewport(0, 0, r, r);
        return;
    }
    const int l =
        static_cast<int>(static_cast<float>(r) * static_cast<float>(h) / static_cast<float>(w));
    const int o = (r - l) >> 1;
    if (w > h) {
        glViewport(0, o, r, l);
    } else {
        glViewport(o, 0, l, r);
    }
}

void BaseExpander::SetViewPortPano() {
    glViewport(0, 0, param_->panoWidth(), param_->panoHeight());
    checkGlError("BaseExpander:SetViewPortPano0");
    checkGlError("BaseExpander::SetViewPortPano1");
}

// The side views draw with this expander's program and textures in their own context, so that
// context must share objects with the main one (GlContext::Options::shareWith).
void BaseExpander::drawFrameRing(unsigned char* input, void*) {
    if (!param_->GetRingEnable()) {
        return;
    }
    platform::GlContext* ring = param_->GetRingContext();
    if (ring == nullptr) {
        return;
    }
    if (input == nullptr) {
        drawFrameClear(ring);
        return;
    }
    pictureFlag_ = false;
    platform::GlContext::Scope scope(*ring);
    if (!scope.ok()) {
        return;
    }
    float savedCrop[4];
    std::copy(param_->crop(), param_->crop() + 4, savedCrop);
    const float plain[4] = {1, 1, 0, 0};
    param_->setCropForPass(plain);
    const int size = param_->ringSize();
    BaseExpander::changeSize(size, size);
    SetViewPortRing();
    drawFrame(input);
    changeSize(param_->viewWidthPixels(), param_->viewHeightPixels());
    param_->setCropForPass(savedCrop);
    if (param_->GetExpandMode() != 5) {
        drawLine();
    }
    ring->present();
}

void BaseExpander::drawFramePano(unsigned char* input, void*) {
    platform::GlContext* pano = param_->GetPanoContext();
    if (pano == nullptr) {
        return;
    }
    if (input == nullptr) {
        drawFrameClear(pano);
        return;
    }
    pictureFlag_ = false;
    platform::GlContext::Scope scope(*pano);
    if (!scope.ok()) {
        return;
    }
    BaseExpander::changeSize(param_->panoWidth(), param_->panoHeight());
    SetViewPortPano();
    drawFramePano(input);
    changeSize(param_->viewWidthPixels(), param_->viewHeightPixels());
    glFlush();
    pano->present();
}

// The panorama side view's mesh belongs to the panorama views; until they exist the side view
// shows its clear colour.
void BaseExpander::drawFramePano(unsigned char*) {
    BufferControl::bindDefaultFramebuffer();
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace renderer
