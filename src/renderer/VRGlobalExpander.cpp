#include "renderer/VRGlobalExpander.h"

#include "platform/GlContext.h"
#include "renderer/GlUtils.h"

namespace renderer {

void VRGlobalExpander::drawFrame(int index, void* readback, void*, void*) {
    withMainContext([&](platform::GlContext* context) {
        if (index == -1) {
            drawFrameClear(context);
        } else if (index >= 0) {
            pictureFlag_ = true;
            setViewPosition(0, 0);
            if (readback != nullptr) {
                param_->SetUsingFBO(true);
            }
            SetViewPort(16, 0, 0);
            unsigned char* first = nullptr;
            GetPixelBuffer(0, &first);
            GetPixelBuffer(1, &second_);
            FrontExpander::drawFrame(first, readback);
            second_ = nullptr;
            if (!buffers_->getViewFlg()) {
                context->present();
            }
        }
    });
}

void VRGlobalExpander::uploadInput(unsigned char* input) {
    buffers_->getRGBTexture(input, second_, GetInputWidth(), GetInputHeight());
}

}  // namespace renderer
