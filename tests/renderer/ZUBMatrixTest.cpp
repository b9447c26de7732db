/*
 * Checks the column-major 4 x 4 matrix functions of ZUBMatrix and the scalar helpers of ZUBMath.
 * Matrices are tested either by sending a point through apply() or by comparing single elements
 * with hand-worked values. The tests also pin down less obvious rules that callers can rely on:
 * results may overwrite an operand, a zero axis is ignored, and offsets have no effect.
 */
#include "renderer/ZUBMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "renderer/ZUBMath.h"

namespace renderer {
namespace {

// Treats (x, y, z) as a point with w = 1, so the translation in elements 12 to 14 counts. There is
// no division by w.
void apply(const float* m, float x, float y, float z, float out[4]) {
    for (int r = 0; r < 4; ++r) {
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
    }
}

TEST(ZUBMatrix, TextureStartMatrixFlipsT) {
    float m[16];
    ZUBMatrix::setIdentityMST(m, 0);
    float out[4];
    apply(m, 0, 0, 0, out);
    EXPECT_FLOAT_EQ(out[0], 0);
    EXPECT_FLOAT_EQ(out[1], 1);
    apply(m, 1, 1, 0, out);
    EXPECT_FLOAT_EQ(out[0], 1);
    EXPECT_FLOAT_EQ(out[1], 0);
}

TEST(ZUBMatrix, MultiplyMayWriteIntoEitherOperand) {
    float a[16];
    float b[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = static_cast<float>(i + 1);
        b[i] = static_cast<float>((i * 7) % 5 - 2);
    }
    float separate[16];
    ZUBMatrix::multiplyMM(separate, 0, a, 0, b, 0);
    // Column 0 of the product is a applied to column 0 of b.
    for (int r = 0; r < 4; ++r) {
        float sum = 0;
        // Element 0, for example, is 1 * -2 + 5 * 0 + 9 * 2 + 13 * -1 = 3.
        for (int k = 0; k < 4; ++k) {
            sum += a[4 * k + r] * b[k];
        }
        EXPECT_FLOAT_EQ(separate[r], sum);
    }
    float intoLhs[16];
    float intoRhs[16];
    std::copy(a, a + 16, intoLhs);
    std::copy(b, b + 16, intoRhs);
    // Needs the product to be finished before the target is written; otherwise later elements
    // would be computed from entries already replaced.
    ZUBMatrix::multiplyMM(intoLhs, 0, intoLhs, 0, b, 0);
    ZUBMatrix::multiplyMM(intoRhs, 0, a, 0, intoRhs, 0);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(intoLhs[i], separate[i]);
        EXPECT_FLOAT_EQ(intoRhs[i], separate[i]);
    }
}

TEST(ZUBMatrix, RotationAxisLengthDoesNotMatter) {
    float unit[16];
    float longer[16];
    ZUBMatrix::setIdentityM(unit, 0);
    ZUBMatrix::setIdentityM(longer, 0);
    ZUBMatrix::rotateM(unit, 0, 90, 0, 0, 1);
    ZUBMatrix::rotateM(longer, 0, 90, 0, 0, 2);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(unit[i], longer[i]);
    }
    float out[4];
    apply(unit, 1, 0, 0, out);
    EXPECT_NEAR(out[0], 0, 1e-6);
    EXPECT_NEAR(out[1], 1, 1e-6) << "positive angles turn x towards y";
    float untouched[16];
    ZUBMatrix::setIdentityM(untouched, 0);
    // Normalising a zero axis would divide by zero. With 45 degrees, a rotation applied after all
    // would show as an element 0 other than 1.
    ZUBMatrix::rotateM(untouched, 0, 45, 0, 0, 0);
    EXPECT_EQ(untouched[0], 1.0f) << "a zero axis leaves the matrix alone";
}

