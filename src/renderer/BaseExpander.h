#pragma once
// Base of every expander, the object that draws one projection: it owns the renderer's shader
// program (resources "Expander" .vsh/.fsh), its attribute and uniform locations, six matrices
// (output and display projection, model-view and texture), the full-view quad, the vertex
// buffers, the overlay control and a colour matcher; it runs every expander's frame
// (drawFrame, through the hooks frameSetup and drawInput) and gives the draw passes, the
// viewport rule and the side views every expander uses (BaseExpanderPasses.cpp).
// Coordinates: quads in normalised device coordinates (x right, y up); texture coordinates with
// (0, 0) at the first row of the uploaded frame; matrices column-major; angles in degrees.
// Thread rule: one thread at a time (the host's lock); every GL call runs with the store's main
// context current and locked (GlContext::Scope).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "renderer/BufferControl.h"
#include "renderer/CColorMatching.h"
#include "renderer/CGPoint.h"
#include "renderer/ExpanderParam.h"
#include "renderer/ExpanderProgram.h"
#include "renderer/IExpander.h"
#include "renderer/OSDControl.h"
#include "renderer/OsdTextureCache.h"
#include "renderer/VBOControl.h"

namespace platform {
class GlContext;
class PixelBuffer;
}

namespace renderer {

enum ROTATE_MODE : int { ROTATE_MODE_NONE = 0 };

struct LimitPos {
    float min;
    float max;
};

class BaseExpander : public IExpander {
public:
    static constexpr const char* TAG = "BaseExpander";
    static const float mPolygonVerticesAry[12];
    static const float mUvVerticesAry[12];
    static const float mPolygonVerticesAryThrough[12];
    static const float mUvVerticesAryThrough[12];
    static const float shading_lut[6][25];

    // The shader interface, in lookup order; the first two are attributes.
    enum Location : int {
        aPosition,
        aTextureCoord,
        projectionMat,
        modelViewMat,
        uSTMatrix,
        fPan,
        fTilt,
        fZoom,
        fMag1,
        fMag2,
        fRoll,
        iCalibEnable,
        iEffectMode,
        fLittlePlanetAspectRatio,
        fLittlePlanet2f,
        iCalcPosInShader,
        iCalcSide,
        calcPosMat1,
        calcPosMat2,
        RSCompLUT,
        fSharpness,
        fContrast,
        fBrightness,
        fSaturation,
        fColorR,
        fColorG,
        fColorB,
        fAlpha,
        iFlagLine,
        vColor,
        fTranceAngle,
        fStitchPos,
        iAngleEnable,
        iWbCoefEnable,
        iEqrectRotateEnable,
        mEqRotateMat,
        fWbCoef,
        fGammalut,
        fDegammalut,
        fOffset,
        iFilterEnable,
        fShadinglut,
        fShadinglut2,
        iType,
        iCropSide,
        vCalibCentre,
        iYuvEnable,
        sTextureU,
        sTextureV,
        mYuvToRgb,
        iCoordsOut,
        kLocationCount
    };
    static const char* const kLocationNames[kLocationCount];

    // Feature switches of the shader sources, one bit each (ExpanderProgram).
    enum Feature : unsigned {
        kFeatureLine = 1u << 0,
        kFeatureFilter = 1u << 1,
        kFeatureSharpen = 1u << 2,
        kFeatureGains = 1u << 3,
        kFeatureDualLens = 1u << 4,
        kFeatureAngle = 1u << 5,
        kFeatureLittlePlanet = 1u << 6,
        kFeatureEqRotate = 1u << 7,
        kFeatureRollingShutter = 1u << 8,
        kFeatureFlatTurn = 1u << 9,
        kFeatureYuv = 1u << 10,
        kFeatureCoords = 1u << 11,
        kFeatureAll = (1u << 12) - 1u,
    };
    static constexpr int kFeatureCount = 12;
    static const char* const kFeatureNames[kFeatureCount];

    BaseExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre, float aspect = 1.0f);
    ~BaseExpander() override;
    BaseExpander(const BaseExpander&) = delete;
    BaseExpander& operator=(const BaseExpander&) = delete;

    // What the frame runner (drawFrame(index, ...)) does around an expander's own passes.
    struct FrameSetup {
        bool picture = true;        // the picture settings apply (false: the raw frame)
        bool outputTarget = false;  // the store is told that the output target is drawn into
        int viewportMode = -1;      // the viewport rule set before the passes; -1: none
        int viewportSub = 0;
        bool flush = false;          // glFlush after the passes
        bool sideViews = false;      // the ring and panorama views follow a drawn frame
        bool clearsRing = false;     // a clear (index -1) clears the ring view too
        bool presentAlways = false;  // presented even while the host hides the view
    };

