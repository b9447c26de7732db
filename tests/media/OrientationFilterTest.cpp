/*
 * Checks OrientationFilter, which estimates a camera's orientation from gyroscope and
 * accelerometer readings, and the quaternion helpers it offers. Quaternions are stored x, y, z, w,
 * and (0, -1, 0) is the reading of a level camera. The convergence tests set frequency and
 * variant, call resetDegreeData, take a starting orientation from calcAngleFromACC and then feed
 * calcAngle one reading at a time. Results come back through getRotateQuaternionAndShift, where
 * either pointer may be null.
 */
#include "media/OrientationFilter.h"

#include <cmath>

#include <gtest/gtest.h>

namespace media {
namespace {

using Quat = OrientationFilter::Quat;

// Compares components, not rotations: q and -q describe the same turn but fail here, so the
// expected sign matters.
void expectQuat(const Quat& actual, const Quat& expected, float tolerance = 1e-6f) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
    }
}

Quat output(const OrientationFilter& filter) {
    Quat q;
    filter.getRotateQuaternionAndShift(q.data(), nullptr);
    return q;
}

TEST(OrientationFilterTest, InitialisesFromGravityAlone) {
    const float r = 1.0f / std::sqrt(2.0f);
    const struct {
        float ax, ay, az;
        Quat expected;
    } kCases[] = {
        {0, -1, 0, {0, 0, 0, 1}},
        {0, -2.5f, 0, {0, 0, 0, 1}},
        {1, 0, 0, {0, 0, r, r}},
        {0, 1, 0, {0, 0, -1, -4.371139e-8f}},
        {0, 0, 0, {0, 0, 0, 1}},  // no direction: identity
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.ax << "," << c.ay << "," << c.az);
        OrientationFilter filter;
        // Only the direction of the reading counts: a length of 2.5 gives the same identity as 1.
        // The zero vector has no direction to normalise and must not yield NaN.
        filter.calcAngleFromACC(c.ax, c.ay, c.az);
        const Quat q = output(filter);
        expectQuat(q, c.expected);
        // Within the tolerance above, -4.371139e-8 could not be told from 0, so w is compared
        // exactly as well.
        EXPECT_EQ(q[3], c.expected[3]);  // the half-turn w is the exact single-precision value
        float shift[3] = {9, 9, 9};
        filter.getRotateQuaternionAndShift(nullptr, shift);
        EXPECT_EQ(shift[0], 0);
        EXPECT_EQ(shift[1], 0);
        EXPECT_EQ(shift[2], 0);
    }
}

TEST(OrientationFilterTest, SlerpOfEqualOrOppositeQuaternionsGivesTheFirst) {
    // The squares 0.01 + 0.04 + 0.09 sum to 0.14, so this w gives the quaternion unit length.
    const Quat q{0.1f, 0.2f, 0.3f, std::sqrt(1 - 0.14f)};
    const Quat minus{-q[0], -q[1], -q[2], -q[3]};
    for (float t : {0.0f, 0.3f, 0.95f, 1.0f}) {
        SCOPED_TRACE(t);
        expectQuat(OrientationFilter::quaternionSlerp(q, q, t), q);
        // q and minus are the same rotation with a dot product of -1. The result stays at q even
        // for t = 1, where plain interpolation would end at minus.
        expectQuat(OrientationFilter::quaternionSlerp(q, minus, t), q);
    }
}

TEST(OrientationFilterTest, QuaternionOperationsKnownAnswers) {
    const float r = 1.0f / std::sqrt(2.0f);
    // A quarter turn about z taken twice is a half turn about z.
    expectQuat(OrientationFilter::multiplQuaternion({0, 0, r, r}, {0, 0, r, r}), {0, 0, 1, 0});
    // 90 degrees about x alone.
    expectQuat(OrientationFilter::eulerToQuaternion({0, 0, 0, 1}, 90, 0, 0), {r, 0, 0, r}, 1e-6f);
    // Turning (1, 0, 0) back by the quarter turn about z that takes down to +x gives down.
    const auto v = OrientationFilter::getVecByQuaternion({1, 0, 0}, {0, 0, r, r});
    EXPECT_NEAR(v[0], 0, 1e-6);
    EXPECT_NEAR(v[1], -1, 1e-6);
    EXPECT_NEAR(v[2], 0, 1e-6);
    // Nearly opposite vectors whose first axis choice degenerates use (0, 0, 1) x u.
    const Quat flip = OrientationFilter::getTwoVectorToQuaternion({1, 0, 0}, {-1, 0, 0});
    expectQuat(flip, {0, 1, 0, -4.371139e-8f});
}

