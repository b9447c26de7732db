#pragma once
// Base of every mesh: the image centre and the lens calibration that turn a mesh's texture
// coordinates into coordinates of the calibrated input (texture units, origin at the top-left of
// the frame, 0.5 the centre). The calibration offset is in texture units and the scale is the
// image-circle radius relative to the frame, both as set in the lens adjustment view.
// Thread rule: one thread at a time. The lens depression is handed to each mesh by the expander
// that builds it, so renderers never see each other's value.

#include "renderer/CGPoint.h"

namespace renderer {

class BasePrimitive {
public:
    static constexpr int FLOAT_SIZE_BYTES = 4;
    static constexpr int UV_DIMENSION_NUM = 2;
    static constexpr int TRIANGLE_VERT_NUM = 3;
    static constexpr int POLYGON_PER_SQUARE = 2;
    static constexpr int DIMENSION_NUM = 3;
    // Degrees: the lens depression of an expander whose camera type is not 1 or 4.
    static constexpr float DEFAULT_DEPRESSION = 27.5f;

    BasePrimitive() = default;

    void SetCalib(float x, float y, float scale) {
        calibX_ = x;
        calibY_ = y;
        calibScale_ = scale;
    }
    CGPoint getCenter(const CGPoint* p) const { return p != nullptr ? *p : CGPoint{cx_, cy_}; }
    float CalcUVWithCalibX(float u) const { return (u - 0.5f) * calibScale_ + calibX_ + 0.5f; }
    float CalcUVWithCalibY(float v) const { return (v - 0.5f) * calibScale_ + calibY_ + 0.5f; }

protected:
    double cx_ = 0.5;
    double cy_ = 0.5;
    float calibX_ = 0.0f;
    float calibY_ = 0.0f;
    float calibScale_ = 1.0f;
};

}  // namespace renderer
