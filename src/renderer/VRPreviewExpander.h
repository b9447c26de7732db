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

#include "renderer/SphereExpander.h"
#include "renderer/VRPreviewPrimitive.h"

namespace renderer {

class VRPreviewExpander : public SphereExpander {
public:
    static constexpr const char* TAG = "VRPreviewExpander";

    VRPreviewExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                      float aspect = DEFAULT_ASPECT);
    ~VRPreviewExpander() override;

    const char* tag() const override { return TAG; }

    void createVertices();
    void setViewPosition(float x, float y) override;
    void getLimitedPosition(LimitPos* x, LimitPos* y) override;
    void setViewAngle(float x, float y, float zoom) override;
    void getViewAngle(float* x, float* y) override;

    // fLittlePlanet2f for a field of view (degrees) and view aspect. Fields beyond 150 would
    // take a negative number to the power 2.5; they count as 150.
    static float littlePlanetFactor(float fieldOfViewDeg, float aspect);

    // What the last draw used, for the tests.
    float pitch() const { return pitch_; }
    float yaw() const { return yaw_; }
    float lastAspect() const { return lastAspect_; }

protected:
    FrameSetup frameSetup(bool readback) const override;
    // The picture pass and the draw of the current effect.
    void drawView(bool output, float aspect) override;
    // The exported picture keeps the output's proportions, whatever the view's are.
    float outputAspect(int w, int h) const override {
        return static_cast<float>(w) / static_cast<float>(h);
    }

private:
    void sphereMatrices(bool output, float aspect);
    void flatMatrices(bool output);

    float lastAspect_ = 0.0f;
};

}  // namespace renderer
