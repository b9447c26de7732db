#pragma once
// Base of the sphere views of equirectangular frames (VRPreviewExpander, VR3DExpander): the
// frame of input 0 on a sphere mesh seen through a perspective camera, or a flat strip, every
// lookup turned by the frame's stabilising rotation. The read-back pass draws into output
// texture 1 in the output's proportions and is read back through the framebuffer; the shown
// frame is that picture flat, or the view drawn again on the drawable (sphereDisplayPass).
// Angles in degrees; matrices column-major. Thread rule: as BaseExpander.

#include <cstdint>
#include <memory>
#include <vector>

#include "renderer/BaseExpander.h"
#include "renderer/SpherePrimitive.h"

namespace renderer {

class SphereExpander : public BaseExpander {
public:
    static constexpr float MAX_ANGLE = 200.0f;
    static constexpr float MIN_ANGLE = 5.8f;
    static constexpr float DEFAULT_ASPECT = 1.0f;

    SphereExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre, float aspect);

    void setScale(float scale) override;
    void changeSize(int width, int height) override;

    // The stabilising rotation of a record, column-major, with its shift as translation; a zero
    // quaternion (no record yet) counts as no rotation.
    static void stabilizeMatrix(const ocvr_stabilize_data_t& data, float* out16);

    // What the last draw used, for the tests.
    float fieldOfView() const { return fieldOfView_; }
    float viewAspect() const { return viewAspect_; }
    float flatX() const { return flatX_; }
    float flatY() const { return flatY_; }
    int vertexCount() const { return vertexCount_; }

protected:
    FrameSetup frameSetup(bool readback) const override;
    // Every index draws input 0: the read-back pass when asked, then the shown frame.
    void drawInput(unsigned char* input, void* readback) override;
    // The picture pass and the draws of the view into whatever target is bound; output says
    // it is the read-back pass.
    virtual void drawView(bool output, float aspect) = 0;
    // The proportions the read-back pass draws in for an output of w x h.
    virtual float outputAspect(int w, int h) const = 0;

    // Keeps the mesh and takes its arrays for drawing.
    void takeMesh(std::unique_ptr<SpherePrimitive> mesh);
    // projection = projection x the perspective frustum of the field of view.
    void multiplyPerspective(float* projection, float aspect) const;
    // Turns projection by pitch and yaw, aims the camera from the centre at (lookX, 0, lookZ),
    // applies the view mode's turn and uploads the matrices.
    void uploadSphereMatrices(float* projection, float pitch, float yaw, float lookX, float lookZ,
                              bool output);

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
    int vertexCount_ = 0;
    std::vector<float> vertices_;
    std::vector<float> uvs_;

private:
    std::unique_ptr<SpherePrimitive> mesh_;

    void uploadStabilizeMatrix();
    void outputPass(const uint8_t* input, void* readback);
};

}  // namespace renderer
