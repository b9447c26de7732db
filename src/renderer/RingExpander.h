#pragma once
// The ring view (expand mode 8): the annular band of the single-lens fisheye wrapped around a
// vertical cylinder, turned by the pan and tipped by the tilt under an orthographic projection
// with depth testing. Zoom is a magnification (never below 0.1). It always draws into the
// output target and shows that on screen, so the read-back is the screen image upside down.
// Thread rule: as BaseExpander.

#include <vector>

#include "renderer/BaseExpander.h"

namespace renderer {

class RingExpander : public BaseExpander {
public:
    static constexpr const char* TAG = "RingExpander";

    RingExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre, float aspect = 1.0f);
    ~RingExpander() override = default;

    const char* tag() const override { return TAG; }

    void setViewPosition(float x, float y) override;
    void setScale(float scale) override;
    void changeSize(int width, int height) override;
    void setRoundInversed(bool inversed) override;

    // State the tests read.
    const float* modelView() const { return outputModelView_; }
    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }
    int vertexCount() const { return vertexCount_; }

protected:
    FrameSetup frameSetup(bool readback) const override;
    bool bindOutput(void* readback) override;
    void drawPicture(void*) override {
        drawPictureMesh(vertices_, uvs_, vertexCount_, 0, outputModelView_);
    }
    void showOutput() override { drawOutputFlat(); }

private:
    void createVertices();
    void updateModelViewMatrix();

    std::vector<float> vertices_;
    std::vector<float> uvs_;
    int vertexCount_ = 0;
    float yaw_ = 0.0f;
    float pitch_ = 0.0f;
};

}  // namespace renderer
