#pragma once
// The dual-lens equirectangular expander (expand modes 22 and 23): stitches the two lens circles
// of one 2:1 dual-fisheye frame (155-degree lens left, 235-degree lens right) into the work
// texture, with colour matching, factory calibration, rolling-shutter correction and, when the
// store asks for it, the optical-flow seam; then shows the stitched sphere through the current
// view (perspective, little planet or flat strip) and, given an output buffer, reads that view
// back at the output size.
// Stitched picture: the 155 lens's pole on the top row, the 235 lens's on the bottom row.
// Thread rule: one thread at a time (the host's lock); every GL call runs with the store's main
// context current and locked.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "renderer/BaseExpander.h"
#include "stitching/CpuStitch.h"
#include "stitching/DualToEq2Primitive.h"
#include "stitching/OpticalFlowSeam.h"
#include "stitching/SphereViewFootprint.h"

namespace stitching {

class DualToEq2Expander : public renderer::BaseExpander {
public:
    static constexpr const char* TAG = "DualToEq2Expander";
    static constexpr float DEFAULT_ASPECT = 1.0f;
    // Height of the flat strip per unit of view scale.
    static constexpr float kImageHeightFactor = 2.097945213317871f;

    DualToEq2Expander(renderer::BufferControl* buffers, renderer::ExpanderParam* param,
                      renderer::CGPoint centre, float aspect = DEFAULT_ASPECT);
    ~DualToEq2Expander() override;

    const char* tag() const override { return TAG; }

    void createVertices(renderer::ExpanderParam* param);

    void setViewPosition(float x, float y) override;
    void setScale(float scale) override;
    void changeSize(int width, int height) override;
    void setRoundInversed(bool inversed) override;
    void getLimitedPosition(renderer::LimitPos* x, renderer::LimitPos* y) override;
    void setViewAngle(float tilt, float pan, float zoom) override;
    void getViewAngle(float* tilt, float* pan) override;

    // The little-planet projection's second parameter for a field of view and aspect; fields
    // beyond 150 degrees give the value at 150 (the projection's power needs a base >= 0).
    static float littlePlanetFactor(float fieldOfView, float aspect);

    // The per-frame matrices, computed and uploaded (program in use).
    void calcRollingShutterCompensation();
    // Uploads the lens rotation of this side and answers it in m16.
    void calcCalPosMatrices(int side, float* m16 = nullptr);
    void setStabilizeMattrix();
    void uploadStabilizeMatrix(bool mirrored);

    // State for the host's and the tests' checks.
    int vertexCount() const { return vertexCount_; }
    float fieldOfView() const { return fieldOfView_; }
    float tiltField() const { return tilt_; }
    float panField() const { return pan_; }
    float flatOffsetX() const { return flatOffsetX_; }
    float flatOffsetY() const { return flatOffsetY_; }
    // The aspect the last sphere pass drew with.
    float lastSphereAspect() const { return lastSphereAspect_; }
    // The colour-matching gains of the last stitched frame: lens index 0 (155), then 1 (235).
    const renderer::CColorMatching::RGB_f* lastGains() const { return gains_; }
    // Off, an unmoved flat strip is read back through its own pass like any other view.
    void setDirectReadBack(bool direct) { directReadBack_ = direct; }
    // Off, each lens is drawn over the whole grid, rows outside its circle included.
    void setLensRowCulling(bool culling) { lensRowCulling_ = culling; }
    // Off, the optical-flow seam reads back, joins and uploads the whole picture, not its band.
    void setBandOnlySeam(bool bandOnly) { seam_.setBandOnly(bandOnly); }
    // Rebuilds the stitch mesh with this grid (columns x rows of the sphere).
    void setMeshGrid(int columns, int rows) {
        meshColumns_ = columns;
        meshRows_ = rows;
        createVertices(param_);
    }
    // True when the last read-back took the stitched picture as it stood.
    bool lastReadBackDirect() const { return lastReadBackDirect_; }
    // On, the shader stitch under a perspective sphere view draws only the part of the picture
    // that view samples this frame.
    void setViewFootprint(bool on) { viewFootprint_ = on; }
    // Texels the last shader stitch drew.
    int64_t lastStitchedPixels() const { return lastStitchedPixels_; }

