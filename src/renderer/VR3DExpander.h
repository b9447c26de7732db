#pragma once
// The side-by-side stereo views (expand modes 26 to 29): the frame's left and right halves each
// hold one eye's 180-degree panorama. Mode 26 shows each half on a half sphere through a
// perspective camera in its own half of the target; mode 27 shows each half flat in its half;
// modes 28 and 29 show only the left or only the right half, flat. Every lookup is turned by the
// frame's stabilising rotation. Angles in degrees; the zoom is the field of view in mode 26 and
// the flat picture's magnification otherwise. The read-back takes its proportions from the
// output size.
// Thread rule: as BaseExpander.

#include <memory>
#include <vector>

#include "renderer/BaseExpander.h"
#include "renderer/VR3DPrimitive.h"

namespace renderer {

class VR3DExpander : public BaseExpander {
public:
    static constexpr const char* TAG = "VR3DExpander";
    static constexpr float MAX_ANGLE = 200.0f;
    static constexpr float MIN_ANGLE = 5.8f;
    static constexpr float DEFAULT_ASPECT = 1.0f;
    static const float mPolygonVerticesAryThroughHalf[12];
    static const float mUvVerticesAryThroughSplit[48];

    VR3DExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                 float aspect = DEFAULT_ASPECT);
    ~VR3DExpander() override;

    const char* tag() const override { return TAG; }

    void createVertices();
    void drawFrame(int index, void* readback, void* ring, void* pano) override;
    using BaseExpander::drawFrame;
    void setViewPosition(float x, float y) override;
    void setScale(float scale) override;
    void changeSize(int width, int height) override;
    void getLimitedPosition(LimitPos* x, LimitPos* y) override;

    // What the last draw used, for the tests.
    float fieldOfView() const { return fieldOfView_; }
    float viewAspect() const { return viewAspect_; }
    float flatX() const { return flatX_; }
    float flatY() const { return flatY_; }
    int vertexCount() const { return vertexCount_; }
    // Vertices drawn by the last frame's passes, per eye or view.
    int lastDrawCount() const { return lastDrawCount_; }

private:
    void frame(const uint8_t* input, void* readback);
    void uploadStabilizeMatrix();
    void sphereMatrices(bool output, float aspect);
    void flatMatrices(bool output);
    // The eye's (or view's) picture pass and draw into whatever target is bound.
    void drawEyes(bool output, float aspect);
    void outputPass(const uint8_t* input, void* readback);
    void displayPass(const uint8_t* input, bool afterOutput);

    float flatX_;
    float flatY_ = 0.0f;
    float pitch_ = 0.0f;
    float yaw_ = 0.0f;
    float fieldOfView_ = 0.0f;
    float viewAspect_ = 1.0f;
    int width_ = 0;
    int height_ = 0;
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    int eye_ = 1;
    int vertexCount_ = 0;
    int lastDrawCount_ = 0;
    std::unique_ptr<VR3DPrimitive> mesh_;
    std::vector<float> vertices_;
    std::vector<float> uvs_;
};

}  // namespace renderer
