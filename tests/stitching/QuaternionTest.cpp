/*
 * Checks the quaternion arithmetic against rotation matrices written out by hand. The helpers
 * build the inputs, each result is turned into a column-major 4 x 4 array, and its rotation, zero
 * translation and bottom row are compared. Comparing matrices lets q and -q, which are the same
 * rotation, pass as equal.
 */
#include "stitching/Quaternion.h"

#include <cmath>

#include <gtest/gtest.h>

#include "stitching/RotationReference.h"

namespace stitching {
namespace {

// The half angle goes into the sine and cosine: 90 degrees about z gives about (0, 0, 0.707,
// 0.707). The axis must have unit length.
Quaternion about(float x, float y, float z, double deg) {
    const auto h = static_cast<float>(testing::rad(deg) / 2);
    return {x * std::sin(h), y * std::sin(h), z * std::sin(h), std::cos(h)};
}

Quaternion negated(const Quaternion& q) {
    return {-q.x, -q.y, -q.z, -q.w};
}

TEST(Quaternion, ProductAppliesTheRightOperandFirst) {
    float m[16];
    (about(0, 1, 0, 40) * about(1, 0, 0, -30)).toMatrix(m);
    testing::expectMatrix(m, testing::Ry(40) * testing::Rx(-30), 1e-6);
}

TEST(Quaternion, SlerpFollowsTheShorterArc) {
    const struct {
        const char* name;
        Quaternion a, b;
        float t;
        testing::Mat3 want;
    } kCases[] = {
        {"halfway", Quaternion::identity(), about(0, 0, 1, 90), 0.5f, testing::Rz(45)},
        {"start", about(1, 0, 0, 10), about(1, 0, 0, 50), 0.0f, testing::Rx(10)},
        {"end", about(1, 0, 0, 10), about(1, 0, 0, 50), 1.0f, testing::Rx(50)},
        // The same end rotation written with the opposite sign.
        {"negated end", Quaternion::identity(), negated(about(0, 1, 0, 60)), 0.5f, testing::Ry(30)},
        {"nearly equal", about(1, 0, 0, 20), about(1, 0, 0, 20.001), 0.5f, testing::Rx(20.0005)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        float m[16];
        Quaternion::slerp(c.a, c.b, c.t).toMatrix(m);
        testing::expectMatrix(m, c.want, 1e-5);
        EXPECT_NEAR(Quaternion::slerp(c.a, c.b, c.t).length(), 1.0f, 1e-6);
    }
}

TEST(Quaternion, NormalisingKeepsZeroAtZero) {
    // Dividing by a zero length would give NaN, which fails this exact comparison.
    EXPECT_EQ(Quaternion({0, 0, 0, 0}).normalized().length(), 0.0f);
    EXPECT_FLOAT_EQ(Quaternion({0, 0, 0, 2}).normalized().w, 1.0f);
}

}  // namespace
}  // namespace stitching