    // The unmoved flat picture (effect 3) of a planar frame stitched on the CPU straight into
    // planar target, from a map this view's stitch pass draws once per change of its settings
    // (DualToEq2ExpanderPlanar.cpp); false where the CPU picture would not be the pass's.
    bool renderPlanarOutput(platform::PixelBuffer& target) override;
    void releasePlanarOutput() override { cpu_.reset(); }
    // The CPU stitch while an export holds it (null before the first planar frame and after the
    // export), for the tests' checks.
    const CpuStitch* cpuStitch() const { return cpu_.get(); }

protected:
    FrameSetup frameSetup(bool readback) const override;
    void drawInput(unsigned char* input, void* readback) override;
    bool prepareStep(int step) override;

private:
    void frameStep(const uint8_t* input, void* output);
    void prepareWorkTexture();
    // Storage, upload and the stitch pass's state; the colours are measured from the frame when
    // asked (a first-frame step must not count the frame twice in their smoothing).
    void stitchSetup(const uint8_t* input, bool measureColours = true);
    void stitchTeardown();
    void stitchFrame(const uint8_t* input, const void* output);
    // The part of the picture this frame's view pass samples; null for the whole picture.
    const SphereViewFootprint* viewFootprintFor(const void* output);
    // False when the output size is too small for the seam blend (the shader seam is used then).
    bool stitchFrameWithOpticalFlow(const uint8_t* input);
    // The lenses' gains to the shader, measured anew from the frames first when asked.
    void colorMatchingGetCMValue(bool measure);
    void drawLens(int side, const char* step);
    // The vertex range of the rows that can reach this lens's circle (lens rotation m16).
    std::pair<int, int> lensRows(int side, const float* m16) const;
    void transferArray(int kind, bool flip, float aspect);
    void viewPass(bool flip, float aspect);
    // Reads the output picture back; answers the texture that holds it.
    uint32_t outputFrame(void* output);
    void displayFrame(uint32_t texture, bool flat);
    // turned: the flat strip may be turned (the CPU stitch follows the turn).
    bool outputIsStitchedPicture(bool turned = false);

    // ---- the CPU stitch (DualToEq2ExpanderPlanar.cpp)
    bool planarStep(platform::PixelBuffer& target);
    // The shader stitch's uniform state for this frame, with no upload and no draw.
    void stitchUniforms(const uint8_t* input, bool measureColours);
    bool planarApplies(const platform::PixelBuffer& frame, const platform::PixelBuffer& target);
    // What the map depends on, as the uniform state and sizes stand.
    void remapKey(std::vector<float>& key);
    bool buildRemap(int width, int height, const platform::PixelBuffer& frame);
    // The colours' settings as the stitch pass's uniforms stand.
    CpuStitch::Settings cpuSettings() const;
    // The frame's turn and rolling-shutter rows as the passes' uniforms and mesh stand.
    void cpuMotion(CpuStitch::Motion& motion);

    float flatOffsetX_ = 0.0f;
    float flatOffsetY_ = 0.0f;
    float tilt_ = 0.0f;
    float pan_ = 0.0f;
    float fieldOfView_ = 0.0f;
    float imageHeightFactor_ = kImageHeightFactor;
    int vertexCount_ = 2;
    std::unique_ptr<DualToEq2Primitive> mesh_;
    float lastSphereAspect_ = 0.0f;
    bool stabilizeIdentity_ = true;
    float stabilize_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool directReadBack_ = true;
    bool lensRowCulling_ = true;
    // Largest turn (degrees) of the rolling-shutter rows last set.
    float rollingShutterTurnDeg_ = 0.0f;
    // Half the primitive's grid each way: a quarter of the triangles (whose set-up costs more
    // than their shading on a software driver) for a picture within two levels of the full grid.
    int meshColumns_ = DualToEq2Primitive::DEFAULT_X_NUM / 2;
    int meshRows_ = DualToEq2Primitive::DEFAULT_Y_NUM / 2;
    bool lastReadBackDirect_ = false;
    bool viewFootprint_ = false;
    SphereViewFootprint footprint_;
    int64_t lastStitchedPixels_ = 0;
    float rsTable_[16 * 128];
    renderer::CColorMatching::RGB_f gains_[2] = {{1, 1, 1}, {1, 1, 1}};

    // Sizes the work and output textures were last given storage for.
    int workWidth_ = 0;
    int workHeight_ = 0;
    int outputWidth_ = 0;
    int outputHeight_ = 0;

    // The optical-flow seam, when the store asks for it.
    OpticalFlowSeam seam_{TAG};

    // CPU stitch: made for an export's first planar frame, dropped when the export ends.
    std::unique_ptr<CpuStitch> cpu_;
    std::vector<float> keyScratch_;
    CpuStitch::Motion motion_;
    int meshVersion_ = 0;  // counts createVertices
};

}  // namespace stitching
