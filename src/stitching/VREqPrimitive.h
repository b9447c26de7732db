#pragma once
// Mesh of the up-and-down two-camera stitch: a band two turns wide (x from -1 to 3) whose height
// maps the angle from a lens axis linearly, from the fisheye rim on its lower edge (y = -1) to the
// lens axis on its upper edge (y = 1), with texture coordinates in the fisheye frame through the
// single-lens radial model; and a unit sphere (poles on y) with its texture coordinates for the
// stitched panorama. Third texture component on the band: 810 + (depression + 90) x radius.
// Thread rule: one thread at a time; built once, read afterwards.

#include <vector>

#include "renderer/BasePrimitive.h"

namespace stitching {

class VREqPrimitive : public renderer::BasePrimitive {
public:
    static constexpr int DEFAULT_X_NUM = 256;
    static constexpr int DEFAULT_Y_NUM = 128;
    static constexpr float DEFAULT_VIEW_RANGE = 360.0f;
    static constexpr float DEFAULT_CROP_HEIGHT = 1.0f;
    static constexpr float DEFAULT_ASPECT = 1.0f;
    static constexpr const char* TAG = "VREqPrimitive";

    // The aspect is accepted and not used; the calibration is kept but the band ignores it.
    VREqPrimitive(float aspect, float depressionDeg, float trimAngleDeg, float calibX, float calibY,
                  float calibScale);
    virtual ~VREqPrimitive() = default;

    const float* getPolygonVertices() const { return polygon_.data(); }
    const float* getUVVertices() const { return uv_.data(); }
    const float* getPolygonVerticesSphere() const { return sphere_.data(); }
    const float* getUVVerticesSphere() const { return sphereUv_.data(); }
    int getPrimitiveNum() const;
    float getPolygonWidth() const { return 4.0f; }
    float getPolygonHeight() const { return 2.0f; }

    // The unit sphere of the stitched panorama for a grid: positions and texture coordinates.
    static void buildSphere(int columns, int rows, std::vector<float>* positions,
                            std::vector<float>* uvs);

private:
    void createPolygonVertices(float depressionDeg, float trimAngleDeg);
    void createUvVertices(float depressionDeg);

    int columns_ = DEFAULT_X_NUM;
    int rows_ = DEFAULT_Y_NUM;
    double stripWidthDeg_ = 2.0 * 360.0 / DEFAULT_X_NUM;
    std::vector<float> polygon_;
    std::vector<float> uv_;
    std::vector<float> sphere_;
    std::vector<float> sphereUv_;
};

}  // namespace stitching
