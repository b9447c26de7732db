/*
 * Builds and combines column-major 4x4 matrices in the caller's arrays. The builders overwrite all
 * sixteen elements, so their array may start uninitialised, while rotateM, scaleM and translateM
 * need a filled matrix and multiply onto its right: the transform added last acts on a vertex
 * first. rotateM goes through multiplyMM; the other two update just the columns they affect.
 */
#include "renderer/ZUBMatrix.h"

#include <cmath>
#include <cstring>

#include "renderer/ZUBMath.h"

namespace renderer {

void ZUBMatrix::setIdentityM(float* m, int) {
    for (int i = 0; i < 16; ++i) {
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
}

void ZUBMatrix::setIdentityMST(float* m, int offset) {
    setIdentityM(m, offset);
    // Column 1 scales t by -1 and the translation adds 1, so t 0.25 becomes 0.75 for a coordinate
    // whose last component is 1.
    m[5] = -1.0f;
    m[13] = 1.0f;
}

void ZUBMatrix::frustumM(float* m, int, float left, float right, float bottom, float top,
                         float near, float far) {
    // Each pair of planes must differ, as the differences are divisors. Depth -near lands on -1
    // and -far on 1: with near 1 and far 3, m[10] is -2 and m[14] is -3, so z -3 gives 3 over w 3.
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = 2.0f * near / (right - left);
    m[5] = 2.0f * near / (top - bottom);
    m[8] = (right + left) / (right - left);
    m[9] = (top + bottom) / (top - bottom);
    m[10] = -(far + near) / (far - near);
    m[11] = -1.0f;
    m[14] = -2.0f * far * near / (far - near);
}

void ZUBMatrix::orthoM(float* m, int, float left, float right, float bottom, float top, float near,
                       float far) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[10] = -2.0f / (far - near);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(far + near) / (far - near);
    m[15] = 1.0f;
}

void ZUBMatrix::multiplyMM(float* result, int, const float* lhs, int, const float* rhs, int) {
    // Both operands are copied first because rotateM passes the same array as result and left
    // side.
    float a[16];
    float b[16];
    std::memcpy(a, lhs, sizeof a);
    std::memcpy(b, rhs, sizeof b);
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[4 * k + r] * b[4 * c + k];
            }
            result[4 * c + r] = sum;
        }
    }
}

void ZUBMatrix::rotateM(float* m, int offset, float angleDeg, float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    // Written as a negated test so that a NaN length returns here too, as a zero one does.
    if (!(length > 0.0f)) {
        return;
    }
    x /= length;
    y /= length;
    z /= length;
    const float radians = static_cast<float>(ZUBMath::toRadians(angleDeg));
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    const float nc = 1.0f - c;
    // Listed column by column: 90 degrees about z makes the first column (0, 1, 0, 0), turning x
    // into y.
    float r[16] = {x * x * nc + c,
                   x * y * nc + z * s,
                   x * z * nc - y * s,
                   0.0f,
                   x * y * nc - z * s,
                   y * y * nc + c,
                   y * z * nc + x * s,
                   0.0f,
                   x * z * nc + y * s,
                   y * z * nc - x * s,
                   z * z * nc + c,
                   0.0f,
                   0.0f,
                   0.0f,
                   0.0f,
                   1.0f};
    multiplyMM(m, offset, m, offset, r, 0);
}

void ZUBMatrix::scaleM(float* m, int, float x, float y, float z) {
    for (int i = 0; i < 4; ++i) {
        m[i] *= x;
        m[4 + i] *= y;
        m[8 + i] *= z;
    }
}

void ZUBMatrix::translateM(float* m, int, float x, float y, float z) {
    for (int i = 0; i < 4; ++i) {
        m[12 + i] += m[i] * x + m[4 + i] * y + m[8 + i] * z;
    }
}

void ZUBMatrix::setLookAtM(float* m, int, float eyeX, float eyeY, float eyeZ, float centerX,
                           float centerY, float centerZ, float upX, float upY, float upZ) {
    // This axis points from the centre back to the eye, so the camera looks along its own negative
    // z.
    float fx = eyeX - centerX;
    float fy = eyeY - centerY;
    float fz = eyeZ - centerZ;
    const float fl = std::sqrt(fx * fx + fy * fy + fz * fz);
    if (fl > 0.0f) {
        fx /= fl;
        fy /= fl;
        fz /= fl;
    }
    // x = up x z
    float sx = upY * fz - upZ * fy;
    float sy = upZ * fx - upX * fz;
    float sz = upX * fy - upY * fx;
    // The up vector must not be parallel to the view line, or this product is zero and the x and y
    // rows with it.
    const float sl = std::sqrt(sx * sx + sy * sy + sz * sz);
    if (sl > 0.0f) {
        sx /= sl;
        sy /= sl;
        sz /= sl;
    }
    // y = z x x
    const float ux = fy * sz - fz * sy;
    const float uy = fz * sx - fx * sz;
    const float uz = fx * sy - fy * sx;
    m[0] = sx;
    m[4] = sy;
    m[8] = sz;
    m[1] = ux;
    m[5] = uy;
    m[9] = uz;
    m[2] = fx;
    m[6] = fy;
    m[10] = fz;
    m[3] = m[7] = m[11] = 0.0f;
    // Minus the eye's projection on each axis, which moves the eye to the origin.
    m[12] = -(sx * eyeX + sy * eyeY + sz * eyeZ);
    m[13] = -(ux * eyeX + uy * eyeY + uz * eyeZ);
    m[14] = -(fx * eyeX + fy * eyeY + fz * eyeZ);
    m[15] = 1.0f;
}

}  // namespace renderer
