#pragma once
// The orientation filter: one step per video frame turns gyroscope rates (degrees per second)
// and accelerometer readings (units of one gravity) into a quaternion that keeps the horizon
// level and a small vertical shift. World frame: y up, "down" is (0, -1, 0); rotation about y is
// yaw, about x pitch, about z roll. Quaternions here are x, y, z, w (w the scalar).
// Thread rule: one thread at a time; each motion-data object runs its own filter, so passes over
// different files never share state.

#include <array>

namespace media {

class OrientationFilter {
public:
    using Vec3 = std::array<float, 3>;
    using Quat = std::array<float, 4>;  // x, y, z, w

    OrientationFilter() { resetDegreeData(); }

    void setFrequency(float rate);
    void setAlgoVersion(int variant);
    void resetDegreeData();
    void calcAngleFromACC(float ax, float ay, float az);
    void calcAngle(float gx, float gy, float gz, float ax, float ay, float az);
    // Copies the output quaternion (x, y, z, w) and the shift into whichever outputs are given.
    void getRotateQuaternionAndShift(float* quat, float* shift) const;

    // Quaternion operations of the filter, exposed for their known answers.
    static Quat multiplQuaternion(const Quat& a, const Quat& b);
    static Quat eulerToQuaternion(const Quat& q, float degX, float degY, float degZ);
    static Quat quaternionSlerp(const Quat& a, const Quat& b, float t);
    static Quat getTwoVectorToQuaternion(const Vec3& u, const Vec3& v);
    static Vec3 getVecByQuaternion(const Vec3& v, const Quat& q);
    void transformQuaternionToYawRollPitch(const Quat& q);

    float hz() const { return mHz; }
    float samplingTime() const { return mSamplingTime; }
    const Vec3& gravity() const { return gravityVec; }
    const Quat& accQuat() const { return mAccQuat; }

private:
    void getDegAcc(float ax, float ay, float az);
    void getComplementDeg(float gx, float gy, float gz, float ax, float ay, float az);
    void getEISShift(float ax, float ay, float az);

    float mHz = 30.0f;
    float mSamplingTime = 1.0f / 30.0f;
    int mSelectedAlgo = 0;
    float mDegPitch = 0;
    float mDegYaw = 0;
    float mDegRoll = 0;
    Vec3 gravityVec{0, -1, 0};
    Vec3 mPrevAcc{0, -1, 0};
    Quat mGyroQuat{0, 0, 0, 1};
    Quat mAccQuat{0, 0, 0, 1};
    Vec3 mEISShift{0, 0, 0};
    float mK = 0;
};

}  // namespace media
