#pragma once
// Base of the sphere meshes (VRPreviewPrimitive, VR3DPrimitive): one triangle strip of
// (2 D + 4) Y - 1 vertices over Y rows (latitude 90 down to -90) and the columns 0 to D of X
// (longitude 0, -360 / X, ... -360 D / X), the rows joined by repeated vertices. A point at
// latitude lat and longitude lon (degrees) is (cos lat cos lon, sin lat, cos lat sin lon); its
// lookup is (column / X, (90 - lat) / 180, 1). The derived mesh lays out its sets of texture
// coordinates from the lookups. Built once, at construction. Thread rule: one thread at a time.

#include <vector>

#include "renderer/BasePrimitive.h"

namespace renderer {

class SpherePrimitive : public BasePrimitive {
public:
    static constexpr int DEFAULT_X_NUM = 256;
    static constexpr int DEFAULT_Y_NUM = 128;
    static constexpr float DEFAULT_VIEW_RANGE = 360.0f;
    static constexpr float DEFAULT_ASPECT = 1.0f;
    static constexpr float DEFAULT_CROP_HEIGHT = 1.0f;

    virtual ~SpherePrimitive() = default;

    int getPrimitiveNum() const { return primitiveNum_; }
    const float* getPolygonVertices() const { return vertices_.data(); }
    const float* getUVVertices() const { return uvs_.data(); }
    // The arrays handed over to the expander that draws them.
    std::vector<float> takeVertices() { return std::move(vertices_); }
    std::vector<float> takeUVVertices() { return std::move(uvs_); }

protected:
    // columns and rows at least 1; drawnColumns the D above.
    SpherePrimitive(CGPoint centre, float calibX, float calibY, float calibScale, int columns,
                    int rows, int drawnColumns);
    // Appends one set of texture coordinates: the lookups shifted by shift in u and, turned, with
    // v turned into 1 - v.
    void appendUvSet(float shift, bool turned);

    int columns_;
    int rows_;
    int primitiveNum_;
    std::vector<float> vertices_;
    std::vector<float> uvs_;

private:
    std::vector<float> lookups_;
};

}  // namespace renderer
