/*
 * Works out the texture corners of one polar grid cell on the fisheye circle. createTrapezoid lays
 * the cell out around the origin from two radii and half the strip's angle, then RotatePoint turns
 * each corner to the column's angle before it is moved to the centre. It reads only fields set at
 * construction, so the order of calls does not matter.
 */
#include "renderer/UvUtil.h"

#include <algorithm>
#include <cmath>

namespace renderer {

namespace {
constexpr double kDegToRad = M_PI / 180.0;
}

UvUtil::UvUtil(CGPoint centre, double stripWidth, float bandFraction, float depression,
               float trimAngle)
    : stripWidth_(stripWidth),
      centreX_(centre.x),
      centreY_(centre.y),
      bandFraction_(bandFraction),
      depression_(depression),
      trimAngle_(trimAngle) {}

void UvUtil::RotatePoint(double angle, double x, double y, double* outX, double* outY) {
    const double a = angle * kDegToRad;
    const double c = std::cos(a);
    const double s = std::sin(a);
    *outX = static_cast<double>(static_cast<float>(x * c - y * s));
    *outY = static_cast<double>(static_cast<float>(y * c + x * s));
}

UvUtil::Trapezoid UvUtil::createTrapezoid(int ring, int rings, double angle, float aspect) const {
    const int n = static_cast<int>(2000.0f / aspect);
    const int m = std::min(2000, n);
    const int half = m / 2;
    const float k = 0.98f - trimAngle_ / (depression_ + 90.0f);
    const double f = aspect == 1.0f ? 1.0 : 1.12;
    const double rim = half * f * static_cast<double>(k);
    // With aspect 1, no trim, a band fraction of 0.5 and 7 rings, rim is 980 and step 70, so ring
    // 0 spans radii 980 to 910 and ring 1 starts at 910.
    const double step = static_cast<double>(bandFraction_) * rim / rings;
    const double rOut = rim - ring * step;
    const double rIn = rOut - step;
    const double a = (90.0 - stripWidth_ / 2.0) * kDegToRad;
    const double c = std::cos(a);
    const double d = std::sin(a);
    const double corners[8] = {
        +c * rIn * aspect / 2000.0,  d * rIn / n,  -c * rIn * aspect / 2000.0,  d * rIn / n,
        -c * rOut * aspect / 2000.0, d * rOut / n, +c * rOut * aspect / 2000.0, d * rOut / n,
    };
    Trapezoid out{};
    for (int i = 0; i < 4; ++i) {
        double x = 0.0;
        double y = 0.0;
        RotatePoint(angle + 180.0, corners[2 * i], corners[2 * i + 1], &x, &y);
        // Both axes carry the aspect factor during the turn, so the cell keeps its shape; dividing
        // x afterwards returns it to texture units.
        out[2 * i] = centreX_ + x / aspect;
        out[2 * i + 1] = y + (1.0 - centreY_);
    }
    return out;
}

}  // namespace renderer
