#pragma once
// The preview dome views (expand modes 14 and 15): the inside dome view always drawn through
// the output target and shown from it; mode 15 tilts the camera a further 90 degrees.
// Thread rule: as BaseExpander.

#include "renderer/InDomeExpander.h"

namespace renderer {

class YTPreviewExpander : public InDomeExpander {
public:
    static constexpr const char* TAG = "YTPreviewExpander";

    YTPreviewExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre, float aspect,
                      bool tilted90);
    ~YTPreviewExpander() override = default;

    const char* tag() const override { return TAG; }
    void computeCamera(bool withBuffer) override;
    bool tilted90() const { return tilted90_; }

protected:
    int viewportMode() const override { return 14; }
    bool throughTarget() const override { return true; }
    void drawMesh(bool withBuffer) override;

private:
    bool tilted90_;
};

}  // namespace renderer
