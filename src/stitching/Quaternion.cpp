/*
 * Implements the quaternion arithmetic for composing, blending and exporting rotations. slerp and
 * toMatrix both expect unit length, and normalized is there to restore it after drift.
 */
#include "stitching/Quaternion.h"

#include <cmath>

namespace stitching {

Quaternion Quaternion::operator*(const Quaternion& q) const {
    return {
        w * q.x + x * q.w + y * q.z - z * q.y,
        w * q.y - x * q.z + y * q.w + z * q.x,
        w * q.z + x * q.y - y * q.x + z * q.w,
        w * q.w - x * q.x - y * q.y - z * q.z,
    };
}

float Quaternion::length() const {
    return std::sqrt(x * x + y * y + z * z + w * w);
}

Quaternion Quaternion::normalized() const {
    const float n = length();
    // Written as a negated test so that a NaN length also ends up as the zero quaternion.
    if (!(n > 0.0f)) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    return {x / n, y / n, z / n, w / n};
}

Quaternion Quaternion::slerp(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion end = b;
    float cosTheta = a.dot(b);
    // q and -q are the same rotation; the shorter arc is the one with a positive dot product.
    if (cosTheta < 0.0f) {
        end = {-b.x, -b.y, -b.z, -b.w};
        cosTheta = -cosTheta;
    }
    float wa = 1.0f - t;
    float wb = t;
    // Near 1 the sine approaches zero and rounding can push the dot product above 1, where acos
    // fails, so such pairs keep the linear weights. For ends with dot product 0.5 and t = 0.5,
    // theta is 60 degrees and both weights are sin 30 / sin 60, about 0.577.
    if (cosTheta < 0.9995f) {
        const float theta = std::acos(cosTheta);
        const float sinTheta = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    Quaternion r{wa * a.x + wb * end.x, wa * a.y + wb * end.y, wa * a.z + wb * end.z,
                 wa * a.w + wb * end.w};
    // Linear weights cut across the arc and come out slightly short, so only that case is
    // renormalised.
    return cosTheta < 0.9995f ? r : r.normalized();
}

// A quarter turn about z, (0, 0, 0.7071, 0.7071), gives m[0] = 0 and m[1] = 1, so the x axis lands
// on y. The zero quaternion yields the identity matrix.
void Quaternion::toMatrix(float* m) const {
    const float xx = x * x;
    const float yy = y * y;
    const float zz = z * z;
    const float xy = x * y;
    const float xz = x * z;
    const float yz = y * z;
    const float wx = w * x;
    const float wy = w * y;
    const float wz = w * z;
    // Column 0, then 1, 2 and the translation column.
    m[0] = 1.0f - 2.0f * (yy + zz);
    m[1] = 2.0f * (xy + wz);
    m[2] = 2.0f * (xz - wy);
    m[3] = 0.0f;
    m[4] = 2.0f * (xy - wz);
    m[5] = 1.0f - 2.0f * (xx + zz);
    m[6] = 2.0f * (yz + wx);
    m[7] = 0.0f;
    m[8] = 2.0f * (xz + wy);
    m[9] = 2.0f * (yz - wx);
    m[10] = 1.0f - 2.0f * (xx + yy);
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

}  // namespace stitching