TEST(OrientationFilterTest, ReadingsOfLength0Point9Or1Point1AreOutOfRange) {
    // Both limits are themselves excluded, so a reading of exactly either length must change
    // neither gravity nor the accelerometer's quaternion.
    for (float n : {0.9f, 1.1f}) {
        SCOPED_TRACE(n);
        OrientationFilter filter;
        // Starts a quarter turn away from level, so taking in the level reading that follows would
        // show in accQuat.
        filter.calcAngleFromACC(1, 0, 0);
        const Quat before = output(filter);
        filter.calcAngle(0, 0, 0, 0, -n, 0);
        EXPECT_EQ(filter.gravity()[1], -1.0f);  // unchanged
        expectQuat(filter.accQuat(), before);
    }
}

TEST(OrientationFilterTest, SteadyLevelCameraStaysAtIdentityInBothVariants) {
    for (int variant : {0, 1}) {
        SCOPED_TRACE(variant);
        OrientationFilter filter;
        filter.setFrequency(600);
        filter.setAlgoVersion(variant);
        filter.resetDegreeData();
        // Starts on the same gravity that the loop feeds, so any movement away from the identity
        // is drift made by the filter itself.
        filter.calcAngleFromACC(0, -1, 0);
        for (int i = 0; i < 200; ++i) {
            filter.calcAngle(0, 0, 0, 0, -1, 0);
        }
        float q[4];
        float shift[3];
        filter.getRotateQuaternionAndShift(q, shift);
        expectQuat({q[0], q[1], q[2], q[3]}, {0, 0, 0, 1});
        EXPECT_EQ(shift[0], 0);
        EXPECT_NEAR(shift[1], 0, 1e-7);
        EXPECT_EQ(shift[2], 0);
    }
}

TEST(OrientationFilterTest, ShiftFollowsOnlyTheVerticalAndConverges) {
    OrientationFilter filter;
    filter.setFrequency(30);
    filter.setAlgoVersion(0);
    filter.resetDegreeData();
    filter.calcAngleFromACC(0, -1, 0);
    float shift[3];
    for (int i = 0; i < 50; ++i) {
        // The bump alternates in sign and keeps the reading's length between about 0.95 and 1.05,
        // inside the accepted range, so the accelerometer keeps taking part.
        const float bump = (i % 2 == 0) ? 0.05f : -0.05f;
        filter.calcAngle(3, -2, 1, 0.02f, -1 + bump, 0.01f);
        filter.getRotateQuaternionAndShift(nullptr, shift);
        EXPECT_EQ(shift[0], 0);
        EXPECT_EQ(shift[2], 0);
        EXPECT_TRUE(std::isfinite(shift[1]));
    }
    EXPECT_NE(shift[1], 0);
}

TEST(OrientationFilterTest, TiltedCameraConvergesToItsGravity) {
    // A camera at rest tilted 30 degrees about z: the output turns down onto the reading.
    const float angle = 30.0f * 3.14159265f / 180.0f;
    const float ax = std::sin(angle);
    const float ay = -std::cos(angle);
    for (int variant : {0, 1}) {
        SCOPED_TRACE(variant);
        OrientationFilter filter;
        filter.setFrequency(30);
        filter.setAlgoVersion(variant);
        filter.resetDegreeData();
        // Starts level, not tilted. The loop feeds zero rotation rates, so the accelerometer alone
        // has to bring the output round.
        filter.calcAngleFromACC(0, -1, 0);
        // 300 steps at 30 per second are ten seconds, and the 0.02 tolerance allows for roughly
        // one degree of remaining tilt.
        for (int i = 0; i < 300; ++i) {
            filter.calcAngle(0, 0, 0, ax, ay, 0);
        }
        const Quat q = output(filter);
        // Turning the tilted reading back by the result must give (0, -1); this tests the tilt and
        // leaves a turn about the vertical unchecked.
        const auto down = OrientationFilter::getVecByQuaternion({ax, ay, 0}, q);
        EXPECT_NEAR(down[0], 0, 0.02);
        EXPECT_NEAR(down[1], -1, 0.02);
    }
}

}  // namespace
}  // namespace media