    virtual const char* tag() const { return TAG; }

    // Builds the program; throws ExpanderException (name "BaseExpander::initialize").
    virtual void initialize(int target);
    virtual void setFrontModeAspect(float aspect);
    // A new view's first frame costs the driver its one-time work (storage at the frame's
    // sizes, each program's first draw, where a software driver compiles it); a view whose
    // first frame is heavy spreads that work over calls, one step each, drawing nothing that is
    // shown. Step n of it with the main context current; false when nothing was left to do.
    bool prepare(int step);
    // The render entry, the frame runner of every expander: index -1 clears, index >= 0 draws
    // input buffer index. With the main context current it sets the view position, the target
    // flag and viewport the expander's frameSetup asks for, runs drawInput, presents, and then
    // draws the side views.
    void drawFrame(int index, void* readback, void* ring, void* pano);
    // The output of the planar frame held for index 0, drawn on the CPU into target (planar
    // YUV 4:2:0 of the output size), for the views whose CPU picture is the one their passes
    // draw; false, with nothing drawn, everywhere else (the caller renders through drawFrame).
    virtual bool renderPlanarOutput(platform::PixelBuffer& /*target*/) { return false; }
    // Drops what only the CPU output needs (its map, buffers and workers): the export is over.
    virtual void releasePlanarOutput() {}
    // The mesh views' output pass: the target bound (bindOutput), the input uploaded, the
    // target cleared, the expander's picture drawn (drawPicture), then read back and shown
    // (showOutput) or, on the drawable, the overlay and the present.
    void drawFrame(unsigned char* input, void* readback);
    // The direct pass into the current drawable.
    void drawFrame(unsigned char* input);
    virtual void setViewPosition(float x, float y);
    virtual void setScale(float scale);
    virtual void changeSize(int width, int height);
    virtual void setRotate(ROTATE_MODE mode);
    virtual void setRoundInversed(bool inversed) { roundInversed_ = inversed; }
    virtual void setBGColor(int alpha, int red, int green, int blue);
    virtual void getLimitedPosition(LimitPos* x, LimitPos* y);
    virtual void setViewAngle(float, float, float) {}
    virtual void getViewAngle(float*, float*) {}
    virtual const float* getSTMatrix() { return outputTextureMatrix_; }
    virtual void startView() { buffers_->startView(); }
    virtual void stopView() { buffers_->stopView(); }
    virtual void drawFrameOSD();
    virtual void drawLine();
    virtual void drawLine(int count, const float* uv, const float* vertices);
    virtual void drawFrameRing(unsigned char* input, void* ring);
    virtual void drawFramePano(unsigned char* input, void* pano);
    virtual void drawFramePano(unsigned char* input);

    // The viewport rule: mode, pane or quadrant 0..3, eye 0 whole, 1 left half, 2 right half.
    void SetViewPort(int mode, int sub, int eye);
    void SetViewPortRing();
    void SetViewPortPano();
    void makeStencilCircle(float radius, bool scaled, bool outline);
    void makeStencilCircle(int count, const float* uv, const float* vertices, bool scaled);
    void setStencilEnable(bool enable);
    void drawFrameClear(platform::GlContext* context);

    // Uniform setters (each skips a uniform the program lacks).
    void setFilter2GLSL();
    void setFilterEnable2GLSL(int value) { setInt(iFilterEnable, value); }
    // One lens's calibration, turned and scaled about its circle's centre in mesh coordinates.
    void setCalib2GLSL(int lens, float centreU = 0.5f, float centreV = 0.5f);
    void setCalibEnable2GLSL(int value) { setInt(iCalibEnable, value); }
    void setFactoryCalib2GLSL(int flag);
    void setAngleEnable2GLSL(int value) { setInt(iAngleEnable, value); }
    void setEqrectRotateEnableGLSL(int value) { setInt(iEqrectRotateEnable, value); }
    void setWbCoefEnable2GLSL(int value) { setInt(iWbCoefEnable, value); }
    void setEffectMode2GLSL(int value) { setInt(iEffectMode, value); }
    void setEffectModeParam2GLSL(float a, float b);
    void setCropSide2GLSL(int value) { setInt(iCropSide, value); }
    void setCalcPosInShader2GLSL(bool value) { setInt(iCalcPosInShader, value ? 1 : 0); }
    void setCalcSide2GLSL(int value) { setInt(iCalcSide, value); }
    void setGammalut2GLSL();
    void setShadinglut2GLSL();
    void setCameraType2GLSL();

