#pragma once
// Expand modes 17 and 18: two square fisheye frames from single-lens cameras mounted back to
// back, lenses facing up (input buffer 0) and down (buffer 1), joined into one equirectangular
// panorama in the output texture. Lens 0 fills the panorama from its top row (its axis) down
// past the equator, lens 1 (half a turn about the view axis) from the bottom row up, blended over
// lens 0 in the overlap. With a read-back buffer the panorama is read back and shown flat;
// without one it is shown inside a sphere (perspective or little planet).
// Thread rule: one thread at a time (the host's lock); GL calls with the store's main context
// current and locked.

#include <cstdint>
#include <memory>

#include "stitching/RigExpander.h"
#include "stitching/VREqPrimitive.h"

namespace stitching {

class VREqExpander : public RigExpander {
public:
    static constexpr const char* TAG = "VREqExpander";
    static constexpr float DEFAULT_ASPECT = 1.0f;

    VREqExpander(renderer::BufferControl* buffers, renderer::ExpanderParam* param,
                 renderer::CGPoint centre, float aspect = DEFAULT_ASPECT);
    ~VREqExpander() override;

    const char* tag() const override { return TAG; }

    void createVertices();
    void setViewPosition(float x, float y) override;
    void setScale(float scale) override;

    // The two lenses' model-views for a lens depression, reverse flag, view scale and band
    // position: lens 0 with its axis on the top edge, lens 1 half a turn about z on the bottom.
    static void bandModelViews(float depressionDeg, bool reverse, float scale, float bandX,
                               float bandY, float* lens0, float* lens1);

protected:
    void drawLenses(const uint8_t* lens0, const uint8_t* lens1, void* readback) override;
    void updateModelViews() override;

private:
    void stitchFrame(const uint8_t* lens0, const uint8_t* lens1);
    void outputFrame(void* readback);
    void displayFrame(void* readback);

    float bandX_ = 0.0f;
    float bandY_ = 0.0f;
    float fieldOfView_ = 0.0f;
    std::unique_ptr<VREqPrimitive> mesh_;
    float secondModelView_[16];
};

}  // namespace stitching
