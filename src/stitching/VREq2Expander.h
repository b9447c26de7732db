#pragma once
// Expand modes 19 and 20: two square fisheye frames from single-lens cameras mounted back to
// back with horizontal axes, lens 0 (input buffer 0) looking at the panorama's centre and lens 1
// (buffer 1) at its edges. Lens 1 is drawn over the whole frame, copied with its halves
// exchanged into the panorama texture, and lens 0 is blended over it there. The panorama is read
// back when asked and shown flat (with a read-back buffer) or inside a sphere.
// The panorama texture is kept from frame to frame; the output framebuffer gets texture 1 back
// at the end of every frame.
// Thread rule: one thread at a time (the host's lock); GL calls with the store's main context
// current and locked; destroy with that context current.

#include <cstdint>
#include <memory>

#include "platform/GlObjects.h"
#include "stitching/RigExpander.h"
#include "stitching/VREq2Primitive.h"

namespace stitching {

class VREq2Expander : public RigExpander {
public:
    static constexpr const char* TAG = "VREq2Expander";
    static constexpr float DEFAULT_ASPECT = 1.0f;

    VREq2Expander(renderer::BufferControl* buffers, renderer::ExpanderParam* param,
                  renderer::CGPoint centre, float aspect = DEFAULT_ASPECT);
    ~VREq2Expander() override;

    const char* tag() const override { return TAG; }

    void createVertices(renderer::ExpanderParam* param);
    void setViewPosition(float x, float y) override;
    void setScale(float scale) override;

    uint32_t panoramaTexture() const { return panorama_.get(); }

protected:
    void drawLenses(const uint8_t* lens0, const uint8_t* lens1, void* readback) override;
    void updateModelViews() override;

private:
    void preparePanorama(int width, int height);

    std::unique_ptr<VREq2Primitive> mesh_;
    platform::GlTexture panorama_;  // T: the stitched panorama
    int panoramaWidth_ = 0;
    int panoramaHeight_ = 0;
};

}  // namespace stitching
