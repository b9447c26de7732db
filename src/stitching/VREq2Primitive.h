#pragma once
// Mesh of the front-and-back two-camera stitch: a grid over the whole equirectangular frame
// (x, y from -1 to 1; longitude -180..180, latitude -90..90) whose texture coordinates place each
// vertex in the fisheye frame of a lens looking at longitude 0, through the single-lens radial
// model and the store's lens calibration; the third component is 810 + the vertex's angle from
// the lens axis in degrees. Also the sphere of the stitched panorama.
// Thread rule: one thread at a time; built once, read afterwards.

#include <vector>

#include "renderer/BasePrimitive.h"

namespace renderer {
class ExpanderParam;
}

namespace stitching {

class VREq2Primitive : public renderer::BasePrimitive {
public:
    static constexpr int DEFAULT_X_NUM = 128;
    static constexpr int DEFAULT_Y_NUM = 128;
    static constexpr float DEFAULT_VIEW_RANGE = 360.0f;
    static constexpr float DEFAULT_CROP_HEIGHT = 1.0f;
    static constexpr float DEFAULT_ASPECT = 1.0f;
    static constexpr const char* TAG = "VREq2Primitive";

    // The lens sees depressionDeg below its horizon (its angle is depression + 90 degrees).
    VREq2Primitive(renderer::ExpanderParam* param, float depressionDeg);
    VREq2Primitive(int columns, int rows, renderer::ExpanderParam* param, float depressionDeg);
    virtual ~VREq2Primitive() = default;

    const float* getPolygonVertices() const { return polygon_.data(); }
    const float* getUVVertices() const { return uv_.data(); }
    const float* getPolygonVerticesSphere() const { return sphere_.data(); }
    const float* getUVVerticesSphere() const { return sphereUv_.data(); }
    int getPrimitiveNum() const;
    float getPolygonWidth() const { return 2.0f; }
    float getPolygonHeight() const { return 2.0f; }

    // Position in the fisheye circle for a direction (radians); answers the radius. The angle out
    // is the angle from the lens axis in degrees.
    float calcPos(float lon, float lat, float* x, float* y, float* angleDeg) const;

private:
    void createPolygonVertices();
    void createUvVertices();

    int columns_;
    int rows_;
    float depressionDeg_;
    float lensAngleDeg_;
    renderer::ExpanderParam* param_;
    std::vector<float> polygon_;
    std::vector<float> uv_;
    std::vector<float> sphere_;
    std::vector<float> sphereUv_;
};

}  // namespace stitching
