#pragma once
// The half sphere of the side-by-side stereo view: one triangle strip of (2 (X / 2) + 4) Y - 1
// vertices over Y rows (latitude 90 down to -90) and X / 2 + 1 columns (longitude 0, -360 / X,
// ... -180). A point at latitude lat and longitude lon (degrees) is (cos lat cos lon, sin lat,
// cos lat sin lon). Texture coordinates (u, v, 1), v = (90 - lat) / 180, in four sets one after
// the other: the left eye (u = column / X, 0 to 0.5), the right eye (u + 0.5), then both with v
// turned into 1 - v (for the read-back pass). Built once, at construction.
// Thread rule: one thread at a time.

#include <vector>

#include "renderer/BasePrimitive.h"

namespace renderer {

class VR3DPrimitive : public BasePrimitive {
public:
    static constexpr int DEFAULT_X_NUM = 256;
    static constexpr int DEFAULT_Y_NUM = 128;
    static constexpr float DEFAULT_VIEW_RANGE = 360.0f;
    static constexpr float DEFAULT_ASPECT = 1.0f;
    static constexpr float DEFAULT_CROP_HEIGHT = 1.0f;

    VR3DPrimitive(CGPoint centre, float aspect, float calibX, float calibY, float calibScale,
                  int columns = DEFAULT_X_NUM, int rows = DEFAULT_Y_NUM);
    virtual ~VR3DPrimitive() = default;

    int getPrimitiveNum() const { return primitiveNum_; }
    const float* getPolygonVertices() const { return vertices_.data(); }
    // Four sets of getPrimitiveNum() vertices: left, right, left turned over, right turned over.
    const float* getUVVertices() const { return uvs_.data(); }
    std::vector<float> takeVertices() { return std::move(vertices_); }
    std::vector<float> takeUVVertices() { return std::move(uvs_); }

private:
    int columns_;
    int rows_;
    int primitiveNum_;
    std::vector<float> vertices_;
    std::vector<float> uvs_;
};

}  // namespace renderer
