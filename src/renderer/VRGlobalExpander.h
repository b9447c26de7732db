#pragma once
// The two-input front view (expand mode 16): the frames of inputs 0 and 1 side by side in one
// texture twice as wide, drawn as the front view draws one frame. Its zoom never changes by
// gesture. Thread rule: as BaseExpander.

#include "renderer/FrontExpander.h"

namespace renderer {

class VRGlobalExpander : public FrontExpander {
public:
    static constexpr const char* TAG = "VRGlobalExpander";

    VRGlobalExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre, float, bool)
        : FrontExpander(buffers, param, centre) {}
    ~VRGlobalExpander() override = default;

    const char* tag() const override { return TAG; }

protected:
    FrameSetup frameSetup(bool readback) const override;
    void drawInput(unsigned char* input, void* readback) override;
    void uploadInput(unsigned char* input) override;

private:
    unsigned char* second_ = nullptr;  // input 1 during a draw
};

}  // namespace renderer
