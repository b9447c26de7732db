#include "stitching/DualToEq2Matrices.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stitching/RotationReference.h"

namespace stitching {
namespace {

using testing::Mat3;
using testing::Rx;
using testing::Ry;
using testing::Rz;

constexpr int kRows = DualToEq2Matrices::kRollingShutterRows;
// One gyroscope step of this many degrees turns the camera by one degree.
constexpr double kStepScale = 479.6;

const Mat3 kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// Sample position of a table row, with the read-out constants of the camera.
double rowSample(int r) {
    return ((r * 0.45356372) / 127 + 0.0052795778) * 20;
}

std::vector<float> table(const std::vector<ocvr_vector3>* samples) {
    std::vector<float> out(16 * kRows, -7.0f);
    DualToEq2Matrices::rollingShutterTable(samples ? samples->data() : nullptr, out.data());
    return out;
}

TEST(DualToEq2Matrices, NoMotionGivesIdentityRows) {
    const std::vector<ocvr_vector3> still(20, ocvr_vector3{0, 0, 0});
    for (const auto* samples : {static_cast<const std::vector<ocvr_vector3>*>(nullptr), &still}) {
        SCOPED_TRACE(samples ? "zero samples" : "no samples");
        const std::vector<float> m = table(samples);
        for (int r = 0; r < kRows; ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            testing::expectMatrix(m.data() + 16 * r, kIdentity, 1e-7);
        }
    }
}

// A quarter turn about x in the first step (its x negated): the frame's middle and every row
// read after the first step carry the whole turn, so after centring they are the identity; the
// first rows are the part of the turn not yet made, Rx(90 * (1 - g)).
TEST(DualToEq2Matrices, FirstStepTurnIsCentredOnTheMiddleRow) {
    std::vector<ocvr_vector3> samples(20, ocvr_vector3{0, 0, 0});
    samples[0].x = static_cast<float>(90 * kStepScale);
    const std::vector<float> m = table(&samples);
    for (int r = 0; r < kRows; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        const double g = rowSample(r);
        const Mat3 want = g >= 1 ? kIdentity : Rx(90 * (1 - g));
        testing::expectMatrix(m.data() + 16 * r, want, 2e-4);
    }
    EXPECT_NEAR(rowSample(0), 0.1055916, 1e-6);
    EXPECT_NEAR(rowSample(127), 9.176866, 1e-5);
}

// Steps compose newest on the left: after x then y the frame's turn is Ry(40) * Rx(-30), and row
// 0 (part way through the first step) is that turn undone, then a fraction of the first step.
TEST(DualToEq2Matrices, StepsComposeInReadOutOrder) {
    std::vector<ocvr_vector3> samples(20, ocvr_vector3{0, 0, 0});
    samples[0].x = static_cast<float>(30 * kStepScale);
    samples[1].y = static_cast<float>(40 * kStepScale);
    const std::vector<float> m = table(&samples);
    const Mat3 whole = Ry(40) * Rx(-30);
    const Mat3 want0 = whole.transposed() * Rx(-30 * rowSample(0));
    testing::expectMatrix(m.data(), want0, 2e-4);
    // The other order would give a different row 0.
    const Mat3 swapped = (Rx(-30) * Ry(40)).transposed() * Rx(-30 * rowSample(0));
    double difference = 0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            difference = std::max(difference, std::abs(swapped.m[r][c] - m[4 * c + r]));
        }
    }
    EXPECT_GT(difference, 0.05);
}

TEST(DualToEq2Matrices, ZAxisStepIsNegated) {
    std::vector<ocvr_vector3> samples(20, ocvr_vector3{0, 0, 0});
    samples[0].z = static_cast<float>(60 * kStepScale);
    const std::vector<float> m = table(&samples);
    testing::expectMatrix(m.data(), Rz(60 * (1 - rowSample(0))), 2e-4);
}

TEST(DualToEq2Matrices, LensRotations) {
    const struct {
        int side;
        float yaw, roll, pitch;
        Mat3 want;
    } kCases[] = {
        {155, 0, 0, 0, Rx(-90)},
        {155, 10, 20, 30, Rx(-90)},
        {235, 0, 0, 0, Rx(-90) * Ry(180)},
        {235, 10, 20, 30, Rx(-90) * Ry(180) * Rz(20) * Ry(10) * Rx(30)},
        {235, -5, 3, -7, Rx(-90) * Ry(180) * Rz(3) * Ry(-5) * Rx(-7)},
        {0, 10, 20, 30, Rx(-90)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE("side " + std::to_string(c.side) + " yaw " + std::to_string(c.yaw));
        float m[16];
        DualToEq2Matrices::lensRotation(c.side, c.yaw, c.roll, c.pitch, m);
        testing::expectMatrix(m, c.want, 1e-6);
    }
}

TEST(DualToEq2Matrices, StabilisationTurnsAndShifts) {
    const float c30 = static_cast<float>(std::cos(testing::rad(30)));
    const float s30 = static_cast<float>(std::sin(testing::rad(30)));
    const ocvr_stabilize_data_t none{1, 0, 0, 0, 0, 0, 0};
    const ocvr_stabilize_data_t turn{c30, s30, 0, 0, 0.1f, 0.2f, 0.3f};
    const Mat3 flip{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
    const struct {
        const char* name;
        int mode, code;
        ocvr_stabilize_data_t data;
        Mat3 want;
    } kCases[] = {
        {"22/0 default record", 22, 0, none, kIdentity},
        {"22/7", 22, 7, none, flip},
        {"22/0 turn", 22, 0, turn, Rx(60)},
        {"23/0 turn", 23, 0, turn, Rx(150)},
        {"23/7", 23, 7, none, Rx(90) * Rz(180)},
        {"23/20", 23, 20, none, Rx(-90) * Ry(180) * Rz(90)},
        {"23/23", 23, 23, none, Rx(90) * Rz(90)},
        {"23/5", 23, 5, none, Rx(90)},
        {"22/7 turn", 22, 7, turn, flip * Rx(60)},
        {"unnormalised", 22, 0, {2, 0, 0, 0, 0, 0, 0}, kIdentity},
        {"no record yet", 22, 0, {0, 0, 0, 0, 0.5f, 0, 0}, kIdentity},
        {"y axis", 22, 0, {c30, 0, s30, 0, 0, 0, 0}, Ry(60)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        float m[16];
        DualToEq2Matrices::stabilizeMatrix(c.mode, c.code, c.data, m);
        const float shift[3] = {c.data.sx, c.data.sy, c.data.sz};
        testing::expectMatrix(m, c.want, 1e-6, shift);
    }
}

}  // namespace
}  // namespace stitching
