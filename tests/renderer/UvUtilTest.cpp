/*
 * Checks the texture cells UvUtil cuts from a fisheye circle centred at (0.5, 0.5). Two helpers
 * turn a cell corner back into a radius and an angle, which the tests compare with values worked
 * out by hand. Corner 0 lies on the inner edge, 2 and 3 on the outer one; 0 and 3 share the
 * starting angle, 1 and 2 the ending angle.
 */
#include "renderer/UvUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace renderer {
namespace {

double radiusOf(const UvUtil::Trapezoid& t, int corner) {
    return std::hypot(t[2 * corner] - 0.5, t[2 * corner + 1] - 0.5);
}

// atan2 answers between -180 and 180, so negative angles move up one turn to be comparable with
// the 0 to 360 values the tests expect.
double angleOf(const UvUtil::Trapezoid& t, int corner) {
    double a = std::atan2(t[2 * corner + 1] - 0.5, t[2 * corner] - 0.5) * 180.0 / M_PI;
    return a < 0 ? a + 360.0 : a;
}

TEST(UvUtil, RingRadiiFromTheRimInwards) {
    const UvUtil uv(CGPoint{0.5, 0.5}, 5.625, 0.8f, 27.5f, 0.0f);
    const auto first = uv.createTrapezoid(0, 16, 0.0, 1.0f);
    EXPECT_NEAR(radiusOf(first, 3), 0.49, 1e-6) << "outer corner of ring 0 on the rim";
    EXPECT_NEAR(radiusOf(first, 2), 0.49, 1e-6);
    // One ring of 16 inwards takes a sixteenth of the 0.8 band: 0.49 * (1 - 0.8 / 16) = 0.4655.
    // After all sixteen it is 0.49 * (1 - 0.8) = 0.098.
    EXPECT_NEAR(radiusOf(first, 0), 0.4655, 1e-6) << "inner radius 931 / 2000";
    const auto last = uv.createTrapezoid(15, 16, 0.0, 1.0f);
    EXPECT_NEAR(radiusOf(last, 0), 0.098, 1e-6) << "band ends at R (1 - t)";
}

TEST(UvUtil, ColumnAnglesAndSharedEdges) {
    const double w = 5.625;
    const UvUtil uv(CGPoint{0.5, 0.5}, w, 0.8f, 17.0f, 0.0f);
    for (double angle : {0.0, 33.0, 720.0}) {
        SCOPED_TRACE(angle);
        const auto cell = uv.createTrapezoid(3, 16, angle, 1.0f);
        // Angle 0 gives 267.1875 to 272.8125, and 720 must fold back to the same pair.
        const double p0 = std::fmod(angle + 270.0 - w / 2.0, 360.0);
        const double p1 = std::fmod(angle + 270.0 + w / 2.0, 360.0);
        EXPECT_NEAR(angleOf(cell, 0), p0, 1e-4);
        EXPECT_NEAR(angleOf(cell, 3), p0, 1e-4);
        EXPECT_NEAR(angleOf(cell, 1), p1, 1e-4);
        EXPECT_NEAR(angleOf(cell, 2), p1, 1e-4);
        const auto next = uv.createTrapezoid(3, 16, angle + w, 1.0f);
        EXPECT_NEAR(cell[2], next[0], 1e-6) << "P1 of one column is P0 of the next";
        EXPECT_NEAR(cell[3], next[1], 1e-6);
    }
    const auto a0 = uv.createTrapezoid(2, 16, 0.0, 1.0f);
    const auto a360 = uv.createTrapezoid(2, 16, 360.0, 1.0f);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(a0[i], a360[i], 1e-6);
    }
}

TEST(UvUtil, ZeroWidthColumnAtNinetyLiesAlongPlusU) {
    const UvUtil uv(CGPoint{0.5, 0.5}, 0.0, 0.8f, 27.5f, 0.0f);
    // 90 + 270 is a full turn, so the cell collapses onto the +u axis.
    const auto cell = uv.createTrapezoid(0, 16, 90.0, 1.0f);
    for (int c = 0; c < 4; ++c) {
        EXPECT_GT(cell[2 * c], 0.5);
        EXPECT_NEAR(cell[2 * c + 1], 0.5, 1e-6);
    }
    double x = 0;
    double y = 0;
    UvUtil::RotatePoint(90.0, 1.0, 0.0, &x, &y);
    EXPECT_NEAR(x, 0.0, 1e-7);
    EXPECT_NEAR(y, 1.0, 1e-7);
}

}  // namespace
}  // namespace renderer
