#pragma once
// The single-lens equirectangular band mesh: a flat strip four units wide (two full turns) of
// columns by rings over the fisheye circle, the bottom row at the rim and the top row at the
// centre, the radius falling linearly with the row. Positions (x, y, 0), texture coordinates
// (u, v, 0), built once and handed over to the expander.
// Thread rule: one thread at a time; built by the expander's thread.

#include <vector>

#include "renderer/BandPrimitive.h"

namespace renderer {

class EqPrimitive : public BandPrimitive {
public:
    static constexpr const char* TAG = "EqPrimitive";
    static constexpr float DEFAULT_ASPECT = 1.0f;
    static constexpr float DEFAULT_CROP_HEIGHT = 1.0f;
    static constexpr int DEFAULT_X_NUM = 128;
    static constexpr int DEFAULT_Y_NUM = 16;
    static constexpr int DEFAULT_VIEW_RANGE = 360;

    EqPrimitive(const CGPoint* centre, float aspect, int columns, int rings, float viewRange,
                float cropHeight, float depression, float trimAngle, float calibX, float calibY,
                float calibScale);
    EqPrimitive(const CGPoint* centre, float aspect, float depression, float trimAngle,
                float calibX, float calibY, float calibScale);
    EqPrimitive(const CGPoint* centre, float calibX, float calibY, float calibScale);

    // The arrays are moved out to their new owner; a second call answers empty arrays.
    std::vector<float> getPolygonVertices() { return std::move(vertices_); }
    std::vector<float> getUVVertices() { return std::move(uvs_); }
    float getPolygonWidth() const { return 4.0f; }
    float getPolygonHeight() const {
        return static_cast<float>(cropHeight_ * (2.0 / 3.14159265358979323846));
    }
};

}  // namespace renderer