TEST(ZUBMatrix, OrthographicAndFrustum) {
    float m[16];
    // Near 4 and far -4 give a depth scale of -2 / (far - near) = -2 / -8 = 0.25, and no offset as
    // they lie evenly around 0.
    ZUBMatrix::orthoM(m, 0, -1, 1, -1, 1, 4, -4);
    EXPECT_FLOAT_EQ(m[10], 0.25f);
    EXPECT_FLOAT_EQ(m[14], 0.0f);
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    EXPECT_FLOAT_EQ(m[15], 1.0f);
    // Swapped left and right, bottom and top, mirror both axes: 2 / (-1 - 1) = -1.
    ZUBMatrix::orthoM(m, 0, 1, -1, 1, -1, 4, -4);
    EXPECT_FLOAT_EQ(m[0], -1.0f);
    EXPECT_FLOAT_EQ(m[5], -1.0f);
    ZUBMatrix::frustumM(m, 0, -1, 1, -1, 1, 1, 3);
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    // With near 1 and far 3: -(3 + 1) / (3 - 1) = -2, and element 14 is -2 * 3 * 1 / (3 - 1) = -3.
    // The -1 in element 11 makes w equal to -z.
    EXPECT_FLOAT_EQ(m[10], -2.0f);
    EXPECT_FLOAT_EQ(m[11], -1.0f);
    EXPECT_FLOAT_EQ(m[14], -3.0f);
    EXPECT_FLOAT_EQ(m[15], 0.0f);
}

TEST(ZUBMatrix, ScaleTranslateAndLookAt) {
    float m[16];
    ZUBMatrix::setIdentityM(m, 0);
    ZUBMatrix::translateM(m, 0, 1, 2, 3);
    // Each call multiplies on the right, so the point is scaled first and moved second: 1 * 2 + 1
    // = 3. The other order would give 4.
    ZUBMatrix::scaleM(m, 0, 2, 2, 2);
    float out[4];
    apply(m, 1, 1, 1, out);
    EXPECT_FLOAT_EQ(out[0], 3);
    EXPECT_FLOAT_EQ(out[1], 4);
    EXPECT_FLOAT_EQ(out[2], 5);
    // An eye on +z looking at the origin: the classic view matrix is a translation by -eye.
    ZUBMatrix::setLookAtM(m, 0, 0, 0, 5, 0, 0, 0, 0, 1, 0);
    apply(m, 0, 0, 0, out);
    EXPECT_FLOAT_EQ(out[2], -5);
    EXPECT_FLOAT_EQ(m[0], 1);
    EXPECT_FLOAT_EQ(m[5], 1);
    EXPECT_FLOAT_EQ(m[10], 1);
}

TEST(ZUBMatrix, OffsetsAreNotApplied) {
    float m[16];
    // The array has 16 floats, so offset 16 would point just past it. The half turn still shows in
    // elements 0 and 5, as cos 180 = -1.
    ZUBMatrix::setIdentityM(m, 16);
    ZUBMatrix::rotateM(m, 16, 180, 0, 0, 1);
    EXPECT_NEAR(m[0], -1.0f, 1e-6);
    EXPECT_NEAR(m[5], -1.0f, 1e-6);
}

TEST(ZUBMath, MinMaxPreferNumbersAndTheFirstOnTies) {
    const float nan = std::nanf("");
    EXPECT_EQ(ZUBMath::max(nan, 2.0f), 2.0f);
    EXPECT_EQ(ZUBMath::max(2.0f, nan), 2.0f);
    EXPECT_EQ(ZUBMath::min(nan, -1.0f), -1.0f);
    EXPECT_EQ(ZUBMath::max(1.0f, 3.0f), 3.0f);
    EXPECT_EQ(ZUBMath::min(3, -2), -2);
    // -0.0 and 0.0 compare equal, so the sign bit is what tells which argument came back.
    EXPECT_TRUE(std::signbit(ZUBMath::max(-0.0f, 0.0f))) << "tie answers the first";
    EXPECT_DOUBLE_EQ(ZUBMath::toRadians(180), ZUBMath::PI);
    EXPECT_DOUBLE_EQ(ZUBMath::toDegrees(ZUBMath::PI / 2), 90.0);
}

}  // namespace
}  // namespace renderer
