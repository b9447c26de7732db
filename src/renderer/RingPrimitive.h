#pragma once
// The ring mesh: a cylinder of radius 1 around the y axis, X columns by Y rows, carrying an
// annular band of the fisheye circle once around (rim at the bottom edge). Positions (x, y, z)
// and texture coordinates (u, v, 0), built once in the constructor and handed to the expander.
// Thread rule: one thread at a time; built by the expander's thread.

#include <vector>

#include "renderer/BandPrimitive.h"

namespace renderer {

class RingPrimitive : public BandPrimitive {
public:
    static constexpr const char* TAG = "RingPrimitive";
    static constexpr float DEFAULT_IMG_ASPECT = 1.0f;
    static constexpr float CROP_HEIGHT = 0.8f;
    static constexpr int DEFAULT_X_NUM = 128;
    static constexpr int DEFAULT_Y_NUM = 32;
    static constexpr int DEFAULT_VIEW_RANGE = 360;

    RingPrimitive(const CGPoint* centre, float aspect, int columns, int rows, float viewRange,
                  float depression, float trimAngle, float calibX, float calibY, float calibScale);
    RingPrimitive(const CGPoint* centre, float aspect, float depression, float trimAngle,
                  float calibX, float calibY, float calibScale);
    RingPrimitive(const CGPoint* centre, float calibX, float calibY, float calibScale);


private:
    void createPolygonVertices(float depression, float trimAngle);

    float heightFactor_ = 2.0f;
};

}  // namespace renderer
