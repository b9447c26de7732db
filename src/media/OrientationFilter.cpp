/*
 * Estimates the camera's orientation by blending two sources: integrated gyroscope rates, which
 * are smooth but drift, and the accelerometer's sense of down, which is noisy but does not drift.
 * A pass sets the rate and variant, resets, seeds with calcAngleFromACC and then calls calcAngle
 * once per step in time order. Each step updates the accelerometer tilt, blends it with the turned
 * previous orientation and derives the shift from the result. The state carries over between
 * steps, so skipping or reordering them changes the later answers.
 */
#include "media/OrientationFilter.h"

#include <algorithm>
#include <cmath>

namespace media {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfTurnW = -4.371139e-8f;  // single-precision cosine of 90 degrees
const OrientationFilter::Vec3 kDown{0, -1, 0};
const OrientationFilter::Quat kIdentity{0, 0, 0, 1};

float length(const OrientationFilter::Vec3& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

OrientationFilter::Vec3 cross(const OrientationFilter::Vec3& a, const OrientationFilter::Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A vector without a direction stays zero; callers treat that as "no rotation".
OrientationFilter::Vec3 normalised(const OrientationFilter::Vec3& v) {
    // Written as a negated comparison so that a NaN length is caught as well as zero.
    const float n = length(v);
    if (!(n > 0) || !std::isfinite(n)) {
        return {0, 0, 0};
    }
    return {v[0] / n, v[1] / n, v[2] / n};
}

// Trust in the accelerometer, by how close its length is to one gravity: 1.0 gives 1, 1.02 gives
// about 0.67, and 1.1 gives about 0.00004.
float gaussWeight(float n) {
    const float e = (1.0f - n) * 45.0f;
    return std::exp(-0.5f * e * e);
}

}  // namespace

// The rate must not be zero, as its inverse becomes the time step; buildEntries passes finite
// positive rates.
void OrientationFilter::setFrequency(float rate) {
    mHz = rate;
    mSamplingTime = 1.0f / rate;
}

void OrientationFilter::setAlgoVersion(int variant) { mSelectedAlgo = variant; }

// Leaves the rate, the variant, the accelerometer tilt and the shift alone; calcAngleFromACC sets
// the last two, so it belongs after this call.
void OrientationFilter::resetDegreeData() {
    mDegPitch = mDegYaw = mDegRoll = 0;
    gravityVec = kDown;
    mPrevAcc = kDown;
    mGyroQuat = kIdentity;
}

// Takes the tilt from one reading without any gyroscope part and clears the shift. A reading
// without a direction means level.
void OrientationFilter::calcAngleFromACC(float ax, float ay, float az) {
    const Vec3 a = normalised({ax, ay, az});
    mAccQuat = (a[0] == 0 && a[1] == 0 && a[2] == 0) ? kIdentity
                                                      : getTwoVectorToQuaternion(kDown, a);
    mGyroQuat = mAccQuat;
    mEISShift = {0, 0, 0};
}

// The order is fixed: the first call sets mAccQuat for the second to blend, and the second sets
// mGyroQuat, by which the third levels the reading.
void OrientationFilter::calcAngle(float gx, float gy, float gz, float ax, float ay, float az) {
    getDegAcc(ax, ay, az);
    getComplementDeg(gx, gy, gz, ax, ay, az);
    getEISShift(ax, ay, az);
}

void OrientationFilter::getRotateQuaternionAndShift(float* quat, float* shift) const {
    if (quat != nullptr) {
        std::copy(mGyroQuat.begin(), mGyroQuat.end(), quat);
    }
    if (shift != nullptr) {
        std::copy(mEISShift.begin(), mEISShift.end(), shift);
    }
}

// Hamilton product: the combined rotation applies b first, then a, so swapping the arguments gives
// a different turn.
OrientationFilter::Quat OrientationFilter::multiplQuaternion(const Quat& a, const Quat& b) {
    const float ax = a[0], ay = a[1], az = a[2], aw = a[3];
    const float bx = b[0], by = b[1], bz = b[2], bw = b[3];
    return {aw * bx + ax * bw + ay * bz - az * by, aw * by + ay * bw + az * bx - ax * bz,
            aw * bz + az * bw + ax * by - ay * bx, aw * bw - ax * bx - ay * by - az * bz};
}

// Appends a turn to q on the right. The factor is the product of the y, x and z turns in that
// order; 90 degrees about y alone gives (0, 0.707, 0, 0.707).
OrientationFilter::Quat OrientationFilter::eulerToQuaternion(const Quat& q, float degX, float degY,
                                                             float degZ) {
    const float hx = degX * kPi / 180.0f * 0.5f;
    const float hy = degY * kPi / 180.0f * 0.5f;
    const float hz = degZ * kPi / 180.0f * 0.5f;
    const float cx = std::cos(hx), sx = std::sin(hx);
    const float cy = std::cos(hy), sy = std::sin(hy);
    const float cz = std::cos(hz), sz = std::sin(hz);
    const Quat factor{sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz,
                      cx * cy * sz - sx * sy * cz, cx * cy * cz + sx * sy * sz};
    return multiplQuaternion(q, factor);
}

OrientationFilter::Quat OrientationFilter::quaternionSlerp(const Quat& a, const Quat& b, float t) {
    const float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    float k0;
    float k1;
    const float ad = std::fabs(d);
    // Nearly equal rotations are mixed linearly, since the sine below would approach zero; this
    // also keeps a product rounded above 1 out of acos.
    if (ad >= 0.9999999f) {
        k0 = 1.0f - t;
        k1 = t;
    } else {
        const float theta = std::acos(ad);
        const float s = std::sin(theta);
        k0 = std::sin((1.0f - t) * theta) / s;
        k1 = std::sin(t * theta) / s;
    }
    // A quaternion and its negative are the same rotation, so flipping b's weight makes the blend
    // take the shorter way round.
    if (d < 0) {
        k1 = -k1;
    }
    return {k0 * a[0] + k1 * b[0], k0 * a[1] + k1 * b[1], k0 * a[2] + k1 * b[2],
            k0 * a[3] + k1 * b[3]};
}

// Gives the turn that carries u onto v; neither needs unit length. From (0, -1, 0) to (1, 0, 0) it
// is a quarter turn about z, (0, 0, 0.707, 0.707).
OrientationFilter::Quat OrientationFilter::getTwoVectorToQuaternion(const Vec3& u, const Vec3& v) {
    const Vec3 un = normalised(u);
    const Vec3 vn = normalised(v);
    if (length(un) == 0 || length(vn) == 0) {
        return kIdentity;
    }
    const float d = un[0] * vn[0] + un[1] * vn[1] + un[2] * vn[2];
    // Nearly opposite vectors have almost no cross product and s nears zero, so a half turn about
    // an axis perpendicular to u is used. The second axis serves when u lies along x.
    if (d < -0.998f) {
        Vec3 axis = cross({1, 0, 0}, un);
        if (length(axis) < 0.01f) {
            axis = cross({0, 0, 1}, un);
        }
        axis = normalised(axis);
        return {axis[0], axis[1], axis[2], kHalfTurnW};
    }
    const Vec3 c = cross(un, vn);
    const float s = std::sqrt(2.0f * (1.0f + d));
    return {c[0] / s, c[1] / s, c[2] / s, s / 2.0f};
}

// Applies the inverse of q's rotation: if q carries u onto v, this takes v back to u. getEISShift
// relies on that to level a reading.
OrientationFilter::Vec3 OrientationFilter::getVecByQuaternion(const Vec3& v, const Quat& q) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    return {(1 - 2 * y * y - 2 * z * z) * v[0] + 2 * (x * y + z * w) * v[1] +
                2 * (x * z - y * w) * v[2],
            2 * (x * y - z * w) * v[0] + (1 - 2 * x * x - 2 * z * z) * v[1] +
                2 * (y * z + x * w) * v[2],
            2 * (x * z + y * w) * v[0] + 2 * (y * z - x * w) * v[1] +
                (1 - 2 * x * x - 2 * y * y) * v[2]};
}

void OrientationFilter::transformQuaternionToYawRollPitch(const Quat& q) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double toDeg = 180.0 / M_PI;
    const double pitch = std::atan2(2 * (y * z + w * x), 1 - 2 * (x * x + y * y));
    // Rounding can push the sine slightly past 1, where asin would return NaN. Yaw therefore stays
    // within 90 degrees either way, while pitch and roll span 180.
    const double yaw = std::asin(std::clamp(2 * (w * y - x * z), -1.0, 1.0));
    const double roll = std::atan2(2 * (x * y + w * z), 1 - 2 * (y * y + z * z));
    mDegPitch = static_cast<float>(pitch * toDeg);
    mDegYaw = static_cast<float>(yaw * toDeg);
    mDegRoll = static_cast<float>(roll * toDeg);
}

