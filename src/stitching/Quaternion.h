#pragma once
// Unit-rotation quaternions for the dual-lens matrices: (x, y, z, w) with w the scalar, the
// Hamilton product (p * q applies q first), spherical interpolation and the rotation matrix
// (4 x 4 floats, column-major, for column vectors). Single precision throughout.
// A value type; thread-safe.

namespace stitching {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    static Quaternion identity() { return {}; }

    Quaternion operator*(const Quaternion& q) const;
    Quaternion conjugate() const { return {-x, -y, -z, w}; }
    float length() const;
    // A zero quaternion stays zero.
    Quaternion normalized() const;
    float dot(const Quaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }

    // From a towards b by t in [0, 1] along the shorter arc; nearly equal ends interpolate
    // linearly and renormalise.
    static Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);

    // The rotation of this quaternion taken as unit length; translation 0.
    void toMatrix(float* m16) const;
};

}  // namespace stitching
