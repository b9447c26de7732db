#pragma once
// The single-lens equirectangular view with the lens model (expand mode 13): the fisheye of a
// lens looking sideways on a full 2:1 frame, the lens axis at the centre, with a stencil mask
// over what the lens cannot see. Pan, tilt and zoom leave the frame fixed; upside down turns it
// half round (the mask stays). The frame of passes is that of the band view of mode 12.
// Thread rule: as BaseExpander.

#include <memory>
#include <vector>

#include "renderer/EqExpander.h"

namespace renderer {

class Eq2Primitive;

class Eq2Expander : public EqExpander {
public:
    static constexpr const char* TAG = "Eq2Expander";

    Eq2Expander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                float aspect = DEFAULT_ASPECT);
    ~Eq2Expander() override;

    const char* tag() const override { return TAG; }

    // Builds the lens mesh and its mask from the store's calibration and this view's depression.
    void createVertices(ExpanderParam* param);
    int maskVertexCount() const { return maskCount_; }
    const std::vector<float>& maskPolygon() const { return maskPolygon_; }
    void setStencilEnable(bool enable);

protected:
    void updateModelViewMatrix() override;
    int viewportMode() const override { return 13; }
    void beforeMesh() override;
    void afterMesh() override { setStencilEnable(false); }
    void makeStencileBox();

private:
    std::unique_ptr<Eq2Primitive> mesh2_;
    int maskCount_ = 0;
    std::vector<float> maskPolygon_;
    std::vector<float> maskUv_;
};

}  // namespace renderer
