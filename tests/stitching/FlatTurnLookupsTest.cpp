#include "stitching/FlatTurnLookups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "renderer/ZUBMatrix.h"

namespace stitching {
namespace {

// The turned flat picture's lookups, row by row as the CPU stitch takes them, against the same
// turn in double precision, across the wrap of the longitude (one picture edge meets the other)
// and apart from the two poles' rows, where the longitude of a texel's neighbours spans the
// whole picture. The lookups take the shader's arc functions, so the passes' picture is theirs:
// the longitude within 1/64 texel (the filter's step is 1/256), the latitude within the arc
// sine's own error (under 3.9e-4 radians, 0.48 texel at 3840 rows).
TEST(FlatTurnLookups, FollowsTheExactTurnAcrossTheWrapAndNearThePoles) {
    const struct {
        const char* name;
        float angleDeg;
        float axis[3];
        int width;
    } kCases[] = {
        {"30 degrees about x", 30, {1, 0, 0}, 1920},
        {"oblique", 25, {0.4f, 0.7f, -0.3f}, 3840},
        {"a pole's image inside the picture", 80, {0.2f, 0.1f, 1}, 1920},
        {"two degrees", 2, {1, 0, 0.5f}, 3840},
        {"the seam to the middle", 170, {0.05f, 1, 0}, 7680},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        float m[16];
        renderer::ZUBMatrix::setIdentityM(m, 0);
        renderer::ZUBMatrix::rotateM(m, 0, c.angleDeg, c.axis[0], c.axis[1], c.axis[2]);
        FlatTurnLookups turn;
        const int w = c.width;
        const int h = w / 2;
        turn.prepare(w, h, m);
        std::vector<StitchRemap::Lookup> lens0(static_cast<size_t>(w));
        std::vector<StitchRemap::Lookup> lens1(static_cast<size_t>(w));
        double worstX = 0.0;
        double worstY = 0.0;
        std::string whereX;
        std::string whereY;
        for (int y = 0; y < h; y += 7) {
            turn.row(y, lens0.data(), lens1.data());
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(lens0[x].alpha, 0);
                ASSERT_EQ(lens1[x].alpha, 255);
                double sx = 0.0;
                double sy = 0.0;
                turn.exact(x, y, &sx, &sy);
                // Within a texel of either pole row the longitude is anything.
                if (sy < 1.0 || sy > h - 2.0) {
                    continue;
                }
                double dx = std::fabs(lens1[x].x / 256.0 - sx);
                dx = std::min(dx, std::fabs(dx - w));  // across the wrap
                const double dy = std::fabs(lens1[x].y / 256.0 - sy);
                if (dx > worstX) {
                    worstX = dx;
                    whereX = std::to_string(x) + ", " + std::to_string(y);
                }
                if (dy > worstY) {
                    worstY = dy;
                    whereY = std::to_string(x) + ", " + std::to_string(y);
                }
            }
        }
        EXPECT_LT(worstX, 1.0 / 64.0) << "at " << whereX;
        EXPECT_LT(worstY, 3.9e-4 * h / 3.141592653589793 + 1.0 / 64.0) << "at " << whereY;
    }
}

}  // namespace
}  // namespace stitching
