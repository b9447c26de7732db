#pragma once
// Base of every mesh: the image centre and the lens calibration that turn a mesh's texture
// coordinates into coordinates of the calibrated input (texture units, origin at the top-left of
// the frame, 0.5 the centre). The calibration offset is in texture units and the scale is the
// image-circle radius relative to the frame, both as set in the lens adjustment view.
// Thread rule: one thread at a time; the lens depression is the building thread's own.

#include "renderer/CGPoint.h"

namespace renderer {

class BasePrimitive {
public:
    static constexpr int FLOAT_SIZE_BYTES = 4;
    static constexpr int UV_DIMENSION_NUM = 2;
    static constexpr int TRIANGLE_VERT_NUM = 3;
    static constexpr int POLYGON_PER_SQUARE = 2;
    static constexpr int DIMENSION_NUM = 3;
    // Degrees; written by each expander as it is built and read by the meshes it builds then.
    // Per thread, so renderers on different threads never see each other's value.
    static thread_local float DEFAULT_DEPRESSION;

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
