#pragma once
// The single-lens equirectangular band view (expand mode 12): the fisheye of a lens pointing
// up (down upside down) unrolled into a band, azimuth along it; one view width is 360 degrees,
// pan wraps, tilt moves the band, zoom enlarges it (never below 1). Drawn into the output
// target and shown from it, so the read-back is the screen image upside down. Also the frame
// of the lens-model view of mode 13.
// Thread rule: as BaseExpander.

#include <memory>
#include <vector>

#include "renderer/BaseExpander.h"

namespace renderer {

class EqPrimitive;

class EqExpander : public BaseExpander {
public:
    static constexpr const char* TAG = "EqExpander";
    static constexpr float DEFAULT_ASPECT = 1.0f;

    EqExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
               float aspect = DEFAULT_ASPECT);
    ~EqExpander() override;

    const char* tag() const override { return TAG; }

    void setViewPosition(float x, float y) override;
    void setScale(float scale) override;
    void changeSize(int width, int height) override;
    void setRoundInversed(bool inversed) override;
    void getLimitedPosition(LimitPos* x, LimitPos* y) override;

    // State the tests read.
    const float* modelView() const { return outputModelView_; }
    float bandX() const { return bandX_; }
    float bandY() const { return bandY_; }
    int vertexCount() const { return vertexCount_; }

protected:
    // For the derived view that builds its own mesh.
    struct NoMesh {};
    EqExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre, float aspect, NoMesh);

    FrameSetup frameSetup(bool readback) const override;
    bool bindOutput(void*) override {
        bindSizedOutputTarget();
        return true;
    }
    void drawPicture(void* readback) override;
    void showOutput() override { drawOutputFlat(); }
    virtual void updateModelViewMatrix();
    virtual int viewportMode() const { return 12; }
    // Runs after the program is in use and before the picture pass; after the draw.
    virtual void beforeMesh() {}
    virtual void afterMesh() {}
    void createVertices();

    std::vector<float> vertices_;
    std::vector<float> uvs_;
    float bandX_ = 0.0f;
    float bandY_ = 0.0f;
    float heightFactor_ = 2.0979452f;
    int vertexCount_ = 2;
    float meshHeight_ = 0.0f;
    std::unique_ptr<EqPrimitive> mesh_;
};

}  // namespace renderer
