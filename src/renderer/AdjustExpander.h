#pragma once
// The lens adjustment view (expand mode 5) for square fisheye input: the raw frame shifted by the
// lens-centre offset of view record 5 and a red guide circle whose radius is the record's zoom
// (the lens-radius scale). What is set here is the lens calibration every mesh applies to square
// input. Nothing is read back. Thread rule: as BaseExpander.

#include "renderer/FlatExpander.h"

namespace renderer {

class AdjustExpander : public FlatExpander {
public:
    static constexpr const char* TAG = "AdjustExpander";

    AdjustExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre)
        : FlatExpander(buffers, param, centre, false) {}
    ~AdjustExpander() override = default;

    const char* tag() const override { return TAG; }

    void setViewPosition(float x, float y) override;
    using FlatExpander::drawLine;
    void drawLine() override;

protected:
    FrameSetup frameSetup(bool readback) const override;
    void drawInput(unsigned char* input, void* readback) override;
    void fitQuad(float aspect) override;
    void udpateModelViewMatrix() override;

private:
    // The raw frame and the guide circle on the drawable.
    void drawAdjusted(unsigned char* input);
};

}  // namespace renderer
