#pragma once
// Texture coordinates on the fisheye circle for the band meshes: one cell of a polar grid of
// rings (radial steps from the rim inwards) and columns (angular steps), returned as its four
// corners. Angles in degrees; coordinates in texture units before the texture matrix's flip.
// Thread rule: none needed, the object is immutable after construction.

#include <array>

#include "renderer/CGPoint.h"

namespace renderer {

class UvUtil {
public:
    // Four corners P0..P3 as (u, v) pairs: P0 and P1 on the inner radius, P2 and P3 on the outer.
    using Trapezoid = std::array<double, 8>;

    UvUtil(CGPoint centre, double stripWidth, float bandFraction, float depression,
           float trimAngle);
    virtual ~UvUtil() = default;

    Trapezoid createTrapezoid(int ring, int rings, double angle, float aspect) const;
    static void RotatePoint(double angle, double x, double y, double* outX, double* outY);

    double stripWidth() const { return stripWidth_; }

private:
    double stripWidth_;
    double centreX_;
    double centreY_;
    float bandFraction_;
    float depression_;
    float trimAngle_;
};

}  // namespace renderer