    // Services for the derived classes.
    float GetCalibX() const;
    float GetCalibY() const;
    float GetCalibScale() const;
    int GetCameraType() const { return param_ != nullptr ? param_->cameraType() : 0; }
    int GetInputWidth() const { return param_ != nullptr ? param_->inputWidth() : 0; }
    int GetInputHeight() const { return param_ != nullptr ? param_->inputHeight() : 0; }
    void GetPixelBuffer(int index, unsigned char** out) const;
    static void getLensModelforCM(int* model, int cameraType, int lens);
    // Hands two lens frames of the input size (either may be null) to the colour matching.
    void colorMatchingSetFrames(const uint8_t* lens0, const uint8_t* lens1);
    // Uploads one lens's white-balance gains to the program.
    void setWbCoef2GLSL(const CColorMatching::RGB_f& gains);
    // The single-lens radial model at x, the angle from the axis as a share of depression + 90.
    static float correctDistortion(float x, float depressionDeg);
    // How far a picture of this extent (2 spans the view) may move each way: half its overhang,
    // none when it fits.
    static LimitPos overhangLimits(float extent);
    static void gluLookAt(float* m, float eyeX, float eyeY, float eyeZ, float centerX,
                          float centerY, float centerZ, float upX, float upY, float upZ);
    float getImgHeight() const { return viewScale_ * polygonHeight_; }

    // State the tests and derived classes read.
    int location(Location which) const { return locations_[which]; }
    // The whole program (every feature), with the uniform values set so far.
    uint32_t program() { return program_.fullProgram(); }
    // Features every draw also gets (kFeatureAll draws everything with the whole program).
    void setForcedFeatures(unsigned features) { forcedFeatures_ = features; }
    // The features the next draw would use, from the uniform values as they stand.
    unsigned passFeatures() const;
    size_t programCount() const { return program_.programCount(); }
    float viewScale() const { return viewScale_; }
    float viewPositionX() const { return viewPositionX_; }
    float viewPositionY() const { return viewPositionY_; }
    int viewportWidth() const { return viewportWidth_; }
    int viewportHeight() const { return viewportHeight_; }
    float depression() const { return depression_; }
    bool roundInversed() const { return roundInversed_; }
    const float* backgroundColor() const { return background_; }
    const float* textureCoordinates() const { return texCoords_.data(); }
    // False when the last render entry logged a GL error or met an incomplete framebuffer.
    bool lastRenderOk() const { return lastRenderOk_; }
    CColorMatching& colorMatching() { return *colorMatching_; }
    OSDControl& osdControl() { return *osd_; }
    VBOControl& vbo() { return *vbo_; }

protected:
    // ---- the hooks of the frame runner
    virtual FrameSetup frameSetup(bool readback) const;
    // The target flag and viewport the frame set-up asks for.
    void applyTarget(const FrameSetup& setup);
    // One step of the first frame's work (see prepare); none by default.
    virtual bool prepareStep(int /*step*/) { return false; }
    // The passes of one frame; the default is the mesh views' output pass.
    virtual void drawInput(unsigned char* input, void* readback);
    // Binds where the output pass draws; true when that is the output target.
    virtual bool bindOutput(void* readback);
    // Hands the frame to the source texture.
    virtual void uploadInput(unsigned char* input);
    // The expander's draws of the output pass, with its program in use.
    virtual void drawPicture(void* readback);
    // What the view shows of the output target after a read-back.
    virtual void showOutput() { displayPass(); }

    // ---- pieces of the output pass
    // The output target, rebuilt when the store says its size changed.
    void bindOutputTarget();
    // The output target, rebuilt also when this view has not built it at this size yet.
    void bindSizedOutputTarget();
    // The output target with a read-back buffer, else the drawable; the orthographic box runs
    // from left to right and from bottom to -bottom on the target, turned over in y on the
    // drawable. True for the target.
    bool bindTargetOrDrawable(void* readback, float left, float right, float bottom = -1);
    // Draws count vertices of the bound slot (when ready) from the source texture with the
    // output projection, this model-view and the output texture matrix.
    void drawSource(bool ready, int count, const float* modelView);
    // drawSource of a mesh in VERTEX_MAIN, drawn when it has more than minCount vertices, with
    // the picture settings on around it.
    void drawPictureMesh(const std::vector<float>& vertices, const std::vector<float>& uvs,
                         int count, int minCount, const float* modelView);

