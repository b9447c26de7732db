#pragma once
// The four-pane dome view (expand mode 4): four inside dome views at yaw steps of 90 degrees,
// one in each quadrant of the target; zoom is the field of view in degrees. On screen the pane
// rows swap, so that the read-back is the screen image upside down.
// Thread rule: as BaseExpander.

#include "renderer/InDomeExpander.h"

namespace renderer {

class QuadExpander : public InDomeExpander {
public:
    static constexpr const char* TAG = "QuadExpander";

    QuadExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre, float aspect = 1.0f)
        : InDomeExpander(buffers, param, centre, aspect) {}
    ~QuadExpander() override = default;

    const char* tag() const override { return TAG; }
    void setViewPosition(float x, float y) override;
    // The camera of pane 0 .. 3.
    void computePane(int pane, bool withBuffer);

protected:
    int viewportMode() const override { return 4; }
    void drawMesh(bool withBuffer) override;
};

}  // namespace renderer
