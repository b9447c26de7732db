/*
 * Turns one frame's sensor data into matrices in buffers the caller owns. The rolling-shutter path
 * chains gyroscope steps into 21 running orientations, interpolates one per table row, rebases the
 * rows on the frame's middle and writes them out as matrices. The lens and stabilisation paths
 * start from identity and append axis turns on the right, so the turn written last acts on a
 * vector first. No state passes between the methods, so they can be called in any order.
 */
#include "stitching/DualToEq2Matrices.h"

#include <cmath>

#include "renderer/ZUBMath.h"
#include "renderer/ZUBMatrix.h"
#include "stitching/Quaternion.h"

namespace stitching {

namespace {

using renderer::ZUBMath;
using renderer::ZUBMatrix;

// Gyroscope steps are scaled down by this (the single-precision value the camera's data uses).
constexpr float kSampleDivisor = 479.5999755859375f;
// Sensor read-out: row r of the table lies at ((r * kRowSpan) / 127 + kRowStart) * 20 samples.
constexpr float kRowSpan = 0.45356371998786926f;
constexpr float kRowStart = 0.005279577802866697f;

float radiansF(float degrees) {
    return static_cast<float>(ZUBMath::toRadians(degrees));
}

// m = m * R(angle about the axis).
void rotate(float* m, float angleDeg, float x, float y, float z) {
    ZUBMatrix::rotateM(m, 0, angleDeg, x, y, z);
}

}  // namespace

// out must hold 128 * 16 = 2048 floats. With null samples the integration is skipped and the
// default-constructed rows go straight to the output loop.
void DualToEq2Matrices::rollingShutterTable(const ocvr_vector3* samples, float* out) {
    Quaternion rows[kRollingShutterRows];
    if (samples != nullptr) {
        Quaternion q[kRollingShutterSamples + 1];
        for (int i = 0; i < kRollingShutterSamples; ++i) {
            const float vx = -radiansF(samples[i].x) / kSampleDivisor;
            const float vy = radiansF(samples[i].y) / kSampleDivisor;
            const float vz = -radiansF(samples[i].z) / kSampleDivisor;
            const float n = std::sqrt(vx * vx + vy * vy + vz * vz);
            Quaternion dq;
            // A step this small keeps the default dq, which avoids dividing by a zero length.
            // Written as a negation, the test sends NaN into the computation instead of hiding it
            // as a still step.
            if (!(n < 1e-8f)) {
                const float s = std::sin(n / 2.0f);
                dq = {vx / n * s, vy / n * s, vz / n * s, std::cos(n / 2.0f)};
            }
            // q[i] is the orientation after i steps, so 20 samples fill 21 entries. Each new step
            // multiplies on the left; swapping the operands would change the result.
            q[i + 1] = dq * q[i];
        }
        for (int r = 0; r < kRollingShutterRows; ++r) {
            // Row 0 gives g = 0.106, between q[0] and q[1]; row 127 gives g = 9.18, between q[9]
            // and q[10].
            const float g = ((static_cast<float>(r) * kRowSpan) / 127.0f + kRowStart) * 20.0f;
            const float h = std::floor(g);
            if (h < 0.0f) {
                rows[r] = q[0];
            } else if (h > 19.0f) {
                rows[r] = q[kRollingShutterSamples];
            } else {
                // Here h is 0 to 19, so k + 1 stays within the 21 entries.
                const int k = static_cast<int>(h);
                rows[r] = Quaternion::slerp(q[k], q[k + 1], g - h);
            }
        }
        // The middle of the frame is the reference: it gets (nearly) no correction.
        const Quaternion centre = Quaternion::slerp(rows[63], rows[64], 0.5f).conjugate();
        for (Quaternion& row : rows) {
            row = centre * row;
        }
    }
    for (int r = 0; r < kRollingShutterRows; ++r) {
        rows[r].normalized().toMatrix(out + 16 * r);
    }
}

void DualToEq2Matrices::lensRotation(int side, float yawDeg, float rollDeg, float pitchDeg,
                                     float* out16) {
    ZUBMatrix::setIdentityM(out16, 0);
    rotate(out16, -90.0f, 1.0f, 0.0f, 0.0f);
    // Without calibration the product takes (x, y, z) to (-x, -z, -y). DualToEq2Primitive::calcPos
    // relies on this axis layout.
    if (side == kSide235) {
        rotate(out16, 180.0f, 0.0f, 1.0f, 0.0f);
        rotate(out16, rollDeg, 0.0f, 0.0f, 1.0f);
        rotate(out16, yawDeg, 0.0f, 1.0f, 0.0f);
        rotate(out16, pitchDeg, 1.0f, 0.0f, 0.0f);
    }
}

void DualToEq2Matrices::stabilizeMatrix(int expandMode, int viewModeCode,
                                        const ocvr_stabilize_data_t& data, float* out16) {
    float f[16];
    ZUBMatrix::setIdentityM(f, 0);
    if (expandMode == 23) {
        switch (viewModeCode) {
            case 7:
                rotate(f, 90.0f, 1.0f, 0.0f, 0.0f);
                rotate(f, 180.0f, 0.0f, 0.0f, 1.0f);
                break;
            case 20:
                rotate(f, -90.0f, 1.0f, 0.0f, 0.0f);
                rotate(f, 180.0f, 0.0f, 1.0f, 0.0f);
                rotate(f, 90.0f, 0.0f, 0.0f, 1.0f);
                break;
            case 23:
                rotate(f, 90.0f, 1.0f, 0.0f, 0.0f);
                rotate(f, 90.0f, 0.0f, 0.0f, 1.0f);
                break;
            default:
                rotate(f, 90.0f, 1.0f, 0.0f, 0.0f);
                break;
        }
    } else if (viewModeCode != 0) {
        // Rx(180) * Ry(180), exactly.
        f[0] = -1.0f;
        f[5] = -1.0f;
    }

    float q[16];
    const Quaternion rotation{data.qx, data.qy, data.qz, data.qw};
    // Normalising a zero quaternion would divide by zero. A NaN length also fails this test and
    // ends up as identity.
    if (rotation.length() > 0.0f) {
        rotation.normalized().toMatrix(q);
    } else {
        ZUBMatrix::setIdentityM(q, 0);
    }
    ZUBMatrix::multiplyMM(out16, 0, f, 0, q, 0);
    // Set after the product, so the shift is not turned by f.
    out16[12] = data.sx;
    out16[13] = data.sy;
    out16[14] = data.sz;
    out16[3] = 0.0f;
    out16[7] = 0.0f;
    out16[11] = 0.0f;
    out16[15] = 1.0f;
}

}  // namespace stitching
