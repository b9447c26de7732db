#include "renderer/ThrowOutExpander.h"

#include "renderer/ZUBMatrix.h"

namespace renderer {

ThrowOutExpander::ThrowOutExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                                   float aspect)
    : PanelExpander(buffers, param, centre, aspect) {
    // The pane matrices depend on the overrides, which the base constructor could not reach.
    updateModelViewMatrix();
}

float ThrowOutExpander::paneTranslation(int pane, float k) const {
    return pane == 0 ? pan_ / 180.0f - 3.0f + 1.0f / (2.0f * k)
                     : pan_ / 180.0f - 1.0f - 1.0f / (2.0f * k);
}

void ThrowOutExpander::applyHalfTurn(float* m) const {
    ZUBMatrix::rotateM(m, 0, 180.0f, 1, 0, 0);
    ZUBMatrix::rotateM(m, 0, 180.0f, 0, 1, 0);
}

}  // namespace renderer
