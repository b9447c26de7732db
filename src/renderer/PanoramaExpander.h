#pragma once
// The panorama view (expand mode 3): the annular band of the single-lens fisheye unrolled into a
// flat strip under an orthographic projection, scrolling without end as the pan changes (the
// mesh holds two full turns). Zoom is a magnification; tilt moves the strip up and down. The
// read-back is the screen image upside down (projection bottom and top exchanged).
// Thread rule: as BaseExpander.

#include <memory>
#include <vector>

#include "renderer/BaseExpander.h"
#include "renderer/PanoramaPrimitive.h"

namespace renderer {

class PanoramaExpander : public BaseExpander {
public:
    static constexpr const char* TAG = "PanoramaExpander";
    static constexpr float DEFAULT_ASPECT = 1.0f;

    PanoramaExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                     float aspect = DEFAULT_ASPECT);
    ~PanoramaExpander() override;

    const char* tag() const override { return TAG; }

    void setViewPosition(float x, float y) override;
    void changeSize(int width, int height) override;
    void setRoundInversed(bool inversed) override;
    void getLimitedPosition(LimitPos* x, LimitPos* y) override;

    // State the tests read.
    const float* modelView() const { return outputModelView_; }
    int vertexCount() const { return vertexCount_; }
    const std::vector<float>& vertices() const { return vertices_; }
    const std::vector<float>& uvs() const { return uvs_; }
    float polygonHeight() const { return meshHeight_; }
    float verticalOffset() const { return verticalOffset_; }

protected:
    FrameSetup frameSetup(bool readback) const override;
    // Turned over in y: drawn the way the strip is laid out, the band shows the world
    // mirrored (upside down with left and right kept); turned over it reads the right way
    // round, as the equirectangular band does, with the lens looking up or down.
    bool bindOutput(void* readback) override { return bindTargetOrDrawable(readback, -1, 1, 1); }
    void drawPicture(void*) override {
        drawPictureMesh(vertices_, uvs_, vertexCount_, 0, outputModelView_);
    }
    void showOutput() override { drawOutputFlat(); }
    void createVertices();
    void updateModelViewMatrix();

    float verticalStretch_ = 2.0979452f;
    float verticalOffset_ = 0.0f;
    float pan_ = 0.0f;
    float tilt_ = 0.0f;
    float meshHeight_ = 0.0f;
    std::unique_ptr<PanoramaPrimitive> mesh_;
    std::vector<float> vertices_;
    std::vector<float> uvs_;
    int vertexCount_ = 0;
};

}  // namespace renderer
