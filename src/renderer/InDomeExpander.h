#pragma once
// The inside dome view (expand mode 1): the single-lens fisheye on the hemisphere mesh, seen
// through a perspective camera standing inside near its centre; zoom is the vertical field of
// view in degrees. On screen the projection is mirrored and the camera's up vector turned, so
// that the read-back is the screen image upside down. Also the base of the other dome views,
// which share its mesh, perspective and output-target display.
// Thread rule: as BaseExpander.

#include <vector>

#include "renderer/BaseExpander.h"

namespace renderer {

class InDomeExpander : public BaseExpander {
public:
    static constexpr const char* TAG = "InDomeExpander";

    InDomeExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                   float aspect = 1.0f);
    ~InDomeExpander() override = default;

    const char* tag() const override { return TAG; }

    void setViewPosition(float x, float y) override;
    void changeSize(int width, int height) override;

    // matrix = matrix x frustum; mirror exchanges left and right.
    static void gluPerspective(float* m, float fovy, float aspect, float near, float far,
                               bool mirror);

    // State the tests read.
    float angleA() const { return angleA_; }
    float angleB() const { return angleB_; }
    float fieldOfView() const { return fov_; }
    float viewAspect() const { return viewAspect_; }
    int vertexCount() const { return vertexCount_; }
    const float* projection() const { return outputProjection_; }
    const float* modelView() const { return outputModelView_; }
    // The camera of the next output pass, with or without a read-back buffer.
    virtual void computeCamera(bool withBuffer);

protected:
    FrameSetup frameSetup(bool readback) const override;
    bool bindOutput(void* readback) override;
    void drawPicture(void* readback) override;
    void showOutput() override { drawOutputFlat(); }
    virtual int viewportMode() const { return 1; }
    // True when the view always draws through the output target.
    virtual bool throughTarget() const { return false; }
    virtual bool runsSideViews() const { return true; }
    // The draw calls of the output pass, after the mesh is in vertex-buffer slot 0.
    virtual void drawMesh(bool withBuffer);
    void createVertices();
    void drawStrip();

    float angleA_ = 0.0f;
    float angleB_ = 0.0f;
    float viewAspect_ = 1.0f;
    float fov_ = 0.0f;
    std::vector<float> vertices_;
    std::vector<float> uvs_;
    int vertexCount_ = 0;
};

}  // namespace renderer
