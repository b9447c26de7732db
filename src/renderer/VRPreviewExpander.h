#pragma once
// The sphere views of one equirectangular frame (expand mode 21): the panorama on the inside of
// a unit sphere seen through a perspective camera (effect 0), the two little planets the shader
// projects (effects 1 and 2), or a flat strip that scrolls round (effect 3). Every lookup is
// turned by the frame's stabilising rotation. Pan and tilt are degrees; the zoom is the vertical
// field of view in degrees (effects 0 to 2) or the strip's magnification (effect 3). The
// read-back takes its proportions from the output size, the screen from the view size.
// Thread rule: as BaseExpander.

#include <memory>
#include <vector>

#include "renderer/BaseExpander.h"
#include "renderer/VRPreviewPrimitive.h"

namespace renderer {

class VRPreviewExpander : public BaseExpander {
public:
    static constexpr const char* TAG = "VRPreviewExpander";
    static constexpr float MAX_ANGLE = 200.0f;
    static constexpr float MIN_ANGLE = 5.8f;
    static constexpr float DEFAULT_ASPECT = 1.0f;

    VRPreviewExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                      float aspect = DEFAULT_ASPECT);
    ~VRPreviewExpander() override;

    const char* tag() const override { return TAG; }

    void createVertices();
    void drawFrame(int index, void* readback, void* ring, void* pano) override;
    using BaseExpander::drawFrame;
    void setViewPosition(float x, float y) override;
    void setScale(float scale) override;
    void changeSize(int width, int height) override;
    void getLimitedPosition(LimitPos* x, LimitPos* y) override;
    void setViewAngle(float x, float y, float zoom) override;
    void getViewAngle(float* x, float* y) override;

    // fLittlePlanet2f for a field of view (degrees) and view aspect. Fields beyond 150 would
    // take a negative number to the power 2.5; they count as 150.
    static float littlePlanetFactor(float fieldOfViewDeg, float aspect);
    // The stabilising rotation of a record, column-major, with its shift as translation; a zero
    // quaternion (no record yet) counts as no rotation.
    static void stabilizeMatrix(const ocvr_stabilize_data_t& data, float* out16);

    // What the last draw used, for the tests.
    float pitch() const { return pitch_; }
    float yaw() const { return yaw_; }
    float fieldOfView() const { return fieldOfView_; }
    float lastAspect() const { return lastAspect_; }
    float flatX() const { return flatX_; }
    float flatY() const { return flatY_; }
    int vertexCount() const { return vertexCount_; }

private:
    void frame(const uint8_t* input, void* readback);
    void uploadStabilizeMatrix();
    void sphereMatrices(bool output, float aspect);
    void flatMatrices(bool output);
    // The picture pass and the draw of the current effect, into whatever target is bound.
    void drawView(bool output, float aspect);
    void outputPass(const uint8_t* input, void* readback);
    void displayPass(const uint8_t* input, bool afterOutput);

    float flatX_;
    float flatY_ = 0.0f;
    float pitch_ = 0.0f;
    float yaw_ = 0.0f;
    float fieldOfView_ = 0.0f;
    float viewAspect_ = 1.0f;
    float lastAspect_ = 0.0f;
    int width_ = 0;
    int height_ = 0;
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    int vertexCount_ = 0;
    std::unique_ptr<VRPreviewPrimitive> mesh_;
    std::vector<float> vertices_;
    std::vector<float> uvs_;
};

}  // namespace renderer
