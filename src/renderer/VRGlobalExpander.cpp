/*
 * Draws inputs 0 and 1 together by uploading both as one texture.
 */
#include "renderer/VRGlobalExpander.h"

namespace renderer {

BaseExpander::FrameSetup VRGlobalExpander::frameSetup(bool readback) const {
    FrameSetup setup;
    setup.outputTarget = readback;
    setup.viewportMode = 16;
    return setup;
}

// Every index draws inputs 0 and 1.
void VRGlobalExpander::drawInput(unsigned char*, void* readback) {
    unsigned char* first = nullptr;
    GetPixelBuffer(0, &first);
    // uploadInput takes the second frame from this field, so it is filled before drawFrame and
    // cleared once the draw is over.
    GetPixelBuffer(1, &second_);
    drawFrame(first, readback);
    second_ = nullptr;
}

void VRGlobalExpander::uploadInput(unsigned char* input) {
    buffers_->getRGBTexture(input, second_, GetInputWidth(), GetInputHeight());
}

}  // namespace renderer
