#pragma once
// The sphere of the equirectangular preview: a unit sphere seen from inside, one triangle strip
// of (2 X + 4) Y - 1 vertices over Y rows (latitude 90 at the top row's upper edge down to -90)
// and X + 1 columns (longitude 0, -360 / X, ... -360). A point at latitude lat and longitude lon
// (degrees) is (cos lat cos lon, sin lat, cos lat sin lon). Texture coordinates (u, v, 1): u the
// column index / X, v = (90 - lat) / 180, so v 0 is the panorama's top; a second set follows
// with v turned into 1 - v (for the read-back pass). Built once, at construction.
// Thread rule: one thread at a time.

#include <vector>

#include "renderer/BasePrimitive.h"

namespace renderer {

class VRPreviewPrimitive : public BasePrimitive {
public:
    static constexpr int DEFAULT_X_NUM = 256;
    static constexpr int DEFAULT_Y_NUM = 128;
    static constexpr float DEFAULT_VIEW_RANGE = 360.0f;
    static constexpr float DEFAULT_ASPECT = 1.0f;
    static constexpr float DEFAULT_CROP_HEIGHT = 1.0f;

    VRPreviewPrimitive(CGPoint centre, float aspect, float calibX, float calibY, float calibScale,
                       int columns = DEFAULT_X_NUM, int rows = DEFAULT_Y_NUM);
    virtual ~VRPreviewPrimitive() = default;

    int getPrimitiveNum() const { return primitiveNum_; }
    const float* getPolygonVertices() const { return vertices_.data(); }
    // Two sets of getPrimitiveNum() vertices: upright, then v turned over.
    const float* getUVVertices() const { return uvs_.data(); }
    // The arrays handed over to the expander that draws them.
    std::vector<float> takeVertices() { return std::move(vertices_); }
    std::vector<float> takeUVVertices() { return std::move(uvs_); }

private:
    int columns_;
    int rows_;
    float viewRange_ = DEFAULT_VIEW_RANGE;
    float cropHeight_ = DEFAULT_CROP_HEIGHT;
    int primitiveNum_;
    std::vector<float> vertices_;
    std::vector<float> uvs_;
};

}  // namespace renderer
