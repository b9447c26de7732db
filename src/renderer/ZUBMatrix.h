#pragma once
// 4x4 float matrices for the shader program, column-major: element 4c + r is row r of column c,
// elements 12..14 the translation. Angles in degrees. The offsets after each array are accepted
// for the callers' sake and not applied: every matrix starts at element 0.
// Stateless; thread-safe.

namespace renderer {

class ZUBMatrix {
public:
    static void setIdentityM(float* m, int offset);
    // The identity with t flipped: (s, t) -> (s, 1 - t).
    static void setIdentityMST(float* m, int offset);
    static void frustumM(float* m, int offset, float left, float right, float bottom, float top,
                         float near, float far);
    static void orthoM(float* m, int offset, float left, float right, float bottom, float top,
                       float near, float far);
    // result = lhs x rhs; the result may be either operand.
    static void multiplyMM(float* result, int resultOffset, const float* lhs, int lhsOffset,
                           const float* rhs, int rhsOffset);
    // m = m x R(angle about the normalised axis); a zero axis leaves m unchanged.
    static void rotateM(float* m, int offset, float angleDeg, float x, float y, float z);
    static void scaleM(float* m, int offset, float x, float y, float z);
    static void translateM(float* m, int offset, float x, float y, float z);
    static void setLookAtM(float* m, int offset, float eyeX, float eyeY, float eyeZ, float centerX,
                           float centerY, float centerZ, float upX, float upY, float upZ);
};

}  // namespace renderer