void OrientationFilter::getDegAcc(float ax, float ay, float az) {
    const float n = length({ax, ay, az});
    // Outside this band the camera is being accelerated and the reading does not show down, so the
    // previous orientation stands in and gravityVec is left alone.
    if (n > 0.9f && n < 1.1f) {
        // At exactly one gravity the estimate takes 80 percent of the new direction and keeps 20
        // percent of the old; the share falls quickly as the length departs from 1.
        const float w = 0.8f * gaussWeight(n);
        for (int i = 0; i < 3; ++i) {
            const float a = (i == 0 ? ax : i == 1 ? ay : az) / n;
            gravityVec[i] = w * a + (1.0f - w) * gravityVec[i];
        }
        const Vec3 g = normalised(gravityVec);
        mAccQuat = getTwoVectorToQuaternion(kDown, g);
        const Quat back = getTwoVectorToQuaternion(g, kDown);
        // Turning down back through the inverse yields the direction g again, at unit length, so
        // the running average does not shrink from step to step.
        gravityVec = getVecByQuaternion(kDown, back);
    } else {
        mAccQuat = mGyroQuat;
    }
}

void OrientationFilter::getComplementDeg(float gx, float gy, float gz, float ax, float ay,
                                         float az) {
    const float dt = mSamplingTime;
    mK = gaussWeight(length({ax, ay, az}));
    // Rate times step is the angle turned: 30 degrees per second over 1/30 s is 1 degree.
    const Quat e = eulerToQuaternion(kIdentity, gx * dt, gy * dt, gz * dt);
    const Quat m = multiplQuaternion(e, mGyroQuat);
    Quat s;
    float t;
    if (mSelectedAlgo == 1) {
        transformQuaternionToYawRollPitch(mAccQuat);
        // This variant strips yaw from the accelerometer tilt before the blend, as gravity says
        // nothing about heading.
        mAccQuat = eulerToQuaternion(kIdentity, mDegPitch, 0, mDegRoll);
        s = quaternionSlerp(mAccQuat, m, 0.95f);
        t = 0.95f;
    } else {
        // Five percent accelerometer, 95 percent gyroscope: enough to cancel drift without passing
        // on shaking.
        s = quaternionSlerp(mAccQuat, m, 0.95f);
        transformQuaternionToYawRollPitch(s);
        // Takes out the yaw of the blend, then puts back this step's own turn about y.
        s = eulerToQuaternion(s, 0, -mDegYaw, 0);
        s = eulerToQuaternion(s, 0, gy * dt, 0);
        // A reading near one gravity slows the approach to the new value, down to 0.9; at other
        // lengths it is close to 1.
        t = 1.0f - 0.1f * mK;
    }
    mGyroQuat = quaternionSlerp(mGyroQuat, s, t);
}

void OrientationFilter::getEISShift(float ax, float ay, float az) {
    const Vec3 a{ax, ay, az};
    const Vec3 r = getVecByQuaternion(a, mGyroQuat);
    const Vec3 weights{0, 0.1f, 0};
    for (int i = 0; i < 3; ++i) {
        // The old shift is halved at each step, so a jolt dies away. The weights leave x and z at
        // zero; from rest, a difference of 0.2 in y gives 0.5 * 0.1 * 0.2 = 0.01.
        mEISShift[i] = 0.5f * (mEISShift[i] + weights[i] * (mPrevAcc[i] - r[i]));
    }
    mPrevAcc = a;
}

}  // namespace media
