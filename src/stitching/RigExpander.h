#pragma once
// Base of the two-camera rig views (VREqExpander, VREq2Expander): square fisheye frames of
// input buffers 0 and 1, lenses back to back, stitched into one equirectangular panorama in an
// output texture; with a read-back buffer the panorama is read back and shown flat, without one
// it is shown inside a sphere (perspective or little planet). The derived view stitches.
// Angles in degrees. Thread rule: one thread at a time (the host's lock); GL calls with the
// store's main context current and locked.

#include <cstdint>

#include "renderer/BaseExpander.h"

namespace stitching {

class RigExpander : public renderer::BaseExpander {
public:
    // viewportMode: the viewport rule's mode of the stitch pass.
    RigExpander(renderer::BufferControl* buffers, renderer::ExpanderParam* param,
                renderer::CGPoint centre, float aspect, int viewportMode)
        : BaseExpander(buffers, param, centre, aspect), viewportMode_(viewportMode) {}

    void changeSize(int width, int height) override;
    void setRoundInversed(bool inversed) override;
    void getLimitedPosition(renderer::LimitPos* x, renderer::LimitPos* y) override;

    int vertexCount() const { return vertexCount_; }
    float xRotation() const { return xRotation_; }
    float yRotation() const { return yRotation_; }

protected:
    FrameSetup frameSetup(bool readback) const override;
    // Every index draws both lenses: input buffers 0 and 1.
    void drawInput(unsigned char* input, void* readback) override;
    virtual void drawLenses(const uint8_t* lens0, const uint8_t* lens1, void* readback) = 0;
    // The lens model-views after a change of the view, the size or the turn.
    virtual void updateModelViews() = 0;

    // The record of the view, the view's aspect taken first; null without a store.
    const ocvr_parameter_all_t* viewRecord();
    // True when the output target needs new storage at w x h (the flag is then cleared).
    bool takeOutputResize(int w, int h);
    // The sphere of the shown frame in VERTEX_EXTRA and its camera for the field of view,
    // back faces culled; st is the texture matrix uploaded with it.
    void sphereTransfer(const float* vertices, const float* uvs, float fieldOfView,
                        const float* st);

    float xRotation_ = 0.0f;
    float yRotation_ = 0.0f;
    float heightFactor_ = 2.0979452f;
    int vertexCount_ = 2;

private:
    int viewportMode_;
    int outputWidth_ = 0;
    int outputHeight_ = 0;
};

}  // namespace stitching
