#pragma once
// The single-lens equirectangular mesh with the lens model: a full 2:1 frame (longitude across,
// latitude along the height, lens axis at the centre) whose vertices are placed in the fisheye
// through the single-lens radial model, and the mask fan that covers what the lens cannot see.
// Angles in radians unless named degrees. Thread rule: one thread at a time; built by the
// expander's thread (the radial model reads that thread's lens depression).

#include <vector>

#include "renderer/BandPrimitive.h"

namespace renderer {

class ExpanderParam;

class Eq2Primitive : public BandPrimitive {
public:
    static constexpr const char* TAG = "Eq2Primitive";
    static constexpr float DEFAULT_ASPECT = 1.0f;
    static constexpr float DEFAULT_CROP_HEIGHT = 1.0f;
    static constexpr int DEFAULT_X_NUM = 128;
    static constexpr int DEFAULT_Y_NUM = 32;
    static constexpr int DEFAULT_VIEW_RANGE = 360;
    static constexpr int MASK_ROWS = 64;

    Eq2Primitive(const CGPoint* centre, float aspect, int columns, int rows, float viewRange,
                 float cropHeight, float depression, float trimAngle, float calibX, float calibY,
                 float calibScale, const ExpanderParam* param);
    Eq2Primitive(const CGPoint* centre, float aspect, float depression, float trimAngle,
                 float calibX, float calibY, float calibScale, const ExpanderParam* param);

    float getPolygonWidth() const { return 2.0f; }
    float getPolygonHeight() const { return 2.0f; }

    // Image radius (0..1) of the direction at (longitude, latitude); writes its position in
    // the circle when given. c is depression + 90 in degrees; theta, when given, receives the
    // direction's angle from the lens axis in degrees.
    float calcPos(double longitude, double latitude, float* x, float* y, float c,
                  double* theta = nullptr) const;
    // The mask fan (positions and zero texture coordinates); answers its vertex count.
    int createMask(std::vector<float>* polygon, std::vector<float>* uv, float depression,
                   float trimAngle) const;

private:
    void createUvVertices(float depression);

    const ExpanderParam* param_;  // not owned; read for the view mode
};

}  // namespace renderer