    void createVertices();
    void createPolygons();
    void updateModelViewMatrix();
    void setMatrices(const float* projection, const float* modelView, const float* texture);
    void setInt(Location which, int value);
    void setFloat(Location which, float value);
    void setFloats(Location which, int count, const float* values);
    void setMatrix(Location which, int count, const float* values);
    void setLineColour(float red, float green, float blue, float alpha);
    // glDrawArrays through the smallest program for the uniforms as they stand.
    void drawArrays(unsigned mode, int first, int count);
    // Binds the program's draw with the slot's buffers; false when the slot is not drawable.
    bool useSlot(int slot, uint32_t count, const float* positions, const float* uvs);
    // As useSlot for a mesh whose arrays do not change while they live (the owner calls
    // vbo().forget when it replaces them): uploaded once, bound on every later call.
    bool useMeshSlot(int slot, uint32_t count, const float* positions, const float* uvs);
    // The shown frame of the sphere views: after an export pass the output target drawn flat,
    // else the input through drawScene (back faces culled, the flat picture's turn on); then
    // the overlay and the present.
    void sphereDisplayPass(const uint8_t* input, bool afterOutput,
                           const std::function<void()>& drawScene);
    // The tail of the views that draw into the output target: it is read back when asked, and
    // while the view is shown, display draws it, the overlay goes over it and the frame is
    // presented.
    void readBackAndShowOutput(void* readback, int outW, int outH,
                               const std::function<void()>& display);
    // The output target drawn over the view. A view of another shape than the target shows its
    // middle band (wide); with portraitBand a tall view shows a tall band instead.
    void displayPass(bool portraitBand = false);
    // Draws the output texture over the whole view on the default framebuffer.
    void drawOutputFlat();
    // Reads the bound 2D texture's level 0 as BGRA bytes, rows packed to 4 bytes.
    void readBoundTexture(void* into);
    // Shows the bound texture on the default framebuffer: flat with a read-back buffer, else
    // through the sphere that sphere sets up (mesh, matrices, culling) and count vertices draw.
    // Then the OSD, and the frame is presented.
    void presentFlatOrSphere(void* readback, int count, const std::function<void()>& sphere);
    // The ring and panorama views of a drawn input frame (none when null), each when enabled.
    void drawSideViews(unsigned char* input, void* ring, void* pano);
    // Runs draw with the main context current. Without a main context, or when it cannot be made
    // current, draw does not run, lastRenderOk_ ends false and the result is false; else
    // lastRenderOk_ says whether draw logged no GL failure.
    bool withMainContext(const std::function<void(platform::GlContext* context)>& draw);
    void checkGlError(const char* step) const;
    // The rolling-shutter table last set holds only identities (its rows then change nothing).
    void setRollingShutterIdentity(bool identity) { rollingShutterIdentity_ = identity; }

    BufferControl* buffers_;  // not owned
    ExpanderParam* param_;    // not owned
    std::unique_ptr<OSDControl> osd_;
    std::unique_ptr<VBOControl> vbo_;
    std::unique_ptr<CColorMatching> colorMatching_;

    float outputProjection_[16];
    float outputModelView_[16];
    float outputTextureMatrix_[16];
    float displayProjection_[16];
    float displayModelView_[16];
    float displayTextureMatrix_[16];

    ExpanderProgram program_{kLocationNames, kLocationCount, 2, kFeatureNames, kFeatureCount};
    int locations_[kLocationCount];
    unsigned forcedFeatures_ = 0;
    bool rollingShutterIdentity_ = true;
    // Overlay arrays of drawFrameOSD, kept between frames.
    std::vector<float> osdUvs_;
    std::vector<float> osdVertices_;
    // The stencil circle's fan, kept so its storage lasts from frame to frame.
    std::vector<float> stencilVertices_;
    std::vector<float> stencilUvs_;
    std::vector<ocvr_osd_box_info_t> osdBoxes_;
    OsdTextureCache osdTextures_;

    bool roundInversed_ = false;
    bool pictureFlag_ = false;
    float background_[4] = {0, 0, 0, 0};  // alpha, red, green, blue
    CGPoint centre_;
    float meshAspect_;
    float trimAngle_ = 0.0f;
    float depression_;

    std::vector<float> polygon_;         // 4 x 3, empty until the drawable size is known
    std::vector<float> polygonThrough_;  // 4 x 3
    std::vector<float> texCoords_;       // 4 x 3, calibrated

    float frontModeAspect_ = 1.0f;
    int drawableWidth_ = 0;
    int drawableHeight_ = 0;
    float viewScale_ = 1.0f;
    float viewPositionX_ = 0.0f;
    float viewPositionY_ = 0.0f;
    ROTATE_MODE rotateMode_ = ROTATE_MODE_NONE;
    float polygonWidth_ = 0.0f;
    float polygonHeight_ = 0.0f;
    int viewportWidth_ = 0;
    int viewportHeight_ = 0;
    // The size this view last built the output target at (bindSizedOutputTarget).
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    bool lastRenderOk_ = true;
};

}  // namespace renderer
