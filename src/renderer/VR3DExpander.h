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

#include "renderer/SphereExpander.h"
#include "renderer/VR3DPrimitive.h"

namespace renderer {

class VR3DExpander : public SphereExpander {
public:
    static constexpr const char* TAG = "VR3DExpander";
    static const float mPolygonVerticesAryThroughHalf[12];
    static const float mUvVerticesAryThroughSplit[48];

    VR3DExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                 float aspect = DEFAULT_ASPECT);
    ~VR3DExpander() override;

    const char* tag() const override { return TAG; }

    void createVertices();
    void setViewPosition(float x, float y) override;
    void setScale(float scale) override;
    void getLimitedPosition(LimitPos* x, LimitPos* y) override;

    // Vertices drawn by the last frame's passes, per eye or view.
    int lastDrawCount() const { return lastDrawCount_; }

protected:
    // The eye's (or view's) picture pass and draw.
    void drawView(bool output, float aspect) override;
    // Each eye gets half the exported picture, in the output's proportions.
    float outputAspect(int w, int h) const override {
        return static_cast<float>(w / 2) / static_cast<float>(h);
    }

private:
    void sphereMatrices(bool output, float aspect);
    void flatMatrices(bool output);

    int eye_ = 1;
    int lastDrawCount_ = 0;
};

}  // namespace renderer
