#pragma once
// The outside dome view (expand mode 7): the hemisphere mesh seen from outside at a camera
// distance of 100 x zoom, drawn through the output target (back faces, then the front blended
// over them) and shown from it, so that the read-back is the screen image upside down.
// Thread rule: as BaseExpander.

#include "renderer/InDomeExpander.h"

namespace renderer {

class DomeExpander : public InDomeExpander {
public:
    static constexpr const char* TAG = "DomeExpander";

    DomeExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre, float aspect = 1.0f)
        : InDomeExpander(buffers, param, centre, aspect) {}
    ~DomeExpander() override = default;

    const char* tag() const override { return TAG; }
    void setViewPosition(float x, float y) override;
    void setScale(float scale) override { distance_ = scale; }
    void computeCamera(bool withBuffer) override;
    float distance() const { return distance_; }

protected:
    int viewportMode() const override { return 7; }
    bool throughTarget() const override { return true; }
    bool runsSideViews() const override { return false; }
    void drawMesh(bool withBuffer) override;

private:
    float distance_ = 1.0f;
};

}  // namespace renderer
