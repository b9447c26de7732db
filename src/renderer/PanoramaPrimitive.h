#pragma once
// The panorama band mesh: a horizontal triangle strip of X columns by Y rows, four units wide
// (two full turns of the fisheye circle), whose rows show the rings of an annular band of the
// circle, the strip's bottom at the rim. Positions (x, y, 0) and texture coordinates (u, v, 0),
// both built once in the constructor and handed over to the expander.
// Thread rule: one thread at a time; built by the expander's thread.

#include <vector>

#include "renderer/BandPrimitive.h"

namespace renderer {

class PanoramaPrimitive : public BandPrimitive {
public:
    static constexpr const char* TAG = "PanoramaPrimitive";
    static constexpr float DEFAULT_ASPECT = 1.0f;
    static constexpr float DEFAULT_CROP_HEIGHT = 0.8f;
    static constexpr int DEFAULT_X_NUM = 128;
    static constexpr int DEFAULT_Y_NUM = 16;
    static constexpr int DEFAULT_VIEW_RANGE = 360;

    PanoramaPrimitive(const CGPoint* centre, float aspect, int columns, int rows, float viewRange,
                      float cropHeight, float depression, float trimAngle, float calibX,
                      float calibY, float calibScale);
    PanoramaPrimitive(const CGPoint* centre, float aspect, float depression, float trimAngle,
                      float calibX, float calibY, float calibScale);
    PanoramaPrimitive(const CGPoint* centre, float calibX, float calibY, float calibScale);
    PanoramaPrimitive(float calibX, float calibY, float calibScale);

    float getPolygonHeight() const;
};

}  // namespace renderer
